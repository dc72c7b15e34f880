/*
 * Checks the reading and writing of INI text, first on strings in memory and then on files in a
 * scratch folder. The reader and writer are tested against each other: what SetValue produces is
 * looked up again with FindValue, and near the size bound its result is the content WriteKey must
 * leave on disk. The tests share no state, since the ones that touch the disk each make their own
 * TempFolder. Inside those tests the order of the steps matters, because later expectations depend
 * on the files and values that earlier steps left.
 */
#include "AtomicFile.h"
#include "IniFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace kv::ini;

namespace {

using kvtest::readBytes;
using kvtest::TempFolder;
using kvtest::writeBytes;

// Directory iteration has no defined order, so a caller that expects more than one name has to
// sort the result before comparing.
std::vector<std::string> names(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
}

// An empty optional means the key was not found, which the tests keep apart from a key found with
// an empty value.
const std::optional<std::string> kMissing;

} // namespace

// What a reader finds for [Communication] Comport in each text.
TEST(IniReader, WhitespaceQuoteLineEndAndSectionRules)
{
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> value;
    };
    // Blanks outside quotes are dropped and blanks inside them are kept, so Comport=" 3 " yields 3
    // with a blank on each side. A quote without its partner is ordinary text and stays in the
    // value.
    const std::vector<Case> cases = {
        {"plain", "[Communication]\r\nComport=3\r\n", "3"},
        {"LF line ends", "[Communication]\nComport=3\n", "3"},
        {"no line end on the last line", "[Communication]\r\nComport=3", "3"},
        {"names in another case", "[COMMUNICATION]\r\ncomPORT=3\r\n", "3"},
        {"blanks and tabs around the key and value", "[Communication]\r\n \t Comport \t= \t3 \t\r\n", "3"},
        {"a stray CR inside the key line", "[Communication]\r\nComport\r=3\r\n", "3"},
        {"a stray CR after the value", "[Communication]\r\nComport=3\r\r\n", "3"},
        {"blanks and a TAB inside the brackets", "[ \tCommunication\t ]\r\nComport=3\r\n", "3"},
        {"text after the closing bracket", "[Communication] ; port\r\nComport=3\r\n", "3"},
        {"double quotes", "[Communication]\r\nComport=\" 3 \"\r\n", " 3 "},
        {"single quotes", "[Communication]\r\nComport='3'\r\n", "3"},
        {"unmatched quote stays", "[Communication]\r\nComport=\"3\r\n", "\"3"},
        {"no comment after a value", "[Communication]\r\nComport=3 ; old\r\n", "3 ; old"},
        {"empty value is found empty", "[Communication]\r\nComport=  \r\n", ""},
        {"first entry wins", "[Communication]\r\nComport=3\r\nComport=4\r\n", "3"},
        {"sections of one name act as one", "[Communication]\r\nDevice1=x\r\n[Other]\r\n[communication]\r\nComport=5\r\n",
         "5"},
        {"commented key", "[Communication]\r\n;Comport=3\r\n", kMissing},
        {"key in another section", "[Other]\r\nComport=3\r\n[Communication]\r\n", kMissing},
        {"key before any section", "Comport=3\r\n[Communication]\r\n", kMissing},
        {"header without its bracket is no header", "[Other]\r\n[Communication\r\nComport=3\r\n", kMissing},
        {"empty key is no entry", "[Communication]\r\n=3\r\n", kMissing},
        {"lone CR is not a line end", "[Communication]\rComport=3\r\n", kMissing},
        {"empty text", "", kMissing},
    };
    // Each text is used twice, once for the reader and once as the starting point of a write, so a
    // new row also tests SetValue.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindValue(c.text, "Communication", "Comport"), c.value);
        // The writer finds the same entry: after writing, the key reads back
        // as written and every other entry is as it was.
        const std::string written = SetValue(c.text, "Communication", "Comport", "7");
        // No row holds the value 7, so finding it proves that the lookup reached the entry just
        // written and not an older one. With a duplicate key, a write to the second entry would
        // fail here because the first one wins.
        EXPECT_EQ(FindValue(written, "Communication", "Comport"), std::optional<std::string>("7"));
        std::vector<Entry> before = Entries(c.text), after = Entries(written);
        // Lists the entries other than the written one as section/key=value, in file order.
        // Comparing the two lists therefore catches a lost, changed, added or reordered entry.
        auto others = [](const std::vector<Entry>& es, const std::string& text) {
            std::vector<std::string> out;
            for (const Entry& e : es) {
                const auto v = FindValue(text, e.section, e.key);
                // A one-entry text serves as the name comparison, so [COMMUNICATION] comPORT is
                // skipped by the same case rules the reader itself uses. Comport under [Other]
                // does not match and stays in the list.
                if (FindValue("[Communication]\nComport=1\n", e.section, e.key))
                    continue;  // the key written
                out.push_back(e.section + "/" + e.key + "=" + v.value_or("<none>"));
            }
            return out;
        };
        EXPECT_EQ(others(before, c.text), others(after, written));
    }
}

