// The library's key reader (CMReadIniString) on the largest sample script:
// one call per iteration for a key near the start of the file, one in the
// middle, one at the end and one that is missing (the scan runs through the
// whole file). Each call reads the whole file before it scans, so every call
// is compared with one plain read of the same file taken in the same loop
// (x_read); calls_per_s is the reader's rate. The reader stops scanning at
// the key it finds, so bytes per second would say nothing about it.
//
// Run from the build's bin folder, or set KV_DATA_DIR to the source data
// folder.
#include "Tabrel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTools.h"

namespace {

// A key of the script: its section and name, and where its value stands.
struct Key {
    std::string section;
    std::string name;
    double atPercent = 0;
};

struct Script {
    std::string path;
    std::string text;
    Key start, middle, end;

    Script() : path(kvbench::largestScript().string()), text(kvbench::readWhole(path))
    {
        // Every "key=" line with the section it stands in; the first, the one
        // nearest the middle of the file and the last.
        std::vector<Key> keys;
        std::string section;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t eol = text.find("\r\n", at);
            if (eol == std::string::npos) eol = text.size();
            const std::string line = text.substr(at, eol - at);
            const std::size_t eq = line.find('=');
            if (!line.empty() && line[0] == '[') section = line.substr(1, line.find(']') - 1);
            else if (!line.empty() && line[0] != ';' && eq != std::string::npos && eq > 0 && !section.empty())
                keys.push_back(Key{section, line.substr(0, eq), 100.0 * double(at + eq) / double(text.size())});
            at = eol + 2;
        }
        if (keys.empty()) {
            std::fprintf(stderr, "no keys in %s\n", path.c_str());
            std::exit(1);
        }
        start = keys.front();
        end = keys.back();
        middle = keys.front();
        for (const Key& k : keys)
            if (std::abs(k.atPercent - 50) < std::abs(middle.atPercent - 50)) middle = k;
    }
};

const Script& script()
{
    static const Script s;
    return s;
}

void read(benchmark::State& state, const Key& key, bool present)
{
    const Script& s = script();
    char buffer[TABREL_INI_BUFFER_SIZE];
    bool found = true;
    const double seconds = kvbench::timeAgainst(
        state, "read",
        [&] {
            const int32_t n = CMReadIniString(s.path.c_str(), key.section.c_str(), key.name.c_str(), buffer);
            found = found && (n > 0) == present;
        },
        [&] { benchmark::DoNotOptimize(kvbench::readWhole(s.path)); });
    if (!found) state.SkipWithError(present ? "key not found" : "key unexpectedly found");
    if (seconds > 0) state.counters["calls_per_s"] = static_cast<double>(state.iterations()) / seconds;
    state.counters["key_at_percent"] = present ? key.atPercent : 100;
    state.SetLabel("[" + key.section + "] " + key.name);
}

void BM_KeyNearStart(benchmark::State& state) { read(state, script().start, true); }
void BM_KeyInMiddle(benchmark::State& state) { read(state, script().middle, true); }
void BM_KeyAtEnd(benchmark::State& state) { read(state, script().end, true); }
void BM_MissingKey(benchmark::State& state) { read(state, Key{script().end.section, "no_such_key", 100}, false); }

} // namespace

BENCHMARK(BM_KeyNearStart)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyInMiddle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyAtEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissingKey)->UseManualTime()->Unit(benchmark::kMicrosecond);
