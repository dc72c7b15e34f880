// The simulator's line: bytes paced at 10 bits a byte, pauses between the
// pieces of a reply, and kv_sim --baud as the program sees it on its port.
#include "InstrumentSim.h"
#include "LinePacer.h"
#include "SimPty.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using kv::sim::InstrumentSim;
using kv::sim::LinePacer;

TEST(LinePacer, BytesLeaveAtTheBaudRate) {
    struct Case {
        int baud;
        std::size_t bytes;
        std::int64_t lastDueUs;  // when the last byte has left the line
    };
    // 10 bits a byte: 9600 baud carries 960 bytes a second.
    for (const Case c : {Case{9600, 96, 100000}, Case{1200, 12, 100000}, Case{115200, 1152, 100000}}) {
        SCOPED_TRACE(c.baud);
        LinePacer line(c.baud);
        line.push(std::string(c.bytes, 'x'), 0);
        EXPECT_EQ(line.untilNextUs(0), static_cast<std::int64_t>(std::ceil(1e7 / c.baud)));
        EXPECT_EQ(line.take(c.lastDueUs - 1).size(), c.bytes - 1);
        EXPECT_EQ(line.take(c.lastDueUs), "x");
        EXPECT_TRUE(line.empty());
        EXPECT_EQ(line.untilNextUs(c.lastDueUs), -1);
    }
}

TEST(LinePacer, QueuedPiecesFollowEachOtherAndAnIdleLineStartsNow) {
    LinePacer line(9600);
    line.push("ab", 0);
    line.push("c", 0);  // behind "ab", not beside it
    EXPECT_EQ(line.take(2084), "ab");
    EXPECT_EQ(line.take(3125), "c");
    // Idle for a second: the next byte takes one byte time from now.
    line.push("d", 1000000);
    EXPECT_EQ(line.take(1001041), "");
    EXPECT_EQ(line.take(1001042), "d");
    // A pause asked for after the last byte: 20 ms, then the byte's own time.
    line.push("e", 1001042, 20000);
    EXPECT_EQ(line.untilNextUs(1001042), 21042);
}

TEST(LinePacer, WithoutABaudRateOnlyThePausesTakeTime) {
    LinePacer line(0);
    line.push("ab", 500);
    line.push("cd", 500, 20000);
    EXPECT_EQ(line.take(500), "ab");
    EXPECT_EQ(line.take(20499), "");
    EXPECT_EQ(line.take(20500), "cd");
    line.giveBack("d", 20600);
    EXPECT_EQ(line.take(20600), "d");
}

TEST(KvSim, BaudPacesRepliesAndRequestsOnThePseudoTerminal) {
    kvtest::TempFolder dir;
    dir.write("model.cfg", "[Info]\r\nproduct_name=PACED\r\nnr_of_params=1\r\n[Params]\r\nprm1=P001\r\n[P001]\r\n");
    kvtest::SimPty sim;
    ASSERT_TRUE(sim.start(dir.path(), {"--definition", QString::fromStdString(dir.file("model.cfg")), "--baud", "1200"}))
        << sim.error();
    const int fd = ::open(sim.device().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    const std::string request = InstrumentSim::frame(9, "\\50\\S000\\");
    const std::string reply = InstrumentSim::frame(9, "\\70\\S000\\PACED\\");
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string got;
    while (got.size() < reply.size()) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 10000), 0) << "no reply";
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ASSERT_GT(n, 0);
        got.append(buf, static_cast<std::size_t>(n));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::close(fd);
    EXPECT_EQ(got, reply);
    // Request and reply both crossed a 1200-baud line: never sooner than
    // their bytes take there (a loaded machine only makes it later).
    EXPECT_GE(seconds, static_cast<double>(request.size() + reply.size()) * 10.0 / 1200.0);
    // The simulator answers fault options meanwhile.
    EXPECT_EQ(sim.command("S002=1"), "OK S002=1");
}
