// Parameter files: record layouts, save rules, load rules (addressing, metre
// conversion, factory sets, refusals, the units record) and safe saving.
#include "ParamFilesTestSupport.h"
#include "ValueSources.h"

#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <UserInteraction.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace kvtest;

namespace {

struct Fixture {
    kv::Definitions defs = smallModel();
    kv::ScriptedUserInteraction ui;
    kv::FakeParamFileHost host;
    kv::FakeParamValueLink link;
    kv::ParamFiles files{defs, ui, host, &link};
    TempFolder dir;

    // The display name decides between short and long records, so passing the long model's name
    // switches the whole fixture to the long form.
    explicit Fixture(const std::string& displayName = "Testmodel") { files.setProductDisplayName(displayName); }
    // Looks the index up in the working table; f() uses that same index for the factory table,
    // which works because the two tables run in parallel.
    kv::DynaControl& p(const char* name) { return defs.dc[defs.getdynactlbyname(name)]; }
    kv::DynaControl& f(const char* name) { return defs.dc_factory[defs.getdynactlbyname(name)]; }
    // First record of a file: model name, point, mark 0, then two revisions in the units and value
    // fields. The long form expects point 2 here, the short form is written with 0.
    std::string header(std::size_t valueWidth, int16_t point) const
    {
        return record("Testmodel", point, 0, "1.00", "1.02", valueWidth);
    }
};

const std::string kBlank20(20, ' ');
// Loaded values are held padded to 20 characters, also when they come from the 10-character field
// of a short record.
std::string v20(const std::string& s) { return padded(s, 20); }

} // namespace

TEST(ParamFilesFormat, FormIsChosenByTheDisplayNameOnly)
{
    // The name must match exactly: one trailing blank is enough to fall back to the short form.
    EXPECT_EQ(kv::prm::recordFormFor("Sabrevane VQK500 Phase II"), kv::prm::RecordForm::Long);
    EXPECT_EQ(kv::prm::recordFormFor("Sabrevane VQK500 Phase II "), kv::prm::RecordForm::Short);
    EXPECT_EQ(kv::prm::recordFormFor("Quinmark 200"), kv::prm::RecordForm::Short);
    EXPECT_EQ(kv::prm::recordLength(kv::prm::RecordForm::Long), 54u);
    EXPECT_EQ(kv::prm::recordLength(kv::prm::RecordForm::Short), 44u);
}

TEST(ParamFilesFormat, ShortRecordDecodesIntoALongOneWithItsValuePadded)
{
    // The short value field has 10 characters, but decoding widens it to 20, so the code behind it
    // can treat both forms alike. Encoding the same fields must give the original bytes back.
    const auto r = kv::prm::decodeRecord(record("P100", 2, -1, "m", "12.5", 10), kv::prm::RecordForm::Short);
    EXPECT_EQ(r.name, v20("P100"));
    EXPECT_EQ(r.point, 2);
    EXPECT_EQ(r.mark, -1);
    EXPECT_EQ(r.units, padded("m", 10));
    EXPECT_EQ(r.value, v20("12.5"));
    EXPECT_EQ(kv::prm::encodeRecord(kv::prm::ShortParamRecord{"P100", 2, -1, "m", "12.5"}),
              record("P100", 2, -1, "m", "12.5", 10));
}

