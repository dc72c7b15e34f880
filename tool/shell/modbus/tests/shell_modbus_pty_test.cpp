// End to end on a pseudo-terminal: the libmodbus kit, the Modbus layer and
// the download against the loader simulator; then going on-line hands the
// device to a QSerialPort. Waits are bounded waits for real I/O; the
// watchdog's ticks are driven by the test.
#include "FakeModbusHost.h"
#include "FlashLoaderSim.h"
#include "LibModbusKit.h"
#include "ModbusFlashDownload.h"
#include "ModbusSlaveServer.h"
#include "TempFolder.h"
#include "UserInteraction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <filesystem>

using namespace kv::shell;
using kv::sim::FlashLoaderSim;
using kv::sim::ModbusSlaveServer;
namespace fs = std::filesystem;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "shell_modbus_pty_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

struct OnPty : ::testing::Test {
    FlashLoaderSim sim;
    ModbusSlaveServer server{sim};
    std::unique_ptr<kv::modbus::LibModbusKit> lib;
    ModbusState st;
    test::FakeModbusHost host;
    kv::ScriptedUserInteraction ui;
    std::unique_ptr<ModbusConnection> conn;
    std::unique_ptr<ModbusFlashDownload> dl;
    QElapsedTimer clock;
    kvtest::TempFolder folder;
    fs::path dir = folder.path();

    void SetUp() override {
        app();
        std::string error;
        ASSERT_TRUE(server.start({}, &error)) << error;
        lib = std::make_unique<kv::modbus::LibModbusKit>([this](int) { return server.devicePath(); });
        conn = std::make_unique<ModbusConnection>(lib->kit(), st, host, ui);
        dl = std::make_unique<ModbusFlashDownload>(*conn);
        host.connection = conn.get();
        host.pendingFlag = &st.mb_request_pending;
        // Fast line, short replies' time-out: the test's time is spent on
        // the wire (each RTS-toggled frame waits for its bytes to go out).
        host.settings.modbustimeout = 100;
        host.settings.baudindex = 11;
        host.settings.rtsdelay1 = host.settings.rtsdelay2 = 0;
        host.quickConnectResult = false;  // the instrument already listens on Modbus
        host.deliver = [this] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); };
        host.idle = [this] { return !outstanding() || timedOut(); };
        clock.start();
    }
    void TearDown() override {
        dl.reset();
        conn.reset();
        lib.reset();
        server.stop();
    }
    bool outstanding() {
        auto k = lib->kit();
        return k.ctrl1.requestOutstanding() || k.ctrl2.requestOutstanding() || k.paramAccess.requestOutstanding();
    }
    // The whole test may not take longer than this much real time.
    bool timedOut() {
        if (clock.elapsed() < 60000) return false;
        ADD_FAILURE() << "no progress on the pseudo-terminal";
        return true;
    }
    // Runs the event loop until the command has ended; when nothing is on
    // the wire and a request waits, a second passes for the watchdog.
    void runUntilEnded() {
        while (!timedOut()) {
            if (outstanding()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
                continue;
            }
            QCoreApplication::processEvents();
            if (outstanding()) continue;
            if (host.timerEnabled && st.mb_request_pending) {
                host.passTime(1000);
                continue;
            }
            break;
        }
    }
};

} // namespace

TEST_F(OnPty, EightKilobyteImageArrivesByteForByteThenGoingOnlineFreesTheDevice) {
    std::vector<std::uint8_t> image(8 * 1024 + 37);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 31 + i / 256) & 0xFF);
    const auto file = folder.write("firmware.BSR", std::string(image.begin(), image.end()));

    ui.fileAnswers.push_back(file);
    dl->DnloadFlashViaModbus();
    runUntilEnded();

    {
        std::lock_guard<std::mutex> lock(sim.mutex());
        EXPECT_EQ(sim.image, image);
        EXPECT_TRUE(sim.checksumReceived);
        EXPECT_TRUE(sim.checksumOk) << sim.checksumSent << " vs " << sim.imageSum();
        EXPECT_EQ(sim.readbacks, 2);
        EXPECT_TRUE(sim.switchedBack);
        for (int fc : sim.functionCodes) EXPECT_TRUE(fc == 3 || fc == 16) << fc;
        // The instrument is put back into Modbus mode for the next step.
        sim.switchedBack = false;
    }
    EXPECT_TRUE(ui.sawText("Firmware download complete."));
    EXPECT_TRUE(host.consistentlyOffline());

    // Going on-line: end the Modbus connection, then the service port opens
    // the same device.
    conn->ReleaseForServicePort();
    EXPECT_FALSE(lib->port().deviceOpen());
    {
        std::lock_guard<std::mutex> lock(sim.mutex());
        EXPECT_TRUE(sim.switchedBack);
    }
    QSerialPort port;
    port.setPortName(QString::fromStdString(server.devicePath()));
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    const QByteArray hello("\x02S000\r");
    port.write(hello);
    ASSERT_TRUE(port.waitForBytesWritten(2000));
    QElapsedTimer t;
    t.start();
    while (server.serviceBytes().size() < static_cast<std::size_t>(hello.size()) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(server.serviceBytes(), hello.toStdString());
    port.close();
}

TEST_F(OnPty, SilentSlaveGivesTheWatchdogMessageAfterTwentyTicks) {
    {
        std::lock_guard<std::mutex> lock(sim.mutex());
        sim.silent = true;
    }
    ui.fileAnswers.push_back((dir / "never.BSR").string());
    dl->DnloadFlashViaModbus();
    runUntilEnded();
    EXPECT_TRUE(ui.sawText("Modbus communications inactivity timeout!"));
    EXPECT_TRUE(ui.sawText("Switch to modbus mode failed - download aborted!"));
    EXPECT_FALSE(ui.sawText("Firmware download complete."));
    EXPECT_EQ(host.ticksAtEndOfOperation, 20);
    EXPECT_TRUE(ui.fileRequests.empty());
    EXPECT_TRUE(host.consistentlyOffline());
}
