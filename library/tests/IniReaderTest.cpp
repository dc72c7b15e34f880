// The INI key reader over byte buffers: one table of cases, each a file's
// exact bytes, the wanted section and key, and the expected result and
// buffer contents.
#include "Tabrel.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// One row of the table. A result of 0 alone does not tell an empty value from a missing key, so
// value does: "" means that a lone NUL was written, nullopt that no byte was.
struct ReaderCase {
    const char* name;
    std::optional<std::string> file; // nullopt: the file does not exist
    const char* section;
    const char* key;
    int32_t result;
    std::optional<std::string> value; // nullopt: buffer left as it was
};

// googletest prints a failing parameter through this operator, so the message shows the row's
// name.
std::ostream& operator<<(std::ostream& os, const ReaderCase& c) { return os << c.name; }

// The rows describe a scan over bytes, not a parser of lines. A value starts at the first
// non-blank after '=' and ends at ';' or CR, so with bare LF "1\ny=2\nz=3" is one value of 9
// characters, and a value with no end mark is not found. While the section is still being looked
// for, "[Info]" inside another key's value opens it. Once inside, a '[' on a comment line closes
// the section, but one after another key's '=' does not.
const ReaderCase kCases[] = {
    {"header_at_first_byte", "[Info]\r\nproduct_name=Level 300\r\n", "Info", "product_name", 9, "Level 300"},
    {"section_in_small_letters", "[info]\r\nx=1\r\n", "Info", "x", 1, "1"},
    {"key_in_capitals", "[Info]\r\nNR_OF_FRAMES=12\r\n", "Info", "nr_of_frames", 2, "12"},
    {"latin1_letters_fold", "[\xC4nderung]\r\n\xD6L=5\r\n", "\xE4NDERUNG", "\xF6l", 1, "5"},
    {"blanks_inside_brackets_do_not_match", "[ Info ]\r\nx=1\r\n", "Info", "x", 0, std::nullopt},
    {"blanks_round_key_and_after_equals", "[Info]\r\n   type  =  1\r\n", "Info", "type", 1, "1"},
    {"blanks_before_comment_belong_to_value", "[Info]\r\nname=abc   ; note\r\n", "Info", "name", 6, "abc   "},
    {"first_of_duplicate_keys_wins", "[Info]\r\nx=first\r\nx=second\r\n", "Info", "x", 5, "first"},
    {"repeated_section_is_searched_on",
     "[Info]\r\na=1\r\n[Other]\r\nx=2\r\n[Info]\r\nx=3\r\n", "Info", "x", 1, "3"},
    {"key_only_in_another_section", "[Other]\r\nx=2\r\n[Info]\r\ny=1\r\n", "Info", "x", 0, std::nullopt},
    {"last_line_without_line_end", "[Info]\r\nx=1", "Info", "x", 0, std::nullopt},
    {"last_line_with_cr_lf", "[Info]\r\nx=1\r\n", "Info", "x", 1, "1"},
    {"lf_only_value_runs_on_to_semicolon", "[Info]\nx=1\ny=2\nz=3;c\n", "Info", "x", 9, "1\ny=2\nz=3"},
    {"lf_only_without_end_mark", "[Info]\nx=1\ny=2\n", "Info", "y", 0, std::nullopt},
    {"empty_value_writes_lone_nul", "[Info]\r\nx=\r\n", "Info", "x", 0, ""},
    {"blank_value_writes_lone_nul", "[Info]\r\nx=   ;c\r\n", "Info", "x", 0, ""},
    {"leading_blanks_of_value_skipped", "[Info]\r\nx=   v w\r\n", "Info", "x", 3, "v w"},
    {"equals_and_brackets_inside_value", "[Info]\r\nx=a=b[c]\r\n", "Info", "x", 6, "a=b[c]"},
    {"tab_is_not_a_blank", "[Info]\r\n\tx=1\r\n", "Info", "x", 0, std::nullopt},
    {"bracket_on_comment_line_ends_section", "[Info]\r\n; see [x]\r\nx=5\r\n", "Info", "x", 0, std::nullopt},
    {"bracket_after_key_on_line_does_not_end_section", "[Info]\r\na=[b]\r\nx=5\r\n", "Info", "x", 1, "5"},
    {"bracketed_text_in_value_counts_as_header", "[Other]\r\nx=[Info]\r\ny=7\r\n", "Info", "y", 1, "7"},
    {"section_prefix_does_not_match", "[Info2]\r\nx=1\r\n", "Info", "x", 0, std::nullopt},
    {"key_prefix_does_not_match", "[Info]\r\nxy=1\r\n", "Info", "x", 0, std::nullopt},
    {"missing_file", std::nullopt, "Info", "x", 0, std::nullopt},
    {"empty_file", "", "Info", "x", 0, std::nullopt},
};

