// The library as the program sees it: loaded by path at the first call,
// with exactly the declared exports visible.
#include "DbfTestReader.h"
#include "ProgramDirectory.h"
#include "TabrelLoader.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Reads the variable afresh at each call, so the result is empty once a test has unset it.
std::string libraryPath() {
    const char* env = std::getenv("KV_TABREL_LIBRARY");
    return env ? env : "";
}

TEST(TabrelExports, AllDeclaredExportsAndNothingElse) {
    ASSERT_FALSE(libraryPath().empty()) << "KV_TABREL_LIBRARY not set";
    // RTLD_NOW resolves every symbol at once, so an unresolved function fails here and not at a
    // later call. RTLD_LOCAL keeps the symbols out of lookups by libraries loaded later.
    void* handle = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name : {"CMReadIniString", "CreatePrmDesc", "CreateOptDesc", "CreatePrmData", "filecheck",
                             "init_crc", "crcupdate", "memcrc", "ReadPalvexKey", "SetPalvexKey",
                             "CMReadIniStringN"})
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // tabrel_fold_byte and tabrel_equal_nocase are not static, so it takes the build's symbol
    // visibility to hide them.
    for (const char* internal : {"tabrel_fold_byte", "tabrel_equal_nocase", "write_table", "crc_table"})
        EXPECT_EQ(dlsym(handle, internal), nullptr) << internal << " should stay hidden";
    dlclose(handle);
}

TEST(TabrelLoader, LoadsFromTheEnvironmentPathAndCalls) {
    kv::TabrelLibrary library;
    std::string error;
    ASSERT_TRUE(library.ensureLoaded(&error)) << error;
    // canonical resolves links and relative parts, so two spellings of one file compare equal.
    EXPECT_EQ(std::filesystem::canonical(library.loadedPath()), std::filesystem::canonical(libraryPath()));

    kvtest::TempFolder dir;
    const std::string script = dir.write("model.cfg", "[Info]\r\nnr_of_points = 2 ;points\r\n");
    char buffer[256];
    // The blank before the ';' counts, hence 2 characters.
    EXPECT_EQ(library.CMReadIniString(script.c_str(), "INFO", "nr_of_points", buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "2 ");
    // Room for one character and the NUL, so the same value is cut to "2".
    char small[2];
    EXPECT_EQ(library.CMReadIniString(script.c_str(), "Info", "nr_of_points", small, sizeof small), 1);
    EXPECT_STREQ(small, "2");

    EXPECT_EQ(library.memcrc("123456789", 9), 0x0376E6E7u);
    EXPECT_EQ(library.filecheck(dir.write("digits", "123456789").c_str()), 0x0376E6E7u);

    // The braces zero the whole record, so the bytes behind each copied text are defined.
    PRMDATAREC rec{};
    std::strcpy(rec.name, "P001");
    rec.point = 1;
    rec.mark = -1;
    std::strcpy(rec.value, "3.5");
    std::strcpy(rec.units, "m");
    const std::string table = dir.file("memory.dbf");
    EXPECT_EQ(library.CreatePrmData(table.c_str(), &rec, 1), 0);
    // Reading the table back shows that the call wrote a real file and did not just return 0.
    auto parsed = kvtest::parseDbf(kvtest::readBytes(table));
    ASSERT_TRUE(parsed.valid) << parsed.error;
    EXPECT_EQ(parsed.recordCount, 1u);
    EXPECT_EQ(library.CreatePrmDesc(dir.file("prmdesc.dbf").c_str(), nullptr, 0), 0);
    EXPECT_EQ(library.CreateOptDesc(dir.file("options.dbf").c_str(), nullptr, 0), 0);

    // The process-wide instance finds the same library.
    EXPECT_TRUE(kv::TabrelLibrary::instance().ensureLoaded());
    EXPECT_EQ(kv::TabrelLibrary::instance().memcrc("123456789", 9), 0x0376E6E7u);
}

TEST(TabrelLoader, FindsTheLibraryInTheProgramDirectory) {
    kvtest::TempFolder programDir;
    std::filesystem::copy_file(libraryPath(), programDir.path() / "libTabrel.so");
    // Must be copied before the variable is unset, because libraryPath reads that variable.
    const std::string saved = libraryPath();
    // Without the variable, the loader has to turn to the program directory.
    unsetenv("KV_TABREL_LIBRARY");
    kv::setProgramDirectoryOverride(programDir.path());

    kv::TabrelLibrary library;
    std::string error;
    // The result is kept and asserted only after the override and the variable are restored:
    // ASSERT_TRUE returns from the test at once and would leave both changed for later tests.
    const bool loaded = library.ensureLoaded(&error);
    const std::string path = library.loadedPath();

    kv::setProgramDirectoryOverride({});
    setenv("KV_TABREL_LIBRARY", saved.c_str(), 1);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(std::filesystem::path(path), programDir.path() / "libTabrel.so");
}

} // namespace
