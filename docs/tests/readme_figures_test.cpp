// The figures README.md gives about the tree stay true to it: how many
// fuzz targets there are, how long CI runs each and how many at once, and
// that the two commands use every core unless JOBS says otherwise; the
// build figures name the jobs and the machine they were taken on. Each
// figure is read from the file that decides it (fuzz/CMakeLists.txt,
// .ci/run, the scripts), never written into the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KV_SOURCE_DIR;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The README's text with its line breaks and indentation made single blanks,
// so a phrase may wrap anywhere.
std::string flowed(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

int count(const std::string& text, const std::regex& pattern) {
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// The number a pattern's first group captures; -1 when it does not match.
int captured(const std::string& text, const std::regex& pattern) {
    std::smatch m;
    return std::regex_search(text, m, pattern) ? std::stoi(m[1].str()) : -1;
}

} // namespace

TEST(ReadmeFigures, FuzzTargetsAndTheirCiRun) {
    const std::string readme = flowed(readText(kSource / "README.md"));
    const std::string fuzzCmake = readText(kSource / "fuzz" / "CMakeLists.txt");
    const int targets = count(fuzzCmake, std::regex("^\\s*kv_add_fuzzer\\(\\s*fuzz_\\w+", std::regex::multiline));
    int sources = 0;
    for (const auto& e : fs::directory_iterator(kSource / "fuzz"))
        if (e.path().extension() == ".cpp" && e.path().filename().string().rfind("fuzz_", 0) == 0) ++sources;
    ASSERT_GT(targets, 0);
    EXPECT_EQ(targets, sources) << "a fuzz_*.cpp without its target, or the other way round";
    EXPECT_EQ(captured(readme, std::regex("builds the (\\d+) libFuzzer targets")), targets);

    // The default run: targets in rounds of the default number at a time.
    const int defaultJobs = captured(readText(kSource / "scripts" / "fuzz.sh"), std::regex("FUZZ_JOBS=\"\\$\\{FUZZ_JOBS:-(\\d+)\\}\""));
    ASSERT_GT(defaultJobs, 0);
    EXPECT_EQ(captured(readme, std::regex("`FUZZ_JOBS` at a time \\(default (\\d+)\\)")), defaultJobs);
    EXPECT_EQ(captured(readme, std::regex("so 60 s takes about (\\d+) minutes")), (targets + defaultJobs - 1) / defaultJobs);

    const std::string ci = readText(kSource / ".ci" / "run");
    const int seconds = captured(ci, std::regex("scripts/fuzz\\.sh (\\d+)"));
    const int jobs = captured(ci, std::regex("FUZZ_JOBS=(\\d+)[^\\n]*scripts/fuzz\\.sh"));
    ASSERT_GT(seconds, 0);
    ASSERT_GT(jobs, 0);
    EXPECT_EQ(captured(readme, std::regex("every fuzz target for (\\d+) s")), seconds);
    EXPECT_EQ(captured(readme, std::regex("every fuzz target for \\d+ s, (\\d+) at a time")), jobs);
}

TEST(ReadmeFigures, TheTwoCommandsUseEveryCore) {
    const std::string readme = flowed(readText(kSource / "README.md"));
    const std::regex allCores("JOBS=\"\\$\\{JOBS:-\\$\\(nproc\\)\\}\"");
    for (const char* script : {"build.sh"}) EXPECT_TRUE(std::regex_search(readText(kSource / "scripts" / script), allCores)) << script;
    const std::string test = readText(kSource / "scripts" / "test.sh");
    EXPECT_NE(test.find("-j \"${JOBS:-$(nproc)}\""), std::string::npos) << "test.sh runs the tests on every core";
    EXPECT_NE(readme.find("use every core of the machine unless JOBS says otherwise"), std::string::npos);
}

// Every build time the README gives says at how many jobs and on what
// machine it was measured.
TEST(ReadmeFigures, BuildTimesNameJobsAndMachine) {
    const std::string readme = flowed(readText(kSource / "README.md"));
    const std::regex figure("(\\d+(\\.\\d+)?) (minutes|min|s)\\b[^.]*? at (\\d+) jobs on an? (\\d+)-core");
    const std::string section = readme.substr(0, readme.find("## Your first hour"));
    EXPECT_GE(count(section, figure), 2) << "the first build and a one-file rebuild, with jobs and machine";
    EXPECT_NE(section.find("compiler cache"), std::string::npos);
    EXPECT_NE(section.find("precompiled headers"), std::string::npos);
}
