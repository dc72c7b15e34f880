// The loader when no library can be found. Runs in a process of its own:
// once any libTabrel.so is loaded, the system's search by bare name finds it.
#include "ProgramDirectory.h"
#include "TabrelLoader.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(TabrelLoader, MissingLibraryGivesZeroAndAReason) {
    kvtest::TempFolder emptyDir;
    const char* env = std::getenv("KV_TABREL_LIBRARY");
    const std::string saved = env ? env : "";
    setenv("KV_TABREL_LIBRARY", (emptyDir.path() / "libTabrel.so").c_str(), 1);
    kv::setProgramDirectoryOverride(emptyDir.path());

    kv::TabrelLibrary library;
    std::string error;
    const bool loaded = library.ensureLoaded(&error);

    kv::setProgramDirectoryOverride({});
    setenv("KV_TABREL_LIBRARY", saved.c_str(), 1);
    if (loaded) GTEST_SKIP() << "a libTabrel.so is installed in the system's search path";

    EXPECT_NE(error.find("libTabrel.so"), std::string::npos) << error;
    EXPECT_TRUE(library.loadedPath().empty());
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(library.CMReadIniString("/nonexistent", "Info", "x", buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], 'X');
    EXPECT_EQ(library.memcrc("123456789", 9), 0u);
    EXPECT_EQ(library.filecheck("/nonexistent"), 0u);
    EXPECT_NE(library.CreatePrmDesc(emptyDir.file("t.dbf").c_str(), nullptr, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(emptyDir.file("t.dbf")));
}

} // namespace
