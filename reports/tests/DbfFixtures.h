#pragma once
// Small dBASE III tables for the tests, written with shapelib in the column
// layout the main program exports.
#include <filesystem>
#include <string>
#include <vector>

namespace kv::rpt::test {

struct ValueRow {
    std::string name;
    int point;
    int mark;
    std::string value;
    std::string units;
};
struct OptionRow {
    std::string name;
    int value;
    std::string text;
};
struct DescriptionRow {
    std::string name;
    std::string description;
};

void WriteValueTable(const std::filesystem::path& file, const std::vector<ValueRow>& rows);
void WriteOptionTable(const std::filesystem::path& file, const std::vector<OptionRow>& rows);
void WriteDescriptionTable(const std::filesystem::path& file, const std::vector<DescriptionRow>& rows);

// A small model: descriptions, options (P005 units, P001 mode), memory,
// factory and file sets with known differences. Writes all five tables.
void WriteSampleTables(const std::filesystem::path& folder, bool withFactory = true, bool withFile = true);

} // namespace kv::rpt::test

namespace kv::rpt::test {
// Copies the five report templates of the source tree into folder.
void CopyTemplates(const std::filesystem::path& folder);
} // namespace kv::rpt::test
