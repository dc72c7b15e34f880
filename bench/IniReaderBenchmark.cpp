// CMReadIniString over a generated definition-like script of about 300 KB
// with CR LF line ends: every call reads and scans the file from its start,
// so keys near the end cost the most.
#include "Tabrel.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kParameters = 2000;

class Script {
public:
    Script() {
        std::string text = "[Info]\r\nproduct_name=Bench Level 300\r\nnr_of_params=" +
                           std::to_string(kParameters) + "\r\n";
        for (int p = 1; p <= kParameters; ++p) {
            const std::string n = std::to_string(p);
            text += "[P" + n + "]\r\n";
            text += "name=Parameter number " + n + "\r\n";
            text += "frame=" + std::to_string(p % 12) + "\r\n";
            text += "points=1\r\nmarks=1\r\nformat=99999.99\r\n";
            text += "min=0   ; lower limit\r\nmax=" + std::to_string(p * 100) + "\r\n";
            text += "default=" + std::to_string(p) + "\r\noptions=0\r\n";
            text += "help=" + std::to_string(1000 + p) + "\r\n";
        }
        path_ = dir_.write("bench.cfg", text);
        size_ = text.size();
    }
    const char* path() const { return path_.c_str(); }
    size_t size() const { return size_; }

private:
    kvtest::TempFolder dir_;
    std::string path_;
    size_t size_ = 0;
};

const Script& script() {
    static Script s;
    return s;
}

void read(benchmark::State& state, const char* section, const char* key) {
    char buffer[TABREL_INI_BUFFER_SIZE];
    for (auto _ : state) {
        int32_t n = CMReadIniString(script().path(), section, key, buffer);
        if (n == 0) state.SkipWithError("key not found");
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script().size()));
    state.counters["script_bytes"] = static_cast<double>(script().size());
}

void BM_KeyNearStart(benchmark::State& state) { read(state, "Info", "nr_of_params"); }
void BM_KeyInMiddle(benchmark::State& state) { read(state, "P1000", "max"); }
void BM_KeyNearEnd(benchmark::State& state) { read(state, "P2000", "help"); }
void BM_MissingKey(benchmark::State& state) {
    char buffer[TABREL_INI_BUFFER_SIZE];
    for (auto _ : state) benchmark::DoNotOptimize(CMReadIniString(script().path(), "P2000", "absent", buffer));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script().size()));
}

BENCHMARK(BM_KeyNearStart);
BENCHMARK(BM_KeyInMiddle);
BENCHMARK(BM_KeyNearEnd);
BENCHMARK(BM_MissingKey);

} // namespace
