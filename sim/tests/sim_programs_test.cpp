// The simulator programs as a newcomer starts them: from a script with their
// input at its end, in the background of a terminal, stopped with kill; and
// their --help. Each program runs as a child process; every wait is bounded.
#include "InstrumentSim.h"
#include "ModbusAddressing.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <regex>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using kv::sim::InstrumentSim;

namespace {

const std::string kProgramDir = KV_BUILD_PROGRAM_DIR;

// Where the child's standard input comes from.
enum class Input {
    Null,                // < /dev/null
    BackgroundTerminal,  // a terminal whose foreground is another process group
};

// Reads from fd until pred holds or five seconds pass.
bool readUntil(int fd, std::string& got, const std::function<bool(const std::string&)>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred(got)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return pred(got);
        got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// One simulator program as a child process, its standard output on a pipe.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            if (keeper_ > 0) ::kill(keeper_, SIGKILL);
            ::waitpid(keeper_ > 0 ? keeper_ : pid_, nullptr, 0);
        }
        for (int fd : {out_, terminal_})
            if (fd >= 0) ::close(fd);
    }

    // Starts program with args; false when it could not be started.
    bool start(const std::string& program, std::vector<std::string> args, Input input) {
        int out[2], pidPipe[2];
        if (::pipe(out) != 0 || ::pipe(pidPipe) != 0) return false;
        std::string slave;
        if (input == Input::BackgroundTerminal) {
            terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0) return false;
            slave = ::ptsname(terminal_);
        }
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);

        const pid_t first = ::fork();
        if (first < 0) return false;
        if (first == 0) {
            // Only async-signal-safe calls from here to exec.
            ::close(out[0]);
            ::close(pidPipe[0]);
            ::dup2(out[1], 1);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 2);
            if (input == Input::Null) {
                ::dup2(devNull, 0);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            // A session of its own whose controlling terminal is the pseudo-
            // terminal, its foreground this keeper process; the program runs
            // in another process group of that session: in the background,
            // as after "kv_sim ... &" in a shell.
            ::setsid();
            const int tty = ::open(slave.c_str(), O_RDWR);
            if (tty < 0) ::_exit(126);
            ::ioctl(tty, TIOCSCTTY, 0);
            const pid_t program_pid = ::fork();
            if (program_pid == 0) {
                ::setpgid(0, 0);
                ::dup2(tty, 0);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            [[maybe_unused]] auto n = ::write(pidPipe[1], &program_pid, sizeof program_pid);
            int status = 0;
            ::waitpid(program_pid, &status, 0);
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        ::close(out[1]);
        ::close(pidPipe[1]);
        out_ = out[0];
        if (input == Input::Null) {
            pid_ = first;
        } else {
            keeper_ = first;
            if (::read(pidPipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
        }
        ::close(pidPipe[0]);
        return pid_ > 0;
    }

    // The device of its "READY <device>" line; empty when none came.
    std::string ready() {
        if (!readUntil(out_, output_, [](const std::string& s) { return s.find('\n') != std::string::npos; }))
            return {};
        if (output_.rfind("READY ", 0) != 0) return {};
        return output_.substr(6, output_.find('\n') - 6);
    }

    // Types a line on its terminal (BackgroundTerminal only).
    void type(const std::string& line) {
        [[maybe_unused]] auto n = ::write(terminal_, line.data(), line.size());
    }

    bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0 && !reaped(); }

    // Sends sig and waits up to five seconds for the end; the exit status,
    // or -1 when it did not end (or ended by a signal).
    int stopWith(int sig) {
        ::kill(pid_, sig);
        const pid_t waited = keeper_ > 0 ? keeper_ : pid_;
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            const pid_t r = ::waitpid(waited, &status, WNOHANG);
            if (r == waited) {
                pid_ = -1;
                readUntil(out_, output_, [](const std::string&) { return false; });
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

    // Everything it printed so far.
    const std::string& output() const { return output_; }

private:
    // Ended (a zombie still answers kill 0); a keeper that has ended means
    // the program has ended too.
    bool reaped() const {
        siginfo_t info{};
        const pid_t waited = keeper_ > 0 ? keeper_ : pid_;
        return ::waitid(P_PID, static_cast<id_t>(waited), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

    pid_t pid_ = -1;
    pid_t keeper_ = -1;
    int out_ = -1;
    int terminal_ = -1;
    std::string output_;
};

// Sends a status request to the instrument simulator at device; its reply.
std::string askStatus(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return "cannot open " + device;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    const std::string request = InstrumentSim::frame(9, "\\50\\S000\\");
    std::string got;
    if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()))
        readUntil(fd, got, [](const std::string& s) { return s.find('\r') != std::string::npos; });
    ::close(fd);
    return got;
}

// Reads the identity register of the loader simulator at device; -1 when
// it does not answer.
int askIdentity(const std::string& device) {
    modbus_t* ctx = modbus_new_rtu(device.c_str(), 19200, 'N', 8, 1);
    if (!ctx) return -1;
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 5, 0);
    int result = -1;
    if (modbus_connect(ctx) == 0) {
        std::uint16_t word = 0;
        if (modbus_read_registers(ctx, static_cast<int>(kv::modbus::pduAddress(40064)), 1, &word) == 1) result = word;
        modbus_close(ctx);
    }
    modbus_free(ctx);
    return result;
}

std::string modelScript(const kvtest::TempFolder& dir) {
    dir.write("model.cfg", "[Info]\r\nproduct_name=SIMTEST\r\nnr_of_params=1\r\n[Params]\r\nprm1=P001\r\n[P001]\r\n");
    return dir.file("model.cfg");
}

} // namespace

TEST(SimPrograms, InstrumentSimulatorServesWithItsInputAtEndAndStopsOnSigterm) {
    kvtest::TempFolder dir;
    const fs::path link = dir.path() / "ttySIM";
    Child sim;
    ASSERT_TRUE(sim.start(kProgramDir + "/kv_sim", {"--definition", modelScript(dir), "--link", link.string()},
                          Input::Null));
    ASSERT_EQ(sim.ready(), link.string()) << sim.output();
    // Twice: the end of its input did not end it after the first answer.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(askStatus(link.string()), InstrumentSim::frame(9, "\\70\\S000\\SIMTEST\\"));
    EXPECT_TRUE(sim.running());
    EXPECT_EQ(sim.stopWith(SIGTERM), 0);
    EXPECT_FALSE(fs::is_symlink(link)) << "the link outlived the simulator";
}

TEST(SimPrograms, InstrumentSimulatorInTheBackgroundOfATerminalKeepsServing) {
    kvtest::TempFolder dir;
    const fs::path link = dir.path() / "ttySIM";
    Child sim;
    ASSERT_TRUE(sim.start(kProgramDir + "/kv_sim", {"--definition", modelScript(dir), "--link", link.string()},
                          Input::BackgroundTerminal));
    ASSERT_EQ(sim.ready(), link.string()) << sim.output();
    // A line waits on its terminal: reading it from the background would
    // stop the simulator, so it is left there.
    sim.type("silence=all\n");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(askStatus(link.string()), InstrumentSim::frame(9, "\\70\\S000\\SIMTEST\\"));
    EXPECT_TRUE(sim.running());
    EXPECT_EQ(sim.stopWith(SIGINT), 0);
    EXPECT_EQ(sim.output().find("OK silence"), std::string::npos) << sim.output();
    EXPECT_FALSE(fs::is_symlink(link));
}

TEST(SimPrograms, LoaderSimulatorServesWithItsInputAtEndAndStopsOnSigterm) {
    kvtest::TempFolder dir;
    const fs::path link = dir.path() / "ttyMB";
    const fs::path image = dir.path() / "received.bin";
    Child sim;
    ASSERT_TRUE(sim.start(kProgramDir + "/kv_modbus_sim",
                          {"--link", link.string(), "--identity", "1", "--image", image.string()}, Input::Null));
    ASSERT_EQ(sim.ready(), link.string()) << sim.output();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(askIdentity(link.string()), 1);
    EXPECT_TRUE(sim.running());
    EXPECT_EQ(sim.stopWith(SIGTERM), 0);
    // The end still reports what arrived and writes the image.
    EXPECT_NE(sim.output().find("headers 0 blocks 0 readbacks 0 bytes 0"), std::string::npos) << sim.output();
    EXPECT_TRUE(fs::exists(image));
    EXPECT_FALSE(fs::is_symlink(link));
}

// Every option --help lists is one the program takes: with or without a
// value after it, "--help" behind it is still reached.
TEST(SimPrograms, HelpListsOptionsTheProgramTakes) {
    struct Case {
        std::string program;
        std::set<std::string> mustList;
    };
    const Case cases[] = {
        {"kv_sim", {"--definition", "--values", "--profile", "--flash", "--link", "--fault", "--piece-delay", "--baud",
                    "--verbose", "--help"}},
        {"kv_modbus_sim", {"--link", "--image", "--identity", "--hardware", "--mismatch", "--fail-writes", "--exception",
                           "--silent", "--help"}},
    };
    auto run = [](const std::string& program, std::vector<std::string> args, std::string& output) {
        Child child;
        if (!child.start(kProgramDir + "/" + program, std::move(args), Input::Null)) return -1;
        const int status = child.stopWith(0);  // signal 0: only wait for the end
        output = child.output();
        return status;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        std::string help;
        ASSERT_EQ(run(c.program, {"--help"}, help), 0);
        std::set<std::string> listed;
        const std::regex option("--[a-z][a-z-]*");
        for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
            listed.insert(it->str());
        for (const auto& o : c.mustList) EXPECT_TRUE(listed.count(o)) << o << " missing from:\n" << help;
        for (const auto& o : listed) {
            std::string out;
            // The form with a value first: "--link --help" would serve on a
            // link named "--help".
            const bool taken = run(c.program, {o, "1", "--help"}, out) == 0 || run(c.program, {o, "--help"}, out) == 0;
            EXPECT_TRUE(taken) << o << " is listed but not taken";
        }
    }
}
