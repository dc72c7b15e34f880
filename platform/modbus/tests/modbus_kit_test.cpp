// The libmodbus kit against the loader simulator on a pseudo-terminal:
// function codes, register mapping, status codes, the event-loop delivery,
// the refusal of a second read and the hang-up.
#include "LibModbusKit.h"
#include "ModbusAddressing.h"
#include "ModbusSlaveServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>

using namespace kv::modbus;
using kv::sim::FlashLoaderSim;
using kv::sim::ModbusSlaveServer;

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "modbus_kit_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication a(argc, argv);
    return a;
}

// Pumps the event loop until done() or 5 s of real time (a bound for real I/O).
bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class KitOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        std::string error;
        ASSERT_TRUE(server.start({}, &error)) << error;
        device = server.devicePath();
        kit = std::make_unique<LibModbusKit>([this](int) { return device; });
        auto& s = kit->port();
        s.TimeOut = 300;
        s.BaudRate = 5;
        s.Parity = 2;
        s.StopBits = 0;
        s.DataBits = 8;
    }
    void TearDown() override {
        kit.reset();
        server.stop();
    }
    // Starts a read on c and waits for its completion; the status.
    int readOn(DataControl& c) {
        bool done = false;
        c.setReadyHandler([&] { done = true; });
        EXPECT_TRUE(c.Update());
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return c.Status();
    }
    int writeOn(DataControl& c) {
        bool done = false;
        c.setWriteFinishedHandler([&] { done = true; });
        c.WriteBlock();
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return c.WriteStatus();
    }

    FlashLoaderSim sim;
    ModbusSlaveServer server{sim};
    std::string device;
    std::unique_ptr<LibModbusKit> kit;
};

} // namespace

