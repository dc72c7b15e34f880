#include "ControlInput.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace kv::sim {
namespace {

volatile sig_atomic_t g_stop = 0;

void onStopSignal(int) { g_stop = 1; }

// How often a terminal owned by another process group is looked at again.
constexpr std::int64_t kForegroundCheckUs = 500000;

} // namespace

ControlInput::ControlInput(int fd) : fd_(fd) {
    g_stop = 0;
    isTerminal_ = ::isatty(fd_) == 1;

    struct sigaction stop{};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGINT, &stop, &oldInt_);
    ::sigaction(SIGTERM, &stop, &oldTerm_);
    // Reading or writing the terminal from the background must not stop
    // the simulator: with SIGTTIN ignored a stray read fails with EIO
    // instead, and with SIGTTOU ignored "READY" and answers are written.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTTIN, &ignore, &oldTtin_);
    ::sigaction(SIGTTOU, &ignore, &oldTtou_);

    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &block, &oldMask_);
    waitMask_ = oldMask_;
    sigdelset(&waitMask_, SIGINT);
    sigdelset(&waitMask_, SIGTERM);
}

ControlInput::~ControlInput() {
    ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGTTIN, &oldTtin_, nullptr);
    ::sigaction(SIGTTOU, &oldTtou_, nullptr);
}

bool ControlInput::stopRequested() const { return g_stop != 0; }

bool ControlInput::readableNow() const {
    if (ended_) return false;
    if (!isTerminal_) return true;
    // A controlling terminal belongs to its foreground process group;
    // anyone else who reads it is stopped (or, with SIGTTIN ignored, gets
    // EIO). Another terminal (tcgetpgrp fails) stops nobody.
    const pid_t foreground = ::tcgetpgrp(fd_);
    return foreground < 0 || foreground == ::getpgrp();
}

pollfd ControlInput::pollEntry() const { return pollfd{readableNow() ? fd_ : -1, POLLIN, 0}; }

std::int64_t ControlInput::maxWaitUs() const {
    return !ended_ && isTerminal_ && !readableNow() ? kForegroundCheckUs : -1;
}

int ControlInput::wait(pollfd* fds, nfds_t count, std::int64_t timeoutUs) {
    if (g_stop) {
        errno = EINTR;
        return -1;
    }
    timespec timeout{};
    if (timeoutUs >= 0) {
        timeout.tv_sec = static_cast<time_t>(timeoutUs / 1000000);
        timeout.tv_nsec = static_cast<long>((timeoutUs % 1000000) * 1000);
    }
    return ::ppoll(fds, count, timeoutUs >= 0 ? &timeout : nullptr, &waitMask_);
}

std::vector<std::string> ControlInput::takeLines(short revents) {
    std::vector<std::string> lines;
    if (ended_ || !(revents & (POLLIN | POLLHUP | POLLERR))) return lines;
    char buf[256];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0) {
        // EIO: the terminal went to another process group meanwhile; the
        // next wait leaves it alone. Anything else ends the input.
        if (errno != EINTR && errno != EAGAIN && errno != EIO) ended_ = true;
        return lines;
    }
    if (n == 0) {
        ended_ = true;  // commands end here; the simulator serves on
        partial_ += '\n';
    } else {
        partial_.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t nl;
    while ((nl = partial_.find('\n')) != std::string::npos) {
        std::string line = partial_.substr(0, nl);
        partial_.erase(0, nl + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        if (line == "quit") {
            g_stop = 1;  // what follows it is not read
            partial_.clear();
            break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace kv::sim
