/*
 * Turns the bytes of a whole table file into a DbfTable in one pass. Each failed check returns
 * early with error set, valid still false and the parts read so far left in place. Records are
 * sliced only after header length, record length and file size have been found to agree. valid is
 * set last, so callers must test it before they rely on the records.
 */
#pragma once
// A minimal dBASE III reader for tests, independent of the library that
// writes the tables: it parses the header, the field descriptors and the
// fixed-width records straight from the file's bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct DbfField {
    std::string name;
    char type = 0;
    int width = 0;
    int decimals = 0;
};

struct DbfTable {
    bool valid = false;
    std::string error;
    uint8_t version = 0;
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    std::vector<DbfField> fields;
    // Raw field texts (not trimmed) of each record, in field order.
    std::vector<std::vector<std::string>> records;
    std::vector<bool> deleted;
};

inline DbfTable parseDbf(const std::string& bytes) {
    DbfTable t;
    // The cast to unsigned keeps bytes above 0x7F from being sign-extended when u16 and u32 join
    // them, low byte first.
    auto u8 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(u8(at) | (u8(at + 1) << 8)); };
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(u8(at) | (u8(at + 1) << 8) | (u8(at + 2) << 16) |
                                     (static_cast<uint32_t>(u8(at + 3)) << 24));
    };
    // 32 header bytes plus the terminator 0x0D, the least a table without fields would need.
    if (bytes.size() < 33) {
        t.error = "file shorter than a header";
        return t;
    }
    t.version = u8(0);
    t.recordCount = u32(4);
    t.headerLength = u16(8);
    t.recordLength = u16(10);
    size_t at = 32;
    // Starts at 1 for the deletion flag in front of each record: columns of 15 and 100 give 116.
    int widths = 1;
    while (at < bytes.size() && u8(at) != 0x0D) {
        if (at + 32 > bytes.size()) {
            t.error = "truncated field descriptor";
            return t;
        }
        DbfField f;
        std::string raw = bytes.substr(at, 11);
        f.name = raw.substr(0, raw.find('\0'));
        f.type = bytes[at + 11];
        f.width = u8(at + 16);
        f.decimals = u8(at + 17);
        widths += f.width;
        t.fields.push_back(f);
        at += 32;
    }
    if (at >= bytes.size()) {
        t.error = "no header terminator";
        return t;
    }
    // at stands on the terminator, so two fields give 32 + 2 * 32 + 1 = 97.
    if (t.headerLength != at + 1) {
        t.error = "header length does not match the descriptors";
        return t;
    }
    if (t.recordLength != widths) {
        t.error = "record length does not match the field widths";
        return t;
    }
    size_t needed = t.headerLength + static_cast<size_t>(t.recordCount) * t.recordLength;
    // Extra bytes after the last record, such as an end mark, are accepted.
    if (bytes.size() < needed) {
        t.error = "file shorter than its records";
        return t;
    }
    for (uint32_t r = 0; r < t.recordCount; ++r) {
        size_t rec = t.headerLength + static_cast<size_t>(r) * t.recordLength;
        t.deleted.push_back(bytes[rec] == '*');
        std::vector<std::string> values;
        size_t pos = rec + 1;
        for (const auto& f : t.fields) {
            values.push_back(bytes.substr(pos, static_cast<size_t>(f.width)));
            pos += static_cast<size_t>(f.width);
        }
        t.records.push_back(std::move(values));
    }
    t.valid = true;
    return t;
}

} // namespace kvtest
