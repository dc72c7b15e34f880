// End to end: the whole program on a real serial device (a pseudo-terminal
// served by the kv_sim executable) with the program's own serial port,
// Modbus clean-up and editor. A user links the instrument, gets and sends a
// page, downloads a parameter file, uploads the set and the Flash ROM to
// files, downloads firmware and goes off-line. Time runs ten times faster
// than the wall clock, so time-outs pass quickly while the simulator still
// answers in real time.
#include "ShellAppFixture.h"
#include "SimPty.h"

#include "ConnectionController.h"
#include "ParamFileCommands.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "ShellParameterEditor.h"
#include "ShellSubsystems.h"

#include "PacketTransfers.h"
#include "ServiceLink.h"

#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace kv::shell;
using shelltest::ShellAppFixture;

namespace {

using kvtest::readBytes;

std::string hexImage(int n, unsigned seed) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        char b[64];
        std::snprintf(b, sizeof b, ":10%04X00%08X%08X%08X%08X%02X\r\n", i * 16, i * seed, i * 104729u + seed,
                      ~i * 3u, i * 31u + seed, (i * 13) & 0xFF);
        s += b;
    }
    return s;
}

std::string trimmed(std::string v) {
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

} // namespace

class ShellOnlinePtyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    kvtest::ScaledClock clock_{10};
    kvtest::SimPty sim_;

    ShellAppFixture& fx() { return *fx_; }
    kv::LinkState& link() { return fx().app->link(); }
    kv::Definitions& defs() { return fx().app->defs(); }
    std::string value(const std::string& name) {
        std::string v;
        defs().getparamvalue(name, v, 1, 1);
        return trimmed(v);
    }
    bool runUntilIdle() {
        return fx().app->pump().waitUntil(
            [this] { return link().transfer.xfer_state == kv::XFER_IDLE && !link().window_flags[kv::WF_PACKET_TRANSFER]; },
            600000);
    }

private slots:
    void cleanup() {
        fx_.reset();
        sim_.stop();
    }

    void aUserSessionFromLinkToOffline() {
        fx_ = std::make_unique<ShellAppFixture>();
        const auto dir = fx().programDir();
        kvtest::writeBytes(dir / "profile.ini", "[Status]\r\nS002=0\r\n[Values]\r\nP001=2\r\nP002=1\r\n");
        kvtest::writeBytes(dir / "rom.hex", hexImage(30, 7919));
        QVERIFY2(sim_.start(dir, {"--definition", QString::fromStdString((dir / "rht300.cfg").string()), "--profile",
                                  QString::fromStdString((dir / "profile.ini").string()), "--flash",
                                  QString::fromStdString((dir / "rom.hex").string()), "--piece-delay", "0"}),
                 sim_.error().c_str());
        sim_.writeProgramIni(kv::programIniFile());

        auto o = fx().options("RHT 300");
        o.port = nullptr;  // the program's own serial port
        o.clock = &clock_;
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
        auto* main = fx().main();
        auto& params = fx().app->paramsEditor()->params();
        auto* connection = fx().app->subsystems()->connection();
        connection->packets().setRestartWaitSeconds(2);

        // Link: identified, everything uploaded.
        main->barMain_Click("mnuLive");
        QVERIFY(fx().app->tools().checked("mnuLive"));
        QCOMPARE(main->windowTitle(), QStringLiteral("Tolvane Kavelin Plus [ RHT 300 2.03 ] [Boot 1.01]"));
        QCOMPARE(value("P001"), std::string("2"));
        QCOMPARE(value("P002"), std::string("1"));
        QVERIFY(!fx().ui.sawText(kv::ServiceLink::kNoResponse));
        fx().app->pump().waitFor(600);
        QVERIFY(params.button("cmdRefreshPage")->isEnabled());

        // Send Page with a changed value, then Get Page brings it back.
        params.ShowFrame("Basic Setup");
        const int p001 = defs().getdynactlbyname("P001");
        QCOMPARE(defs().dc[p001].tabname, std::string("Basic Setup"));
        defs().dc[p001].values.set(1, 1, "3");
        params.cmdSend_Click();
        QCOMPARE(fx().app->panels().text(2), std::string("Parameter transfer complete."));
        defs().dc[p001].values.set(1, 1, "1");
        params.cmdRefreshPage_Click();
        QCOMPARE(fx().app->panels().text(2), std::string("Parameter transfer complete."));
        QCOMPARE(value("P001"), std::string("3"));
        QVERIFY(!link().transfer.no_send && !params.flags().page_xfer_active && !link().transfer.link_busy);

        // Upload the set to a file, change memory, download the file.
        fx().app->pump().waitFor(600);
        fx().ui.fileAnswers.push_back((dir / "session.prm").string());
        main->barMain_Click("mnuUpload");
        QVERIFY(runUntilIdle());
        QVERIFY(std::filesystem::exists(dir / "session.prm"));
        fx().app->pump().waitFor(600);
        fx().ui.fileAnswers.push_back((dir / "session.prm").string());
        main->barMain_Click("mnuDownload");
        QVERIFY(runUntilIdle());
        QVERIFY(fx().ui.sawText(kv::PacketTransfers::kParamsLoaded));
        QCOMPARE(value("P001"), std::string("3"));  // the instrument holds the file's value

        // The Flash ROM to a file, then a new image down.
        fx().app->pump().waitFor(600);
        fx().ui.fileAnswers.push_back((dir / "saved.hex").string());
        main->barMain_Click("mnuUploadFlash");
        QVERIFY(runUntilIdle());
        QCOMPARE(readBytes(dir / "saved.hex"), readBytes(dir / "rom.hex"));
        fx().app->pump().waitFor(600);
        kvtest::writeBytes(dir / "new.hex", hexImage(30, 104723));
        fx().ui.fileAnswers.push_back((dir / "new.hex").string());
        main->barMain_Click("mnuDownloadFlash");
        QVERIFY(runUntilIdle());
        QVERIFY(fx().ui.sawText(kv::PacketTransfers::kFlashDownloaded));
        QVERIFY(fx().app->tools().checked("mnuLive"));  // on-line before, on-line after
        fx().app->pump().waitFor(600);
        fx().ui.fileAnswers.push_back((dir / "again.hex").string());
        main->barMain_Click("mnuUploadFlash");
        QVERIFY(runUntilIdle());
        QCOMPARE(readBytes(dir / "again.hex"), readBytes(dir / "new.hex"));

        // Off-line.
        fx().app->pump().waitFor(600);
        main->barMain_Click("mnuLive");
        QVERIFY(!fx().app->tools().checked("mnuLive"));
        QVERIFY(!fx().app->service().port().isOpen());
        QCOMPARE(fx().app->panels().text(3), std::string("OffLine"));
        QVERIFY(!fx().ui.sawText(kv::ServiceLink::kNoResponse));
    }
};

QTEST_MAIN(ShellOnlinePtyTest)
#include "shell_online_pty_test.moc"
