#pragma once
// The control side of a simulator program: command lines typed on standard
// input, and the signals that end it.
//
// Typing commands is optional: when the input ends (a script, < /dev/null,
// no terminal) the simulator goes on serving. "quit", SIGINT (Ctrl+C) and
// SIGTERM (kill) end it, and its caller then cleans up (the --link symbolic
// link goes). A terminal is read only while the simulator's process group
// owns it: a simulator started in the background with & keeps serving
// instead of being stopped for reading the terminal, and takes commands again
// once it is brought to the foreground.
//
// One object per process. Create it before any thread starts: SIGINT and
// SIGTERM are blocked outside wait(), so a signal can neither slip in between
// a check and the wait nor land on another thread.
#include <cstdint>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>

namespace kv::sim {

class ControlInput {
public:
    explicit ControlInput(int fd = 0);
    ~ControlInput();
    ControlInput(const ControlInput&) = delete;
    ControlInput& operator=(const ControlInput&) = delete;

    // True once "quit" was typed or SIGINT or SIGTERM arrived.
    bool stopRequested() const;

    // The entry to wait on: fd -1 (ignored by poll) while the input is not to
    // be read (ended, or a terminal owned by another process group).
    pollfd pollEntry() const;
    // The longest wait, in microseconds, before the input has to be looked
    // at again (a background terminal may come to the foreground); -1: no
    // limit.
    std::int64_t maxWaitUs() const;
    // Waits for the given entries (ppoll) with SIGINT and SIGTERM let in;
    // timeoutUs -1 waits without limit. Returns what ppoll returns; a signal
    // gives -1 with errno EINTR and stopRequested() true.
    int wait(pollfd* fds, nfds_t count, std::int64_t timeoutUs);
    // Reads what the input has after a wait in which its entry reported
    // revents, and returns the complete lines (line end and trailing blanks
    // removed, empty lines dropped). "quit" requests the stop and is not
    // returned.
    std::vector<std::string> takeLines(short revents);

private:
    bool readableNow() const;

    int fd_;
    bool ended_ = false;
    bool isTerminal_ = false;
    std::string partial_;
    sigset_t oldMask_{};
    sigset_t waitMask_{};
    struct sigaction oldInt_{}, oldTerm_{}, oldTtin_{}, oldTtou_{};
};

} // namespace kv::sim
