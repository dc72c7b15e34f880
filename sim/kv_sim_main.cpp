// kv_sim: plays one instrument on a pseudo-terminal. kv_sim --help lists
// the options and the commands it takes on standard input.
#include "ControlInput.h"
#include "InstrumentSim.h"
#include "PtyServer.h"

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: kv_sim --definition MODEL.cfg [--values FILE.prm] [--profile PROFILE.ini] [--flash IMAGE.hex]\n"
    "              [--link PATH] [--fault OPTION]... [--piece-delay MS] [--baud N] [--record FILE]\n"
    "              [--record-times FILE] [--verbose]\n";

// The --piece-delay range and its default of 20 ms are plain text here but are enforced in
// takeOption and readOptions, so a change there must be made here too.
const char kHelp[] =
    "Plays one instrument on a pseudo-terminal. Prints \"READY <device>\" when the\n"
    "program can open <device> as its serial port, then serves until \"quit\" is\n"
    "typed, Ctrl+C or kill (SIGTERM); the end of standard input does not stop it.\n"
    "\n"
    "  --definition MODEL.cfg  the model's definition script (required)\n"
    "  --values FILE.prm       fill the parameter memory from a parameter file (.prm or .fac)\n"
    "  --profile PROFILE.ini   [Values] P001=v or P001/point/mark=v, [Units], [Status] S000=v,\n"
    "                          [Faults] option=value; read after --values, so its values win\n"
    "  --flash IMAGE.hex       the Flash ROM image an upload sends\n"
    "  --link PATH             also make PATH a symbolic link to the device (removed at the end)\n"
    "  --fault OPTION          a fault option as below, from the start (may be repeated)\n"
    "  --piece-delay MS        pause between the pieces of a reply, 0 to 60000 (default 20 ms;\n"
    "                          0 with --baud)\n"
    "  --baud N                pace the line both ways to N baud at 10 bits a byte\n"
    "  --record FILE           append every byte the program sends, unchanged, to FILE\n"
    "  --record-times FILE     append one line per read of what the program sends: the\n"
    "                          microseconds since the start, a blank, the bytes in hex\n"
    "  --verbose               every frame sent and received on standard error\n"
    "  --help                  this text\n"
    "\n"
    "Commands on standard input, one a line (answered \"OK <line>\" or \"ERROR <why>\"; a\n"
    "refused one changes nothing). N counts what it names; N without a value is 1:\n"
    "  silence=N|all   answer none of the next N request frames (all: none at all)\n"
    "  badchecksum=N   the next N reply frames carry a wrong checksum\n"
    "  lowercase       checksums in lower-case hex        echo   send every frame back first\n"
    "  stray=TEXT      TEXT before every reply frame\n"
    "  split=N         replies leave in pieces of N bytes (0: whole)\n"
    "  pointoffset=N   value replies name the point plus N (may be negative)\n"
    "  drop=N          the next N request frames are lost on their way\n"
    "  late=MS         every reply frame leaves MS ms after its request (0 to 60000; 0: at once)\n"
    "  cut=N           after N more request frames: half a reply frame, then silence\n"
    "  echobad=1|0     echo profiles go out with a wrong checksum byte\n"
    "  clear           every fault off\n"
    "  in packet mode (packets counted from 1 since the transfer began):\n"
    "  damage=N        packet number N (sent or received) is damaged\n"
    "  loseblock=N     block request frame number N is lost\n"
    "  packetpause=N   after N packets the rest of the block is lost\n"
    "  packetsilence=N after N packets silence for good (0: at once)\n"
    "  packetcut=N     after N packets half a packet, the rest of the block lost\n"
    "  hangup=N        after N packets half a packet, then silence\n"
    "  block=N         a download asks for blocks of N packets (1 to 999; a block holds\n"
    "                  at most 20, so more is an instrument asking beyond it)\n"
    "  S002=1          a status register, S000 to S011      quit\n"
    "Killing the simulator (kill -9) is what a pulled cable does to the program.\n";

// Returns the exit code itself, so callers can end with return usage(); 2 marks a wrong command
// line, as distinct from 1 for a file or device that fails.
int usage() {
    std::fputs(kUsage, stderr);
    std::fputs("kv_sim --help lists every option.\n", stderr);
    return 2;
}