// Compares whole texts byte for byte, which the lookups of the reader test cannot do: spacing,
// comments and line ends count here.
TEST(IniWriter, WritesInPlaceAndKeepsEveryOtherByte)
{
    struct Case {
        const char* what;
        std::string before, after;
    };
    // An added line takes the line end the text already uses, and CR LF where the text has none
    // yet. It goes after the section's last entry, before any comments that follow, or directly
    // below the header when the section has no entries. A replaced value runs to the last
    // character that is not blank, so "1 ; old" goes as a whole while the blank after it stays.
    const std::vector<Case> cases = {
        {"new file", "", "[Communication]\r\nComport=5\r\n"},
        {"value replaced, spacing and comment lines kept", "; mine\r\n[communication]\r\n  comport = 1 ; old \r\n",
         "; mine\r\n[communication]\r\n  comport = 5 \r\n"},
        {"stray CR in the key line", "[Communication]\r\nComport\r=3\r\n", "[Communication]\r\nComport\r=5\r\n"},
        {"empty value", "[Communication]\r\nComport=\r\n", "[Communication]\r\nComport=5\r\n"},
        {"key added after the section's last entry",
         "[Communication]\r\nDevice1=/dev/x\r\n; note\r\n\r\n[B]\r\nk=v\r\n",
         "[Communication]\r\nDevice1=/dev/x\r\nComport=5\r\n; note\r\n\r\n[B]\r\nk=v\r\n"},
        {"key added to a TAB-bracketed section", "[\tCommunication]\nDevice1=/dev/x\n",
         "[\tCommunication]\nDevice1=/dev/x\nComport=5\n"},
        {"key found in a later section of the same name",
         "[Communication]\r\nDevice1=x\r\n[Communication]\r\nComport=7\r\n",
         "[Communication]\r\nDevice1=x\r\n[Communication]\r\nComport=5\r\n"},
        {"section added, no final line end", "[A]\r\nComport=1", "[A]\r\nComport=1\r\n[Communication]\r\nComport=5\r\n"},
        {"empty section at the end", "[Communication]", "[Communication]\r\nComport=5\r\n"},
        {"last entry without a line end", "[Communication]\nDevice1=x", "[Communication]\nDevice1=x\nComport=5\n"},
        {"commented key is not the key", "[Communication]\r\n;Comport=2\r\n",
         "[Communication]\r\nComport=5\r\n;Comport=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetValue(c.before, "Communication", "Comport", "5"), c.after);
    }
    // Line breaks in a value cannot make a second entry.
    const std::string t = SetValue("", "UserInfo", "company", "A\r\nComport=9");
    // The CR and the LF each become one blank, hence the two blanks between A and Comport.
    EXPECT_EQ(t, "[UserInfo]\r\ncompany=A  Comport=9\r\n");
    EXPECT_EQ(Entries(t).size(), 1u);
    // ReadBackForm gives the value as a later read would return it: outer blanks and the line
    // break go first, then the pair of quotes.
    EXPECT_EQ(ReadBackForm("  \"x\"\n"), "x");
}

// NameProblem returns an empty string for a usable pair of names and a non-empty one otherwise.
// The refused names would change how the line is parsed: a=b would be read back as key a, and ;k
// would turn the entry into a comment.
TEST(IniWriter, RefusesNamesThatCannotBeReadBack)
{
    EXPECT_EQ(NameProblem("Communication", "Comport"), "");
    for (auto [section, key] : std::vector<std::pair<std::string, std::string>>{
             {"", "k"}, {"s", " "}, {"a]b", "k"}, {"s", "a=b"}, {"s", ";k"}, {"s", "[k"}, {"s\n", "k"}, {"s", "k\rx"}}) {
        SCOPED_TRACE(section + "/" + key);
        EXPECT_NE(NameProblem(section, key), "");
    }
}

TEST(IniReader, IntegerAsThePlatformReaderTakesIt)
{
    // Parsing stops at the first character that is not a digit, so 0x10 gives 0 and 7x gives 7. A
    // number outside the 16-bit range gives 0 and is neither clamped nor wrapped: 70000 does not
    // become 4464. Leading zeros do not count towards the size.
    const std::vector<std::pair<std::string, int16_t>> cases = {
        {"3", 3}, {" 12 ", 12}, {"+4", 4}, {"-2", -2}, {"3 ; old", 3}, {"7x", 7}, {"0003", 3},
        {"000000000000005", 5}, {"32767", 32767}, {"-32768", -32768}, {"32768", 0}, {"70000", 0},
        {"99999999999999", 0}, {"", 0}, {"x", 0}, {"-", 0}, {"0x10", 0}};
    for (const auto& [text, value] : cases) EXPECT_EQ(IntegerOf(text), value) << text;
}

TEST(IniFiles, ReadIntWriteKeyAndAtomicReplace)
{
    TempFolder dir;
    const fs::path ini = dir.path() / "p.ini";
    // A start value that no step writes shows whether ReadInt touched its output. With no file it
    // returns 0 and leaves 42 alone; with a file that lacks the key it returns 1 and sets 0.
    int16_t v = 42;
    EXPECT_EQ(ReadInt(ini, "Communication", "Comport", v), 0);
    EXPECT_EQ(v, 42);
    writeBytes(ini, "[Communication]\r\nDevice1=/dev/x\r\n");
    EXPECT_EQ(ReadInt(ini, "Communication", "Comport", v), 1);
    EXPECT_EQ(v, 0);
    ::chmod(ini.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteKey(ini, "Communication", "Comport", "7", &error)) << error;
    EXPECT_EQ(readBytes(ini), "[Communication]\r\nDevice1=/dev/x\r\nComport=7\r\n");
    EXPECT_EQ(ReadInt(ini, "communication", "COMPORT", v), 1);
    EXPECT_EQ(v, 7);
    // The mode set before the write must survive it, although the content is replaced as a whole.
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"p.ini"}) << "no temporary file left";

    // Several keys in one write; a name that cannot be written changes nothing.
    ASSERT_TRUE(WriteKeys(ini, "UserInfo", {{"company", "A"}, {"tag", ""}}, &error)) << error;
    // An empty value is stored as an entry, so it reads back as found and empty, not as missing.
    EXPECT_EQ(ReadKey(ini, "UserInfo", "tag"), std::optional<std::string>(""));
    const std::string kept = readBytes(ini);
    // The first pair is valid on its own, yet it must not be written either, because the second
    // name is refused.
    EXPECT_FALSE(WriteKeys(ini, "UserInfo", {{"plant", "P"}, {"a=b", "x"}}, &error));
    EXPECT_NE(error.find("a=b"), std::string::npos);
    EXPECT_EQ(readBytes(ini), kept);
}

