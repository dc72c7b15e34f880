#pragma once
// Reads a dBASE III table into memory: the columns a caller asks for by name,
// character columns as Windows-1252 bytes without the blanks that fill them
// out (an empty field is an empty text, never absent), numeric columns as
// whole numbers (absent when the field is blank or not a number). Deleted
// records are skipped.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv::rpt {

enum class DbfColumnKind { Text, Integer };

struct DbfColumnRequest {
    std::string name;  // "PRMNAME"
    DbfColumnKind kind;
};

using DbfValue = std::variant<std::monostate, std::string, std::int64_t>;
using DbfRow = std::vector<DbfValue>;  // in the order of the request

struct DbfReadResult {
    bool ok = false;
    std::string error;  // why the table could not be read
    std::vector<DbfRow> rows;
};

// A table whose header promises more records than the file holds is
// damaged: an error, and nothing is sized from the count.
DbfReadResult ReadDbfTable(const std::filesystem::path& file,
                           const std::vector<DbfColumnRequest>& columns);
// The same on the table's bytes in memory; name stands for the file's name
// in messages.
DbfReadResult ReadDbfTableBytes(std::string_view bytes, const std::string& name,
                                const std::vector<DbfColumnRequest>& columns);

} // namespace kv::rpt
