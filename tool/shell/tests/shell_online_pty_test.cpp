// End to end: the whole program on a real serial device (a pseudo-terminal
// served by the kv_sim executable) with the program's own serial port,
// Modbus clean-up and editor. A user links the instrument, gets and sends a
// page, downloads a parameter file, uploads the set and the Flash ROM to
// files, downloads firmware and goes off-line. Time runs ten times faster
// than the wall clock, so time-outs pass quickly while the simulator still
// answers in real time.
#include "ShellAppFixture.h"

#include "ConnectionController.h"
#include "ParamFileCommands.h"
#include "Params.h"
#include "ParamsEditorWindow.h"
#include "ShellSubsystems.h"

#include "PacketTransfers.h"
#include "comio.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace kv::shell;
using shelltest::ShellAppFixture;

namespace {

class FastClock final : public kv::Clock {
public:
    std::int64_t nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 10;
    }
    void idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    FastClock clock_;
    QProcess sim_;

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
            [this] { return link().xfer_state == kv::XFER_IDLE && !link().window_flags[kv::WF_PACKET_TRANSFER]; },
            600000);
    }
    std::string readSimLine() {
        for (int i = 0; i < 50 && !sim_.canReadLine(); ++i) sim_.waitForReadyRead(100);
        return sim_.readLine().trimmed().toStdString();
    }

private slots:
    void cleanup() {
        fx_.reset();
        sim_.closeWriteChannel();
        if (!sim_.waitForFinished(3000)) sim_.kill();
        sim_.waitForFinished(1000);
    }

    void aUserSessionFromLinkToOffline() {
        fx_ = std::make_unique<ShellAppFixture>();
        const auto dir = fx().programDir();
        std::ofstream(dir / "profile.ini", std::ios::binary)
            << "[Status]\r\nS002=0\r\n[Values]\r\nP001=2\r\nP002=1\r\n";
        std::ofstream(dir / "rom.hex", std::ios::binary) << hexImage(30, 7919);
        const std::string device = (dir / "ttySIM").string();
        sim_.setProgram(QString::fromStdString(std::string(KV_BUILD_PROGRAM_DIR) + "/kv_sim"));
        sim_.setArguments({"--definition", QString::fromStdString((dir / "rht300.cfg").string()), "--profile",
                           QString::fromStdString((dir / "profile.ini").string()), "--flash",
                           QString::fromStdString((dir / "rom.hex").string()), "--link",
                           QString::fromStdString(device), "--piece-delay", "0"});
        sim_.start();
        QVERIFY(sim_.waitForStarted(5000));
        QVERIFY(QString::fromStdString(readSimLine()).startsWith("READY "));
        std::ofstream(kv::programFile(kv::executableName() + ".ini"), std::ios::binary)
            << "[Communication]\r\nComport=1\r\nDevice1=" << device << "\r\n";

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
        QVERIFY(!params.flags().no_send && !params.flags().page_xfer_active && !link().link_busy);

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
        QCOMPARE(slurp(dir / "saved.hex"), slurp(dir / "rom.hex"));
        fx().app->pump().waitFor(600);
        std::ofstream(dir / "new.hex", std::ios::binary) << hexImage(30, 104723);
        fx().ui.fileAnswers.push_back((dir / "new.hex").string());
        main->barMain_Click("mnuDownloadFlash");
        QVERIFY(runUntilIdle());
        QVERIFY(fx().ui.sawText(kv::PacketTransfers::kFlashDownloaded));
        QVERIFY(fx().app->tools().checked("mnuLive"));  // on-line before, on-line after
        fx().app->pump().waitFor(600);
        fx().ui.fileAnswers.push_back((dir / "again.hex").string());
        main->barMain_Click("mnuUploadFlash");
        QVERIFY(runUntilIdle());
        QCOMPARE(slurp(dir / "again.hex"), slurp(dir / "new.hex"));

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
