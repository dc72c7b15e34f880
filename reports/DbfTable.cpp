/*
 * Turns a dBASE table, from a file or from bytes in memory, into rows of typed values with the
 * help of shapelib. Both entry points open a table handle and pass it to readOpenTable, along with
 * the true size and the record count taken from the raw header. That function finds the columns,
 * checks the count against the size and only then copies records. For bytes in memory the library
 * gets its own set of file functions, which reach the buffer through a thread-local pointer that
 * is set for the length of one call.
 */
#include "DbfTable.h"

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace kv::rpt {
namespace {

// Deleter for unique_ptr, so the handle is closed on every way out of the readers.
struct DbfCloser {
    void operator()(DBFInfo* h) const {
        if (h) DBFClose(h);
    }
};

// Zero bytes count as fill just like blanks. Without leading, " AB  " becomes " AB", since blanks
// in front of a text are data. The result is a view into the caller's bytes and lives no longer
// than they do.
std::string_view trimmed(std::string_view s, bool leading) {
    std::size_t b = 0, e = s.size();
    if (leading)
        while (b < e && (s[b] == ' ' || s[b] == '\0')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\0')) --e;
    return s.substr(b, e - b);
}

// Plain digits take the exact 64-bit route; only what that refuses goes through a double. "  42"
// gives 42, "1.5" gives 2 (halves round away from zero), "2.5E2" gives 250, and "12abc" is absent.
DbfValue parseInteger(std::string_view field) {
    const std::string_view t = trimmed(field, true);
    if (t.empty()) return std::monostate{};
    std::int64_t v = 0;
    const char* first = t.data();
    // from_chars does not accept a plus sign.
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec == std::errc() && ptr == t.data() + t.size()) return v;
    // A number written with a fraction or an exponent.
    const std::string copy(t);
    char* end = nullptr;
    const double d = std::strtod(copy.c_str(), &end);
    // The bound stays below 2^63 (about 9.223e18), so that llround cannot overflow. The finite
    // check turns away texts such as "inf", which strtod would accept.
    if (end && *end == '\0' && std::isfinite(d) && std::fabs(d) < 9.2e18)
        return static_cast<std::int64_t>(std::llround(d));
    return std::monostate{};
}

// The record count as the header's four bytes (4 to 7, least significant
// first) give it: the table library keeps only 31 bits of it, so a count
// with the top bit set would read as a smaller one the file may hold.
std::uint32_t promisedRecords(std::string_view head) {
    if (head.size() < 8) return 0;
    std::uint32_t n = 0;
    // Starts at the highest byte: 2C 01 00 00 gives 300. The cast to unsigned keeps a byte of 0x80
    // or more from spreading its sign over the bits above it.
    for (int k = 7; k >= 4; --k) n = n << 8 | static_cast<unsigned char>(head[static_cast<std::size_t>(k)]);
    return n;
}

// The records of an open table. fileSize bounds what the header may
// promise (promised: its whole count): a record count the file cannot hold
// is damage, found before anything is sized from it.
DbfReadResult readOpenTable(DBFInfo* dbf, std::uintmax_t fileSize, std::uint32_t promised, const std::string& name,
                            const std::vector<DbfColumnRequest>& columns) {
    DbfReadResult result;
    struct Field {
        int offset;
        int width;
        DbfColumnKind kind;
    };
    std::vector<Field> fields;
    for (const auto& c : columns) {
        const int index = DBFGetFieldIndex(dbf, c.name.c_str());
        // One missing column fails the whole read before any record is touched, so a row always
        // has a cell for each requested column.
        if (index < 0) {
            result.error = name + " has no column " + c.name;
            return result;
        }
        int width = 0, decimals = 0;
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf, index, fieldName, &width, &decimals);
        fields.push_back({dbf->panFieldOffset[index], width, c.kind});
    }
    const int count = DBFGetRecordCount(dbf);
    const int recordLength = dbf->nRecordLength;
    const int headerLength = dbf->nHeaderLength;
    // Whole records that fit behind the header: 1000 bytes with a header of 97 and records of 30
    // leave room for 30. The conditions keep out a division by zero and an unsigned wrap when the
    // file is shorter than its header.
    const std::uintmax_t room =
        recordLength > 0 && headerLength >= 0 && fileSize > static_cast<std::uintmax_t>(headerLength)
            ? (fileSize - static_cast<std::uintmax_t>(headerLength)) / static_cast<std::uintmax_t>(recordLength)
            : 0;
    if (count < 0 || static_cast<std::uint32_t>(count) != promised || promised > room) {
        result.error = name + " is damaged: its header promises " + std::to_string(promised) +
                       " records, the file holds " + std::to_string(room);
        return result;
    }
    result.rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        if (DBFIsRecordDeleted(dbf, r)) continue;
        // These bytes belong to the table handle, so each cell is copied out before the next
        // record is read.
        const char* record = DBFReadTuple(dbf, r);
        if (!record) {
            result.error = name + ": record " + std::to_string(r + 1) + " cannot be read";
            // The rows read so far are dropped, so a failed result never carries part of a table.
            result.rows.clear();
            return result;
        }
        DbfRow row;
        row.reserve(fields.size());
        for (const Field& f : fields) {
            // Written as a subtraction because offset plus width could overflow. A field reaching
            // past the record gives an absent cell, even in a text column.
            if (f.offset < 0 || f.width < 0 || f.offset > recordLength - f.width) {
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

// File access of the table reader on bytes in memory: the one open table is
// the buffer of the current thread's read.
struct MemoryTable {
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
};
// memoryOpen receives only a name, so the buffer has to reach it from outside its arguments. One
// pointer per thread keeps simultaneous reads apart.
thread_local MemoryTable* g_memoryTable = nullptr;

SAFile memoryOpen(const char* name, const char* /*access*/) {
    const std::string_view n(name);
    if (!g_memoryTable || n.size() < 4) return nullptr;
    std::string ext(n.substr(n.size() - 4));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".dbf") return nullptr;  // no code page file beside it
    g_memoryTable->pos = 0;
    return reinterpret_cast<SAFile>(g_memoryTable);
}

// Counts whole items, as fread does: with 10 bytes left, a request for a 32-byte item returns 0
// and leaves the position alone. The check on pos comes first because a seek may have gone past
// the end, and the subtraction would then wrap.
SAOffset memoryRead(void* p, SAOffset size, SAOffset nmemb, SAFile file) {
    auto* m = reinterpret_cast<MemoryTable*>(file);
    if (size == 0 || m->pos >= m->size) return 0;
    const SAOffset n = std::min<SAOffset>(nmemb, (m->size - m->pos) / size);
    std::memcpy(p, m->data + m->pos, n * size);
    m->pos += n * size;
    return n;
}

SAOffset memoryWrite(void*, SAOffset, SAOffset, SAFile) { return 0; }

SAOffset memorySeek(SAFile file, SAOffset offset, int whence) {
    auto* m = reinterpret_cast<MemoryTable*>(file);
    switch (whence) {
    case SEEK_SET: m->pos = offset; break;
    case SEEK_CUR: m->pos += offset; break;
    case SEEK_END: m->pos = m->size + offset; break;
    default: return static_cast<SAOffset>(-1);
    }
    return 0;
}

SAOffset memoryTell(SAFile file) { return reinterpret_cast<MemoryTable*>(file)->pos; }
int memoryFlush(SAFile) { return 0; }
int memoryClose(SAFile) { return 0; }
int memoryRemove(const char*) { return -1; }
void memoryError(const char*) {}
double memoryAtof(const char* s) { return std::atof(s); }

} // namespace

DbfReadResult ReadDbfTable(const std::filesystem::path& file,
                           const std::vector<DbfColumnRequest>& columns) {
    DbfReadResult result;
    const std::string name = file.filename().string();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    std::string head(8, '\0');
    {
        // The stream is closed by the end of this block, before the library opens the file. A file
        // of fewer than eight bytes clears head and is refused below.
        std::ifstream in(file, std::ios::binary);
        if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) head.clear();
    }
    std::unique_ptr<DBFInfo, DbfCloser> dbf(ec || head.empty() ? nullptr : DBFOpen(file.string().c_str(), "rb"));
    if (!dbf) {
        result.error = name + " cannot be opened as a dBASE table";
        return result;
    }
    return readOpenTable(dbf.get(), size, promisedRecords(head), name, columns);
}

DbfReadResult ReadDbfTableBytes(std::string_view bytes, const std::string& name,
                                const std::vector<DbfColumnRequest>& columns) {
    MemoryTable table{bytes.data(), bytes.size(), 0};
    g_memoryTable = &table;
    SAHooks hooks{};
    hooks.FOpen = memoryOpen;
    hooks.FRead = memoryRead;
    hooks.FWrite = memoryWrite;
    hooks.FSeek = memorySeek;
    hooks.FTell = memoryTell;
    hooks.FFlush = memoryFlush;
    hooks.FClose = memoryClose;
    hooks.Remove = memoryRemove;
    hooks.Error = memoryError;
    hooks.Atof = memoryAtof;
    // The ending is added because memoryOpen accepts only names that end in .dbf.
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpenLL((name + ".dbf").c_str(), "rb", &hooks));
    DbfReadResult result;
    if (!dbf)
        result.error = name + " cannot be opened as a dBASE table";
    else
        result = readOpenTable(dbf.get(), bytes.size(), promisedRecords(bytes), name, columns);
    // Closing must come first: the handle works on table through the hooks. After that the pointer
    // is cleared, so it does not outlive the local it points to.
    dbf.reset();
    g_memoryTable = nullptr;
    return result;
}

} // namespace kv::rpt
