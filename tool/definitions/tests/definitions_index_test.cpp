// The parameter table's lookups by name and by page control go through
// indexes. They must answer exactly as a walk over every entry does, after
// every way the table is built or changed: a script load, a cache load, a
// load over another model, the product options, a parameter file, a table
// filled by hand, a copy.
#include "DefinitionsTestSupport.h"

#include <DefinitionCache.h>
#include <Definitions.h>
#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <ProductOptions.h>
#include <ScriptIniIndex.h>
#include <ScriptReader.h>
#include <UserInteraction.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace kv;
using namespace kvtest;

namespace {

// The walks the indexes stand for.
int walkByName(const DynaTable& dc, std::string_view name)
{
    for (int i = 1; i <= dc.size(); ++i)
        if (trimBlanks(dc[i].name) == trimBlanks(name)) return i;
    return 0;
}

int controlOf(const DynaControl& d, int kind)
{
    const int16_t fields[] = {0, d.cmbValue, d.cmbMark, d.cmbPoint, d.txtValue, d.lblDescription, d.lblUnits, d.chkAuto};
    return fields[kind];
}

int walkByControl(const DynaTable& dc, int number, int kind)
{
    if (number == 0 || kind < 1 || kind > 7) return -1;
    for (int i = 1; i <= dc.size(); ++i)
        if (controlOf(dc[i], kind) == number) return i;
    return -1;
}

// Every name of the table, padded, changed in case and extended, and every
// control number of every kind (and one past the highest), looked up both
// ways.
void expectLookupsAsWalk(const DynaTable& dc, const std::string& when)
{
    SCOPED_TRACE(when);
    ASSERT_GT(dc.size(), 0);
    int mismatches = 0;
    auto same = [&](int got, int walked, const std::string& what) {
        if (got == walked) return;
        if (++mismatches <= 5) ADD_FAILURE() << what << ": index " << got << ", walk " << walked;
    };
    for (int i = 1; i <= dc.size(); ++i) {
        const std::string name = dc[i].name;
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string tail = trimBlanks(name).empty() ? std::string() : std::string(trimBlanks(name).substr(1));
        for (const std::string& n : {name, " " + name + "  ", lower, name + "_9", tail})
            same(getdynactlbyname(n, dc), walkByName(dc, n), "name \"" + n + "\"");
    }
    same(getdynactlbyname("", dc), walkByName(dc, ""), "empty name");
    for (int kind = 0; kind <= 8; ++kind) {
        int highest = 0;
        for (int i = 1; i <= dc.size(); ++i)
            if (kind >= 1 && kind <= 7) highest = std::max(highest, controlOf(dc[i], kind));
        for (int number = -1; number <= highest + 1; ++number)
            same(FindDynaStruct(number, kind, dc), walkByControl(dc, number, kind),
                 "control " + std::to_string(number) + " of kind " + std::to_string(kind));
    }
}

bool loadScript(Definitions& d, const fs::path& script)
{
    ScriptIniIndex ini;
    return NLoadConfigFile(ini, script.string(), d);
}

} // namespace

