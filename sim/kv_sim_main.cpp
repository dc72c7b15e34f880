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
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: kv_sim --definition MODEL.cfg [--values FILE.prm] [--profile PROFILE.ini] [--flash IMAGE.hex]\n"
    "              [--link PATH] [--fault OPTION]... [--piece-delay MS] [--baud N] [--record FILE]\n"
    "              [--record-times FILE] [--verbose]\n";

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

int usage() {
    std::fputs(kUsage, stderr);
    std::fputs("kv_sim --help lists every option.\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string definition, profile, link, flash, values;
    std::string record, recordTimes;
    std::vector<std::string> faults;
    int pieceDelay = -1;
    int baud = 0;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--definition" && next(definition)) continue;
        if (a == "--profile" && next(profile)) continue;
        if (a == "--link" && next(link)) continue;
        if (a == "--flash" && next(flash)) continue;
        if (a == "--values" && next(values)) continue;
        // --record FILE: every byte the program sends, unchanged, appended to FILE.
        if (a == "--record" && next(record)) continue;
        if (a == "--record-times" && next(recordTimes)) continue;
        if (a == "--fault" && next(v)) {
            faults.push_back(v);
            continue;
        }
        if (a == "--piece-delay" && next(v)) {
            char* end = nullptr;
            errno = 0;
            const long d = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || errno != 0 || d < 0 || d > 60000) {
                std::fprintf(stderr, "kv_sim: --piece-delay takes 0 to 60000 ms, not %s\n", v.c_str());
                return 2;
            }
            pieceDelay = static_cast<int>(d);
            continue;
        }
        if (a == "--baud" && next(v)) {
            char* end = nullptr;
            const long b = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || b < 1 || b > 4000000) {
                std::fprintf(stderr, "kv_sim: --baud takes 1 to 4000000, not %s\n", v.c_str());
                return 2;
            }
            baud = static_cast<int>(b);
            continue;
        }
        if (a == "--verbose") {
            verbose = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        return usage();
    }
    if (definition.empty()) return usage();
    if (pieceDelay < 0) pieceDelay = baud > 0 ? 0 : 20;
    std::signal(SIGPIPE, SIG_IGN);

    kv::sim::InstrumentSim sim;
    std::string error;
    if (!sim.loadDefinition(definition, &error) || (!values.empty() && sim.loadParameterFile(values, &error) < 0) ||
        (!profile.empty() && !sim.loadProfile(profile, &error)) ||
        (!flash.empty() && !sim.loadFlash(flash, &error))) {
        std::fprintf(stderr, "kv_sim: %s\n", error.c_str());
        return 1;
    }
    // What the program sends, kept as it arrives (--record).
    std::shared_ptr<std::FILE> recordFile;
    if (!record.empty()) {
        recordFile.reset(std::fopen(record.c_str(), "ab"), [](std::FILE* f) {
            if (f) std::fclose(f);
        });
        if (!recordFile) {
            std::fprintf(stderr, "kv_sim: cannot write %s\n", record.c_str());
            return 1;
        }
        sim.setRecorder([recordFile](const std::string& bytes) {
            std::fwrite(bytes.data(), 1, bytes.size(), recordFile.get());
            std::fflush(recordFile.get());
        });
    }

    for (const auto& f : faults) {
        if (!sim.applyFault(f, &error)) {
            std::fprintf(stderr, "kv_sim: %s\n", error.c_str());
            return 2;
        }
    }
    std::shared_ptr<std::FILE> timesFile;
    if (!recordTimes.empty()) {
        timesFile.reset(std::fopen(recordTimes.c_str(), "ab"), [](std::FILE* f) {
            if (f) std::fclose(f);
        });
        if (!timesFile) {
            std::fprintf(stderr, "kv_sim: cannot write %s\n", recordTimes.c_str());
            return 1;
        }
    }
    kv::sim::ControlInput control;
    kv::sim::PtyEndpoint pty;
    if (!pty.open(link, &error)) {
        std::fprintf(stderr, "kv_sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("READY %s\n", pty.devicePath().c_str());
    std::fflush(stdout);
    kv::sim::ReadRecorder onRead;
    if (timesFile)
        onRead = [timesFile](std::int64_t us, const std::string& bytes) {
            std::fprintf(timesFile.get(), "%lld ", static_cast<long long>(us));
            for (unsigned char c : bytes) std::fprintf(timesFile.get(), "%02X", c);
            std::fputc('\n', timesFile.get());
            std::fflush(timesFile.get());
        };
    return kv::sim::servePty(sim, pty, control, pieceDelay, verbose, baud, onRead);
}
