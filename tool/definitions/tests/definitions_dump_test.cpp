// kvdef-dump as a user runs it: the tables it prints are the same whether
// they come from the cache, from the script through the one-pass reader or
// from the script key by key through the library, and it says which it
// read; --library never takes the cache.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "DefinitionsTestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct DumpRun {
    int status = -1;
    std::string out;
    std::string err;
};

DumpRun runDump(const kvtest::TempFolder& dir, const std::vector<std::string>& args)
{
    const std::string tool = (fs::path(KV_BUILD_PROGRAM_DIR) / "kvdef-dump").string();
    const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    DumpRun r;
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), &files, nullptr, argv.data(), environ) == 0 &&
        waitpid(pid, &r.status, 0) == pid && WIFEXITED(r.status))
        r.status = WEXITSTATUS(r.status);
    posix_spawn_file_actions_destroy(&files);
    r.out = kvtest::readBytes(out);
    r.err = kvtest::readBytes(err);
    return r;
}

} // namespace

TEST(DefinitionsDump, CacheScriptAndLibraryPrintTheSameTables)
{
    kvtest::TempFolder dir;
    const std::string script = dir.file("rht300.cfg");
    fs::copy_file(kvtest::dataDir() / "rht300.cfg", script);
    // Older than any cache written now, so that the cache counts as fresh.
    fs::last_write_time(script, fs::file_time_type::clock::now() - std::chrono::hours(1));

    const DumpRun first = runDump(dir, {script});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "loaded from script (cache written)\n");
    ASSERT_TRUE(fs::exists(dir.file("rht300.bin")));

    const DumpRun cached = runDump(dir, {script});
    ASSERT_EQ(cached.status, 0) << cached.err;
    EXPECT_EQ(cached.err, "loaded from cache " + dir.file("rht300.bin") + "\n");
    EXPECT_EQ(cached.out, first.out);

    for (const char* flag : {"--script", "--library"}) {
        const DumpRun r = runDump(dir, {flag, script});  // the cache is fresh, and not read
        ASSERT_EQ(r.status, 0) << flag << ": " << r.err;
        EXPECT_EQ(r.err, "loaded from script (cache written)\n") << flag;
        EXPECT_EQ(r.out, first.out) << flag;
    }
    EXPECT_NE(first.out.find("nr_of_params="), std::string::npos);
}

TEST(DefinitionsDump, SaysWhyNothingWasLoaded)
{
    kvtest::TempFolder dir;
    const DumpRun missing = runDump(dir, {dir.file("none.cfg")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kvdef-dump: " + dir.file("none.cfg") + " is not a usable definition script\n");
    EXPECT_TRUE(missing.out.empty());

    const DumpRun usage = runDump(dir, {"--fast", dir.file("none.cfg")});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage: kvdef-dump"), std::string::npos);
}
