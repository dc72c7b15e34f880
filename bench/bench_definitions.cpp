// Loading a model's definitions, each figure against one read plus line
// split of the same script taken in the same loop (x_read_split):
//   BM_LoadScript/<scale>        from the script (one-pass key reader), as the
//                                parameter editor loads it: settings, pages,
//                                parameters, pictures and labels
//   BM_LoadCache/<scale>         from the binary cache
//   BM_LoadScriptThroughLibrary  from the script with one library call per key
// and, as whole processes, kvdef-dump --script against kvdef-dump loading the
// cache (x_cache_process):
//   BM_DumpProcessScript/<scale>
// Scale 1 is the largest sample script; scale k has k times its parameters
// (the parameter sections copied under new names; 80 is near the format's
// limit of 32767 parameters). The models are written into a folder of the
// run's own under TMPDIR and removed at the end.
//
// Run from the build's bin folder (sample data, libTabrel.so and kvdef-dump
// are there), or set KV_DATA_DIR to the source data folder.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "DefinitionCache.h"
#include "DefinitionLoader.h"
#include "ScaledModels.h"
#include "TempFolder.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace kv;

namespace {

// The models' folder, under TMPDIR, removed at the end of the run.
kvtest::TempFolder& scratch()
{
    static kvtest::TempFolder dir("kv-bench-definitions");
    return dir;
}

struct Model {
    std::string script;
    std::string cache;
    int parameters = 0;
};

// The model of a scale, written (with a fresh cache beside it) at first use.
const Model& model(int scale)
{
    static std::map<int, Model> models;
    auto it = models.find(scale);
    if (it != models.end()) return it->second;
    const kvbench::ScaledModel m = kvbench::writeScaledModel(scratch().path() / ("x" + std::to_string(scale)), scale);
    return models.emplace(scale, Model{m.script, m.cache, m.parameters}).first->second;
}

void describe(benchmark::State& state, const Model& m)
{
    state.counters["script_kb"] = static_cast<double>(fs::file_size(m.script)) / 1024.0;
    state.counters["parameters"] = m.parameters;
}

// Times load(model) against one read plus line split of the model's script.
template <typename Load>
void againstReadSplit(benchmark::State& state, Load load)
{
    const Model& m = model(static_cast<int>(state.range(0)));
    kvbench::timeAgainst(
        state, "read_split", [&] { load(m); }, [&] { benchmark::DoNotOptimize(kvbench::readAndSplit(m.script)); });
    describe(state, m);
}

// From the script as the parameter editor loads it, with a fresh one-pass
// reader (the file is read and indexed every time).
void BM_LoadScript(benchmark::State& state)
{
    againstReadSplit(state, [](const Model& m) {
        ScriptIniIndex ini;
        Definitions d;
        NLoadConfigFile(ini, m.script, d);
        ReadScriptPictures(ini, m.script, d);
        ReadScriptLabels(ini, m.script, d);
        benchmark::DoNotOptimize(d);
    });
}

void BM_LoadCache(benchmark::State& state)
{
    againstReadSplit(state, [](const Model& m) {
        Definitions d;
        LoadBinFile(m.cache, d);
        benchmark::DoNotOptimize(d);
    });
}

void BM_LoadScriptThroughLibrary(benchmark::State& state)
{
    againstReadSplit(state, [](const Model& m) {
        Definitions d;
        NLoadConfigFile(libraryIniReader(), m.script, d);
        ReadScriptPictures(libraryIniReader(), m.script, d);
        ReadScriptLabels(libraryIniReader(), m.script, d);
        benchmark::DoNotOptimize(d);
    });
}

// Runs kvdef-dump with the arguments, its output thrown away; false when it
// cannot be started or does not end with 0.
bool runDump(const std::vector<std::string>& args)
{
    const std::string tool = (kvbench::executableDir() / "kvdef-dump").string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, tool.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (started != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_DumpProcessScript(benchmark::State& state)
{
    const Model& m = model(static_cast<int>(state.range(0)));
    bool ok = true;
    // --script reads the script and rewrites the cache, which the run
    // without it then loads.
    kvbench::timeAgainst(
        state, "cache_process", [&] { ok = runDump({"--script", m.script}) && ok; },
        [&] { ok = runDump({m.script}) && ok; });
    if (!ok) state.SkipWithError("kvdef-dump failed or is missing beside the benchmark");
    describe(state, m);
}

} // namespace

BENCHMARK(BM_LoadScript)->Arg(1)->Arg(10)->Arg(80)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCache)->Arg(1)->Arg(10)->Arg(80)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScriptThroughLibrary)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpProcessScript)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);
