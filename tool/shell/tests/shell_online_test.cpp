// Going on-line and off-line with the whole program against a simulated
// instrument: identification and the full upload, the model check, a
// silent or missing device (with the link dropping the connection while the
// identification still waits), the switch back to Run mode, the refusal
// while a transfer runs, and the quick connection.
#include "OnlineFixture.h"

#include <LogCapture.h>

using namespace kv::shell;
using shelltest::OnlineFixture;

namespace {
// The link's log lines that begin with prefix, in order.
QStringList linkSteps(const kv::test::LogCapture& log, const std::string& prefix) {
    // Passing 0 as the start lets rfind match only at the first character, so a line with the
    // prefix further in is left out. The prefix picks the switch: "going o" takes both the on-line
    // and the off-line lines, "connecting at once" only those of the quick connection. With no
    // match the list is empty.
    QStringList steps;
    for (const auto& t : log.texts("kv.link"))
        if (t.rfind(prefix, 0) == 0) steps << QString::fromStdString(t);
    return steps;
}
} // namespace

// Every test starts the program with startWith(), prepares the simulated instrument, then works
// the switch with link_(): the first call goes on-line, the next goes off-line. What the
// instrument received, what the user was shown and the link's own state are then checked against
// each other.
class ShellOnlineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OnlineFixture> fx_;
    // Valid only between init() and cleanup(); outside them fx_ is null.
    OnlineFixture& fx() { return *fx_; }

    // The off-line row of the state table, with the port closed.
    void verifyOffline(bool linkBusy = false) {
        // A failing check in here returns from this helper only: the test is marked as failed, but
        // its remaining lines still run. linkBusy is the expected link_busy value, because a
        // refused model leaves that flag set while the other paths that call this leave it clear.
        auto& st = fx().link();
        QVERIFY(!fx().tools().checked("mnuLive"));
        QVERIFY(fx().tools().enabled("mnuLive"));
        QVERIFY(fx().tools().enabled("mnuOpen"));
        QVERIFY(fx().tools().enabled("mnuSave"));
        QVERIFY(!st.comport.enabled);
        QVERIFY(!fx().port.isOpen());
        QVERIFY(!fx().app->shell().link_active);
        QCOMPARE(st.transfer.link_busy, linkBusy);
        QCOMPARE(st.transfer.xfer_state, std::int16_t(kv::XFER_IDLE));
        QCOMPARE(fx().app->panels().text(3), std::string("OffLine"));
        QCOMPARE(fx().main()->windowTitle(), QStringLiteral("Tolvane Kavelin Plus - RHT 300"));
        QCOMPARE(fx().ui.pointer, 0);
    }

