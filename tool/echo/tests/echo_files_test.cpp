// The profile file trio, byte for byte.
#include "EchoStreams.h"
#include "TempFolder.h"

#include <AtomicFile.h>
#include <ErrorReporter.h>
#include <UserInteraction.h>
#include <VelmoraText.h>
#include <EchoFiles.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Binary mode keeps zeros and CR LF pairs as they are. A missing file also reads as an empty
// string, so tests that care about the difference ask for its existence separately.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the old content. The stream is closed on return, so a loader called next sees the whole
// file.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Every test starts with its own folder and a fresh profile v of three entries and three blocks,
// so tests may change v freely. The byte helpers state independently what a block should look like
// on disk.
class EchoFiles : public ::testing::Test {
protected:
    kvtest::TempFolder dir;
    ProfileScrambler enc;
    TVelmoraFile v;
    kv::ScriptedUserInteraction ui;

    std::string path(const char* name) { return dir.file(name); }

    void SetUp() override {
        AddEntry(v, "AA", "QVRT");
        AddEntry(v, "AM", "2.03");
        // It is also the longest value that survives a round trip, since the reader gives up on a
        // text with no zero within 30 bytes.
        AddEntry(v, "AD", std::string(29, 'd'));  // 29 characters: 30 bytes with the zero
        MakeBlock(v.P0, Header(12, 6), Bytes({10, 20, 30, 40, 50, 60}));
        MakeBlock(v.P1, Header(10, 3), Bytes({1, 2, 3}));
        MakeBlock(v.P2, Header(10, 4), Bytes({9, 8, 7, 6}));
        v.valid = true;
    }

    std::string scrambledBytes(const TProfile& p) {
        // A copy is scrambled, so the caller's block stays plain and can still be compared
        // afterwards.
        TProfile c = p;
        enc.DataCryption(-1, c);
        // Only the used lengths are taken, not the whole arrays: a 12-byte header with 6 data
        // bytes gives 18 bytes.
        return std::string(reinterpret_cast<const char*>(c.header.data()), static_cast<std::size_t>(c.headerlen)) +
               std::string(reinterpret_cast<const char*>(c.data.data()), static_cast<std::size_t>(c.datalen));
    }
    std::string plainBytes(const TProfile& p) {
        return std::string(reinterpret_cast<const char*>(p.header.data()), static_cast<std::size_t>(p.headerlen)) +
               std::string(reinterpret_cast<const char*>(p.data.data()), static_cast<std::size_t>(p.datalen));
    }
};

} // namespace

TEST_F(EchoFiles, RawFileBytes) {
    // Kept from before the save, since the save must scramble what it writes without leaving the
    // block in memory scrambled.
    const TProfile before = v.P0;
    ASSERT_TRUE(SaveRawProfile(path("a.raw"), v, enc));
    const std::string bytes = ReadAll(path("a.raw"));
    EXPECT_EQ(bytes, scrambledBytes(before));
    EXPECT_EQ(bytes.size(), 18u);
    EXPECT_EQ(bytes[7], 1);  // stored scrambled
    EXPECT_EQ(v.P0, before);  // left plain in memory
}

TEST_F(EchoFiles, MscFileBytes) {
    ASSERT_TRUE(SaveMscProfile(path("a.msc"), v, enc));
    // Tags are stored with their letters swapped: AM becomes "MA", and the blocks start with "1P"
    // and "2P". The zeros are added as single characters because a string literal would end at
    // them. The block after "1P" is scrambled, the one after "2P" is not.
    const std::string expect = std::string("AAQVRT") + '\0' + "MA2.03" + '\0' + "DA" + std::string(29, 'd') + '\0' +
                               "1P" + scrambledBytes(v.P1) + "2P" + plainBytes(v.P2) + "ZZ";
    EXPECT_EQ(ReadAll(path("a.msc")), expect);
}