TEST(IniFiles, LinksUnreadableAndOversizedFiles)
{
    TempFolder dir;
    const fs::path d = dir.path();
    // A link keeps pointing at the file it names, which gets the new content.
    const fs::path target = d / "real.ini", link = d / "link.ini";
    writeBytes(target, "[A]\nx=1\n");
    fs::create_symlink(target, link);
    std::string error;
    ASSERT_TRUE(WriteKey(link, "A", "x", "2", &error)) << error;
    // Putting a new file in place under the link's own name would have turned the link into a
    // regular file and left real.ini with its old content.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(target), "[A]\nx=2\n");

    // A folder that does not exist: an error, nothing created.
    EXPECT_FALSE(WriteKey(d / "none" / "p.ini", "A", "x", "1", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(d / "none"));

    // A file too large to be an INI file reads as nothing and is not rewritten.
    const fs::path big = d / "big.ini";
    writeBytes(big, "[A]\nx=1\n" + std::string(kMaxFileSize, ';'));
    EXPECT_EQ(ReadKey(big, "A", "x"), kMissing);
    EXPECT_FALSE(WriteKey(big, "A", "x", "2", &error));
    // The added 8 bytes are the section and key lines, so an unchanged size shows the refused
    // write did not touch the file.
    EXPECT_EQ(fs::file_size(big), kMaxFileSize + 8);

    // A write that would take a file past the bound is refused, says so and
    // leaves the file as it was: cases just below, at and just above it.
    const std::string head = "[A]\r\nx=1\r\n";
    // The subtracted numbers are the semicolon (1), the line end (2) and the room to leave (16).
    // Head and filler together then come to kMaxFileSize - 16.
    const std::string filler = ";" + std::string(kMaxFileSize - head.size() - 1 - 2 - 16, 'f') + "\r\n";
    struct Case {
        std::string section, key, value;
        bool fits;
    };
    const std::size_t start = head.size() + filler.size();  // 16 bytes below the bound
    // The old value is one byte long, so 17 digits add 16 bytes and 18 add 17. The new line is y=
    // with 13 digits and CR LF, 2 + 13 + 2 = 17. The new section is 5 bytes of header plus 2 + 8 +
    // 2, again 17.
    const std::vector<Case> cases = {
        {"A", "x", std::string(17, '9'), true},        // 16 more: exactly at the bound
        {"A", "x", std::string(18, '9'), false},       // one byte past it
        {"A", "y", std::string(13, '7'), false},       // a new line of 17 bytes
        {"B", "k", std::string(8, 'v'), false},        // a new section at the end, 17 bytes
    };
    for (const Case& c : cases) {
        const fs::path f = d / "near.ini";
        const std::string before = head + filler;
        ASSERT_EQ(before.size(), start);
        // Every round starts from the same content, so the write accepted in the first case does
        // not use up the room of the later ones.
        writeBytes(f, before);
        const std::string expected = SetValue(before, c.section, c.key, c.value);
        // Checks the byte counts of the table itself before WriteKey is judged by them.
        ASSERT_EQ(expected.size() <= kMaxFileSize, c.fits) << c.key << " " << expected.size();
        // Text left from an earlier failure could otherwise satisfy the search for the size
        // message below.
        error.clear();
        const bool written = WriteKey(f, c.section, c.key, c.value, &error);
        EXPECT_EQ(written, c.fits) << c.section << "/" << c.key << ": " << error;
        if (c.fits) {
            EXPECT_TRUE(readBytes(f) == expected) << "4 MiB compared: not printed";
            EXPECT_EQ(ReadKey(f, c.section, c.key), std::optional<std::string>(c.value));
        } else {
            EXPECT_TRUE(readBytes(f) == before) << "a refused write leaves the file as it was";
            EXPECT_NE(error.find("more than the " + std::to_string(kMaxFileSize)), std::string::npos) << error;
            EXPECT_EQ(ReadKey(f, "A", "x"), std::optional<std::string>("1")) << "the file still reads";
        }
    }
    std::vector<std::string> left = names(d);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"big.ini", "link.ini", "near.ini", "real.ini"}))
        << "no temporary file left";
    // A new file larger than the bound is not created either.
    EXPECT_FALSE(WriteKey(d / "new.ini", "A", "x", std::string(kMaxFileSize, 'v'), &error));
    // The value alone fills the bound, so the header and key around it take the new file past it.
    EXPECT_FALSE(fs::exists(d / "new.ini"));

    // A directory in the file's place.
    fs::create_directory(d / "d.ini");
    // A directory reads like a missing key, without an exception, and cannot be written.
    EXPECT_EQ(ReadKey(d / "d.ini", "A", "x"), kMissing);
    EXPECT_FALSE(WriteKey(d / "d.ini", "A", "x", "2", &error));
}
