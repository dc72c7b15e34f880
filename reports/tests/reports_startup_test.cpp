// Command line, title texts in the INI file and the files closing removes.
#include "DbfFixtures.h"
#include "ReportsStartup.h"
#include "ReportDatabase.h"
#include "TempFolder.h"
#include "ReportsIni.h"

#include <gtest/gtest.h>


using namespace kv::rpt;
using namespace kv::rpt::test;

namespace {

using kvtest::readBytes;
using kvtest::writeBytes;

// One row of the startup table: args goes in, and the other fields are what the resulting
// StartupState must hold. Every field is compared in each row, so a new row must state all of
// them, including the INI texts it expects to fall back on.
struct CommandLineCase {
    const char* what;
    std::vector<std::string> args;
    std::string name, date, instrument, company;
    bool accepted, singlePoint;
};

} // namespace

// Element 0 of the list is an empty slot that exists even without arguments, so real options start
// at index 1 and every size here is one more than the number of options kept.
TEST(ReportsCommandLine, SplitKeepsOrderValuesAndLimit) {
    const OptionList none = SplitCommandLine({});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0], "");

    // "stray" has no hyphen and "-" has nothing behind it, so both are dropped. Only the leading
    // hyphen is removed: "-nA-B" keeps its inner one, and the blank at the end of "-dToday "
    // survives.
    const OptionList o = SplitCommandLine({"-dToday ", "stray", "-", "-nA-B", "-x"});
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[1], "dToday ");
    EXPECT_EQ(o[2], "nA-B");
    EXPECT_EQ(o[3], "x");

    std::vector<std::string> eleven;
    // Builds "-av" to "-kv". With a limit of ten the last one kept is "jv", and asking for 'k'
    // gives an empty string, the same as for an option that was not given.
    for (char c = 'a'; c < 'a' + 11; ++c) eleven.push_back(std::string("-") + c + "v");
    const OptionList limited = SplitCommandLine(eleven, 10);
    ASSERT_EQ(limited.size(), 11u);  // element 0 and ten options
    EXPECT_EQ(limited.back(), "jv");
    EXPECT_EQ(GetOptionValue(limited, 'k'), "");
}

