// Loading the largest sample model: (a) from its script with the one-pass
// reader, (a') from its script with one library call per key, (b) from its
// binary cache, each against (c) one plain read of the script file. The
// counter "x_plain_read" gives each time as a multiple of (c).
//
// Run from the build's bin folder (the data files and libTabrel.so are
// there), or set KV_DATA_DIR to the source data folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DefinitionLoader.h"
#include "ProgramDirectory.h"
#include "TempFolder.h"
#include "qzAdditions.h"

namespace fs = std::filesystem;
using namespace kv;

namespace {

// The largest definition script, copied into a scratch folder of its own
// (under TMPDIR, removed at the end) so that the cache the benchmark writes
// does not land beside the shipped files.
struct Fixture {
    kvtest::TempFolder dir;
    std::string script;
    std::string cache;
    double plainReadSeconds = 0;

    Fixture()
    {
        fs::path data = programDirectory();
        if (const char* env = std::getenv("KV_DATA_DIR")) data = env;
        fs::path largest;
        for (const auto& e : fs::directory_iterator(data))
            if (e.path().extension() == ".cfg" && e.path().filename() != "trnsduc.cfg" &&
                (largest.empty() || fs::file_size(e.path()) > fs::file_size(largest)))
                largest = e.path();
        if (largest.empty()) {
            std::fprintf(stderr, "no definition script in %s\n", data.string().c_str());
            std::exit(1);
        }
        script = dir.file(largest.filename().string());
        fs::copy_file(largest, script, fs::copy_options::overwrite_existing);
        fs::last_write_time(script, fs::file_time_type::clock::now() - std::chrono::hours(1));
        fs::remove(GetBINFileName(script));
        Definitions d;
        ScriptIniIndex ini;
        if (!LoadModelDefinitions(script, d, ini).cacheWritten) {
            std::fprintf(stderr, "cannot write the cache of %s\n", script.c_str());
            std::exit(1);
        }
        cache = GetBINFileName(script);

        const int reads = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < reads; ++i) benchmark::DoNotOptimize(readWhole());
        plainReadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reads;
    }

    std::string readWhole() const
    {
        std::ifstream in(script, std::ios::binary | std::ios::ate);
        std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Times the body once per iteration and reports the mean as a multiple of
// one plain read of the script.
template <typename Body>
void timed(benchmark::State& state, Body body)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (state.iterations() > 0)
        state.counters["x_plain_read"] =
            total / static_cast<double>(state.iterations()) / fixture().plainReadSeconds;
}

void BM_PlainReadOfScript(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.readWhole());
    state.SetLabel(fs::path(f.script).filename().string());
}

void BM_LoadFromScript(benchmark::State& state)
{
    const Fixture& f = fixture();
    timed(state, [&] {
        ScriptIniIndex ini;  // a fresh reader: the file is read and indexed every time
        Definitions d;
        NLoadConfigFile(ini, f.script, d);
        ReadScriptPictures(ini, f.script, d);
        ReadScriptLabels(ini, f.script, d);
        benchmark::DoNotOptimize(d);
    });
}

void BM_LoadFromScriptKeyByKeyThroughLibrary(benchmark::State& state)
{
    const Fixture& f = fixture();
    timed(state, [&] {
        Definitions d;
        NLoadConfigFile(libraryIniReader(), f.script, d);
        benchmark::DoNotOptimize(d);
    });
}

void BM_LoadFromCache(benchmark::State& state)
{
    const Fixture& f = fixture();
    timed(state, [&] {
        Definitions d;
        LoadBinFile(f.cache, d);
        benchmark::DoNotOptimize(d);
    });
}

} // namespace

BENCHMARK(BM_PlainReadOfScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromScriptKeyByKeyThroughLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadFromCache)->Unit(benchmark::kMillisecond);