// What the command line asks for.
struct Options {
    // An empty string means the option was not given, so an option with an empty value counts as
    // left out.
    std::string definition, profile, link, flash, values;
    std::string record, recordTimes;
    std::vector<std::string> faults;
    int pieceDelay = -1;  // -1: not given
    int baud = 0;
    bool verbose = false;
};

// A whole decimal number from lo to hi; false for anything else.
bool wholeInRange(const std::string& text, long lo, long hi, long& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older ERANGE would make a good
    // number fail.
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    // Refuses an empty text (end has not moved), trailing characters as in 20ms, and numbers too
    // large for a long. out is overwritten even then, so callers use it only on true.
    return end != text.c_str() && *end == '\0' && errno == 0 && out >= lo && out <= hi;
}

// The option at argv[i], with its value (i then points at the value).
// Nothing when it was taken; else the exit code (after its message or,
// for --help, the help text).
std::optional<int> takeOption(int argc, char** argv, int& i, Options& o) {
    const std::string a = argv[i];
    // Moves i on to the value only when there is one. With --link as the last word it returns
    // false, no later branch matches and the function ends in usage. The next word is taken as it
    // stands, even when it begins with dashes.
    auto next = [&](std::string& out) {
        if (i + 1 >= argc) return false;
        out = argv[++i];
        return true;
    };
    std::string v;
    if (a == "--definition" && next(o.definition)) return std::nullopt;
    if (a == "--profile" && next(o.profile)) return std::nullopt;
    if (a == "--link" && next(o.link)) return std::nullopt;
    if (a == "--flash" && next(o.flash)) return std::nullopt;
    if (a == "--values" && next(o.values)) return std::nullopt;
    // --record FILE: every byte the program sends, unchanged, appended to FILE.
    if (a == "--record" && next(o.record)) return std::nullopt;
    if (a == "--record-times" && next(o.recordTimes)) return std::nullopt;
    if (a == "--fault" && next(v)) {
        o.faults.push_back(v);
        return std::nullopt;
    }
    if (a == "--piece-delay" && next(v)) {
        long d = 0;
        if (!wholeInRange(v, 0, 60000, d)) {
            std::fprintf(stderr, "kv_sim: --piece-delay takes 0 to 60000 ms, not %s\n", v.c_str());
            return 2;
        }
        o.pieceDelay = static_cast<int>(d);
        return std::nullopt;
    }
    if (a == "--baud" && next(v)) {
        long b = 0;
        // 0 is refused, although LinePacer reads it as no pacing; leaving the option out gives
        // that.
        if (!wholeInRange(v, 1, 4000000, b)) {
            std::fprintf(stderr, "kv_sim: --baud takes 1 to 4000000, not %s\n", v.c_str());
            return 2;
        }
        o.baud = static_cast<int>(b);
        return std::nullopt;
    }
    if (a == "--verbose") {
        o.verbose = true;
        return std::nullopt;
    }
    // Ends the run at once with 0, before readOptions checks that a definition was given; a bad
    // option further left is reported first.
    if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Reached by an unknown option and by a known one that lacks its value.
    return usage();
}

// The whole command line; nothing when the simulator is to run, else the
// exit code.
std::optional<int> readOptions(int argc, char** argv, Options& o) {
    // takeOption moves i on to a value: with --baud 9600 --verbose, i goes from 1 to 2 inside the
    // call and the loop steps on to 3.
    for (int i = 1; i < argc; ++i)
        if (const std::optional<int> exitCode = takeOption(argc, argv, i, o)) return exitCode;
    if (o.definition.empty()) return usage();
    // Settled after the whole line is read, so the order of --baud and --piece-delay does not
    // matter. A given 0 stays 0; only -1 is replaced, by 20 without --baud and by 0 with it.
    if (o.pieceDelay < 0) o.pieceDelay = o.baud > 0 ? 0 : 20;
    return std::nullopt;
}

