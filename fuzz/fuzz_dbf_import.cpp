// The reports program's dBASE III import, with the columns of each exported
// table. Checked:
//  - a table is read whole or refused, never yields more rows than its bytes
//    can hold, and the file reader (ReadDbfTable) gives exactly what the
//    reader on the same bytes in memory gives;
//  - against a small dBASE reader written here on its own (PlainTable):
//    a plain table (version 3, one 32-byte descriptor per field and the 0x0D
//    terminator filling the header, records as long as their fields, field
//    names of capitals, digits and "_", types C and N) whose header promises
//    no more records than the file holds is read, and its rows are the
//    records that are not marked deleted ("*"), each requested column taken
//    from its offset and width: text without the trailing blanks, a number
//    as a whole number (a fraction rounded half away from zero; blank or not
//    a number is absent); a plain table whose header promises more records
//    than the file holds is refused, and so is one that lacks a requested
//    column.
#include "FuzzSupport.h"

#include <DbfTable.h>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace kv::rpt;
using namespace kv::fuzz;

namespace {

struct PlainField {
    std::string name;
    char type;
    std::size_t offset, width;
};

struct PlainTable {
    std::uint32_t count = 0;
    std::size_t headerLength = 0, recordLength = 0;
    std::vector<PlainField> fields;
};

unsigned byteAt(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

// The table's layout when it is plain; nullopt otherwise.
std::optional<PlainTable> plainTable(std::string_view b)
{
    if (b.size() < 33 || byteAt(b, 0) != 0x03) return std::nullopt;
    PlainTable t;
    t.count = byteAt(b, 4) | byteAt(b, 5) << 8 | byteAt(b, 6) << 16 | static_cast<std::uint32_t>(byteAt(b, 7)) << 24;
    t.headerLength = byteAt(b, 8) | byteAt(b, 9) << 8;
    t.recordLength = byteAt(b, 10) | byteAt(b, 11) << 8;
    if (t.headerLength < 33 || (t.headerLength - 33) % 32 != 0 || t.headerLength > b.size()) return std::nullopt;
    if (byteAt(b, t.headerLength - 1) != 0x0D) return std::nullopt;
    const std::size_t n = (t.headerLength - 33) / 32;
    if (n == 0) return std::nullopt;
    std::size_t offset = 1;
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view d = b.substr(32 + 32 * k, 32);
        PlainField f;
        std::size_t len = 0;
        while (len < 11 && d[len] != '\0') ++len;
        if (len == 0) return std::nullopt;
        for (std::size_t i = 0; i < 11; ++i) {
            const char c = d[i];
            if (i < len && !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return std::nullopt;
            if (i >= len && c != '\0') return std::nullopt;
        }
        f.name = std::string(d.substr(0, len));
        for (const PlainField& g : t.fields)
            if (g.name == f.name) return std::nullopt;
        f.type = d[11];
        if (f.type != 'C' && f.type != 'N') return std::nullopt;
        f.width = byteAt(d, 16);
        if (f.width == 0 || byteAt(d, 17) != 0 || (f.type == 'N' && f.width > 20)) return std::nullopt;
        f.offset = offset;
        offset += f.width;
        t.fields.push_back(f);
    }
    if (offset != t.recordLength) return std::nullopt;
    return t;
}

std::string_view trimEnd(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// A number field: nullopt when this reader does not decide it (a form
// beyond plain digits, sign, point and exponent).
std::optional<DbfValue> numberOf(std::string_view raw)
{
    std::string_view t = trimEnd(raw);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\0')) t.remove_prefix(1);
    if (t.empty()) return DbfValue{};
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) {
            bool anyDigit = false;
            for (char d : t) anyDigit |= (d >= '0' && d <= '9');
            if (!anyDigit) return DbfValue{};
            return std::nullopt;
        }
    const std::string s(t);
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    bool whole = i < s.size();
    for (std::size_t k = i; k < s.size(); ++k) whole &= (s[k] >= '0' && s[k] <= '9');
    if (whole && s.size() - i <= 18) return DbfValue{static_cast<std::int64_t>(std::strtoll(s.c_str(), nullptr, 10))};
    // sign, digits, optional point and digits, optional exponent
    std::size_t k = i, digits = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, ++digits;
    if (k < s.size() && s[k] == '.') {
        ++k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, ++digits;
    }
    if (digits == 0) return DbfValue{};
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        ++k;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        std::size_t e = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, ++e;
        if (e == 0) return DbfValue{};
    }
    if (k != s.size()) return DbfValue{};
    const double d = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return DbfValue{};
    return DbfValue{static_cast<std::int64_t>(std::llround(d))};
}

// Checks the reader's result on a plain table.
void checkPlain(const PlainTable& t, std::string_view bytes, const std::vector<DbfColumnRequest>& columns,
                const DbfReadResult& r)
{
    std::vector<const PlainField*> wanted;
    for (const auto& c : columns) {
        const PlainField* found = nullptr;
        for (const PlainField& f : t.fields)
            if (f.name == c.name) found = &f;
        wanted.push_back(found);
    }
    const bool missing = std::find(wanted.begin(), wanted.end(), nullptr) != wanted.end();
    const std::size_t room = (bytes.size() - t.headerLength) / t.recordLength;
    if (missing || t.count > room) {
        KV_FUZZ_CHECK(!r.ok);
        return;
    }
    KV_FUZZ_CHECK(r.ok);
    std::size_t row = 0;
    for (std::size_t rec = 0; rec < t.count; ++rec) {
        const std::string_view record = bytes.substr(t.headerLength + rec * t.recordLength, t.recordLength);
        if (record[0] == '*') continue;
        KV_FUZZ_CHECK(row < r.rows.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string_view raw = record.substr(wanted[c]->offset, wanted[c]->width);
            const DbfValue& got = r.rows[row][c];
            if (columns[c].kind == DbfColumnKind::Text) {
                KV_FUZZ_CHECK(got == DbfValue{std::string(trimEnd(raw))});
            } else if (const auto want = numberOf(raw)) {
                KV_FUZZ_CHECK(got == *want);
            }
        }
        ++row;
    }
    KV_FUZZ_CHECK(row == r.rows.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::vector<DbfColumnRequest>> tables = {
        {{"PRMNAME", DbfColumnKind::Text}, {"POINT", DbfColumnKind::Integer}, {"MARK", DbfColumnKind::Integer},
         {"VALUE", DbfColumnKind::Text}, {"UNITS", DbfColumnKind::Text}},
        {{"PRMNAME", DbfColumnKind::Text}, {"OPTVALUE", DbfColumnKind::Integer}, {"OPTDESC", DbfColumnKind::Text}},
        {{"PRMNAME", DbfColumnKind::Text}, {"PRMDESC", DbfColumnKind::Text}},
    };
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = WorkFolder() / "fuzz.dbf";
    WriteFile(file, bytes);
    const auto plain = plainTable(bytes);
    for (const auto& columns : tables) {
        const DbfReadResult r = ReadDbfTableBytes(bytes, "fuzz.dbf", columns);
        KV_FUZZ_CHECK(r.ok || !r.error.empty());
        KV_FUZZ_CHECK(r.ok || r.rows.empty());
        KV_FUZZ_CHECK(r.rows.size() <= size);
        for (const DbfRow& row : r.rows) KV_FUZZ_CHECK(row.size() == columns.size());
        if (plain) checkPlain(*plain, bytes, columns, r);

        const DbfReadResult f = ReadDbfTable(file, columns);
        KV_FUZZ_CHECK(f.ok == r.ok);
        KV_FUZZ_CHECK(f.error == r.error);
        KV_FUZZ_CHECK(f.rows == r.rows);
    }
    return 0;
}