TEST_F(EchoFiles, TrioRoundTrip) {
    ASSERT_TRUE(SaveRawProfile(path("a.raw"), v, enc));
    ASSERT_TRUE(SaveMscProfile(path("a.msc"), v, enc));
    TVelmoraFile back;
    // Four stale entries against three saved ones: a loader that merely overwrote from the front
    // would leave ZV behind.
    AddEntry(back, "ZX", "stale");
    AddEntry(back, "ZY", "stale");
    AddEntry(back, "ZW", "stale");
    AddEntry(back, "ZV", "stale");
    ASSERT_TRUE(LoadRawProfile(path("a.raw"), back, enc));
    ASSERT_TRUE(LoadMscProfile(path("a.msc"), back, enc));
    EXPECT_EQ(back.P0, v.P0);
    EXPECT_EQ(back.P1, v.P1);
    EXPECT_EQ(back.P2, v.P2);
    EXPECT_EQ(back.entrycount, 3);
    EXPECT_EQ(back.entries, v.entries);
    EXPECT_EQ(GetTagValue(back, "AD"), std::string(29, 'd'));
    EXPECT_EQ(GetTagValue(back, "ZV"), "");
}

TEST_F(EchoFiles, ReceivedPlainBlocksComeBackIdentical) {
    // Markers 0 as after any reception; header 8+ bytes carries the marker.
    ASSERT_TRUE(SaveRawProfile(path("b.raw"), v, enc));
    ASSERT_TRUE(SaveMscProfile(path("b.msc"), v, enc));
    const std::string msc = ReadAll(path("b.msc"));
    const auto p2 = msc.find("2P");
    ASSERT_NE(p2, std::string::npos);
    // Skips the two tag characters and then goes to header byte 7, the marker.
    EXPECT_EQ(msc[p2 + 2 + 7], 0);  // threshold curve stored plain
    TVelmoraFile back;
    LoadRawProfile(path("b.raw"), back, enc);
    LoadMscProfile(path("b.msc"), back, enc);
    // The marker is 0 for all three, whether the block was stored scrambled or plain, so loading
    // undoes the scrambling and clears the marker.
    for (const TProfile* p : {&back.P0, &back.P1, &back.P2}) EXPECT_EQ(p->header[kScrambledMarker], 0);
}

// Every header length the readers accept (2..29), with and without data,
// loads back as saved: a header shorter than 10 bytes has no marker byte of
// its own, so its data are stored plain (with 8 bytes the marker would be the
// data length's low byte, with 2..7 it would lie beyond the stored header).
TEST_F(EchoFiles, EveryHeaderLengthRoundTrips) {
    // Compares the used bytes only. Whatever lies beyond the stated lengths never reaches the file
    // and so cannot come back. The lengths are tested first, which keeps the ranges valid for both
    // blocks.
    auto same = [](const TProfile& a, const TProfile& b) {
        return a.headerlen == b.headerlen && a.datalen == b.datalen &&
               std::equal(a.header.begin(), a.header.begin() + a.headerlen, b.header.begin()) &&
               std::equal(a.data.begin(), a.data.begin() + a.datalen, b.data.begin());
    };
    for (int hl = 2; hl <= kMaxHeaderLen; ++hl) {
        // With 2 bytes the length byte is also the data length's high byte.
        const std::vector<int> lengths = hl == 2 ? std::vector<int>{517} : std::vector<int>{0, 1, 3, 300};
        // For a 2-byte header the high byte is fixed at 2, so the data length must lie between 512
        // and 767; 517 is 2 * 256 + 5. Longer headers are free to use 0, 1, 3 and 300, the last
        // needing both length bytes.
        for (const int d : lengths) {
            SCOPED_TRACE(testing::Message() << "header " << hl << ", data " << d);
            TVelmoraFile saved;
            AddEntry(saved, "AA", "QVRT");
            for (TProfile* p : {&saved.P0, &saved.P1, &saved.P2}) {
                MakeBlock(*p, Header(hl, d), Ramp(d, hl));
                // Shows that the byte is ignored when it lies outside the header: it must neither
                // count as a marker nor stop the block from loading back.
                if (hl <= kScrambledMarker) p->header[kScrambledMarker] = 1;  // stale byte beyond the header
            }
            const TVelmoraFile before = saved;
            // The name is reused in every round and a refused save leaves an older file in place.
            // Without the removal, header length 3 with no data would load the 517 bytes saved in
            // the round before.
            std::filesystem::remove(path("h.raw"));
            // A raw block without data is no profile: no .raw file for it.
            ASSERT_EQ(SaveRawProfile(path("h.raw"), saved, enc), d > 0);
            ASSERT_TRUE(SaveMscProfile(path("h.msc"), saved, enc));
            EXPECT_EQ(saved, before) << "memory left as it was";
            TVelmoraFile back;
            ASSERT_EQ(LoadRawProfile(path("h.raw"), back, enc), d > 0);
            ASSERT_TRUE(LoadMscProfile(path("h.msc"), back, enc));
            if (d > 0) {
                EXPECT_TRUE(same(back.P0, saved.P0));
            }
            for (const auto& [loaded, kept] : {std::pair{&back.P1, &saved.P1}, std::pair{&back.P2, &saved.P2}}) {
                if (d == 0)
                    EXPECT_TRUE(loaded->empty());  // an empty block is not stored in the .msc file
                else
                    EXPECT_TRUE(same(*loaded, *kept));
            }
        }
    }
}