TEST(ReportsCommandLine, StartupTable) {
    // Only company and instrument are filled, as the fallback texts: a row without a usable -c or
    // -i must show these two unchanged.
    TitleTexts ini;
    ini.company = "Ini Company";
    ini.instrument = "Ini Instrument";
    // Ends up with thirteen options: -dD and -nN in front, ten -q fillers, then -z1. Name and date
    // lie within the limit and are read, while -z1 lies beyond it, so singlePoint must stay false.
    std::vector<std::string> elevenWithZ;
    for (int i = 0; i < 10; ++i) elevenWithZ.push_back("-q" + std::to_string(i));
    elevenWithZ.insert(elevenWithZ.begin(), {"-dD", "-nN"});
    elevenWithZ.push_back("-z1");  // the 11th and later are ignored

    // A state is accepted in just those rows where both name and date end up non-empty; "-x "
    // reaches that by setting both to "Debug mode". The -z1 row within the limit is the one that
    // expects singlePoint. Option letters are case-sensitive, and blanks at the end of a value are
    // kept.
    const std::vector<CommandLineCase> cases = {
        {"no arguments", {}, "", "", "Ini Instrument", "Ini Company", false, false},
        {"x with an empty value is absent", {"-x"}, "", "", "Ini Instrument", "Ini Company", false, false},
        {"x with a blank is debug mode", {"-x "}, "Debug mode", "Debug mode", "Ini Instrument",
         "Ini Company", true, false},
        {"the main program without a file",
         {"-dUnavailable ", "-nUnavailable ", "-iSabrevane 200 ", "-z1"},
         "Unavailable ", "Unavailable ", "Sabrevane 200 ", "Ini Company", true, true},
        {"a path and a date with hyphens",
         {"-d2024-05-01 10:20:30 ", "-n/home/op/my-plant/tank-1.prm", "-iModel-X"},
         "/home/op/my-plant/tank-1.prm", "2024-05-01 10:20:30 ", "Model-X", "Ini Company", true, false},
        {"N is not n", {"-NUpper", "-dD"}, "", "D", "Ini Instrument", "Ini Company", false, false},
        {"first duplicate wins", {"-nFirst", "-nSecond", "-dD", "-cOne", "-cTwo"}, "First", "D",
         "Ini Instrument", "One", true, false},
        {"an empty value keeps the INI text", {"-nN", "-dD", "-c", "-i"}, "N", "D", "Ini Instrument",
         "Ini Company", true, false},
        {"the 11th option is ignored", elevenWithZ, "N", "D", "Ini Instrument", "Ini Company", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StartupState s = ApplyCommandLine(ini, c.args);
        EXPECT_EQ(s.paramFileName, c.name);
        EXPECT_EQ(s.paramFileDate, c.date);
        EXPECT_EQ(s.titles.instrument, c.instrument);
        EXPECT_EQ(s.titles.company, c.company);
        EXPECT_EQ(s.accepted(), c.accepted);
        EXPECT_EQ(s.singlePoint, c.singlePoint);
    }
}

TEST(ReportsCommandLine, TitleOptionsReplaceTheirBoxes) {
    // Starts from empty titles, so each text can only have come from its own option letter.
    const StartupState s =
        ApplyCommandLine({}, {"-nN", "-dD", "-cCo", "-tTg", "-pPl", "-iIn"});
    EXPECT_EQ(s.titles.company, "Co");
    EXPECT_EQ(s.titles.tag, "Tg");
    EXPECT_EQ(s.titles.plant, "Pl");
    EXPECT_EQ(s.titles.instrument, "In");
}

TEST(ReportsIni, ReadsLikeTheProfileReader) {
    kvtest::TempFolder folder;
    const auto dir = folder.path();
    const auto ini = dir / "KV_RPT.ini";
    // A marker value: a call that returns 0 must leave it as it is, which an initially empty
    // string could not show.
    std::string v = "unchanged";
    EXPECT_EQ(ReadIniKey(ini, "UserInfo", "company", v), 0);  // no file
    EXPECT_EQ(v, "unchanged");
    // The same key stands first in another section, so a reader that ignores sections would return
    // "wrong". The section and key also differ in case from what is asked for, and \xC4 is a
    // single byte that must come back unconverted.
    writeBytes(ini,
               "; comment\r\n[Other]\r\ncompany=wrong\r\n[userinfo]\r\n  Company  =  Acme \xC4 Ltd  \r\n"
               "tag=\"  quoted \"\r\nplant=\r\ninstrument=" +
                   std::string(300, 'x') + "\r\n");
    EXPECT_EQ(ReadIniKey(ini, "UserInfo", "company", v), 1);
    EXPECT_EQ(v, "Acme \xC4 Ltd");
    EXPECT_EQ(ReadIniKey(ini, "UserInfo", "tag", v), 1);
    // The blanks inside the quotes go too: the quotes come off first, then the value is trimmed
    // again.
    EXPECT_EQ(v, "quoted");
    v = "kept";
    EXPECT_EQ(ReadIniKey(ini, "UserInfo", "plant", v), 0);
    EXPECT_EQ(v, "kept");
    EXPECT_EQ(ReadIniKey(ini, "UserInfo", "instrument", v), 1);
    // The 300 characters in the file are cut to the limit of 254, and the call still counts as a
    // success.
    EXPECT_EQ(v.size(), kIniValueMax);
    EXPECT_EQ(ReadIniKey(ini, "UserInfo", "missing", v), 0);
}

TEST(ReportsIni, WritesInPlaceAndKeepsTheRest) {
    struct Case {
        const char* what;
        std::string before, after;
    };
    // A new key goes below the last non-blank line of its section, so "tag=" lands after
    // "extra=keep" and above the blank line. Added lines take the break style already in the text,
    // and "y=2" gets no break because nothing follows it.
    const std::vector<Case> cases = {
        {"new file", "", "[UserInfo]\r\ncompany=A\r\ntag=\r\n"},
        {"value replaced in place, key appended in section, other sections untouched",
         "[Top]\nx=1\n[USERINFO]\nCOMPANY=old\nextra=keep\n\n[Last]\ny=2",
         "[Top]\nx=1\n[USERINFO]\nCOMPANY=A\nextra=keep\ntag=\n\n[Last]\ny=2"},
        {"section missing, no final break",
         "; mine\r\n[Top]\r\nx=1", "; mine\r\n[Top]\r\nx=1\r\n[UserInfo]\r\ncompany=A\r\ntag=\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetIniKeys(c.before, "UserInfo", {{"company", "A"}, {"tag", ""}}), c.after);
    }
}

TEST(ReportsIni, TitleTextsRoundTripThroughTheFile) {
    kvtest::TempFolder folder;
    const auto dir = folder.path();
    const auto ini = IniFileOf(dir, "KV_RPT");
    EXPECT_EQ(ini.filename(), "KV_RPT.ini");
    // An extension on the program name is replaced, not added to, so both spellings lead to one
    // file.
    EXPECT_EQ(IniFileOf(dir, "KV_RPT.EXE").filename(), "KV_RPT.ini");
    writeBytes(ini, "[Keep]\r\nme=1\r\n");
    TitleTexts t{"Caf\xE9 Co", "Plant 7", "Model-X ", "T-1"};
    ASSERT_TRUE(SaveTitleTexts(ini, t));
    TitleTexts back;
    ReadTitleTexts(ini, back);
    EXPECT_EQ(back.company, t.company);
    EXPECT_EQ(back.plant, t.plant);
    EXPECT_EQ(back.instrument, "Model-X");  // blanks trimmed on reading
    EXPECT_EQ(back.tag, t.tag);
    // rfind with position 0 can only match at the very start, so this checks that the old section
    // is still on top, with the new one directly below it.
    EXPECT_EQ(readBytes(ini).rfind("[Keep]\r\nme=1\r\n[UserInfo]\r\ncompany=Caf\xE9 Co\r\n", 0), 0u);
    // An empty box writes an empty value, which reads as absent.
    ASSERT_TRUE(SaveTitleTexts(ini, {}));
    // Filled beforehand so that the empty values just saved can be seen to leave each text alone.
    TitleTexts keep{"c", "p", "i", "t"};
    ReadTitleTexts(ini, keep);
    EXPECT_EQ(keep, (TitleTexts{"c", "p", "i", "t"}));
}

TEST(ReportsClosing, DeletesDatabaseAndWhateverTablesArePresent) {
    kvtest::TempFolder folder;
    const auto dir = folder.path();
    WriteSampleTables(dir, true, false);  // no file.dbf
    writeBytes(dir / "rprt.mdb", "x");
    // A table that is not in kReportTableFiles; it must survive, which rules out deleting by
    // extension.
    writeBytes(dir / "other.dbf", "x");
    EXPECT_TRUE(DeleteReportFiles(dir).empty());
    // The list includes the table that was not written above, so a missing file must not count as
    // a failure either.
    for (const char* f : kReportTableFiles) EXPECT_FALSE(std::filesystem::exists(dir / f)) << f;
    EXPECT_FALSE(std::filesystem::exists(dir / "rprt.mdb"));
    EXPECT_TRUE(std::filesystem::exists(dir / "other.dbf"));
    EXPECT_TRUE(DeleteReportFiles(dir).empty());  // nothing left: no complaint
}
