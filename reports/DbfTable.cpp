#include "DbfTable.h"

#include <shapefil.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace kv::rpt {
namespace {

struct DbfCloser {
    void operator()(DBFInfo* h) const {
        if (h) DBFClose(h);
    }
};

std::string_view trimmed(std::string_view s, bool leading) {
    std::size_t b = 0, e = s.size();
    if (leading)
        while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return s.substr(b, e - b);
}

DbfValue parseInteger(std::string_view field) {
    const std::string_view t = trimmed(field, true);
    if (t.empty()) return std::monostate{};
    std::int64_t v = 0;
    const char* first = t.data();
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec == std::errc() && ptr == t.data() + t.size()) return v;
    // A number written with a fraction or an exponent.
    const std::string copy(t);
    char* end = nullptr;
    const double d = std::strtod(copy.c_str(), &end);
    if (end && *end == '\0' && std::isfinite(d) && std::fabs(d) < 9.2e18)
        return static_cast<std::int64_t>(std::llround(d));
    return std::monostate{};
}

} // namespace

DbfReadResult ReadDbfTable(const std::filesystem::path& file,
                           const std::vector<DbfColumnRequest>& columns) {
    DbfReadResult result;
    const std::string name = file.filename().string();
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpen(file.string().c_str(), "rb"));
    if (!dbf) {
        result.error = name + " cannot be opened as a dBASE table";
        return result;
    }
    struct Field {
        int offset;
        int width;
        DbfColumnKind kind;
    };
    std::vector<Field> fields;
    for (const auto& c : columns) {
        const int index = DBFGetFieldIndex(dbf.get(), c.name.c_str());
        if (index < 0) {
            result.error = name + " has no column " + c.name;
            return result;
        }
        int width = 0, decimals = 0;
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf.get(), index, fieldName, &width, &decimals);
        fields.push_back({dbf->panFieldOffset[index], width, c.kind});
    }
    const int count = DBFGetRecordCount(dbf.get());
    const int recordLength = dbf->nRecordLength;
    result.rows.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int r = 0; r < count; ++r) {
        if (DBFIsRecordDeleted(dbf.get(), r)) continue;
        const char* record = DBFReadTuple(dbf.get(), r);
        if (!record) {
            result.error = name + ": record " + std::to_string(r + 1) + " cannot be read";
            result.rows.clear();
            return result;
        }
        DbfRow row;
        row.reserve(fields.size());
        for (const Field& f : fields) {
            if (f.offset < 0 || f.offset + f.width > recordLength) {
                row.emplace_back(std::monostate{});
                continue;
            }
            const std::string_view raw(record + f.offset, static_cast<std::size_t>(f.width));
            if (f.kind == DbfColumnKind::Text)
                row.emplace_back(std::string(trimmed(raw, false)));
            else
                row.push_back(parseInteger(raw));
        }
        result.rows.push_back(std::move(row));
    }
    result.ok = true;
    return result;
}

} // namespace kv::rpt