// What would not read back as it is is not written at all.
TEST_F(EchoFiles, BlocksAndEntriesThatCannotBeReadBackAreNotWritten) {
    struct Case {
        const char* what;
        void (*damage)(TVelmoraFile&);
        bool raw, msc;  // whether the .raw / .msc save still succeeds
    };
    // Each case damages one rule that only one of the two files depends on, so the other save must
    // still succeed. For example, datalen 5 contradicts the 6 stated in the header, and 30 is one
    // more than the longest header. An entry tagged ZZ would end the reading early, and one tagged
    // P1 would be read as a block.
    const Case cases[] = {
        {"raw length byte differs", [](TVelmoraFile& t) { t.P0.header[0] = 11; }, false, true},
        {"raw data length differs", [](TVelmoraFile& t) { t.P0.datalen = 5; }, false, true},
        {"raw header length 1", [](TVelmoraFile& t) { t.P0.headerlen = 1; }, false, true},
        {"processed data length differs", [](TVelmoraFile& t) { t.P1.header[9] = 9; }, true, false},
        {"threshold header length 30", [](TVelmoraFile& t) { t.P2.headerlen = 30; }, true, false},
        {"entry tagged as the end", [](TVelmoraFile& t) { t.entries[1].tag = TagCode('Z', 'Z'); }, true, false},
        {"entry tagged as a block", [](TVelmoraFile& t) { t.entries[0].tag = TagCode('P', '1'); }, true, false},
        {"entry tag not two letters", [](TVelmoraFile& t) { t.entries[2].tag = -3; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVelmoraFile t = v;
        c.damage(t);
        // Clears what the previous case wrote, so that the existence checks below speak for this
        // case alone.
        std::remove(path("d.raw").c_str());
        std::remove(path("d.msc").c_str());
        EXPECT_EQ(SaveRawProfile(path("d.raw"), t, enc), c.raw);
        EXPECT_EQ(SaveMscProfile(path("d.msc"), t, enc), c.msc);
        EXPECT_EQ(std::filesystem::exists(path("d.raw")), c.raw);
        EXPECT_EQ(std::filesystem::exists(path("d.msc")), c.msc);
    }
    // A profile without a raw block writes no .raw file at all (an empty one
    // would look like a saved profile); an older file of the name stays.
    TVelmoraFile none = v;
    none.P0 = TProfile{};
    EXPECT_FALSE(SaveRawProfile(path("n.raw"), none, enc));
    EXPECT_FALSE(std::filesystem::exists(path("n.raw")));
    WriteAll(path("n.raw"), "older");
    EXPECT_FALSE(SaveRawProfile(path("n.raw"), none, enc));
    EXPECT_EQ(ReadAll(path("n.raw")), "older");
}

// A save goes through a temporary file beside the target: a file that
// cannot be written whole leaves the older one as it was and no stray file.
TEST_F(EchoFiles, SavesReplaceWholeFilesOnly) {
    WriteAll(path("w.raw"), "older raw");
    ASSERT_TRUE(SaveRawProfile(path("w.raw"), v, enc));
    EXPECT_EQ(ReadAll(path("w.raw")), scrambledBytes(v.P0));
    TVelmoraFile damaged = v;
    // The header is still 10 bytes long but now claims 3.
    damaged.P1.header[0] = 3;  // the block no longer states its own length
    WriteAll(path("w.msc"), "older msc");
    EXPECT_FALSE(SaveMscProfile(path("w.msc"), damaged, enc));
    EXPECT_EQ(ReadAll(path("w.msc")), "older msc");
    // Counts every entry in the folder, so a leftover temporary file would raise the total above
    // the two targets.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2) << "no temporary file left behind";
}

TEST_F(EchoFiles, ProfileWithoutProcessedBlock) {
    v.P1 = TProfile{};
    ASSERT_TRUE(SaveMscProfile(path("c.msc"), v, enc));
    EXPECT_EQ(ReadAll(path("c.msc")).find("1P"), std::string::npos);
    TVelmoraFile back;
    // Filled beforehand to show that loading empties a block the file does not contain, so nothing
    // of an earlier profile is mixed in.
    MakeBlock(back.P1, Header(10, 1), "x");
    ASSERT_TRUE(LoadMscProfile(path("c.msc"), back, enc));
    EXPECT_EQ(back.P1.headerlen, 0);
    EXPECT_EQ(back.P1.datalen, 0);
}

TEST_F(EchoFiles, MscReaderCases) {
    struct Case {
        // Contents are std::string because they may hold zeros.
        std::string name, bytes;
        bool ok;
        int entries;
        int p2len;
    };
    // A load succeeds only if the file ends exactly with ZZ. What was read before a failure stays:
    // "ends before ZZ" returns false but keeps its one entry. A text without a zero in 30 bytes is
    // dropped and reading goes on at the next tag, so that case succeeds with no entries. A block
    // that is too long or cut short leaves the data length at 0.
    const Case cases[] = {
        {"only end", "ZZ", true, 0, 0},
        {"blocks in any order", "2P" + Header(10, 2) + "ab" + "AAx" + '\0' + "ZZ", true, 1, 2},
        {"ends before ZZ", "AAx" + std::string(1, '\0') + "MA", false, 1, 0},
        {"text cut short", "AAabc", false, 0, 0},
        {"30 bytes without zero", "AA" + std::string(30, 'q') + "ZZ", true, 0, 0},
        {"block header 30", "2P" + Bytes({30}), false, 0, 0},
        {"block cut short", "2P" + Header(10, 5) + "ab", false, 0, 0},
        {"tag above ASCII", Bytes({0x41, 0x90}), false, 0, 0},
        {"bytes after the end", "AAx" + std::string(1, '\0') + "ZZ" + "q", false, 1, 0},
        {"empty", "", false, 0, 0},
    };
    for (const auto& c : cases) {
        WriteAll(path("r.msc"), c.bytes);
        TVelmoraFile back;
        EXPECT_EQ(LoadMscProfile(path("r.msc"), back, enc), c.ok) << c.name;
        EXPECT_EQ(back.entrycount, c.entries) << c.name;
        EXPECT_EQ(back.P2.datalen, c.p2len) << c.name;
        // Holds for the refused header of 30 as well, so later code can index the header by its
        // length.
        EXPECT_LE(back.P2.headerlen, kMaxHeaderLen) << c.name;
    }
    std::string many;
    // Writes 110 entries whose tags repeat after 26 (numbers 0 and 26 are both AA). The count
    // stops at kMaxEntries, and the load still succeeds because the surplus is read past until ZZ.
    for (int i = 0; i < 110; ++i) many += std::string{'A', static_cast<char>('A' + i % 26)} + std::to_string(i) + '\0';
    WriteAll(path("m.msc"), many + "ZZ");
    TVelmoraFile back;
    EXPECT_TRUE(LoadMscProfile(path("m.msc"), back, enc));
    EXPECT_EQ(back.entrycount, kMaxEntries);
    EXPECT_FALSE(LoadMscProfile(path("missing.msc"), back, enc));
    EXPECT_EQ(back.entrycount, kMaxEntries);  // a missing file leaves the count
}

TEST_F(EchoFiles, RawReaderCases) {
    struct Case {
        std::string name, bytes;
        bool ok;
    };
    // The block must fill the file exactly: one byte too few or too many is refused. A header must
    // be 2 to 29 bytes long, and 6100 data bytes are refused although all of them are present.
    const Case cases[] = {
        {"empty", "", false},
        {"header 30", Bytes({30}) + std::string(40, 'x'), false},
        {"header 1", Bytes({1, 0, 0}), false},
        {"data cut short", Header(12, 10) + "abc", false},
        {"header cut short", Bytes({12, 0, 0}), false},
        {"data 6100", Header(12, 6100) + std::string(6100, 'x'), false},
        {"bytes beyond the block", Header(12, 3) + "abcd", false},
        {"whole", Header(12, 3) + "abc", true},
    };
    for (const auto& c : cases) {
        WriteAll(path("r.raw"), c.bytes);
        TVelmoraFile back;
        EXPECT_EQ(LoadRawProfile(path("r.raw"), back, enc), c.ok) << c.name;
        // A failed load leaves an empty block, never the part read so far.
        if (!c.ok) {
            EXPECT_EQ(back.P0.headerlen, 0) << c.name;
            EXPECT_EQ(back.P0.datalen, 0) << c.name;
        }
    }
    TVelmoraFile back;
    // A missing file also clears the block that was there, whereas the .msc reader leaves its
    // entry count alone in that case.
    MakeBlock(back.P0, Header(10, 1), "z");
    EXPECT_FALSE(LoadRawProfile(path("none.raw"), back, enc));
    EXPECT_EQ(back.P0.datalen, 0);
}

TEST_F(EchoFiles, UnwritablePlaces) {
    kv::ErrorReporter::setUserInteraction(nullptr);
    // The history is shared by the whole process, so it is emptied to make sure the final check
    // sees only the reports of these saves.
    kv::ErrorReporter::clearHistory();
    const std::string nowhere = path("no-such-dir/x.raw");
    const TProfile before = v.P0;
    EXPECT_FALSE(SaveRawProfile(nowhere, v, enc));
    EXPECT_FALSE(SaveMscProfile(path("no-such-dir/x.msc"), v, enc));
    EXPECT_FALSE(SaveTextfile(path("no-such-dir/x.txt"), v, USERINFO{}));
    // A save that fails must leave the block plain too.
    EXPECT_EQ(v.P0, before);
    EXPECT_FALSE(kv::ErrorReporter::history().empty());
}

TEST_F(EchoFiles, TextFileLines) {
    TextEnv env;
    // A fixed clock gives the same text on every run.
    env.now = [] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); };
    CreateVelmoraText(v, env);
    const USERINFO u{"me", "here", "sand", "2", "1", "3", "note"};
    ASSERT_TRUE(SaveTextfile(path("t.txt"), v, u));
    std::string expect;
    for (int i = 0; i <= 10; ++i) expect += v.lines[i] + "\r\n";
    EXPECT_EQ(ReadAll(path("t.txt")), expect);
    EXPECT_NE(v.lines[5].find("Personnel:me"), std::string::npos);  // written into the lines too

    TVelmoraFile back;
    USERINFO read;
    ASSERT_TRUE(LoadTextfile(path("t.txt"), back, read, ui, "Kavelin"));
    // linecount is the index of the last line, so eleven lines give 10.
    EXPECT_EQ(back.linecount, 10);
    EXPECT_EQ(back.lines, v.lines);
    EXPECT_EQ(read, u);
    // Saving what was loaded must give the same bytes, so nothing is lost or added on the way.
    ASSERT_TRUE(SaveTextfile(path("t2.txt"), back, read));
    EXPECT_EQ(ReadAll(path("t2.txt")), expect);
}

