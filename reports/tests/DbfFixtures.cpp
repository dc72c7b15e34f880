/*
 * Builds the DBF tables and copies the templates that report tests run on. Each writer creates its
 * file afresh, declares the fields, writes the rows in order and closes the handle.
 * WriteSampleTables uses these writers to lay down a small linked data set, joined by PRMNAME,
 * with gaps and differences between the memory, factory and file values. CopyTemplates is separate
 * and adds the .rpt files to a folder.
 */
#include "DbfFixtures.h"

#include <shapefil.h>

#include <stdexcept>

namespace kv::rpt::test {
namespace {

// Removes an older file first; a missing one is no error. The caller owns the handle and must pass
// it to DBFClose.
DBFHandle create(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    DBFHandle h = DBFCreate(file.string().c_str());
    if (!h) throw std::runtime_error("cannot create " + file.string());
    return h;
}

// Lets a test tell a blank field from a text: P006 at point 2 in the memory table is written this
// way. Bytes go in unconverted, so callers pass Windows-1252 text.
void putText(DBFHandle h, int row, int field, const std::string& text) {
    if (text.empty())
        DBFWriteNULLAttribute(h, row, field);  // an all-blank field
    else
        DBFWriteStringAttribute(h, row, field, text.c_str());
}

} // namespace

void WriteValueTable(const std::filesystem::path& file, const std::vector<ValueRow>& rows) {
    DBFHandle h = create(file);
    // Fields are numbered from 0 in the order added, and the writes below use those numbers: 0 is
    // PRMNAME, 3 is VALUE. Moving one of these lines means changing the numbers too.
    DBFAddField(h, "PRMNAME", FTString, 15, 0);
    DBFAddField(h, "POINT", FTInteger, 8, 0);
    DBFAddField(h, "MARK", FTInteger, 8, 0);
    DBFAddField(h, "VALUE", FTString, 15, 0);
    DBFAddField(h, "UNITS", FTString, 8, 0);
    // shapelib adds a record when the row equals the current count and refuses one beyond it, so
    // rows must be written upwards from 0 without gaps.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        putText(h, i, 0, rows[i].name);
        DBFWriteIntegerAttribute(h, i, 1, rows[i].point);
        DBFWriteIntegerAttribute(h, i, 2, rows[i].mark);
        putText(h, i, 3, rows[i].value);
        putText(h, i, 4, rows[i].units);
    }
    // Closing writes out the last record and the header; the table is not complete for a reader
    // before that.
    DBFClose(h);
}

void WriteOptionTable(const std::filesystem::path& file, const std::vector<OptionRow>& rows) {
    DBFHandle h = create(file);
    DBFAddField(h, "PRMNAME", FTString, 15, 0);
    // An integer here, while VALUE in the value tables is text, so matching an option to a value
    // has to bridge "3" and 3.
    DBFAddField(h, "OPTVALUE", FTInteger, 8, 0);
    DBFAddField(h, "OPTDESC", FTString, 100, 0);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        putText(h, i, 0, rows[i].name);
        DBFWriteIntegerAttribute(h, i, 1, rows[i].value);
        putText(h, i, 2, rows[i].text);
    }
    DBFClose(h);
}

void WriteDescriptionTable(const std::filesystem::path& file, const std::vector<DescriptionRow>& rows) {
    DBFHandle h = create(file);
    DBFAddField(h, "PRMNAME", FTString, 15, 0);
    DBFAddField(h, "PRMDESC", FTString, 100, 0);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        putText(h, i, 0, rows[i].name);
        putText(h, i, 1, rows[i].description);
    }
    DBFClose(h);
}

// The memory table is always written. Passing false skips the factory or file table but does not
// delete one left by an earlier call, so a test for a missing table needs a fresh folder.
void WriteSampleTables(const std::filesystem::path& folder, bool withFactory, bool withFile) {
    WriteDescriptionTable(folder / "prmdesc.dbf", {{"P001", "Operation"},
                                                   {"P005", "Units"},
                                                   {"P006", "Empty"},
                                                   {"P007", "Span"},
                                                   {"E001", "Engineering value"}});
    // A value finds its text by name and number: P001 with "3" is "Distance", P005 with "3" is
    // "Millimetres". P006 and P007 have no options, so their values stand alone.
    WriteOptionTable(folder / "options.dbf", {{"P001", 1, "Level"},
                                              {"P001", 3, "Distance"},
                                              {"P005", 1, "Metres"},
                                              {"P005", 3, "Millimetres"},
                                              {"P005", 5, "Inches \xE9\x80"}});  // é€ in Windows-1252
    // The rows are deliberately out of order, P005 before P001 and point 2 before point 1, so
    // sorted output differs from table order.
    WriteValueTable(folder / "memory.dbf", {{"P005", 1, 1, "3", ""},
                                            {"P001", 2, 1, "1", ""},
                                            {"P001", 1, 1, "3", ""},
                                            {"P006", 1, 1, "12.5", "m"},
                                            {"P006", 2, 1, "", "m"},
                                            {"P007", 2, 1, "10", "m"},
                                            {"P008", 1, 1, "7", ""},  // no description
                                            {"E001", 1, 1, "99", ""}});
    // Against memory, P005 differs (1 and 3), P001 agrees at both points, and P006 at point 2 has
    // 5 where memory is blank. P007 and P008 have no factory row.
    if (withFactory)
        WriteValueTable(folder / "facset.dbf", {{"P005", 1, 1, "1", ""},
                                                {"P001", 1, 1, "3", ""},
                                                {"P001", 2, 1, "1", ""},
                                                {"P006", 1, 1, "10", "m"},
                                                {"P006", 2, 1, "5", "m"},
                                                {"E001", 1, 1, "0", ""}});
    // P005 agrees with memory, while P001 (1 and 3) and P007 (8 and 10) differ. P009 exists only
    // here and has no description; P008 and E001 are absent.
    if (withFile)
        WriteValueTable(folder / "file.dbf", {{"P005", 1, 1, "3", ""},
                                              {"P001", 1, 1, "1", ""},
                                              {"P006", 1, 1, "12.5", "m"},
                                              {"P007", 2, 1, "8", "m"},
                                              {"P009", 1, 1, "4", ""}});
}

} // namespace kv::rpt::test

namespace kv::rpt::test {
// The target folder must exist. Overwriting lets a test call this again to restore templates it
// has changed. The extension test is case-sensitive.
void CopyTemplates(const std::filesystem::path& folder) {
    const std::filesystem::path source = std::filesystem::path(KV_REPORT_TEMPLATES_DIR);
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.path().extension() == ".rpt")
            std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}
} // namespace kv::rpt::test