// The files this program writes, byte by byte, in both forms.
TEST(ParamFilesSave, GoldenShortAndLongFiles)
{
    for (const bool longForm : {false, true}) {
        SCOPED_TRACE(longForm ? "long" : "short");
        Fixture fx(longForm ? "Sabrevane VQK500 Phase II" : "Testmodel");
        // This revision ends up in the value field of the header record.
        fx.host.inst_boot_revision = "1.02";
        // Files hold a decimal point whatever the user's separator is, so the "12,5" set below is
        // expected as "12.5".
        fx.defs.decsep.win_dec_separator = ",";
        fx.p("P001").values.set(1, 1, "2");
        fx.p("P006").values.set(2, 1, "12,5");
        // Too long for a short record, which keeps the first 10 characters, "abcdefghij"; the long
        // form stores all 16.
        fx.p("P100").values.set(3, 4, "abcdefghijklmnop");  // 16 characters
        const std::string file = fx.dir.file("golden.prm");
        // The factory table is still empty, so skip mode writes exactly the three cells set above.
        // With the header that makes four records.
        ASSERT_TRUE(fx.files.SaveParams(file, 2));

        const std::size_t w = longForm ? 20 : 10;
        // The lengths are given explicitly because a plain C string would end at the zero byte.
        // Numbers are stored low byte first, so point 2 is 02 00.
        std::string expected = padded("Testmodel", 20) + std::string("\x02\x00", 2) + std::string(2, '\0') +
                               padded("1.00", 10) + padded("1.02", w);
        if (!longForm) expected = padded("Testmodel", 20) + std::string(4, '\0') + padded("1.00", 10) + padded("1.02", w);
        // A dimension with a single entry is written as -1, bytes FF FF. P001 has one point and
        // one mark and gets it twice, P006 has several points and gets it for the mark, and P100
        // carries both numbers.
        expected += padded("P001", 20) + "\xFF\xFF" + "\xFF\xFF" + std::string(10, ' ') + padded("2", w);
        expected += padded("P006", 20) + std::string("\x02\x00", 2) + "\xFF\xFF" + padded("m", 10) + padded("12.5", w);
        expected += padded("P100", 20) + std::string("\x03\x00", 2) + std::string("\x04\x00", 2) + std::string(10, ' ') +
                    (longForm ? padded("abcdefghijklmnop", 20) : std::string("abcdefghij"));
        EXPECT_EQ(readBytes(file), expected);
        EXPECT_EQ(readBytes(file).size(), (longForm ? 54u : 44u) * 4);
    }
}

TEST(ParamFilesSave, SkipModeWritesOnlyValuesThatDifferFromTheFactorySet)
{
    Fixture fx;
    // Fills both tables alike, so that nothing differs and the save below leaves just the header.
    for (auto* t : {&fx.defs.dc, &fx.defs.dc_factory}) {
        (*t)[1].values.set(1, 1, "1");
        (*t)[4].values.set(1, 1, "3.000");
        (*t)[4].values.set(2, 1, "4.000");
        (*t)[4].units = "m";
    }
    const std::string file = fx.dir.file("same.prm");
    ASSERT_TRUE(fx.files.SaveParams(file, 2));
    // The first 34 bytes are the header up to its value field. That field is blank here because no
    // boot revision was set on the host.
    EXPECT_EQ(readBytes(file), fx.header(10, 0).substr(0, 34) + padded("", 10));

    // A different units text alone makes the value differ; an empty value
    // (blanks only) never goes out in skip mode.
    fx.p("P006").units = "ft";
    // P006 has two filled cells, and the changed units make both of them differ. With the header
    // that gives three records; the blank P100 cell adds none.
    fx.p("P100").values.set(1, 1, "   ");
    ASSERT_TRUE(fx.files.SaveParams(file, 2));
    EXPECT_EQ(readBytes(file).size(), 44u * 3);

    // Full mode writes every cell, the empty ones too.
    ASSERT_TRUE(fx.files.SaveParams(file, 1));
    // The header, three single-cell parameters, 3 points of P006, 6 x 4 = 24 cells of P100 and the
    // single cell of E101 make 32 records, or 1408 bytes.
    EXPECT_EQ(readBytes(file).size(), 44u * (1 + 1 + 1 + 1 + 3 + 24 + 1));
}

