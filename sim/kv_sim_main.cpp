// kv_sim: plays one instrument on a pseudo-terminal. kv_sim --help lists
// the options and the commands it takes on standard input.
#include "ControlInput.h"
#include "InstrumentSim.h"
#include "PtyServer.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: kv_sim --definition MODEL.cfg [--values FILE.prm] [--profile PROFILE.ini] [--flash IMAGE.hex]\n"
    "              [--link PATH] [--fault OPTION]... [--piece-delay MS] [--baud N] [--record FILE] [--verbose]\n";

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
    "  --piece-delay MS        pause between the pieces of a reply (default 20 ms; 0 with --baud)\n"
    "  --baud N                pace the line both ways to N baud at 10 bits a byte\n"
    "  --record FILE           append every byte the program sends, unchanged, to FILE\n"
    "  --verbose               every frame sent and received on standard error\n"
    "  --help                  this text\n"
    "\n"
    "Commands on standard input, one a line (answered \"OK <line>\" or \"ERROR <why>\"):\n"
    "  silence=N|all  badchecksum=N  lowercase  echo  stray=TEXT  split=N  pointoffset=N\n"
    "  drop=N  cut=N  echobad=1|0  clear (every fault off)\n"
    "  in packet mode: damage=N  loseblock=N  packetpause=N  packetsilence=N  packetcut=N\n"
    "                  hangup=N  block=N\n"
    "  S002=1 (any status register S000..S011)   quit\n"
    "Killing the simulator (kill -9) is what a pulled cable does to the program.\n";

int usage() {
    std::fputs(kUsage, stderr);
    std::fputs("kv_sim --help lists every option.\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string definition, profile, link, flash, values;
    std::string record;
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
        if (a == "--fault" && next(v)) {
            faults.push_back(v);
            continue;
        }
        if (a == "--piece-delay" && next(v)) {
            pieceDelay = std::atoi(v.c_str());
            continue;
        }
        if (a == "--baud" && next(v)) {
            char* end = nullptr;
            const long b = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || b < 1 || b > 4000000) return usage();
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
    kv::sim::ControlInput control;
    kv::sim::PtyEndpoint pty;
    if (!pty.open(link, &error)) {
        std::fprintf(stderr, "kv_sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("READY %s\n", pty.devicePath().c_str());
    std::fflush(stdout);
    return kv::sim::servePty(sim, pty, control, pieceDelay, verbose, baud);
}
