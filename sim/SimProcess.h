#pragma once
// kv_sim run as a child process, the way a test or a benchmark drives a peer
// the program cannot tell from an instrument: started with its arguments,
// ready once it has printed "READY <device>", given fault options on its
// standard input, and stopped, or killed outright as a pulled cable or a
// crashed peer would leave the line.
#include <string>
#include <sys/types.h>
#include <vector>

namespace kv::sim {

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts program with args and waits up to timeoutMs for its READY line;
    // false (and the child gone) when it does not come, error says why.
    bool start(const std::string& program, const std::vector<std::string>& args, std::string* error = nullptr,
               int timeoutMs = 10000);
    // The device the program should open.
    const std::string& device() const { return device_; }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }

    // Sends one fault option and waits for its "OK" answer.
    bool command(const std::string& option, int timeoutMs = 5000);
    // Ends it at once (SIGKILL): its side of the line disappears mid-word.
    void kill();
    // Ends it the polite way (end of its input), killing it after timeoutMs.
    void stop(int timeoutMs = 3000);

private:
    bool readLine(std::string& line, int timeoutMs);
    void reap(bool wait);

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;  // read from the child, not yet a whole line
    std::string device_;
};

} // namespace kv::sim