// Skip mode leaves out a value equal to the factory set's as the user sees
// it, whatever padding its source gave it; units likewise.
TEST(ParamFilesSave, SkipModeComparesValuesAsTheUserSeesThem)
{
    for (const auto& c : valueSourceCases()) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(kv::SameValueAsSeen(c.value, c.factory), c.same);
        Fixture fx;
        fx.p("P004").values.set(1, 1, c.value);
        fx.f("P004").values.set(1, 1, c.factory);
        const std::string file = fx.dir.file("skip.prm");
        ASSERT_TRUE(fx.files.SaveParams(file, 2));
        // Two conditions must hold for a record to go out: the value looks different from the
        // factory one, and it is not blank. A value cleared by the user is therefore absent from
        // the file even if the factory set has one.
        const bool written = !c.same && !trimmed(c.value).empty();
        EXPECT_EQ(readBytes(file).size(), 44u * (written ? 2 : 1));
    }
    // Trailing blanks do not count, so "m" equals "m" padded to 10 and an empty text equals ten
    // blanks, while "tons/hr" and "tonnes/hr" differ.
    const struct {
        std::string units, factoryUnits;
        bool same;
    } units[] = {{"tons/hr", padded("tons/hr", 10), true},
                 {padded("m", 10), "m", true},
                 {"tons/hr", padded("tonnes/hr", 10), false},
                 {"", padded("", 10), true}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.units + "|" + u.factoryUnits);
        Fixture fx;
        // Equal values in both tables leave the units as the sole reason for a record.
        for (auto* t : {&fx.p("P004"), &fx.f("P004")}) t->values.set(1, 1, v20("5"));
        fx.p("P004").units = u.units;
        fx.f("P004").units = u.factoryUnits;
        const std::string file = fx.dir.file("units.prm");
        ASSERT_TRUE(fx.files.SaveParams(file, 2));
        EXPECT_EQ(readBytes(file).size(), 44u * (u.same ? 1 : 2));
    }
}

TEST(ParamFilesSave, RoundTripGivesTheSameTable)
{
    for (const bool longForm : {false, true}) {
        for (const int16_t mode : {int16_t(1), int16_t(2)}) {
            SCOPED_TRACE(std::to_string(longForm) + "/" + std::to_string(mode));
            Fixture fx(longForm ? "Sabrevane VQK500 Phase II" : "Testmodel");
            fx.defs.decsep.win_dec_separator = ",";
            fx.p("P001").values.set(1, 1, v20("2"));
            // Goes through both separator changes: the comma becomes a point in the file and must
            // be a comma again after the load.
            fx.p("P006").values.set(3, 1, v20("1,250"));
            fx.p("P006").units = padded("m", 10);
            for (int pt = 1; pt <= 6; ++pt)
                for (int m = 1; m <= 4; ++m) fx.p("P100").values.set(pt, m, v20(std::to_string(pt * 10 + m)));
            fx.p("E101").values.set(1, 1, v20("7"));
            const auto before = fx.defs.dc;
            const std::string file = fx.dir.file("round.prm");
            ASSERT_TRUE(fx.files.SaveParams(file, mode));
            // Without this the values would still be in memory and the comparison would pass even
            // if the load did nothing.
            for (auto& d : fx.defs.dc) d.values.clear();
            ASSERT_EQ(fx.files.LoadParams(file), 1);
            for (int i = 1; i <= before.size(); ++i) {
                // Full mode stores the empty cells as blanks: compare non-blank texts.
                before[i].values.forEach([&](int pt, int m, const std::string& t) {
                    EXPECT_EQ(fx.defs.dc[i].values.get(pt, m), t) << before[i].name << " " << pt << "/" << m;
                });
                // The opposite direction: the loop above finds lost values, this one finds values
                // that the load added.
                fx.defs.dc[i].values.forEach([&](int pt, int m, const std::string& t) {
                    if (!trimmed(t).empty()) {
                        EXPECT_EQ(before[i].values.get(pt, m), t);
                    }
                });
            }
            EXPECT_EQ(fx.p("P006").units, padded("m", 10));
            EXPECT_TRUE(fx.ui.shown.empty());
        }
    }
}

// Point 0 addresses every point; mark 0 every mark only together with point 0.
TEST(ParamFilesLoad, AddressingTable)
{
    // A record's point and mark, with the cells of the 6 x 4 parameter P100 that it must fill.
    // Negative numbers stand for the single entry, so -1, -1 fills cell 1/1. Mark 0 beside a real
    // point means mark 1: 5, 0 fills 5/1 alone.
    struct Case {
        int16_t point, mark;
        std::vector<std::pair<int, int>> filled;
    };
    std::vector<std::pair<int, int>> all;
    for (int pt = 1; pt <= 6; ++pt)
        for (int m = 1; m <= 4; ++m) all.emplace_back(pt, m);
    const std::vector<Case> cases = {
        {0, 0, all},
        {0, 3, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {5, 0, {{5, 1}}},
        {-1, -1, {{1, 1}}},
        {4, 2, {{4, 2}}},
        {0, -1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.point) + "," + std::to_string(c.mark));
        Fixture fx;
        const std::string file = fx.dir.file("addr.prm");
        writeBytes(file, fx.header(10, 0) + record("P100", c.point, c.mark, "", "9", 10));
        ASSERT_EQ(fx.files.LoadParams(file), 1);
        const auto& values = fx.p("P100").values;
        // The count shows that no cell outside the expected ones was filled; the loop after it
        // checks only the expected cells.
        EXPECT_EQ(values.count(), static_cast<int>(c.filled.size()));
        for (auto [pt, m] : c.filled) EXPECT_EQ(values.get(pt, m), v20("9")) << pt << "/" << m;
    }
}

