// kv_sim: plays one instrument on a pseudo-terminal.
//
//   kv_sim --definition MODEL.cfg [--values VALUES.fac] [--profile PROFILE.ini] [--flash IMAGE.hex]
//          [--link PATH] [--fault OPTION]... [--piece-delay MS] [--baud N] [--verbose]
//
// Prints "READY <device>" when the program can open <device> as its serial
// port. Each line on standard input is a fault option (silence=N|all,
// badchecksum=N, lowercase, echo, stray=TEXT, split=N, pointoffset=N,
// drop=N, cut=N, echobad=1|0 (echo profiles with a wrong checksum), clear,
// or a register setting such as S002=1; in packet
// mode damage=N, loseblock=N, packetpause=N, packetsilence=N, packetcut=N,
// hangup=N, block=N); "quit" or the end of input ends the simulator.
// --flash gives the Flash ROM image that an upload sends. --baud N paces the
// line both ways to N baud at 10 bits a byte, so transfers take the time they
// take on a real line; the pause between the pieces of a reply is then 0 ms
// unless --piece-delay gives one (else 20 ms).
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
int usage() {
    std::fprintf(stderr,
                 "usage: kv_sim --definition MODEL.cfg [--values FILE.prm] [--profile PROFILE.ini] [--flash IMAGE.hex]\n"
                 "              [--link PATH] [--fault OPTION]... [--piece-delay MS] [--baud N] [--verbose]\n");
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
    kv::sim::PtyEndpoint pty;
    if (!pty.open(link, &error)) {
        std::fprintf(stderr, "kv_sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("READY %s\n", pty.devicePath().c_str());
    std::fflush(stdout);
    return kv::sim::servePty(sim, pty, pieceDelay, verbose, baud);
}
