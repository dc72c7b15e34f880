// Parameter and page tables: lookups, value storage, the point:mark text,
// parameter numbers and the decimal-separator conversions.
#include <gtest/gtest.h>

#include "Definitions.h"
#include "DecimalSeparator.h"

using namespace kv;

namespace {

// Builds the model that the table tests start from, with parameters and pages numbered from 1.
// Each call returns a fresh object, so a test may change or resize its own copy. The tests assert
// row numbers as literals (P005 is 2, "Test" is 2), so moving an entry here changes their expected
// results.
Definitions smallModel()
{
    Definitions d;
    // The table must be sized before the rows are filled: a later redimParams would discard them.
    d.redimParams(4);
    d.dc[1].name = "P001";
    d.dc[2].name = "P005";
    // The stored name is padded on purpose, so a search for "P780" succeeds only if the table side
    // is trimmed as well as the argument.
    d.dc[3].name = " P780 ";
    d.dc[3].mapPTM = true;
    d.dc[4].name = "P005";  // a duplicate: lookups return the first
    d.fm.redim(3);
    d.fm[1].name = "Basic Setup";
    d.fm[2].name = "Test";
    d.fm[3].name = "Basic Setup";
    return d;
}

} // namespace

TEST(DefinitionsTables, NameLookupsTrimAndCompareExactly)
{
    const Definitions d = smallModel();
    // Zero means not found, which is unambiguous because rows start at 1. Case matters, so "p005"
    // gives 0.
    struct Case { const char* name; int expected; } cases[] = {
        {"P005", 2}, {" P005 ", 2}, {"p005", 0}, {"P780", 3}, {"  P780", 3}, {"P999", 0}, {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(getdynactlbyname(c.name, d.dc), c.expected) << c.name;
    EXPECT_EQ(getframebyname("Basic Setup", d.fm), 1);  // duplicate page: the lower index
    EXPECT_EQ(getframebyname(" Test ", d.fm), 2);
    EXPECT_EQ(getframebyname("test", d.fm), 0);
    EXPECT_EQ(d.getdynactlbyname("P001"), 1);

    // A table that was never sized must give the normal not-found answer. The two searches differ
    // here: the name lookup returns 0 and FindDynaStruct returns -1.
    const DynaTable unsized;
    EXPECT_EQ(getdynactlbyname("P001", unsized), 0);
    EXPECT_EQ(FindDynaStruct(3, kTxtValue, unsized), -1);
}

TEST(DefinitionsTables, FindDynaStructByControlKind)
{
    Definitions d = smallModel();
    // Id 4 is given to two kinds of control on different rows (cmbValue on 2, txtValue on 3), so a
    // search that ignored the kind would return the wrong row.
    d.dc[2].cmbValue = 4;
    d.dc[2].lblUnits = 7;
    d.dc[3].txtValue = 4;
    d.dc[3].chkAuto = 2;
    d.dc[4].cmbPoint = 9;
    d.dc[4].cmbMark = 5;
    d.dc[1].lblDescription = 6;
    EXPECT_EQ(FindDynaStruct(4, kCmbValue, d.dc), 2);
    EXPECT_EQ(FindDynaStruct(4, kTxtValue, d.dc), 3);
    EXPECT_EQ(FindDynaStruct(5, kCmbMark, d.dc), 4);
    EXPECT_EQ(FindDynaStruct(9, kCmbPoint, d.dc), 4);
    EXPECT_EQ(FindDynaStruct(6, kLblDescription, d.dc), 1);
    EXPECT_EQ(FindDynaStruct(7, kLblUnits, d.dc), 2);
    EXPECT_EQ(FindDynaStruct(2, kChkAuto, d.dc), 3);
    // Row 3 exists, but its chkAuto id is 2; the search compares ids, not row numbers.
    EXPECT_EQ(FindDynaStruct(3, kChkAuto, d.dc), -1);
    for (int kind = 1; kind <= 7; ++kind) EXPECT_EQ(FindDynaStruct(0, kind, d.dc), -1) << kind;
    // Kinds 0 and 8 lie just outside the range 1 to 7. Id 4 is in use, so the -1 comes from the
    // kind alone.
    EXPECT_EQ(FindDynaStruct(4, 0, d.dc), -1);
    EXPECT_EQ(FindDynaStruct(4, 8, d.dc), -1);
}

TEST(DefinitionsTables, ValuesAreSparseAndCoverEveryPointAndMark)
{
    Definitions d = smallModel();
    // This is a reference into d, so the getparamvalue calls below see what is written through it.
    ValueTable& v = d.dc[2].values;
    EXPECT_TRUE(v.set(1, 1, "3"));
    // Point 32 and mark 40 are the highest accepted; 33, 41 and 0 are refused and store nothing.
    EXPECT_TRUE(v.set(32, 40, "last"));
    EXPECT_TRUE(v.set(2, 7, "x"));
    EXPECT_FALSE(v.set(33, 1, "no"));
    EXPECT_FALSE(v.set(1, 41, "no"));
    EXPECT_FALSE(v.set(0, 1, "no"));
    EXPECT_EQ(v.count(), 3);
    EXPECT_TRUE(v.set(2, 7, ""));  // clearing frees the slot
    EXPECT_EQ(v.count(), 2);
    EXPECT_TRUE(v.set(1, 1, "4"));
    EXPECT_EQ(v.get(1, 1), "4");

    std::string value = "unchanged";
    // With point and mark left out the value comes from 1, 1, which holds "4" by now.
    EXPECT_TRUE(getparamvalue(d, "P005", value));
    EXPECT_EQ(value, "4");
    EXPECT_TRUE(d.getparamvalue(" P005", value, 32, 40));
    EXPECT_EQ(value, "last");
    // An empty slot inside the range succeeds and overwrites the output with empty text. A bad
    // point or mark, or an unknown name, returns false and leaves the output alone, so callers
    // must test the result and not the text.
    EXPECT_TRUE(getparamvalue(d, "P005", value, 5, 5));
    EXPECT_EQ(value, "");
    value = "kept";
    EXPECT_FALSE(getparamvalue(d, "P005", value, 33, 1));
    EXPECT_FALSE(getparamvalue(d, "P005", value, 1, 41));
    EXPECT_FALSE(getparamvalue(d, "P005", value, 0, 1));
    EXPECT_FALSE(getparamvalue(d, "P404", value));
    EXPECT_EQ(value, "kept");

    std::vector<std::tuple<int, int, std::string>> seen;
    // Occupied slots are visited, 1, 1 before 32, 40; the cleared slot 2, 7 no longer appears.
    v.forEach([&](int p, int m, const std::string& t) { seen.emplace_back(p, m, t); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_tuple(1, 1, std::string("4")));
    EXPECT_EQ(seen[1], std::make_tuple(32, 40, std::string("last")));
}

TEST(DefinitionsTables, GetfPTM)
{
    const Definitions d = smallModel();
    EXPECT_EQ(GetfPTM(d, "P780"), -1);
    EXPECT_EQ(d.GetfPTM("P005"), 0);
    // An unknown name gives the same 0 as an unmapped parameter, so the result cannot tell them
    // apart.
    EXPECT_EQ(GetfPTM(d, "P404"), 0);
}

TEST(DefinitionsTables, MapMarkToPoint)
{
    // A point spans 20 marks. Mark 25 gives (25-1)/20+1 = 2 and (25-1)%20+1 = 5, hence "2:05";
    // outside 1 to 40 the text is empty.
    struct Case { int mark; const char* text; } cases[] = {
        {1, "1:01"}, {9, "1:09"}, {20, "1:20"}, {21, "2:01"}, {25, "2:05"}, {40, "2:20"},
        {0, ""}, {41, ""}, {-3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MapMarkToPoint(c.mark), c.text) << c.mark;
}

TEST(DefinitionsTables, MapPointToMark)
{
    // The reverse is (point-1)*20 + mark, so "2:05" gives 20+5 = 25. The point must be 1 or 2 and
    // the mark 1 to 20; anything else gives 0.
    struct Case { const char* text; int mark; } cases[] = {
        {" 2:05 ", 25}, {"2:20", 40}, {"1:1", 1}, {"1:01", 1}, {"1:20", 20}, {"2:1", 21},
        {"3:01", 0}, {"1:21", 0}, {"1:x", 0}, {"15", 0}, {"", 0}, {"0:05", 0}, {"1:0", 0},
        {":5", 0}, {"1:", 0}, {"1:05:2", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MapPointToMark(c.text), c.mark) << '"' << c.text << '"';
    for (int m = 1; m <= 40; ++m) EXPECT_EQ(MapPointToMark(MapMarkToPoint(m)), m);
}

TEST(DefinitionsTables, ParamNameToNumber)
{
    // The first letter need not be P. Zero is both the number of "P000" and the answer for
    // unreadable text.
    struct Case { const char* name; int number; } cases[] = {
        {"P005", 5}, {"P999", 999}, {"E123", 123}, {"P000", 0}, {"PABC", 0}, {"", 0}, {"P1x3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParamNameToNumber(c.name), c.number) << c.name;
}

TEST(DefinitionsTables, RedimDiscardsEverything)
{
    Definitions d = smallModel();
    // Something is stored in both tables first, so the checks for emptiness show that the resize
    // removed it.
    d.dc[1].values.set(1, 1, "9");
    d.dc_factory[1].units = "m";
    d.redimParams(2);
    EXPECT_EQ(d.nr_of_params(), 2);
    EXPECT_EQ(d.dc_factory.size(), 2);
    EXPECT_TRUE(d.dc[1].name.empty());
    EXPECT_TRUE(d.dc[1].values.empty());
    EXPECT_TRUE(d.dc[1].options.empty());
    EXPECT_TRUE(d.dc_factory[1].units.empty());
}

TEST(DefinitionsDecSep, PointSeparatorLeavesEveryTextAlone)
{
    DecimalSeparator s;
    EXPECT_EQ(s.CDecSepInt("12.5"), "12.5");  // not read yet: unchanged
    // The fixed source supplies separator and height, so the result does not depend on the
    // machine's settings.
    s.GetWinDecSeparator(LocaleInfoSource::fixed(".", 768));
    EXPECT_EQ(s.win_dec_separator, ".");
    EXPECT_EQ(s.screen_height, 768);
    for (const char* t : {"12.5", "12,5", "1.2.3", "", "abc"}) {
        EXPECT_EQ(s.CDecSepInt(t), t);
        EXPECT_EQ(s.CDecSepExt(t), t);
    }
}

TEST(DefinitionsDecSep, CommaSeparatorChangesTheFirstOccurrenceOnly)
{
    DecimalSeparator s;
    s.GetWinDecSeparator(LocaleInfoSource::fixed(",", 540));
    EXPECT_EQ(s.win_dec_separator, ",");
    EXPECT_EQ(s.screen_height, 540);
    // Internal text turns the first point into a comma, external text the first comma into a
    // point. There is no notion of digit grouping: "1,234,5" becomes "1.234,5".
    struct Case { const char* in; const char* internal; const char* external; } cases[] = {
        {"12.5", "12,5", "12.5"},
        {"12,5", "12,5", "12.5"},
        {"1.2.3", "1,2.3", "1.2.3"},
        {"1,234,5", "1,234,5", "1.234,5"},
        {"", "", ""},
        {"42", "42", "42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.CDecSepInt(c.in), c.internal) << c.in;
        EXPECT_EQ(s.CDecSepExt(c.in), c.external) << c.in;
    }
}

TEST(DefinitionsDecSep, FailedLocaleQueryKeepsPoint)
{
    DecimalSeparator s;
    s.GetWinDecSeparator(LocaleInfoSource::fixed("", 1024));
    EXPECT_EQ(s.win_dec_separator, ".");
    EXPECT_EQ(s.CDecSepInt("1.5"), "1.5");
    // A second query on the same object replaces the earlier separator.
    s.GetWinDecSeparator(LocaleInfoSource::fixed(",;", 1024));  // only the first character counts
    EXPECT_EQ(s.win_dec_separator, ",");
}
