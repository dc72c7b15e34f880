// The real-device port: COM number to device path, settings, and a port
// held elsewhere, on a pseudo-terminal opened in the test.
#include "PtyServer.h"
#include "QtSerialPortControl.h"
#include "TempFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>

using namespace kv;

namespace {
// Runs the real port class against the operating system instead of a fake. The first test covers
// how a COM number becomes a device path, by way of the ini file or a default. The second opens a
// pseudo-terminal through such an ini entry, writes to it, and provokes the busy and failed
// results.
class LinkPort : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does; hence the statics.
        static int argc = 1;
        static char name[] = "link_port_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    kvtest::TempFolder folder;
    std::filesystem::path dir = folder.path();
    std::filesystem::path writeIni(const std::string& text) { return folder.write("prog.ini", text); }
};
} // namespace

TEST_F(LinkPort, ComNumberMapsToDevice) {
    // Device1 stands in another section and must be ignored. The second entry differs in case and
    // has blanks around it, yet must be found.
    const auto ini = writeIni("[Other]\r\nDevice1=/dev/wrong\r\n[communication]\r\ndevice2 = /dev/ttyUSB0 \r\n");
    EXPECT_EQ(ComPortDevicePath(1, ini), "/dev/ttyS0");
    EXPECT_EQ(ComPortDevicePath(2, ini), "/dev/ttyUSB0");
    // Without an entry the device number is one below the COM number, so COM4 is ttyS3.
    EXPECT_EQ(ComPortDevicePath(4, ini), "/dev/ttyS3");
    EXPECT_EQ(ComPortDevicePath(1, dir / "missing.ini"), "/dev/ttyS0");
    EXPECT_EQ(ReadIniValue(ini, "Communication", "Device2"), "/dev/ttyUSB0");
}

TEST_F(LinkPort, OpensAPseudoTerminalAndReportsABusyPort) {
    kv::sim::PtyEndpoint pty;
    std::string error;
    ASSERT_TRUE(pty.open((dir / "ttyX").string(), &error)) << error;
    const auto ini = writeIni("[Communication]\r\nDevice3=" + pty.devicePath() + "\r\n");

    QtSerialPortControl a(ini);
    a.setCommPort(3);
    ASSERT_TRUE(a.setSettings("19200,N,8,2"));  // a pseudo-terminal keeps 8 bits, no parity
    ASSERT_TRUE(a.setHandshaking(1));
    EXPECT_FALSE(a.setHandshaking(3));
    EXPECT_FALSE(a.setSettings("19200,E,7"));
    ASSERT_EQ(a.open(), PortOpenResult::Ok) << a.lastError();
    EXPECT_NE(a.commId(), 0);
    a.write("hello");
    char buf[16] = {};
    // Read from the master end, which receives what the port writes.
    ASSERT_EQ(::read(pty.masterFd(), buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");

    QtSerialPortControl b(ini);
    b.setCommPort(3);
    // A device held by another port object is told apart from one that cannot be opened.
    EXPECT_EQ(b.open(), PortOpenResult::Busy);
    // Released before the next case, so that its failure cannot come from a busy device.
    EXPECT_TRUE(a.close());
    EXPECT_FALSE(a.isOpen());

    QtSerialPortControl c(ini);
    c.setCommPort(3);
    ASSERT_TRUE(c.setSettings("9600,N,8,1.5"));
    // The settings text is accepted with 1.5 stop bits; the refusal comes only on opening, with
    // the reason in lastError.
    EXPECT_EQ(c.open(), PortOpenResult::Failed);
    EXPECT_NE(c.lastError().find("1.5 stop bits"), std::string::npos);
    c.setCommPort(9);  // /dev/ttyS8 does not exist here
    ASSERT_TRUE(c.setSettings("9600,N,8,1"));
    // The entry points into the test's own folder at a name that was never created, so the result
    // does not depend on the machine's serial ports.
    const auto missing = writeIni("[Communication]\r\nDevice9=" + (dir / "none").string() + "\r\n");
    QtSerialPortControl d(missing);
    d.setCommPort(9);
    EXPECT_EQ(d.open(), PortOpenResult::Failed);
}
