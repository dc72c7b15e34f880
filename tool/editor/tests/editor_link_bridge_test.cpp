// The editor on the service link through its bridge, against the simulator:
// whatever the link holds (on-line, port use, program mode, no_send,
// getall_warned, the vertical view's flag) decides what a commit does and
// what goes over the wire; and what the editor tells the program (status,
// caption, help, close, the full upload, the gauges) arrives where the shell
// hooked it in.
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>

#include <string>

#include "OnlineRig.h"
#include "ParamCommit.h"

using namespace kv;
using namespace kv::editor;
using kv::editor::test::Rig;

namespace {

// The write requests (command 11) the simulator received, without the
// frame's type, checksum and CR.
std::vector<std::string> writes(const Rig& r) {
    std::vector<std::string> out;
    for (const auto& f : r.sim.framesReceived()) {
        if (f.size() < 4 || f.compare(3, 4, "\\11\\") != 0) continue;
        const auto end = f.rfind('\\');
        out.push_back(f.substr(3, end - 3 + 1));
    }
    return out;
}

} // namespace

class EditorLinkBridgeTest : public QObject {
    Q_OBJECT
private slots:
    void typedCommitFollowsTheLinkState_data() {
        QTest::addColumn<bool>("online");       // "mnuLive" checked
        QTest::addColumn<bool>("portUsable");   // comport.enabled
        QTest::addColumn<bool>("programMode");  // "tlbRunCalToggle" checked
        QTest::addColumn<QString>("wire");      // the write the instrument received; empty: none
        QTest::addColumn<QString>("stored");    // the table value afterwards
        QTest::addColumn<QString>("shown");     // the box afterwards
        QTest::addColumn<QString>("box");       // the message box shown; empty: none
        QTest::newRow("off-line: stored in memory only") << false << true << true << "" << "7" << "7" << "";
        QTest::newRow("on-line, port not usable: the stored value again")
            << true << false << true << "" << "5" << "5" << "";
        QTest::newRow("on-line in run mode: refused")
            << true << true << false << "" << "5" << "5" << ParamCommit::kProgramModeNeeded;
        QTest::newRow("on-line in program mode: written and answered")
            << true << true << true << "\\11\\P010\\\\\\\\7\\" << "7" << "7" << "";
    }

    void typedCommitFollowsTheLinkState() {
        QFETCH(bool, online);
        QFETCH(bool, portUsable);
        QFETCH(bool, programMode);
        QFETCH(QString, wire);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        Rig r;
        r.defs.dc[r.idx("P010")].values.set(1, 1, "5");
        r.link->setConnection(online ? ConnectionState::OnlineRun : ConnectionState::Offline);
        r.st.comport.enabled = portUsable;
        r.tools.setChecked("tlbRunCalToggle", programMode);
        r.commit("P010", "5", "7");
        const std::vector<std::string> sent = writes(r);
        if (wire.isEmpty()) {
            QVERIFY(sent.empty());
        } else {
            QCOMPARE(sent.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(sent[0]), wire);
            QCOMPARE(r.sim.value("P010"), std::string("7"));
            QVERIFY(r.sawStatus(ParamCommit::kSent));
        }
        QCOMPARE(QString::fromStdString(r.value("P010")), stored);
        QCOMPARE(r.box("P010")->text().trimmed(), shown);
        if (box.isEmpty()) QVERIFY(r.ui.shown.empty());
        else QVERIFY(r.ui.sawText(box.toStdString()));
        QVERIFY(!r.st.transfer.param_xfr_in_progress);
    }

    void theLinksFlagsAreTheEditors() {
        Rig r;
        // A transfer that set no_send: an option pick writes nothing, says
        // why on the link's status bar and goes back to its committed entry.
        r.w->ShowFrame("Other");
        QComboBox* list = r.w->controls().cmbValue(r.d("P101").cmbValue);
        QVERIFY(list);
        const int before = list->currentIndex();
        r.st.transfer.no_send = true;
        list->setCurrentIndex(1);
        r.w->values().cmbValue_Click(r.d("P101").cmbValue, true);
        QVERIFY(writes(r).empty());
        QVERIFY(r.sawStatus(ParamCommit::kBeingTransferred));
        QCOMPARE(list->currentIndex(), before);
        r.st.transfer.no_send = false;
        // The same pick once the transfer is over is written.
        list->setCurrentIndex(1);
        r.w->values().cmbValue_Click(r.d("P101").cmbValue, true);
        QCOMPARE(writes(r).size(), std::size_t(1));
        QCOMPARE(r.sim.value("P101"), std::string("1"));

        // The "Get All" advice is the link's getall_warned: given once, again
        // only after the link has cleared it (a full upload's end does).
        r.w->ShowFrame("Basic Setup");
        auto advised = [&r] {
            return std::count_if(r.ui.shown.begin(), r.ui.shown.end(),
                                 [](const auto& s) { return s.text == ParamCommit::kGetAllAdvice; });
        };
        QVERIFY(r.commit("P030", "", "20"));
        QCOMPARE(advised(), 1);
        QVERIFY(r.st.transfer.getall_warned);
        QVERIFY(r.commit("P030", "20", "21"));
        QCOMPARE(advised(), 1);
        r.st.transfer.getall_warned = false;
        QVERIFY(r.commit("P030", "21", "22"));
        QCOMPARE(advised(), 2);
    }

    void whatTheEditorTellsArrivesWhereTheShellHookedIt() {
        Rig r;
        // The load named the model in the main caption.
        QCOMPARE(r.caption, std::string("Tolvane Kavelin Plus - Testmodel"));
        // Help: the window's Help button opens its topic in the current file.
        r.w->cmdHelp_Click();
        QCOMPARE(r.helpContexts, std::vector<int>{frmParams::kHelpContext});
        // A typed value's loss of focus puts the general help file back.
        r.helpFiles.clear();
        r.w->keys().TxtValue_LostFocus(r.d("P010").txtValue);
        QCOMPARE(r.helpFiles, std::vector<std::string>{frmParams::kGeneralHelpFile});
        // Closed while the program runs, the window only hides; once the
        // program ends it closes.
        r.w->show();
        QVERIFY(!r.w->close());
        QVERIFY(r.w->isHidden());
        r.appClosing = true;
        r.w->show();
        QVERIFY(r.w->close());
    }

    void getAllAndTheGaugesGoThroughTheLinksHooks() {
        Rig r;
        kv::test::CountingEcho echo;
        r.link->setEcho(&echo);
        // "Get All", Yes: the full upload the shell installed.
        r.ui.answers = {MsgResult::Yes};
        r.w->cmdRefreshAll_Click();
        QCOMPARE(r.uploads, 1);
        // The empty distance changes on-line while the vertical view is open:
        // the view is redrawn (the link's own redraw) and its gauges follow.
        r.st.window_flags[WF_VERT_ECHO] = true;
        r.box("P006")->setText(QStringLiteral("7"));
        QCOMPARE(echo.vert, 1);
        QCOMPARE(r.gauges, 1);
        // Off-line they stay as they are.
        r.link->setConnection(ConnectionState::Offline);
        r.box("P006")->setText(QStringLiteral("8"));
        QCOMPARE(echo.vert, 1);
        QCOMPARE(r.gauges, 1);
        r.link->setEcho(nullptr);
    }
};

QTEST_MAIN(EditorLinkBridgeTest)
#include "editor_link_bridge_test.moc"