TEST(ModbusKitTables, ReferencesBaudRatesAndErrorCodes) {
    EXPECT_EQ(pduAddress(40001), 0);
    EXPECT_EQ(pduAddress(44770), 4769);
    EXPECT_EQ(pduAddress(105536), 65535);
    EXPECT_EQ(pduAddress(105537), -1);
    EXPECT_EQ(pduAddress(30001), -1);

    const int rates[] = {300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(baudRateOfIndex(i), rates[i]);
    EXPECT_EQ(baudRateOfIndex(-1), -1);
    EXPECT_EQ(baudRateOfIndex(12), -1);

    struct {
        int err, status;
    } cases[] = {{EMBXILFUN, 1}, {EMBXILADD, 2}, {EMBXSFAIL, 4}, {EMBXGTAR, 11},
                 {ETIMEDOUT, 263}, {EMBBADCRC, 256}, {EMBBADDATA, 256}, {EMBUNKEXC, 256}, {EIO, 256}};
    for (auto c : cases) EXPECT_EQ(statusOfModbusError(c.err), c.status) << c.err;
}

TEST(ModbusKitTables, InstancesAndRegisterBounds) {
    app();
    LibModbusKit k;
    auto kit = k.kit();
    EXPECT_EQ(kit.ctrl1.Address, 40064);
    EXPECT_EQ(kit.ctrl1.Length, 1);
    EXPECT_EQ(kit.ctrl2.Address, 49000);
    EXPECT_EQ(kit.ctrl2.Length, 109);
    EXPECT_EQ(kit.paramAccess.Length, 1);
    EXPECT_NO_THROW(kit.ctrl2.Register(124) = -2);
    EXPECT_THROW(kit.ctrl2.Register(125), std::out_of_range);
    EXPECT_THROW(kit.ctrl2.Register(-1), std::out_of_range);
    // There is no server process: these do nothing.
    kit.ctrl1.ShowSvrApp(false);
    kit.ctrl1.CloseSvrApp();
    EXPECT_EQ(k.port().devicePath(), "/dev/ttyS0");
}

TEST_F(KitOnPty, ReadsWithFunction03AndWritesEverythingWithFunction16) {
    auto kit_ = kit->kit();
    kit_.serial.Initialize();
    EXPECT_TRUE(kit_.serial.deviceOpen());

    QThread* uiThread = QThread::currentThread();
    QThread* handlerThread = nullptr;
    kit_.ctrl1.setReadyHandler([&] { handlerThread = QThread::currentThread(); });
    ASSERT_EQ(readOn(kit_.ctrl1), 0);  // readOn replaces the handler; check the thread separately
    EXPECT_EQ(kit_.ctrl1.Register(0), 1);

    bool done = false;
    kit_.ctrl1.setReadyHandler([&] {
        handlerThread = QThread::currentThread();
        done = true;
    });
    ASSERT_TRUE(kit_.ctrl1.Update());
    // Nothing is delivered before the event loop runs.
    EXPECT_FALSE(done);
    // A second read of the same control is refused while the first is out.
    EXPECT_FALSE(kit_.ctrl1.Update());
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(handlerThread, uiThread);

    {
        std::lock_guard<std::mutex> lock(sim.mutex());
        sim.hardware = 101;
    }
    kit_.paramAccess.Address = 49900;
    ASSERT_EQ(readOn(kit_.paramAccess), 0);
    EXPECT_EQ(kit_.paramAccess.Register(0), 101);

    // A single-register write is still function 16.
    kit_.paramAccess.Address = 44770;
    kit_.paramAccess.Register(0) = 1;
    ASSERT_EQ(writeOn(kit_.paramAccess), 0);

    std::lock_guard<std::mutex> lock(sim.mutex());
    EXPECT_TRUE(sim.switchedBack);
    for (int fc : sim.functionCodes) EXPECT_TRUE(fc == 3 || fc == 16) << fc;
    EXPECT_EQ(std::count(sim.functionCodes.begin(), sim.functionCodes.end(), 16), 1);
}

TEST_F(KitOnPty, StatusCodesOfFailures) {
    auto kit_ = kit->kit();
    // Before Initialize there is no connection.
    EXPECT_EQ(readOn(kit_.ctrl1), kStatusUninitialized);

    kit_.serial.Initialize();
    {
        std::lock_guard<std::mutex> lock(sim.mutex());
        sim.failedBlockWrites = 1;
        sim.exceptionCode = 4;
    }
    kit_.ctrl2.Length = 9;
    EXPECT_EQ(writeOn(kit_.ctrl2), 4);           // slave exception 4
    kit_.paramAccess.Address = 49950;
    EXPECT_EQ(readOn(kit_.paramAccess), 2);      // illegal data address
    kit_.paramAccess.Address = 40000;
    EXPECT_EQ(readOn(kit_.paramAccess), kStatusInvalidPointAddress);
    kit_.paramAccess.Address = 40064;
    kit_.paramAccess.Length = 0;
    EXPECT_EQ(readOn(kit_.paramAccess), kStatusInvalidDataLength);
    kit_.paramAccess.Length = 1;

    // A failed read leaves the words as they were.
    kit_.ctrl1.Register(0) = 77;
    {
        std::lock_guard<std::mutex> lock(sim.mutex());
        sim.silent = true;
    }
    EXPECT_EQ(readOn(kit_.ctrl1), kStatusSlaveTimeout);
    EXPECT_EQ(kit_.ctrl1.Register(0), 77);
}

TEST_F(KitOnPty, BadDeviceAndSettings) {
    auto kit_ = kit->kit();
    device = "/nonexistent/ttyKV";
    kit_.serial.Initialize();
    EXPECT_EQ(readOn(kit_.ctrl1), kStatusInvalidSerialPort);
    EXPECT_FALSE(kit_.serial.deviceOpen());

    device = server.devicePath();
    kit_.serial.BaudRate = 12;  // no such index
    kit_.serial.Initialize();
    EXPECT_EQ(readOn(kit_.ctrl1), kStatusInvalidSerialPort);

    kit_.serial.BaudRate = 6;  // 14400: not a standard termios rate
    kit_.serial.RTSdelay1 = 2;
    kit_.serial.RTSdelay2 = 2;
    kit_.serial.Initialize();
    EXPECT_EQ(readOn(kit_.ctrl1), 0);
}

TEST_F(KitOnPty, HangupReleasesTheDeviceAndDropsUnansweredRequests) {
    auto kit_ = kit->kit();
    kit_.serial.Initialize();
    ASSERT_EQ(readOn(kit_.ctrl1), 0);

    int completions = 0;
    kit_.ctrl1.setReadyHandler([&] { ++completions; });
    kit_.ctrl2.setWriteFinishedHandler([&] { ++completions; });
    ASSERT_TRUE(kit_.ctrl1.Update());
    kit_.ctrl2.Length = 9;
    kit_.ctrl2.WriteBlock();
    kit_.serial.HangupCall();
    EXPECT_FALSE(kit_.serial.deviceOpen());
    // Let anything the worker had posted run: nothing may arrive.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(kit_.ctrl1.requestOutstanding());

    // After the hang-up the control answers "no connection".
    kit_.ctrl1.setReadyHandler({});
    EXPECT_EQ(readOn(kit_.ctrl1), kStatusUninitialized);
    // And the kit takes the port again.
    kit_.serial.Initialize();
    EXPECT_EQ(readOn(kit_.ctrl1), 0);
}
