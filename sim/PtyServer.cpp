/*
 * Runs the simulator behind a pseudo-terminal in a single poll loop. Bytes read from the master
 * side wait in one pacer until due and are then fed to the simulator, whose output callback queues
 * the reply in a second pacer. Due reply bytes move on to a buffer that holds what the terminal
 * has not accepted yet. Each round then sleeps until a byte is due, a descriptor is ready or the
 * control input's own limit runs out. The endpoint must be opened before serving starts.
 */
#include "PtyServer.h"

#include "LinePacer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace kv::sim {

PtyEndpoint::~PtyEndpoint() {
    if (!link_.empty()) ::unlink(link_.c_str());
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

bool PtyEndpoint::open(const std::string& link, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    if (::grantpt(master_) != 0) return fail("grantpt");
    if (::unlockpt(master_) != 0) return fail("unlockpt");
    const char* name = ::ptsname(master_);
    if (!name) return fail("ptsname");
    slavePath_ = name;
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) return fail("open slave");
    // Raw mode stops the terminal layer from echoing bytes back and from turning CR into newline,
    // which would corrupt the frames.
    termios t{};
    if (::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    // symlink fails when the path already exists, so an old entry goes first. link_ is set only
    // after success, which keeps the destructor from removing a path this object did not create.
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(slavePath_.c_str(), link.c_str()) != 0) return fail("symlink");
        link_ = link;
    }
    return true;
}

long PtyEndpoint::writeSome(const std::string& bytes) {
    for (;;) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

namespace {
std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 2) out += "<STX>";
        else if (c == 13) out += "<CR>";
        else if (c == 27) out += "<ESC>";
        else if (c < 32 || c > 126) {
            char b[8];
            std::snprintf(b, sizeof b, "<%02X>", c);
            out += b;
        } else out += static_cast<char>(c);
    }
    return out;
}
} // namespace

int servePty(InstrumentSim& sim, PtyEndpoint& pty, ControlInput& control, int pieceDelayMs, bool verbose,
             int baud, const ReadRecorder& onRead) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto nowUs = [t0] {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
    };
    // The master side never blocks: a reply the program does not read waits
    // in the queue, and the control input is still served meanwhile.
    ::fcntl(pty.masterFd(), F_SETFL, ::fcntl(pty.masterFd(), F_GETFL) | O_NONBLOCK);

    LinePacer toProgram(baud), toSim(baud);
    std::string unwritten;  // due bytes the pseudo-terminal did not take yet
    bool firstPiece = true;
    sim.setOutput([&](const std::string& bytes) {
        // Only the first piece after a feed carries the late time. Later ones need just the gap,
        // since push counts it from the last queued byte: with 100 ms late, a 20 ms delay and no
        // baud, two pieces are due about 100 and 120 ms after the feed.
        const std::int64_t gap = firstPiece ? 0 : static_cast<std::int64_t>(pieceDelayMs) * 1000;
        // A late instrument: the reply leaves that much after the request.
        const std::int64_t late = firstPiece ? static_cast<std::int64_t>(sim.faults().replyDelayMs) * 1000 : 0;
        firstPiece = false;
        if (verbose) std::fprintf(stderr, "sim tx: %s\n", printable(bytes).c_str());
        toProgram.push(bytes, nowUs() + late, gap);
    });

    while (!control.stopRequested()) {
        // Bytes whose time has come: the program's to the simulator, the
        // simulator's to the program.
        if (std::string in = toSim.take(nowUs()); !in.empty()) {
            firstPiece = true;
            sim.feed(in);
        }
        unwritten += toProgram.take(nowUs());
        if (!unwritten.empty()) {
            const long n = pty.writeSome(unwritten);
            if (n > 0) unwritten.erase(0, static_cast<std::size_t>(n));
            else if (n < 0) unwritten.clear();  // nobody can receive it
        }

        std::int64_t waitUs = control.maxWaitUs();
        for (const auto* line : {&toProgram, &toSim}) {
            const std::int64_t u = line->untilNextUs(nowUs());
            // A negative value means no limit, so the smallest non-negative one wins: -1 from the
            // control input with 300 and -1 from the two lines gives 300.
            if (u >= 0 && (waitUs < 0 || u < waitUs)) waitUs = u;
        }
        // POLLOUT is asked for only while bytes are left over; a terminal with room is writable
        // all the time and would wake the loop without pause.
        pollfd fds[2] = {{pty.masterFd(), static_cast<short>(POLLIN | (unwritten.empty() ? 0 : POLLOUT)), 0},
                         control.pollEntry()};
        const int r = control.wait(fds, 2, waitUs);
        if (r < 0) {
            // A signal cuts the wait short; going round again lets the loop condition see a stop
            // request.
            if (errno == EINTR) continue;
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            char buf[512];
            const ssize_t n = ::read(pty.masterFd(), buf, sizeof buf);
            if (n > 0) {
                const std::string bytes(buf, static_cast<std::size_t>(n));
                if (onRead) onRead(nowUs(), bytes);
                if (verbose) std::fprintf(stderr, "sim rx: %s\n", printable(bytes).c_str());
                toSim.push(bytes, nowUs());
            }
        }
        for (const std::string& line : control.takeLines(fds[1].revents)) {
            std::string error;
            if (sim.applyFault(line, &error)) std::printf("OK %s\n", line.c_str());
            else std::printf("ERROR %s\n", error.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace kv::sim
