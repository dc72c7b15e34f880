#pragma once
// Pieces the benchmarks share: where the sample data lies, the baseline the
// file readers' figures are compared with (one read of a file and its split
// into lines), and the timing of a subject and its baseline in the same
// loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace kvbench {

namespace fs = std::filesystem;

// The folder of the running benchmark (the build's bin folder, which holds
// the sample data, libTabrel.so and the tools).
inline fs::path executableDir()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

// The sample data: $KV_DATA_DIR when set, else the benchmark's own folder.
inline fs::path dataDir()
{
    if (const char* env = std::getenv("KV_DATA_DIR"); env && *env) return env;
    return executableDir();
}

// The largest sample definition script (the transducer limits file aside).
inline fs::path largestScript()
{
    fs::path largest;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dataDir(), ec)) {
        if (e.path().extension() != ".cfg" || e.path().filename() == "trnsduc.cfg") continue;
        if (largest.empty() || fs::file_size(e.path()) > fs::file_size(largest)) largest = e.path();
    }
    if (largest.empty()) {
        std::fprintf(stderr, "no definition script in %s (set KV_DATA_DIR)\n", dataDir().c_str());
        std::exit(1);
    }
    return largest;
}

// One read of the whole file into memory.
inline std::string readWhole(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::error_code ec;
        bytes.resize(static_cast<std::size_t>(fs::file_size(path, ec)));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

// The baseline: one read of the whole file and its split into lines (at LF,
// a CR before it dropped), as the least any reader of the file must do.
// Returns the number of lines.
inline std::size_t readAndSplit(const std::string& path)
{
    const std::string bytes = readWhole(path);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const void* lf = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data())
                                   : bytes.size();
        std::size_t length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        lines.emplace_back(bytes.data() + start, length);
        start = end + 1;
    }
    benchmark::DoNotOptimize(lines.data());
    return lines.size();
}

// Seconds since t, on the clock every benchmark here times with.
inline double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Seconds one run of body takes.
template <typename Body>
double seconds(Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return secondsSince(start);
}

// Seconds the subject takes: what it returns when it times itself (a
// subject that returns double measures only part of its run, e.g. from a
// click to a window), else one run of it.
template <typename Subject>
double subjectSeconds(Subject&& subject)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Subject&>, double>) return subject();
    else return seconds(subject);
}

// Runs subject and baseline once each per iteration, in turns first, and
// reports the subject's time (subjectSeconds) as the benchmark's (register it with
// UseManualTime()), the baseline's mean in <baselineName>_ms and the ratio
// of the two in x_<baselineName>; then runs untimed, outside both timings
// (a benchmark's further figures). Returns the subject's total seconds.
template <typename Subject, typename Baseline, typename Untimed>
double timeAgainst(benchmark::State& state, const char* baselineName, Subject&& subject, Baseline&& baseline,
                   Untimed&& untimed)
{
    double subjectTotal = 0;
    double baselineTotal = 0;
    bool subjectFirst = false;
    for (auto _ : state) {
        double s = 0;
        if (subjectFirst) {
            s = subjectSeconds(subject);
            baselineTotal += seconds(baseline);
        } else {
            baselineTotal += seconds(baseline);
            s = subjectSeconds(subject);
        }
        subjectFirst = !subjectFirst;
        subjectTotal += s;
        state.SetIterationTime(s);
        untimed();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && baselineTotal > 0) {
        state.counters[std::string(baselineName) + "_ms"] = baselineTotal / n * 1e3;
        state.counters["x_" + std::string(baselineName)] = subjectTotal / baselineTotal;
    }
    return subjectTotal;
}

template <typename Subject, typename Baseline>
double timeAgainst(benchmark::State& state, const char* baselineName, Subject&& subject, Baseline&& baseline)
{
    return timeAgainst(state, baselineName, subject, baseline, [] {});
}

} // namespace kvbench