// The instrument: its definition, then the parameter file, the profile and
// the Flash image asked for. False with error set when one cannot be read.
bool loadInstrument(kv::sim::InstrumentSim& sim, const Options& o, std::string& error) {
    // The chain stops at the first failure, so no later step can overwrite error. The profile has
    // to follow the parameter file to override its values. loadParameterFile signals failure by a
    // negative result, and 0 still counts as success.
    return sim.loadDefinition(o.definition, &error) &&
           (o.values.empty() || sim.loadParameterFile(o.values, &error) >= 0) &&
           (o.profile.empty() || sim.loadProfile(o.profile, &error)) &&
           (o.flash.empty() || sim.loadFlash(o.flash, &error));
}

// A file opened for appending, closed when the last user lets it go; empty
// when it cannot be opened.
std::shared_ptr<std::FILE> openForAppending(const std::string& path) {
    std::shared_ptr<std::FILE> file;
    // A shared_ptr given its own deleter calls it even for a null pointer, and fclose must not get
    // one, hence the test.
    file.reset(std::fopen(path.c_str(), "ab"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    return file;
}

// What the program sends, kept as it arrives (--record): false when the
// file cannot be opened.
bool recordSentBytes(kv::sim::InstrumentSim& sim, const std::string& record) {
    const std::shared_ptr<std::FILE> recordFile = openForAppending(record);
    if (!recordFile) {
        std::fprintf(stderr, "kv_sim: cannot write %s\n", record.c_str());
        return false;
    }
    // The callback holds its own share of the file, which keeps it open after this function
    // returns, for as long as the simulator keeps the callback.
    sim.setRecorder([recordFile](const std::string& bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), recordFile.get());
        // Flushed each time, so the bytes received so far are in the file even when the simulator
        // is killed with SIGKILL.
        std::fflush(recordFile.get());
    });
    return true;
}

// One line per read of what the program sends (--record-times): the
// microseconds since the start, a blank, the bytes in hex.
kv::sim::ReadRecorder readTimesRecorder(std::shared_ptr<std::FILE> timesFile) {
    return [timesFile](std::int64_t us, const std::string& bytes) {
        std::fprintf(timesFile.get(), "%lld ", static_cast<long long>(us));
        for (unsigned char c : bytes) std::fprintf(timesFile.get(), "%02X", c);
        std::fputc('\n', timesFile.get());
        std::fflush(timesFile.get());
    };
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (const std::optional<int> exitCode = readOptions(argc, argv, o)) return *exitCode;
    // A reader that closes our standard output would otherwise end the process at the next answer,
    // skipping the destructor that removes the link.
    std::signal(SIGPIPE, SIG_IGN);

    kv::sim::InstrumentSim sim;
    std::string error;
    if (!loadInstrument(sim, o, error)) {
        std::fprintf(stderr, "kv_sim: %s\n", error.c_str());
        return 1;
    }
    if (!o.record.empty() && !recordSentBytes(sim, o.record)) return 1;

    // Applied after the profile, so these come on top of its [Faults], and before READY, so they
    // hold from the first byte. A refused one ends the program with 2, as a mistake on the command
    // line.
    for (const auto& f : o.faults) {
        if (!sim.applyFault(f, &error)) {
            std::fprintf(stderr, "kv_sim: %s\n", error.c_str());
            return 2;
        }
    }
    std::shared_ptr<std::FILE> timesFile;
    if (!o.recordTimes.empty()) {
        timesFile = openForAppending(o.recordTimes);
        if (!timesFile) {
            std::fprintf(stderr, "kv_sim: cannot write %s\n", o.recordTimes.c_str());
            return 1;
        }
    }
    kv::sim::ControlInput control;
    kv::sim::PtyEndpoint pty;
    if (!pty.open(o.link, &error)) {
        std::fprintf(stderr, "kv_sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("READY %s\n", pty.devicePath().c_str());
    // Standard output is fully buffered on a pipe, so without the flush a waiting
    // SimProcess::start would run into its timeout.
    std::fflush(stdout);
    kv::sim::ReadRecorder onRead;
    // Without --record-times onRead stays empty, and servePty skips it.
    if (timesFile) onRead = readTimesRecorder(timesFile);
    // 0 after a requested stop, 1 when waiting for input failed.
    return kv::sim::servePty(sim, pty, control, o.pieceDelay, o.verbose, o.baud, onRead);
}