TEST_F(EchoFiles, TextFileReaderCases) {
    struct Case {
        std::string name, bytes;
        int linecount;
        std::string line0, line9;
    };
    // A lone CR ends a line just as CR LF does, and the last line needs no end: "a\rb\r\nc" is
    // three lines, so linecount is 2. An empty file gives -1 and still counts as loaded. Of
    // thirteen lines the first eleven are kept and the count stops at 10.
    const Case cases[] = {
        {"ten lines", "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n", 9, "0", "9"},
        {"CR only and no final end", "a\rb\r\nc", 2, "a", "old9"},
        {"empty", "", -1, "old0", "old9"},
        {"thirteen lines", "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n", 10, "0", "9"},
    };
    for (const auto& c : cases) {
        WriteAll(path("r.txt"), c.bytes);
        TVelmoraFile back;
        // Marks every line so that those the file does not reach can be seen to keep their old
        // text.
        for (int i = 0; i <= 10; ++i) back.lines[i] = "old" + std::to_string(i);
        USERINFO u;
        ASSERT_TRUE(LoadTextfile(path("r.txt"), back, u, ui, "T")) << c.name;
        EXPECT_EQ(back.linecount, c.linecount) << c.name;
        EXPECT_EQ(back.lines[0], c.line0) << c.name;
        EXPECT_EQ(back.lines[9], c.line9) << c.name;
        // Only the thirteen-line case gets as far as index 10.
        EXPECT_EQ(back.lines[10], c.linecount == 10 ? "10" : "old10") << c.name;
    }
}