private slots:
    // Qt Test calls init() and cleanup() around each data row too, so no row sees the simulator
    // faults, queued answers or logs of the one before.
    void init() { fx_ = std::make_unique<OnlineFixture>(); }
    void cleanup() { fx_.reset(); }

    void goingOnlineIdentifiesUploadsAndComesBackOffline_data() {
        // mode is what the instrument reports as S002, "0" for run and "1" for program. panel is
        // the connection text expected right after the identification, trailing space included.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("panel");
        QTest::newRow("run") << "0" << "OnLine:RUN ";
        QTest::newRow("program") << "1" << "OnLine:PROG ";
    }
    void goingOnlineIdentifiesUploadsAndComesBackOffline() {
        QFETCH(QString, mode);
        QFETCH(QString, panel);
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // Both values have to be in the simulator before the switch, since the identification and
        // the upload read them during link_(). The 4 is looked for again in the program's table
        // below, which shows that the upload really stored it.
        fx().sim.setStatus("S002", mode.toStdString());
        fx().sim.setValue("P001", 1, 1, "4");
        fx().link_();

        // The warning, the identification, then the upload of everything.
        QVERIFY(fx().ui.sawText(kv::RunCalMode::kWarningText));
        const auto r = fx().received();
        // Guards the next line: front() on an empty list is undefined.
        QVERIFY(!r.empty());
        QCOMPARE(r.front(), std::string("\\50\\S000\\"));
        // Position 0 belongs to the S000 request just checked, so S001 has to come later. The full
        // upload request in turn has to follow S004, which means nothing is uploaded before the
        // status questions have gone out.
        QVERIFY(fx().index("\\50\\S001\\") > 0);
        QVERIFY(fx().index("\\20\\20\\0\\") > fx().index("\\50\\S004\\"));
        QVERIFY(fx().sawStatus(ConnectionController::kTrying));
        // Identified in its own mode; the upload leaves it in program mode.
        QVERIFY(fx().sawConnection(panel.toStdString()));
        // In the "run" row the panel has therefore shown two texts, "OnLine:RUN " first and
        // "OnLine:PROG " at the end. That is why the check above searches everything the panel has
        // shown and this one reads the current text.
        QCOMPARE(fx().app->panels().text(3), std::string("OnLine:PROG "));
        QCOMPARE(fx().main()->windowTitle(), QStringLiteral("Tolvane Kavelin Plus [ RHT 300 2.03 ] [Boot 1.01]"));
        std::string v;
        fx().app->defs().getparamvalue("P001", v, 1, 1);
        QCOMPARE(QString::fromStdString(v).trimmed(), QStringLiteral("4"));
        // The on-line row: the switch back, the file tools off, the link idle.
        auto& st = fx().link();
        // The switch has to stay enabled while on-line, or the user could not go off-line again;
        // only opening and saving files are blocked.
        QVERIFY(fx().tools().checked("mnuLive"));
        QVERIFY(fx().tools().enabled("mnuLive"));
        QVERIFY(!fx().tools().enabled("mnuOpen"));
        QVERIFY(!fx().tools().enabled("mnuSave"));
        QVERIFY(st.comport.enabled && fx().port.isOpen() && fx().app->shell().link_active);
        QVERIFY(!st.transfer.link_busy);
        QCOMPARE(st.transfer.xfer_state, std::int16_t(kv::XFER_IDLE));
        QCOMPARE(fx().ui.pointer, 0);
        QCOMPARE(fx().shownCount(kv::ServiceLink::kNoResponse), 0);
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::Connected);

        // Off-line: from program mode the instrument goes back to Run first,
        // and the port closes 3 s later.
        const auto writes = fx().count("\\60\\S002\\0\\");
        // Time is read from the fixture's clock, the one the program waits on, so the 3000 ms
        // below are measured in program time.
        const auto before = fx().clock.nowMs();
        fx().link_();
        // Compared with the count taken before the switch, so a run-mode command sent earlier
        // would not hide a missing one or pass for a second one.
        QCOMPARE(fx().count("\\60\\S002\\0\\"), writes + 1);
        QCOMPARE(fx().sim.status("S002"), std::string("0"));
        QVERIFY(fx().clock.nowMs() - before >= 3000);
        verifyOffline();
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::WentOffline);
    }

    // The link owns the connection state: the switch's check mark and the
    // port use follow it, and a listener hears each change once.
    void theConnectionStateIsTheLinksAndTheCheckMarkFollowsIt_data() {
        // states lists each change the listener should hear, in order. The "run" row has one more
        // entry than "program" because the upload moves the link from run to program mode, while
        // an instrument already in program mode has nothing to change.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("states");
        // Identified in its own mode; the upload runs in program mode and
        // leaves it there; the switch off is off-line at once.
        QTest::newRow("run") << "0" << QStringList{"connecting", "run", "program", "off"};
        QTest::newRow("program") << "1" << QStringList{"connecting", "program", "off"};
    }
    void theConnectionStateIsTheLinksAndTheCheckMarkFollowsIt() {
        QFETCH(QString, mode);
        QFETCH(QStringList, states);
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        fx().sim.setStatus("S002", mode.toStdString());
        auto& link = fx().app->service();
        QStringList told;
        // Starts true and is combined with && on each call, so a single mismatch keeps it false to
        // the end. The comparison happens inside the listener, which means the check mark must
        // already be right when the change is told, not just after the switch has finished.
        bool checkFollows = true;
        link.addConnectionListener([&](kv::ConnectionState s) {
            checkFollows = checkFollows && fx().tools().checked("mnuLive") == (s != kv::ConnectionState::Offline);
            switch (s) {
            case kv::ConnectionState::Offline: told << "off"; break;
            case kv::ConnectionState::Connecting: told << "connecting"; break;
            case kv::ConnectionState::OnlineRun: told << "run"; break;
            case kv::ConnectionState::OnlineProgram: told << "program"; break;
            }
        });
        fx().link_();
        QVERIFY(link.isOnline());
        QVERIFY(link.portInUse() && fx().port.isOpen());
        QCOMPARE(fx().app->panels().text(3), std::string("OnLine:PROG "));
        fx().link_();
        // Comparing whole lists checks order and number together: a state told twice, or one left
        // out, fails here.
        QCOMPARE(told, states);
        QVERIFY(checkFollows);
        QCOMPARE(link.connection(), kv::ConnectionState::Offline);
        QVERIFY(!link.portInUse());
        verifyOffline();
    }

    // The switch runs as named steps, each logged on kv.link as it begins.
    void theSwitchLogsItsNamedSteps() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // Capturing has to begin before the first switch, and the rule turns on the debug level
        // for kv.link, where the steps are logged.
        kv::test::LogCapture log(QStringLiteral("kv.link.debug=true"));
        fx().link_();
        fx().link_();
        // Both switches are in the one log, so the list below runs from the first on-line step to
        // the off-line outcome. Any extra, missing or swapped step makes it differ; for example,
        // the Modbus port must be released before the port is opened.
        const QStringList steps = linkSteps(log, "going o");
        const QStringList expected{
            "going on-line - step: ask before overwriting",
            "going on-line - step: show the connection being made",
            "going on-line - step: release the Modbus port",
            "going on-line - step: enable port use",
            "going on-line - step: open the port",
            "going on-line - step: start the link tick",
            "going on-line - step: identify the instrument",
            "going on-line - step: check the model",
            "going on-line - step: check the revision",
            "going on-line - step: prepare the echo views",
            "going on-line - step: upload every parameter",
            "going on-line - outcome: on-line",
            "going off-line - step: back to run mode",
            "going off-line - step: close the port",
            "going off-line - step: show off-line",
            "going off-line - step: show the views off-line",
            "going off-line - step: end the session",
            "going off-line - outcome: off-line as asked",
        };
        QCOMPARE(steps, expected);
        verifyOffline();
    }

    void aModelDifferingOnlyInLetterCaseIsRefused() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // The simulator now gives its name in small letters while the program runs with "RHT 300",
        // so only an exact comparison of the names tells them apart.
        fx().sim.setStatus("S000", "rht 300");
        fx().link_();
        const auto* box = fx().shownBox(ConnectionController::kDifferentInstrument);
        // shownBox() gives a pointer, so it is checked before the title is read through it.
        QVERIFY(box);
        QCOMPARE(box->title, std::string("Error"));
        QCOMPARE(fx().count("\\20\\20\\0\\"), 0);  // nothing uploaded
        // true: after this refusal link_busy is still set, although everything else is in the
        // off-line state.
        verifyOffline(true);
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::OtherModel);
    }

    void aSilentDeviceGivesOneBoxAndAnOfflineState_data() {
        QTest::addColumn<bool>("answerName");
        // The first row never answers at all. In the second the name comes back and the silence
        // starts at the next request, so the identification is cut off halfway.
        QTest::newRow("silent from the start") << false;
        QTest::newRow("name answered, then silence") << true;
    }
    void aSilentDeviceGivesOneBoxAndAnOfflineState() {
        QFETCH(bool, answerName);
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        if (answerName) {
            // Runs after a reply has gone out. The fault is switched on only once the reply with
            // the name has passed, so the program still receives that one.
            fx().afterReply = [this](const std::string& bytes) {
                if (bytes.find("\\70\\S000\\") != std::string::npos) fx().sim.faults().silentForever = true;
            };
        } else {
            fx().sim.faults().silentForever = true;
        }
        // Taken before the switch, because the check below looks at how far the number moved and
        // not at its value.
        const int epoch = fx().connection().epoch();
        fx().link_();
        // Exactly one box, even though both the link tick and the waiting identification meet the
        // same silence.
        QCOMPARE(fx().shownCount(kv::ServiceLink::kNoResponse), 1);
        // The link tick took the program off-line inside the identification.
        QCOMPARE(fx().connection().epoch(), epoch + 2);
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::Overtaken);
        QCOMPARE(fx().count("\\20\\20\\0\\"), 0);
        verifyOffline();
        // The next switch starts clean.
        fx().sim.faults().silentForever = false;
        // Without this the hook would silence the simulator again at the next name reply and the
        // second attempt would fail like the first. In the first row no hook was set and the line
        // changes nothing.
        fx().afterReply = nullptr;
        fx().link_();
        QVERIFY(fx().tools().checked("mnuLive"));
        QVERIFY(fx().sawConnection("OnLine:RUN "));
    }

    void aMissingDeviceGetsSixAttemptsAndThePortMessage() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // The number 2 returns in the expected message as "port #2", which shows that the text is
        // built from the port in use.
        fx().link().comport.CommPort = 2;
        fx().port.busy = true;
        fx().link_();
        // A busy port is tried six times in one switch before the program gives up and shows the
        // message.
        QCOMPARE(fx().counting.openCalls, 6);
        const auto* box = fx().shownBox(
            "Opening communication port #2 FAILED!\r\nClose any program that is using the port, and try again.");
        QVERIFY(box);
        QCOMPARE(box->title, std::string("Kavelin Plus"));
        QCOMPARE(fx().count("\\50\\S000\\"), 0);
        auto& st = fx().link();
        QVERIFY(!fx().tools().checked("mnuLive") && fx().tools().enabled("mnuLive"));
        QVERIFY(fx().tools().enabled("mnuOpen") && fx().tools().enabled("mnuSave"));
        QVERIFY(!st.comport.enabled);
        QVERIFY(!st.transfer.link_busy);
        QCOMPARE(fx().app->panels().text(3), std::string("OffLine"));
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::PortNotOpened);
    }

    void theWarningAnsweredNoSendsNothing() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // Queued before the switch, since the question is asked and answered inside link_().
        fx().ui.answers.push_back(kv::MsgResult::No);
        fx().link_();
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::Declined);
        QVERIFY(fx().received().empty());
        QVERIFY(!fx().tools().checked("mnuLive") && fx().tools().enabled("mnuLive"));
        QVERIFY(!fx().port.isOpen());
    }

    void aRunningTransferRefusesBothSwitches() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // Set by hand, so the switch meets a transfer in progress without one being run. Both
        // commands must turn back before touching the port: no frame is sent and the check mark
        // stays off.
        fx().link().transfer.xfer_state = kv::XFER_PARAMS_FROM_INSTRUMENT;
        fx().connection().ToggleConnection(false);
        QVERIFY(fx().sawStatus(ConnectionController::kTransferBusy));
        QVERIFY(!fx().connection().QuickConnect(false));
        QVERIFY(fx().sawStatus(ConnectionController::kTransferBusyQuick));
        // Counted over both refusals, so only one of the two beeps; each shows its own status
        // text.
        QCOMPARE(fx().ui.beeps, 1);
        QVERIFY(!fx().tools().checked("mnuLive"));
        QVERIFY(fx().received().empty());
        // Put back to idle so the program is not taken down with a transfer marked as running.
        fx().link().transfer.xfer_state = kv::XFER_IDLE;
    }

    void quickConnectionIdentifiesWithoutUploadAndClosesAgain() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        {
            // The inner block ends the capture before the later calls. The expected list has no
            // question about overwriting and no upload step, which is how the quick connection
            // differs from the full switch.
            kv::test::LogCapture log(QStringLiteral("kv.link.debug=true"));
            QVERIFY(fx().connection().QuickConnect(false));
            const QStringList steps = linkSteps(log, "connecting at once");
            const QStringList expected{
                "connecting at once - step: let the Modbus port go",
                "connecting at once - step: enable port use",
                "connecting at once - step: open the port",
                "connecting at once - step: start the link tick",
                "connecting at once - step: identify the instrument",
                "connecting at once - step: check the model",
                "connecting at once - step: give the link back",
                "connecting at once - outcome: on-line",
            };
            QCOMPARE(steps, expected);
        }
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::Connected);
        // Still in run mode: it is the full upload that moves the instrument to program mode, and
        // none takes place here.
        QCOMPARE(fx().app->service().connection(), kv::ConnectionState::OnlineRun);
        auto& st = fx().link();
        QVERIFY(fx().tools().checked("mnuLive") && fx().port.isOpen() && fx().app->shell().link_active);
        QVERIFY(!st.transfer.link_busy);
        QCOMPARE(fx().count("\\20\\20\\0\\"), 0);
        QVERIFY(fx().tools().enabled("mnuOpen"));  // left as it was
        QVERIFY(!fx().ui.sawText(kv::RunCalMode::kWarningText));
        // Already on-line: true at once, nothing sent.
        const auto sent = fx().received().size();
        // The number of frames before and after the second call must be equal, so the instrument
        // is not identified again.
        QVERIFY(fx().connection().QuickConnect(false));
        QCOMPARE(fx().received().size(), sent);
        // The plain close: port use off, tick off, port closed, no transfer.
        st.transfer.xfer_state = kv::XFER_ECHO_PROFILE;
        // The state was made non-idle just before; otherwise the idle check below would hold even
        // if closing left the transfer state alone.
        fx().connection().CloseConnection();
        QVERIFY(!st.comport.enabled && !fx().port.isOpen() && !fx().app->shell().link_active);
        QCOMPARE(st.transfer.xfer_state, std::int16_t(kv::XFER_IDLE));
    }

    void quickConnectionForModbusStaysQuietAndFlagsAnotherModel() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        // Two failures are told apart on one running program. Silence gives no box and no mismatch
        // flag, since no name was ever read; another model's name gives both, even in this quiet
        // form of the call.
        fx().sim.faults().silentForever = true;
        QVERIFY(!fx().connection().QuickConnect(true));
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::NotIdentified);
        QVERIFY(fx().ui.shown.empty());
        QVERIFY(!fx().app->shell().instrument_mismatch);
        // The quiet setting must not outlast the call, failed or not.
        QVERIFY(!fx().link().wire.quiet_timeout);
        QVERIFY(!fx().tools().checked("mnuLive") && !fx().port.isOpen());

        fx().sim.faults().silentForever = false;
        fx().sim.setStatus("S000", "VA100");
        QVERIFY(!fx().connection().QuickConnect(true));
        QCOMPARE(fx().connection().lastOutcome(), kv::ConnectOutcome::OtherModel);
        QVERIFY(fx().ui.sawText(ConnectionController::kDifferentInstrument));
        QVERIFY(fx().app->shell().instrument_mismatch);
        QVERIFY(!fx().tools().checked("mnuLive") && !fx().port.isOpen());
    }
};

// Supplies main() with a QApplication. The include after it is needed because the Q_OBJECT class
// is declared in this .cpp and not in a header.
QTEST_MAIN(ShellOnlineTest)
#include "shell_online_test.moc"
