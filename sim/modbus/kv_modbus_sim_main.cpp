// kv_modbus_sim: the instrument's firmware loader as a Modbus RTU slave on a
// pseudo-terminal. kv_modbus_sim --help lists the options.
#include "ControlInput.h"
#include "ModbusSlaveServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char kHelp[] =
    "usage: kv_modbus_sim [--link PATH] [--image FILE] [--identity N] [--hardware N]\n"
    "                     [--mismatch N] [--fail-writes N] [--exception CODE] [--silent]\n"
    "\n"
    "Plays the instrument's firmware loader: Modbus RTU slave 1 on a pseudo-terminal.\n"
    "Prints \"READY <device>\" when the program can open <device> as its serial port,\n"
    "then serves until \"quit\" is typed, Ctrl+C or kill (SIGTERM); the end of standard\n"
    "input does not stop it. At the end it prints what it received (headers, blocks,\n"
    "read-backs, bytes, checksum, switch back to the service protocol).\n"
    "\n"
    "  --link PATH       also make PATH a symbolic link to the device (removed at the end)\n"
    "  --image FILE      write the firmware image it received to FILE at the end\n"
    "  --image FILE      (its folder must exist and be writable at the start)\n"
    "  --identity N      the identity word at register 40064, 0 to 65535 (default 1; the\n"
    "                    program refuses others)\n"
    "  --hardware N      the hardware value at register 49900, 0 to 65535 (default 102; the\n"
    "                    program refuses values below 102)\n"
    "  --mismatch N      the next N read-back requests (0 or more) report a wrong offset\n"
    "  --fail-writes N   the next N block-write requests (0 or more) fail with an exception\n"
    "                    answer; nothing of such a block is kept\n"
    "  --exception CODE  the exception code of those answers, 1 to 255 (default 4, slave\n"
    "                    device failure); 0 is no exception and is refused\n"
    "  --silent          answer nothing\n"
    "  --help            this text\n";

int usage(const char* why, const std::string& what) {
    std::fprintf(stderr, "kv_modbus_sim: %s %s\n", why, what.c_str());
    std::fputs("kv_modbus_sim --help lists every option.\n", stderr);
    return 2;
}

bool toNumber(const std::string& text, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

// A number option (--identity, --hardware, --mismatch, --fail-writes,
// --exception) set from its value: every number in the range its register
// or count can hold; a value outside it is refused, never wrapped. Nothing
// when it was taken, else the exit code.
std::optional<int> setNumberOption(kv::sim::FlashLoaderSim& sim, const std::string& a, const std::string& v) {
    int n = 0;
    if (!toNumber(v, n)) return usage(("not a number after " + a + ":").c_str(), v);
    const bool word = a == "--identity" || a == "--hardware";
    const int lo = a == "--exception" ? 1 : 0;
    const int hi = word ? 65535 : a == "--exception" ? 255 : 2147483647;
    if (n < lo || n > hi)
        return usage(("out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ") after " + a + ":")
                         .c_str(),
                     v);
    if (a == "--identity") sim.identity = static_cast<std::uint16_t>(n);
    else if (a == "--hardware") sim.hardware = static_cast<std::uint16_t>(n);
    else if (a == "--mismatch") sim.mismatchedReadbacks = n;
    else if (a == "--fail-writes") sim.failedBlockWrites = n;
    else sim.exceptionCode = n;
    return std::nullopt;
}

// The whole command line into the simulator, the link and the image file.
// Nothing when the simulator is to run, else the exit code (after its
// message or, for --help, the help text).
std::optional<int> readOptions(int argc, char** argv, kv::sim::FlashLoaderSim& sim, std::string& link,
                               std::string& imageFile) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--silent") {
            sim.silent = true;
            continue;
        }
        const bool takesValue = a == "--link" || a == "--image" || a == "--identity" || a == "--hardware" ||
                                a == "--mismatch" || a == "--fail-writes" || a == "--exception";
        if (!takesValue) return usage("unknown option", a);
        if (i + 1 >= argc) return usage("a value is missing after", a);
        const std::string v = argv[++i];
        if (a == "--link") link = v;
        else if (a == "--image") imageFile = v;
        else if (const std::optional<int> exitCode = setNumberOption(sim, a, v)) return exitCode;
    }
    return std::nullopt;
}

// What is received is written at the end: a folder that cannot take the
// file is found now, not after the download. Nothing when it can, else the
// exit code.
std::optional<int> checkImageFolder(const std::string& imageFile) {
    std::error_code ec;
    fs::path folder = fs::path(imageFile).parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0)
        return usage("no writable folder for --image:", imageFile);
    if (fs::is_directory(imageFile, ec)) return usage("--image names a folder:", imageFile);
    return std::nullopt;
}

// Until "quit", Ctrl+C or SIGTERM; any other line on standard input is
// refused.
void serveUntilStopped(kv::sim::ControlInput& control) {
    while (!control.stopRequested()) {
        pollfd input = control.pollEntry();
        if (control.wait(&input, 1, control.maxWaitUs()) < 0 && errno != EINTR) break;
        for (const std::string& line : control.takeLines(input.revents)) {
            std::printf("ERROR unknown command \"%s\" (only quit is taken)\n", line.c_str());
            std::fflush(stdout);
        }
    }
}

// The summary of what was received, and the image into imageFile when
// one was asked for: the exit code.
int reportReceived(const kv::sim::FlashLoaderSim& sim, const std::string& imageFile) {
    std::printf("headers %d blocks %d readbacks %d bytes %zu checksum %s switched-back %s\n", sim.headers,
                sim.dataBlocks, sim.readbacks, sim.image.size(),
                !sim.checksumReceived ? "none" : sim.checksumOk ? "ok" : "bad", sim.switchedBack ? "yes" : "no");
    if (!imageFile.empty()) {
        std::ofstream out(imageFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(sim.image.data()), static_cast<std::streamsize>(sim.image.size()));
        if (!out) {
            std::fprintf(stderr, "kv_modbus_sim: cannot write %s\n", imageFile.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    kv::sim::FlashLoaderSim sim;
    std::string link, imageFile;
    if (const std::optional<int> exitCode = readOptions(argc, argv, sim, link, imageFile)) return *exitCode;
    if (!imageFile.empty())
        if (const std::optional<int> exitCode = checkImageFolder(imageFile)) return *exitCode;
    std::signal(SIGPIPE, SIG_IGN);
    // Before the server's thread starts, so that the stop signals reach the
    // wait below and not that thread.
    kv::sim::ControlInput control;
    kv::sim::ModbusSlaveServer server(sim);
    std::string error;
    if (!server.start(link, &error)) {
        std::fprintf(stderr, "kv_modbus_sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("READY %s\n", server.devicePath().c_str());
    std::fflush(stdout);
    serveUntilStopped(control);
    server.stop();
    std::lock_guard<std::mutex> lock(sim.mutex());
    return reportReceived(sim, imageFile);
}
