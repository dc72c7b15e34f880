/*
 * Starts a program with pipes on its standard input and output and talks to it in lines. start
 * forks, then waits for the READY line that names the device; command writes one option and
 * matches the answer. Both read through readLine, which keeps surplus bytes in pending_ for the
 * next call. stop and kill end in reap, which closes the pipes and resets pid_, the field that
 * tells them whether there is a child to end.
 */
#include "SimProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kv::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll would take a negative timeout as waiting forever.
int remainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

SimProcess::~SimProcess() { stop(); }

bool SimProcess::start(const std::string& program, const std::vector<std::string>& args, std::string* error,
                       int timeoutMs) {
    stop();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        kill();
        return false;
    };
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return fail(std::string("pipe: ") + std::strerror(errno));
    }
    // Built before the fork, since allocating memory in the child of a multi-threaded process may
    // deadlock before execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
    // If execv fails, the child exits with 127 and its end of the output pipe closes, so readLine
    // meets end of file and start fails without waiting out the timeout.
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    pid_ = pid;
    toChild_ = in[1];
    fromChild_ = out[0];
    pending_.clear();
    device_.clear();
    std::string line;
    // readLine strips trailing blanks, so a READY with no device arrives without its space and is
    // refused.
    if (!readLine(line, timeoutMs) || line.rfind("READY ", 0) != 0)
        return fail(program + " did not report READY (got \"" + line + "\")");
    device_ = line.substr(6);
    return true;
}

bool SimProcess::readLine(std::string& line, int timeoutMs) {
    // One deadline covers every poll, so a child that trickles out bytes cannot stretch the wait.
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
            line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            return true;
        }
        if (fromChild_ < 0) return false;
        pollfd p{fromChild_, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(end));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[256];
        const ssize_t n = ::read(fromChild_, buf, sizeof buf);
        if (n <= 0) return false;
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

bool SimProcess::command(const std::string& option, int timeoutMs) {
    if (toChild_ < 0) return false;
    const std::string text = option + "\n";
    if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
    std::string line;
    return readLine(line, timeoutMs) && line == "OK " + option;
}

void SimProcess::reap(bool wait) {
    if (pid_ <= 0) return;
    // wait is false when stop has already collected the child; a second waitpid could not find it.
    if (wait) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
    toChild_ = fromChild_ = -1;
}

void SimProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reap(true);
}

void SimProcess::stop(int timeoutMs) {
    if (pid_ <= 0) return;
    if (toChild_ >= 0) {
        ::close(toChild_);
        toChild_ = -1;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        // An error other than EINTR, such as ECHILD, means there is no child left to wait for.
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            reap(false);
            return;
        }
        if (remainingMs(end) == 0) {
            kill();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace kv::sim