TEST(ParamFilesLoad, MetreValuesAreConvertedToTheUnitsShown)
{
    struct Case {
        std::string label, separator, value, expected;
    };
    // Converted numbers get three decimals and the user's separator: 2.5 m is 8.202 ft, or "8,202"
    // with a comma. With the label "%" the number is kept but still rewritten as "2.500". Text
    // such as "high" passes through, and with the label "m" the value keeps its own decimals.
    const std::vector<Case> cases = {
        {"ft", ".", "2.5", "8.202"},  {"ft", ",", "2.5", "8,202"}, {"in", ".", "1", "39.370"},
        {"mm", ".", "0.25", "250.000"}, {"cm", ".", "-1.5", "-150.000"}, {"%", ".", "2.5", "2.500"},
        {"ft", ".", "high", "high"},   {"m", ".", "2.5", "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + " " + c.value);
        Fixture fx;
        fx.host.label = c.label;
        fx.defs.decsep.win_dec_separator = c.separator;
        const std::string file = fx.dir.file("m.prm");
        writeBytes(file, fx.header(10, 0) + record("P006", 2, -1, "m", c.value, 10));
        ASSERT_EQ(fx.files.LoadParams(file), 1);
        EXPECT_EQ(fx.p("P006").values.get(2, 1), v20(c.expected));
        // Units that were replaced are the host's label without padding; units left as read keep
        // the 10 characters of the record field.
        EXPECT_EQ(fx.p("P006").units, c.label == "m" ? padded("m", 10) : c.label);
    }
}

TEST(ParamFilesLoad, AFacAnywhereInThePathFillsTheFactoryTableToo)
{
    Fixture fx;
    // Puts ".FaC" into a folder name while the file itself ends in .prm, to show that the whole
    // path is searched and that case does not matter.
    fs::create_directories(fx.dir.path() / "Site.FaCtory");
    for (const std::string& file : {fx.dir.file("Site.FaCtory/set.prm"), fx.dir.file("plain.prm")}) {
        SCOPED_TRACE(file);
        // Empties the factory table before each pass. Otherwise the plain file would find the
        // values left there by the factory file before it.
        fx.defs.dc_factory.redim(fx.defs.dc.size());
        writeBytes(file, fx.header(10, 0) + record("P006", 0, -1, "m", "4.5", 10));
        ASSERT_EQ(fx.files.LoadParams(file), 1);
        const bool factory = file.find("FaC") != std::string::npos;
        EXPECT_EQ(fx.f("P006").values.get(3, 1), factory ? v20("4.5") : "");
        EXPECT_EQ(fx.f("P006").units, factory ? padded("m", 10) : "");
    }
    EXPECT_TRUE(kv::ParamFiles::isFactorySetPath("/x/y.FAC"));
    EXPECT_TRUE(kv::ParamFiles::isFactorySetPath("/x/a.fact/y.prm"));
    // The dot belongs to the pattern: a folder named "fac" does not make a factory set.
    EXPECT_FALSE(kv::ParamFiles::isFactorySetPath("/x/fac/y.prm"));
}

// A factory set gives the factory twin the units the working table takes:
// the units shown for a converted metre value, except for a single cell of
// the mass-integration family, whose units stay as read in both tables.
TEST(ParamFilesLoad, AFactorySetGivesItsTwinTheWorkingTablesUnits)
{
    // P006 has several points, so point 2 addresses a single cell and point 0 all of them. In the
    // QMI family the single cell keeps the units "m" although its value is converted to 8.202 like
    // the others.
    const struct {
        const char* family;
        int16_t point;
        std::string units;
    } cases[] = {{"LEVEL", 2, "ft"}, {"LEVEL", 0, "ft"}, {"QMI", 2, padded("m", 10)}, {"QMI", 0, "ft"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " point " + std::to_string(c.point));
        Fixture fx;
        fx.defs.product_type = c.family;
        fx.host.label = "ft";
        const std::string file = fx.dir.file("set.fac");
        writeBytes(file, fx.header(10, 0) + record("P006", c.point, -1, "m", "2.5", 10));
        ASSERT_EQ(fx.files.LoadParams(file), 1);
        EXPECT_EQ(fx.p("P006").units, c.units);
        EXPECT_EQ(fx.f("P006").units, c.units);
        EXPECT_EQ(fx.f("P006").values.get(2, 1), v20("8.202"));
        EXPECT_EQ(fx.p("P006").values.get(2, 1), v20("8.202"));
    }
}

TEST(ParamFilesLoad, AUserSetStartsFromTheFactoryValues)
{
    // The load first replaces the working table with the factory one and then applies the records.
    // P001 therefore goes from "3" back to "1", the typed P100 cell becomes empty, and P006 takes
    // the factory units although no record names it.
    Fixture fx;
    fx.f("P001").values.set(1, 1, v20("1"));
    fx.f("P006").units = padded("m", 10);
    fx.p("P001").values.set(1, 1, v20("3"));
    fx.p("P100").values.set(2, 2, v20("typed"));
    const std::string file = fx.dir.file("user.prm");
    // P999 is not in the model. Its record is ignored, and the load still succeeds without a
    // message.
    writeBytes(file, fx.header(10, 0) + record("P100", 1, 1, "", "5", 10) + record("P999", -1, -1, "", "1", 10));
    ASSERT_EQ(fx.files.LoadParams(file), 1);
    EXPECT_EQ(fx.p("P001").values.get(1, 1), v20("1"));
    EXPECT_EQ(fx.p("P100").values.get(2, 2), "");
    EXPECT_EQ(fx.p("P100").values.get(1, 1), v20("5"));
    EXPECT_EQ(fx.p("P006").units, padded("m", 10));
    EXPECT_EQ(fx.host.pageRefreshes, 1);
}

// A refused file changes nothing: the user's unsaved values stay.
TEST(ParamFilesLoad, RefusedFilesLeaveTheTableUntouched)
{
    struct Case {
        std::string displayName, bytes, message;
    };
    const std::string otherModel = record("Othermodel", 0, 0, "1.00", "", 10) + record("P100", 1, 1, "", "5", 10);
    const std::string shortFile = record("Testmodel", 0, 0, "1.00", "", 10) + record("P100", 1, 1, "", "5", 10);
    // Three refusals: another model's name in the header, short records read by the long-form
    // model, and an empty file. The short file is doubled to 176 bytes, so a complete 54-byte
    // header can be read from it. The long form's message leaves out the first word of the display
    // name.
    const std::vector<Case> cases = {
        {"Testmodel", otherModel, "File is not a Testmodel parameter (*.prm) file!"},
        {"Sabrevane VQK500 Phase II", shortFile + shortFile, "File is not a VQK500 Phase II parameter (*.prm) file!"},
        {"Testmodel", "", "File is not a Testmodel parameter (*.prm) file!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Fixture fx(c.displayName);
        fx.f("P001").values.set(1, 1, v20("1"));
        fx.p("P001").values.set(1, 1, v20("3"));
        fx.p("P100").values.set(1, 1, v20("typed"));
        const auto before = fx.defs.dc;
        const std::string file = fx.dir.file("wrong.prm");
        writeBytes(file, c.bytes);
        EXPECT_EQ(fx.files.LoadParams(file), 0);
        // Compares the whole table, since resetting it to the factory values before the refusal
        // would already lose the user's input.
        EXPECT_TRUE(fx.defs.dc == before);
        ASSERT_EQ(fx.ui.shown.size(), 1u);
        // The box names the file on a line of its own.
        EXPECT_EQ(fx.ui.shown[0].text, c.message + "\n" + file);
        EXPECT_EQ(fx.host.pageRefreshes, 0);
    }
    Fixture fx;
    // A missing file is refused in the same way, with result 0 and one message.
    EXPECT_EQ(fx.files.LoadParams(fx.dir.file("missing.prm")), 0);
    EXPECT_EQ(fx.ui.shown.size(), 1u);
}

TEST(ParamFilesLoad, OutOfRangeRecordsAreSkippedAndCounted)
{
    Fixture fx;
    const std::string file = fx.dir.file("range.prm");
    // The limits belong to the value table, not to the parameter: P100 has 4 marks, yet mark 40 is
    // stored. Point 33 and mark 41 are beyond the limits and count as skipped, also when point 0
    // addresses all points. NOPE is an unknown name and is not counted. A skipped record does not
    // stop the load, so the ones after it are still stored.
    writeBytes(file, fx.header(10, 0) + record("P100", 33, 1, "", "1", 10) + record("P100", 2, 2, "", "2", 10) +
                         record("P100", 0, 41, "", "3", 10) + record("P100", 1, 40, "", "4", 10) +
                         record("NOPE", 99, 99, "", "5", 10));
    ASSERT_EQ(fx.files.LoadParams(file), 1);
    EXPECT_EQ(fx.files.skippedRecords(), 2);
    EXPECT_EQ(fx.p("P100").values.get(2, 2), v20("2"));
    EXPECT_EQ(fx.p("P100").values.get(1, 40), v20("4"));
    EXPECT_EQ(fx.p("P100").values.count(), 2);
    ASSERT_EQ(fx.ui.shown.size(), 1u);
    EXPECT_EQ(fx.ui.shown[0].text, kv::ParamFiles::skippedRecordsMessage(2));
    EXPECT_NE(fx.ui.shown[0].text.find("2 records"), std::string::npos);
}

TEST(ParamFilesLoad, UnitsRecordOffLineChangesTheLabelForLaterRecords)
{
    Fixture fx;
    const std::string file = fx.dir.file("units.prm");
    // Order matters: P005 with value 4 switches the label to ft, and the metre value that follows
    // is converted with it, 1 m to 3.281. A P006 record placed before it would still use the old
    // label.
    writeBytes(file, fx.header(10, 0) + record("P005", -1, -1, "", "4", 10) + record("P006", 1, -1, "m", "1", 10));
    ASSERT_EQ(fx.files.LoadParams(file), 1);
    EXPECT_EQ(fx.host.globalUnitsCalls, std::vector<int>{4});
    EXPECT_EQ(fx.p("P005").values.get(1, 1), v20("4"));
    EXPECT_EQ(fx.p("P006").values.get(1, 1), v20("3.281"));
    EXPECT_EQ(fx.p("P006").units, "ft");
    EXPECT_TRUE(fx.link.sent.empty());
}

TEST(ParamFilesLoad, UnitsRecordOfADownloadIsSentAndAwaited)
{
    Fixture fx;
    // Being on line together with transfer state 2 is what makes the load a download; the next
    // test leaves the state alone and gets a different treatment.
    fx.host.online = true;
    fx.host.xfer_state = 2;
    const std::string file = fx.dir.file("down.prm");
    writeBytes(file, fx.header(10, 0) + record("P005", -1, -1, "", "2", 10) + record("P100", 1, 1, "", "5", 10));
    ASSERT_EQ(fx.files.LoadParams(file), 1);
    // Only the units record is sent from here. The P100 record in the same file causes no
    // transmission.
    ASSERT_EQ(fx.link.sent.size(), 1u);
    EXPECT_EQ(fx.link.sent[0].name, v20("P005"));
    EXPECT_EQ(fx.link.sent[0].value, v20("2"));
    EXPECT_EQ(fx.link.waits, std::vector<double>{3});
    EXPECT_EQ(fx.p("P005").values.get(1, 1), v20("2"));
    EXPECT_EQ(fx.host.label, "cm");

    // No reply: the load stops there and says so.
    Fixture silent;
    silent.host.online = true;
    silent.host.xfer_state = 2;
    silent.link.replies = false;
    writeBytes(file, silent.header(10, 0) + record("P005", -1, -1, "", "2", 10) + record("P100", 1, 1, "", "5", 10));
    // The load is broken off at the units record with result 0, so the P100 record behind it is
    // not stored. The user gets a beep and a status message.
    EXPECT_EQ(silent.files.LoadParams(file), 0);
    EXPECT_EQ(silent.ui.beeps, 1);
    EXPECT_EQ(silent.host.statusMessages, std::vector<std::string>{"No response from instrument - try again!"});
    EXPECT_EQ(silent.p("P100").values.get(1, 1), "");
}

TEST(ParamFilesLoad, UnitsRecordOnLineOutsideADownloadIsNotStored)
{
    // Neither family stores the value on line. LEVEL ignores it altogether, while QMI passes it to
    // the host: 2.6 arrives as 3, so it is rounded, not cut.
    for (const std::string type : {"LEVEL", "QMI"}) {
        SCOPED_TRACE(type);
        Fixture fx;
        fx.defs.product_type = type;
        fx.host.online = true;
        const std::string file = fx.dir.file("online.prm");
        writeBytes(file, fx.header(10, 0) + record("P005", -1, -1, "", "2.6", 10) + record("P004", -1, -1, "", "2", 10));
        ASSERT_EQ(fx.files.LoadParams(file), 1);
        EXPECT_EQ(fx.p("P005").values.get(1, 1), "");
        EXPECT_EQ(fx.host.globalUnitsCalls, type == "QMI" ? std::vector<int>{3} : std::vector<int>{});
        EXPECT_EQ(fx.host.qmiUnitsCalls, type == "QMI" ? 1 : 0);
        EXPECT_EQ(fx.host.unitsCodes, type == "QMI" ? std::vector<int16_t>{2} : std::vector<int16_t>{});
    }
}

TEST(ParamFilesValid, HeaderDecides)
{
    Fixture fx;
    const std::string good = fx.dir.file("good.prm"), other = fx.dir.file("other.prm");
    writeBytes(good, fx.header(10, 0));
    writeBytes(other, record("Othermodel", 0, 0, "", "", 10));
    // The result is -1 for a valid file and 0 otherwise, so test it against zero and not against
    // 1. A header alone is enough, and for the short form a refusal shows no message.
    EXPECT_EQ(fx.files.IsValidPrm(good, "Testmodel"), -1);
    EXPECT_EQ(fx.files.IsValidPrm(other, "Testmodel"), 0);
    EXPECT_EQ(fx.files.IsValidPrm(fx.dir.file("none.prm"), "Testmodel"), 0);
    EXPECT_TRUE(fx.ui.shown.empty());

    Fixture lf("Sabrevane VQK500 Phase II");
    // In the long form the header's point must be 2. The same header with 0 is refused, and unlike
    // the short form this shows a message.
    writeBytes(good, lf.header(20, 2));
    EXPECT_EQ(lf.files.IsValidPrm(good, "Testmodel"), -1);
    writeBytes(good, lf.header(20, 0));
    EXPECT_EQ(lf.files.IsValidPrm(good, "Testmodel"), 0);
    ASSERT_EQ(lf.ui.shown.size(), 1u);
    EXPECT_EQ(lf.ui.shown[0].text, "File is not a VQK500 Phase II parameter (*.prm) file!\n" + good);
}

// A save that cannot complete (the file-size limit stops the write) leaves
// the old file as it was and no temporary file behind.
TEST(ParamFilesSave, FailedSaveKeepsTheOldFile)
{
    Fixture fx;
    const std::string file = fx.dir.file("keep.prm");
    const std::string old = fx.header(10, 0) + record("P001", -1, -1, "", "1", 10);
    writeBytes(file, old);
    // Gives the save 24 records plus the header, 1100 bytes, so that it runs well past the
    // 200-byte limit set below.
    for (int pt = 1; pt <= 6; ++pt)
        for (int m = 1; m <= 4; ++m) fx.p("P100").values.set(pt, m, "7");

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file-size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write returns an error that the save can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit applies to the whole process and
    // must be lifted before anything else writes a file.
    const bool ok = fx.files.SaveParams(file, 2);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(readBytes(file), old);
    ASSERT_EQ(fx.ui.shown.size(), 1u);
    EXPECT_NE(fx.ui.shown[0].text.find("could not be saved"), std::string::npos);
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(fx.dir.path())) ++entries;
    // The folder holds just keep.prm; a temporary file left behind would make it two.
    EXPECT_EQ(entries, 1);

    // And a save into a folder that does not exist fails the same way.
    EXPECT_FALSE(fx.files.SaveParams(fx.dir.file("no/such/folder.prm"), 2));
}