class IniReaderCases : public testing::TestWithParam<ReaderCase> {};

TEST_P(IniReaderCases, ReadsKeyAsScanned) {
    const ReaderCase& c = GetParam();
    kvtest::TempFolder dir;
    // A row without bytes gets a path where nothing was written.
    const std::string path = c.file ? dir.write("script.cfg", *c.file) : dir.file("absent.cfg");

    char buffer[TABREL_INI_BUFFER_SIZE];
    // The fill makes an untouched byte visible, here and in the tests below.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(CMReadIniString(path.c_str(), c.section, c.key, buffer), c.result);
    if (c.value) {
        // Building the string stops at the first NUL, so this also checks that the value is
        // terminated.
        EXPECT_EQ(std::string(buffer), *c.value);
    } else {
        // ASSERT_EQ stops at the first changed byte instead of reporting each one.
        for (char b : buffer) ASSERT_EQ(b, 'X') << "buffer written";
    }
}

// The row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Script, IniReaderCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReaderCase>& c) { return std::string(c.param.name); });

TEST(IniReaderBounds, LongValueIsCutToTheCallerBuffer) {
    kvtest::TempFolder dir;
    const std::string value(300, 'v');
    const std::string path = dir.write("long.cfg", "[Info]\r\nx=" + value + "\r\n");

    // The 8 extra bytes lie behind the size the function may use and must keep their 'X'. Of the
    // 300 characters, 255 and the NUL are written.
    char buffer[TABREL_INI_BUFFER_SIZE + 8];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(CMReadIniString(path.c_str(), "Info", "x", buffer), 255);
    EXPECT_EQ(std::string(buffer), value.substr(0, 255));
    for (size_t i = TABREL_INI_BUFFER_SIZE; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'X');

    char small[8];
    std::memset(small, 'X', sizeof small);
    // A size of 4 holds three characters and the NUL.
    EXPECT_EQ(CMReadIniStringN(path.c_str(), "Info", "x", small, 4), 3);
    EXPECT_STREQ(small, "vvv");
    for (size_t i = 4; i < sizeof small; ++i) EXPECT_EQ(small[i], 'X');

    // With size 0 there is no room even for the NUL, so the 'v' from the call above must still be
    // there. With size 1 just the NUL fits. These checks depend on the order of the calls.
    EXPECT_EQ(CMReadIniStringN(path.c_str(), "Info", "x", small, 0), 0);
    EXPECT_EQ(small[0], 'v');
    EXPECT_EQ(CMReadIniStringN(path.c_str(), "Info", "x", small, 1), 0);
    EXPECT_EQ(small[0], '\0');
}

// Looks up a section near the end of a long script and then the first one. Names such as P1 and
// P10 to P1999 share a prefix, so a match on the prefix alone could give a wrong section.
TEST(IniReaderBounds, ScansAScriptOfManySections) {
    kvtest::TempFolder dir;
    std::string script;
    for (int s = 1; s <= 2000; ++s) {
        script += "[P" + std::to_string(s) + "]\r\n";
        script += "name=Parameter " + std::to_string(s) + "\r\n";
        script += "min=0\r\nmax=" + std::to_string(s * 10) + "   ; upper\r\n";
    }
    const std::string path = dir.write("big.cfg", script);
    char buffer[TABREL_INI_BUFFER_SIZE];
    // The maximum is 1999 * 10 = 19990, and the three blanks before the ';' belong to the value: 5
    // + 3 = 8.
    EXPECT_EQ(CMReadIniString(path.c_str(), "P1999", "max", buffer), 8);
    EXPECT_STREQ(buffer, "19990   ");
    EXPECT_EQ(CMReadIniString(path.c_str(), "p1", "NAME", buffer), 11);
    EXPECT_STREQ(buffer, "Parameter 1");
}

} // namespace
