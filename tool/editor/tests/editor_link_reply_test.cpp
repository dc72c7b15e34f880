// A value reply that arrives through the service link reaches the page:
// shown when it answers the point on display, reported when it does not.
#include <QtTest>

#include <QLineEdit>

#include <filesystem>

#include "EditorLinkBridge.h"
#include "EventPump.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "LinkRig.h"
#include "TempFolder.h"

using namespace kv;
using namespace kv::editor;
namespace fs = std::filesystem;

class EditorLinkReplyTest : public QObject {
    Q_OBJECT
private slots:
    void replyThroughTheLink() {
        kvtest::TempFolder tmp;
        const fs::path dir = tmp.path();
        const QByteArray env = qgetenv("KV_DATA_DIR");
        const fs::path data = env.isEmpty() ? fs::path(KV_SOURCE_DIR) / "data" : fs::path(env.toStdString());
        fs::copy_file(data / "vqk500p2.cfg", dir / "vqk500p2.cfg");

        FakeSerialPort port;
        FakeClock clock{10};
        EventPump pump{clock};
        pump.setProcessQtEvents(false);
        kv::test::LinkRig rig;
        LinkState& st = rig.st;
        Definitions& defs = rig.defs;
        defs.decsep.win_dec_separator = ".";
        ScriptedUserInteraction& ui = rig.ui;
        auto& tools = rig.tools;
        ServiceLink& link = rig.wire(port, pump);

        LinkEditorHost host(st, link.transferFlags(), tools, {[&](const std::string& m) { link.indicators().UpdateStatusMsg(m); }, [] { return false; },
                                        {}, {}, {}});
        EditorFlags flags;
        frmParams::Context ctx{defs, flags, host, ui, "vqk500p2.cfg", "Sabrevane VQK500 Phase II", "vqk500p2.hlp",
                               {}, {}, dir, nullptr};
        frmParams w(std::move(ctx));
        QVERIFY(w.load());
        ReplyDisplay services(defs, flags, w.values());
        link.setEditor(&services);

        st.comport.enabled = true;
        QCOMPARE(link.OpenCloseComm(), int(COMM_OPEN));
        link.setConnection(ConnectionState::OnlineRun);

        const int i = getdynactlbyname("P006", defs.dc);
        QLineEdit* box = w.controls().txtValue(defs.dc[i].txtValue);
        QVERIFY(box);
        // Point 1 is on display; a reply for point 2 is stored but rejected.
        st.transfer.param_xfr_in_progress = true;
        port.inject(BuildPacket(9, "\\15\\P006\\2\\1\\m\\9.5\\"));
        link.CommEvents(2);
        QCOMPARE(QString::fromStdString(defs.dc[i].values.get(2, 1)).trimmed(), QStringLiteral("9.5"));
        QVERIFY(flags.change_rejected);
        QVERIFY(rig.status.saw("Parameter change not accepted!"));
        QCOMPARE(box->text(), QString());
        // No exchange waits for it: a reply nobody asked for ends no busy
        // state (a transfer's stays set to its end).
        QVERIFY(st.transfer.param_xfr_in_progress);
        // The answer for point 1 is shown.
        port.inject(BuildPacket(9, "\\15\\P006\\1\\1\\m\\4.25\\"));
        link.CommEvents(2);
        QVERIFY(!flags.change_rejected);
        // The link stores the instrument's fixed-length value text as it came.
        QCOMPARE(box->text().trimmed(), QStringLiteral("4.25"));
    }
};

QTEST_MAIN(EditorLinkReplyTest)
#include "editor_link_reply_test.moc"