TEST(DefinitionsIndex, EveryWayTheTableIsBuiltKeepsTheLookupsRight)
{
    TempFolder dir;
    const fs::path vqk = dataDir() / "vqk500p2.cfg";
    const fs::path quin = dataDir() / "quin200.cfg";
    Definitions d;
    d.decsep.win_dec_separator = ".";

    ASSERT_TRUE(loadScript(d, quin));
    expectLookupsAsWalk(d.dc, "script load");
    // Give the page controls numbers, so that a later load must forget them.
    for (int i = 1; i <= d.dc.size(); ++i) d.dc.setControlNumber(i, kTxtValue, static_cast<int16_t>(i));
    expectLookupsAsWalk(d.dc, "control numbers set");

    // Another model over it: nothing of the first may be found any more.
    ASSERT_TRUE(loadScript(d, vqk));
    expectLookupsAsWalk(d.dc, "script load over another model");
    const int p780 = walkByName(d.dc, "P780");
    ASSERT_GT(p780, 0);
    EXPECT_EQ(getdynactlbyname("P780", d.dc), p780);

    // Its cache, loaded over the first model again.
    const fs::path copy = dir.path() / "vqk500p2.cfg";
    fs::copy_file(vqk, copy);
    std::string why;
    ASSERT_TRUE(SaveBinFile(copy.string(), d, &why)) << why;
    const Definitions fromScript = d;
    ASSERT_TRUE(loadScript(d, quin));
    ASSERT_TRUE(LoadBinFile(GetBINFileName(copy.string()), d, &why)) << why;
    EXPECT_TRUE(d.sameDefinition(fromScript));
    expectLookupsAsWalk(d.dc, "cache load over another model");
    expectLookupsAsWalk(fromScript.dc, "a copy");

    // The product options change point counts through the lookups.
    ProductOptionFlags flags;
    flags.options_known = true;
    flags.dual_point_operation = true;
    ApplyPhase2Options(d, flags);
    expectLookupsAsWalk(d.dc, "product options");
    const int p001 = walkByName(d.dc, "P001");
    ASSERT_GT(p001, 0);
    EXPECT_NE(d.dc[p001].nr_of_points, fromScript.dc[p001].nr_of_points);

    // The factory set puts each record's value into the parameter it names.
    ScriptedUserInteraction ui;
    FakeParamFileHost host;
    ParamFiles files(d, ui, host);
    files.setProductDisplayName(std::string(kPhase2DisplayName));
    ASSERT_EQ(files.LoadParams((dataDir() / "vqk500p2.fac").string()), 1);
    expectLookupsAsWalk(d.dc, "factory set load");
    const std::string bytes = readBytes(dataDir() / "vqk500p2.fac");
    const std::size_t length = prm::recordLength(files.form());
    int checked = 0;
    for (std::size_t at = length; at + length <= bytes.size(); at += length) {
        const prm::ParamRecord rec = prm::decodeRecord(std::string_view(bytes).substr(at, length), files.form());
        // A plain value of one cell (no units conversion, not the units parameter).
        if (rec.point < 1 || rec.mark < 1 || !trimBlanks(rec.units).empty() || trimBlanks(rec.name) == "P005") continue;
        const int i = walkByName(d.dc, rec.name);
        ASSERT_GT(i, 0) << rec.name;
        EXPECT_TRUE(SameValueAsSeen(d.dc[i].values.get(rec.point, rec.mark), rec.value)) << rec.name;
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

TEST(DefinitionsIndex, TablesFilledByHandAndRenamedEntries)
{
    Definitions d;
    d.redimParams(3);
    d.dc[1].name = "P001";
    d.dc[2].name = " P002";
    d.dc[3].name = "P001";  // a duplicate: the first is found
    expectLookupsAsWalk(d.dc, "filled by hand");
    EXPECT_EQ(getdynactlbyname("P001", d.dc), 1);

    DynaControl added;
    added.name = "P010";
    d.dc.push_back(added);
    EXPECT_EQ(getdynactlbyname("P010", d.dc), 4);
    expectLookupsAsWalk(d.dc, "an entry added");

    // A renamed entry: its old name is no longer found at once, its new one
    // after reindex().
    d.dc[1].name = "P100";
    EXPECT_EQ(getdynactlbyname("P001", d.dc), 3);
    d.dc.reindex();
    EXPECT_EQ(getdynactlbyname("P100", d.dc), 1);
    expectLookupsAsWalk(d.dc, "renamed and indexed");

    // Sized again: the old names are gone, and entries still without a name
    // may get one after a lookup.
    d.redimParams(2);
    EXPECT_EQ(getdynactlbyname("P100", d.dc), 0);
    d.dc[2].name = "P100";
    EXPECT_EQ(getdynactlbyname("P100", d.dc), 2);
    expectLookupsAsWalk(d.dc, "sized again");

    d.dc.clear();
    EXPECT_EQ(getdynactlbyname("P100", d.dc), 0);
    EXPECT_EQ(FindDynaStruct(1, kTxtValue, d.dc), -1);
}

TEST(DefinitionsIndex, PageControlNumbers)
{
    Definitions d;
    d.redimParams(5);
    for (int i = 1; i <= 5; ++i) d.dc[i].name = "P00" + std::to_string(i);

    // Written through the table, as the page builder does.
    d.dc.setControlNumber(2, kTxtValue, 1);
    d.dc.setControlNumber(4, kTxtValue, 2);
    d.dc.setControlNumber(4, kCmbPoint, 1);
    EXPECT_EQ(FindDynaStruct(1, kTxtValue, d.dc), 2);
    EXPECT_EQ(FindDynaStruct(2, kTxtValue, d.dc), 4);
    EXPECT_EQ(FindDynaStruct(1, kCmbPoint, d.dc), 4);
    EXPECT_EQ(FindDynaStruct(3, kTxtValue, d.dc), -1);
    expectLookupsAsWalk(d.dc, "numbers set");

    // A number held twice: the first entry, and the other once it lets go.
    d.dc.setControlNumber(5, kTxtValue, 1);
    d.dc.setControlNumber(1, kTxtValue, 1);
    EXPECT_EQ(FindDynaStruct(1, kTxtValue, d.dc), 1);
    d.dc.setControlNumber(1, kTxtValue, 0);
    EXPECT_EQ(FindDynaStruct(1, kTxtValue, d.dc), 2);
    expectLookupsAsWalk(d.dc, "a number held twice");

    // Written straight into the entries.
    d.dc[3].chkAuto = 7;
    d.dc[4].txtValue = 9;
    EXPECT_EQ(FindDynaStruct(7, kChkAuto, d.dc), 3);
    EXPECT_EQ(FindDynaStruct(9, kTxtValue, d.dc), 4);
    EXPECT_EQ(FindDynaStruct(2, kTxtValue, d.dc), -1);
    expectLookupsAsWalk(d.dc, "numbers written straight");

    d.dc.resetControlNumbers();
    for (const DynaControl& e : d.dc)
        for (int kind = 1; kind <= 7; ++kind) EXPECT_EQ(controlOf(e, kind), 0);
    EXPECT_EQ(FindDynaStruct(1, kTxtValue, d.dc), -1);
    EXPECT_EQ(FindDynaStruct(7, kChkAuto, d.dc), -1);
    d.dc.setControlNumber(3, kLblUnits, 1);
    EXPECT_EQ(FindDynaStruct(1, kLblUnits, d.dc), 3);
    expectLookupsAsWalk(d.dc, "reset and set again");
}
