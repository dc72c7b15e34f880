// Several files replaced together: all of them or none, with no file of the
// writer's own left behind, whichever step fails.
#include "AtomicFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;
using kvtest::readBytes;
using kvtest::TempFolder;
using kvtest::writeBytes;

namespace {

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

} // namespace

TEST(WriteFilesTogether, ReplacesOldFilesAndMakesNewOnes)
{
    TempFolder dir;
    const std::string a = dir.file("a.dat"), b = dir.file("b.dat");
    writeBytes(a, "old a");
    std::string error;
    bool unchanged = false;
    ASSERT_TRUE(kv::WriteFilesTogether({{a, "new a\r\n"}, {b, std::string_view("b\0b", 3)}}, error, &unchanged))
        << error;
    EXPECT_EQ(readBytes(a), "new a\r\n");
    EXPECT_EQ(readBytes(b), std::string("b\0b", 3));
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.dat", "b.dat"}));
}

// A folder where a file should go fails before anything is written.
TEST(WriteFilesTogether, AFolderInPlaceOfATargetChangesNothing)
{
    TempFolder dir;
    const std::string a = dir.file("a.dat"), b = dir.file("b.dat");
    writeBytes(a, "old a");
    fs::create_directory(b);
    std::string error;
    bool unchanged = false;
    EXPECT_FALSE(kv::WriteFilesTogether({{a, "new a"}, {b, "new b"}}, error, &unchanged));
    EXPECT_EQ(error, b + ": " + std::strerror(EISDIR));
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(readBytes(a), "old a");
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.dat", "b.dat"}));
}

// The second rename refused: the first target gets its old content back,
// and a target that did not exist before is removed again.
TEST(WriteFilesTogether, ARefusedRenamePutsBackTheEarlierOnes)
{
    TempFolder dir;
    const std::string a = dir.file("a.dat"), n = dir.file("new.dat"), c = dir.file("c.dat");
    writeBytes(a, "old a");
    writeBytes(c, "old c");
    kv::FileOps ops;
    ops.rename = [&](const char* from, const char* to) {
        if (std::string(to) == c) {
            errno = EACCES;
            return -1;
        }
        return std::rename(from, to);
    };
    std::string error;
    bool unchanged = false;
    {
        kv::FileOpsOverride refuse(ops);
        EXPECT_FALSE(kv::WriteFilesTogether({{a, "new a"}, {n, "new"}, {c, "new c"}}, error, &unchanged));
    }
    EXPECT_EQ(error, c + ": " + std::strerror(EACCES));
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(readBytes(a), "old a");
    EXPECT_EQ(readBytes(c), "old c");
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.dat", "c.dat"}));
}

// Putting an old file back fails as well: it is kept, under the name the
// error gives, and the caller learns that a target did change.
TEST(WriteFilesTogether, AnOldFileThatCannotBePutBackIsKeptAndNamed)
{
    TempFolder dir;
    const std::string a = dir.file("a.dat"), b = dir.file("b.dat");
    writeBytes(a, "old a");
    writeBytes(b, "old b");
    kv::FileOps ops;
    ops.rename = [&](const char* from, const char* to) {
        if (std::string(to) == b) {
            errno = EACCES;
            return -1;
        }
        if (std::string(to) == a && std::string(from).find(".old") != std::string::npos) {
            errno = EIO;
            return -1;
        }
        return std::rename(from, to);
    };
    std::string error;
    bool unchanged = true;
    {
        kv::FileOpsOverride refuse(ops);
        EXPECT_FALSE(kv::WriteFilesTogether({{a, "new a"}, {b, "new b"}}, error, &unchanged));
    }
    EXPECT_FALSE(unchanged);
    EXPECT_EQ(readBytes(b), "old b");
    EXPECT_EQ(readBytes(a), "new a");
    // error: b's failure, then where a's old content is.
    const std::string first = b + ": " + std::strerror(EACCES) + "; " + a +
                              " could not be put back: its old content is in ";
    ASSERT_EQ(error.rfind(first, 0), 0u) << error;
    const std::string tail = std::string(" (") + std::strerror(EIO) + ")";
    ASSERT_GT(error.size(), first.size() + tail.size());
    ASSERT_EQ(error.substr(error.size() - tail.size()), tail) << error;
    const std::string kept = error.substr(first.size(), error.size() - first.size() - tail.size());
    EXPECT_EQ(fs::path(kept).parent_path(), dir.path());
    EXPECT_EQ(readBytes(kept), "old a");
    // Nothing else of the writer's own is left.
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"a.dat", "b.dat", fs::path(kept).filename().string()}));
}