TEST_F(EchoFiles, MissingTextFile) {
    TVelmoraFile back;
    back.lines[2] = "kept";
    back.linecount = 4;
    USERINFO u{"p", "", "", "", "", "", ""};
    EXPECT_FALSE(LoadTextfile(path("gone.txt"), back, u, ui, "Tolvane Kavelin Plus"));
    // The user is told exactly once, under the title passed in, and neither the profile nor the
    // user details are touched.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, kTxtMissing);
    EXPECT_EQ(ui.shown[0].title, "Tolvane Kavelin Plus");
    EXPECT_EQ(back.lines[2], "kept");
    EXPECT_EQ(back.linecount, 4);
    EXPECT_EQ(u.Personnel, "p");
}

namespace {

// The file an open descriptor writes to.
std::string FileOfDescriptor(int fd) {
    // With an error code, a link that cannot be read gives an empty name instead of an exception.
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

// Directory order is unspecified, so the names go into a set that can be compared directly.
// Contents are not looked at.
std::set<std::string> FolderListing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Files may not grow beyond `bytes` while it lives (a full disk that needs
// no mount): a write past it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. It has to be ignored before the limit is set, so
        // that an oversized write returns an error instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered. An ordinary process may raise it again up to the hard
        // limit, which the destructor relies on.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the handler returns, so no write can meet the limit with the
        // default action in force. Both settings apply to the whole process, so the object should
        // live only as long as the save.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

// A save over an older trio is all or nothing: whichever of the three files
// fails, and however (the disk full while it is written, its rename refused,
// a folder where it should go, a real limit on the file's size), the older
// trio stays byte for byte, no temporary file is left and the reason names
// the file and says that nothing was changed.
TEST_F(EchoFiles, TrioSavedAllOrNothing) {
    kv::ErrorReporter::setUserInteraction(nullptr);
    const char* exts[] = {".raw", ".msc", ".txt"};
    enum class Failure { Write, Rename, Folder, SizeLimit };
    const struct {
        Failure how;
        const char* name;
    } failures[] = {{Failure::Write, "write fails (no space)"},
                    {Failure::Rename, "rename refused"},
                    {Failure::Folder, "a folder in its place"},
                    {Failure::SizeLimit, "file size limit"}};

    // The new profile: each file can be made the one that does not fit.
    auto newProfile = [this](int big) {
        TVelmoraFile n = v;
        // The chosen file gets 3000 characters of content and the others a handful. With big 0 the
        // .raw file has 12 + 3000 = 3012 bytes, while with any other value it has 18.
        MakeBlock(n.P0, Header(12, big == 0 ? 3000 : 6), std::string(big == 0 ? 3000 : 6, '\x21'));
        MakeBlock(n.P1, Header(10, big == 1 ? 3000 : 3), std::string(big == 1 ? 3000 : 3, '\x22'));
        n.lines[0] = std::string(big == 2 ? 3000 : 5, 'n');
        n.linecount = 10;
        return n;
    };

    for (const auto& f : failures) {
        for (int k = 0; k < 3; ++k) {
            const std::string what = std::string(f.name) + ", " + exts[k];
            // A new folder for each of the twelve rounds keeps one failure from affecting the
            // next.
            kvtest::TempFolder folder;
            const std::string base = folder.file("old.raw");
            std::string why;
            // The older trio.
            TVelmoraFile older = v;
            older.lines[0] = "older";
            older.linecount = 0;
            ASSERT_TRUE(SaveProfileTrio(base, older, USERINFO{}, enc, why)) << why;
            std::string before[3];
            for (int i = 0; i < 3; ++i) before[i] = ReadAll(TrioName(base, exts[i]));
            const std::string target = TrioName(base, exts[k]);
            // The folder replaces the older file before the listing is taken, so it belongs to the
            // state that must be found again afterwards.
            if (f.how == Failure::Folder) {
                std::filesystem::remove(target);
                std::filesystem::create_directory(target);
            }
            const auto listing = FolderListing(folder.path());

            TVelmoraFile n = newProfile(k);
            bool saved = false;
            {
                // The operations not replaced below keep their normal behaviour, so each round has
                // a single cause of failure.
                kv::FileOps ops;
                if (f.how == Failure::Write)
                    ops.write = [&](int fd, const void* data, std::size_t size) -> long {
                        // A write knows only its descriptor, so the file name is looked up through
                        // it.
                        const std::string file = std::filesystem::path(FileOfDescriptor(fd)).filename().string();
                        // The temporary file's name starts with a dot, the target's name and
                        // another dot, such as ".old.msc.". Matching that prefix makes just this
                        // one file fail; the other two are really written.
                        if (file.rfind(std::string(".old") + exts[k] + ".", 0) == 0) {
                            errno = ENOSPC;
                            return -1;
                        }
                        return ::write(fd, data, size);
                    };
                if (f.how == Failure::Rename)
                    ops.rename = [&](const char* from, const char* to) {
                        // Only a rename onto the chosen target is refused; all others go through.
                        if (std::string(to) == target) {
                            errno = EACCES;
                            return -1;
                        }
                        return ::rename(from, to);
                    };
                kv::FileOpsOverride fail(ops);
                std::optional<FileSizeLimit> limit;
                // 1500 lies between the small files and the large one, so only file k meets the
                // limit. Both guards end with this block, before the results are checked.
                if (f.how == Failure::SizeLimit) limit.emplace(1500);
                saved = SaveProfileTrio(base, n, USERINFO{}, enc, why);
            }
            EXPECT_FALSE(saved) << what;
            for (int i = 0; i < 3; ++i) {
                // The older file was swapped for a folder here, so there are no bytes to compare;
                // the folder itself must survive.
                if (f.how == Failure::Folder && i == k) {
                    EXPECT_TRUE(std::filesystem::is_directory(target)) << what;
                    continue;
                }
                EXPECT_EQ(ReadAll(TrioName(base, exts[i])), before[i]) << what << ": " << exts[i] << " changed";
            }
            EXPECT_EQ(FolderListing(folder.path()), listing) << what << ": a file was left or lost";
            EXPECT_EQ(why.rfind(target + ": ", 0), 0u) << what << ": " << why;
            // Stored as a std::string because strerror may reuse its buffer on the next call.
            const std::string reason = f.how == Failure::Write       ? std::strerror(ENOSPC)
                                       : f.how == Failure::Rename    ? std::strerror(EACCES)
                                       : f.how == Failure::Folder    ? std::strerror(EISDIR)
                                                                     : std::strerror(EFBIG);
            EXPECT_EQ(why, target + ": " + reason + kNothingChanged) << what;
        }
    }
}

// The same save without a failure replaces all three, and a trio that did
// not exist is made whole.
TEST_F(EchoFiles, TrioSavedTogether) {
    std::string why;
    TVelmoraFile older = v;
    // Nothing exists yet, so this first save creates the trio and the second one replaces it.
    ASSERT_TRUE(SaveProfileTrio(path("t.raw"), older, USERINFO{}, enc, why)) << why;
    TVelmoraFile n = v;
    MakeBlock(n.P0, Header(12, 4), Bytes({1, 1, 1, 1}));
    MakeBlock(n.P1, Header(10, 2), Bytes({2, 2}));
    n.lines[0] = "newer";
    n.linecount = 0;
    ASSERT_TRUE(SaveProfileTrio(path("t.raw"), n, USERINFO{}, enc, why)) << why;
    EXPECT_EQ(ReadAll(path("t.raw")), scrambledBytes(n.P0));
    // The block is only part of the .msc file, so it is searched for rather than compared with the
    // whole.
    EXPECT_EQ(ReadAll(path("t.msc")).find(scrambledBytes(n.P1)) != std::string::npos, true);
    EXPECT_EQ(ReadAll(path("t.txt")), TextFileBytes(n));
    // The exact set of names also rules out temporary files left by either save.
    EXPECT_EQ(FolderListing(dir.path()), (std::set<std::string>{"t.raw", "t.msc", "t.txt"}));
}
