// The three report-table writers, read back by the test's own DBF reader.
#include "DbfTestReader.h"
#include "Tabrel.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using kvtest::DbfTable;
using kvtest::parseDbf;
using kvtest::readBytes;
using kvtest::TempFolder;

// Copies text into a fixed field; texts as long as the field carry no NUL.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
    // The zero fill gives short texts their terminator and clears the rest of the field, which
    // starts uninitialised in the records built below.
    std::memset(field, 0, N);
    // Text longer than the field is cut at N bytes, so the copy stays inside the array.
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

PRMDESCREC desc(const std::string& name, const std::string& text) {
    PRMDESCREC r;
    put(r.name, name);
    put(r.description, text);
    return r;
}

OPTDESCREC opt(const std::string& name, int32_t value, const std::string& text) {
    OPTDESCREC r;
    put(r.name, name);
    r.value = value;
    put(r.text, text);
    return r;
}

PRMDATAREC data(const std::string& name, int32_t point, int32_t mark, const std::string& value,
                const std::string& units) {
    PRMDATAREC r;
    put(r.name, name);
    r.point = point;
    r.mark = mark;
    put(r.value, value);
    put(r.units, units);
    return r;
}

// Expected content of a character column: cut to the width, then filled with blanks on the right.
// The reader does not trim, so the blanks must be part of the comparison.
std::string padded(const std::string& text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

// Expected content of a number column. The text must not be longer than width, as the unsigned
// subtraction would wrap round to a huge count.
std::string rightAligned(const std::string& text, size_t width) {
    return std::string(width - text.size(), ' ') + text;
}

// Checks the dBASE version byte and each column's name, type and width in order. The function
// returns void because the ASSERT_ macros need that.
void expectColumns(const DbfTable& t, const std::vector<std::tuple<std::string, char, int>>& columns) {
    ASSERT_TRUE(t.valid) << t.error;
    EXPECT_EQ(t.version, 0x03);
    // Must hold before the loop, which uses one index for both vectors.
    ASSERT_EQ(t.fields.size(), columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(t.fields[i].name, std::get<0>(columns[i]));
        EXPECT_EQ(t.fields[i].type, std::get<1>(columns[i]));
        EXPECT_EQ(t.fields[i].width, std::get<2>(columns[i]));
        EXPECT_EQ(t.fields[i].decimals, 0);
    }
}

TEST(ReportTables, PrmDescColumnsRowsAndCutTexts) {
    TempFolder dir;
    const std::string path = dir.file("prmdesc.dbf");
    const std::string longDesc(100, 'd'); // fills the field, no terminator
    // The second record fills both its fields completely, so a writer that looked for a NUL would
    // run on into the bytes behind them.
    std::vector<PRMDESCREC> recs = {
        desc("P001", "Units"),
        desc("ABCDEFGHIJKLMNOP", longDesc), // 16 bytes, no terminator
        desc("P999", "Master \xC4nderung"),
    };
    ASSERT_EQ(CreatePrmDesc(path.c_str(), recs.data(), static_cast<int32_t>(recs.size())), TABREL_TABLE_OK);

    DbfTable t = parseDbf(readBytes(path));
    // parseDbf has already checked the lengths: the header takes 32 + 2 * 32 + 1 = 97 bytes and a
    // record 1 + 15 + 100 = 116.
    expectColumns(t, {{"PRMNAME", 'C', 15}, {"PRMDESC", 'C', 100}});
    ASSERT_EQ(t.recordCount, 3u);
    EXPECT_EQ(t.records[0][0], padded("P001", 15));
    EXPECT_EQ(t.records[0][1], padded("Units", 100));
    // The column is one byte narrower than the 16-byte name, so the final P is lost.
    EXPECT_EQ(t.records[1][0], "ABCDEFGHIJKLMNO");
    EXPECT_EQ(t.records[1][1], longDesc);
    // The byte 0xC4 is written as it is; a conversion to UTF-8 would make it two bytes and shift
    // the padding.
    EXPECT_EQ(t.records[2][1], padded("Master \xC4nderung", 100));
    for (bool d : t.deleted) EXPECT_FALSE(d);
}

TEST(ReportTables, OptDescNumbersRightAlignedWithSign) {
    TempFolder dir;
    const std::string path = dir.file("options.dbf");
    // The last two values are the limits of a column 8 wide: eight digits, or a minus sign and
    // seven digits.
    std::vector<OPTDESCREC> recs = {
        opt("P001", 1, "Level"), opt("P001", -5, "Negative"), opt("P002", 12345678, "Widest"),
        opt("P002", -9999999, "Widest negative"),
    };
    ASSERT_EQ(CreateOptDesc(path.c_str(), recs.data(), static_cast<int32_t>(recs.size())), TABREL_TABLE_OK);

    DbfTable t = parseDbf(readBytes(path));
    expectColumns(t, {{"PRMNAME", 'C', 15}, {"OPTVALUE", 'N', 8}, {"OPTDESC", 'C', 100}});
    ASSERT_EQ(t.recordCount, 4u);
    EXPECT_EQ(t.records[0][1], rightAligned("1", 8));
    EXPECT_EQ(t.records[1][1], rightAligned("-5", 8));
    EXPECT_EQ(t.records[2][1], "12345678");
    EXPECT_EQ(t.records[3][1], "-9999999");
    EXPECT_EQ(t.records[1][2], padded("Negative", 100));
}

// 123456789 has nine digits for a column of eight. The return code reports it, yet the table is
// complete: the number is left blank instead of cut to a wrong one, and the record after it is
// still written.
TEST(ReportTables, NumberWiderThanItsColumnIsLeftBlankAndReported) {
    TempFolder dir;
    const std::string path = dir.file("options.dbf");
    std::vector<OPTDESCREC> recs = {opt("P001", 123456789, "Too wide"), opt("P001", 7, "Fine")};
    EXPECT_EQ(CreateOptDesc(path.c_str(), recs.data(), 2), TABREL_TABLE_NUMBER_TOO_WIDE);
    DbfTable t = parseDbf(readBytes(path));
    ASSERT_TRUE(t.valid) << t.error;
    ASSERT_EQ(t.recordCount, 2u);
    EXPECT_EQ(t.records[0][1], std::string(8, ' '));
    EXPECT_EQ(t.records[1][1], rightAligned("7", 8));
}

TEST(ReportTables, PrmDataColumnsOrderAndCutValues) {
    TempFolder dir;
    const std::string path = dir.file("memory.dbf");
    // The names are out of order on purpose, as the writer must keep the order of the array and
    // not sort.
    std::vector<PRMDATAREC> recs = {
        data("P003", 1, -1, "12.5", "m"),
        data("P001", -1, 40, "0123456789ABCDEF", "ABCDEFGH"), // 16 and 8 bytes, no terminators
        data("P002", 32, 1, "", ""),
    };
    ASSERT_EQ(CreatePrmData(path.c_str(), recs.data(), static_cast<int32_t>(recs.size())), TABREL_TABLE_OK);

    DbfTable t = parseDbf(readBytes(path));
    expectColumns(t, {{"PRMNAME", 'C', 15}, {"POINT", 'N', 8}, {"MARK", 'N', 8}, {"VALUE", 'C', 15},
                      {"UNITS", 'C', 8}});
    ASSERT_EQ(t.recordCount, 3u);
    // The value of 16 bytes loses its last character to the column of 15, while the 8 bytes of
    // units fit exactly. Empty texts become blanks.
    const std::vector<std::vector<std::string>> expected = {
        {padded("P003", 15), rightAligned("1", 8), rightAligned("-1", 8), padded("12.5", 15), padded("m", 8)},
        {padded("P001", 15), rightAligned("-1", 8), rightAligned("40", 8), "0123456789ABCDE", "ABCDEFGH"},
        {padded("P002", 15), rightAligned("32", 8), rightAligned("1", 8), std::string(15, ' '), std::string(8, ' ')},
    };
    // Comparing the whole nested vector also catches a missing or extra column.
    EXPECT_EQ(t.records, expected);
}

TEST(ReportTables, ExistingTableIsReplacedAndNameKeptExactly) {
    TempFolder dir;
    const std::string path = dir.file("Facset.DBF");
    // The first table has more records than the second, so records left over from it would show in
    // the count.
    std::vector<PRMDATAREC> three = {data("P001", 1, 1, "1", ""), data("P002", 1, 1, "2", ""),
                                     data("P003", 1, 1, "3", "")};
    ASSERT_EQ(CreatePrmData(path.c_str(), three.data(), 3), TABREL_TABLE_OK);
    std::vector<PRMDATAREC> one = {data("P009", 2, 3, "9", "mm")};
    ASSERT_EQ(CreatePrmData(path.c_str(), one.data(), 1), TABREL_TABLE_OK);

    DbfTable t = parseDbf(readBytes(path));
    ASSERT_TRUE(t.valid) << t.error;
    ASSERT_EQ(t.recordCount, 1u);
    EXPECT_EQ(t.records[0][0], padded("P009", 15));
    // Only the table itself is left in the folder: no work files, no
    // lower-cased twin.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    // The exact comparison also fixes the capitals of the file name.
    EXPECT_EQ(names, std::vector<std::string>{"Facset.DBF"});
}

// With no records to write, a null array is accepted, and the result is still a valid table with
// its full set of columns.
TEST(ReportTables, CountOfZeroOrLessGivesEmptyTable) {
    TempFolder dir;
    for (int32_t count : {0, -3}) {
        // Each count gets a file of its own, such as empty-3.dbf, so the second table cannot pass
        // by what the first one left.
        const std::string path = dir.file("empty" + std::to_string(count) + ".dbf");
        ASSERT_EQ(CreatePrmDesc(path.c_str(), nullptr, count), TABREL_TABLE_OK);
        DbfTable t = parseDbf(readBytes(path));
        expectColumns(t, {{"PRMNAME", 'C', 15}, {"PRMDESC", 'C', 100}});
        EXPECT_EQ(t.recordCount, 0u);
    }
}

// Each call must report an error without stating which one, so the checks compare against
// TABREL_TABLE_OK only.
TEST(ReportTables, UncreatableTableIsReportedAndLeavesNothing) {
    TempFolder dir;
    std::vector<PRMDESCREC> recs = {desc("P001", "x")};
    // The writer must not create the folder that is missing from the path.
    const std::string missingFolder = dir.file("no-such-folder/prmdesc.dbf");
    EXPECT_NE(CreatePrmDesc(missingFolder.c_str(), recs.data(), 1), TABREL_TABLE_OK);
    EXPECT_FALSE(std::filesystem::exists(missingFolder));

    // A folder already has the table's name. It must survive the failed call and not be replaced.
    std::filesystem::create_directory(dir.path() / "a-folder.dbf");
    const std::string folderPath = dir.file("a-folder.dbf");
    EXPECT_NE(CreatePrmDesc(folderPath.c_str(), recs.data(), 1), TABREL_TABLE_OK);
    EXPECT_TRUE(std::filesystem::is_directory(folderPath));

    // An empty path and a null path are reported as errors too.
    EXPECT_NE(CreatePrmDesc("", recs.data(), 1), TABREL_TABLE_OK);
    EXPECT_NE(CreatePrmDesc(nullptr, recs.data(), 1), TABREL_TABLE_OK);

    // Only the folder made above remains.
    int entries = 0;
    // Counting the entries would reveal a work file left behind by one of the failed calls.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

} // namespace
