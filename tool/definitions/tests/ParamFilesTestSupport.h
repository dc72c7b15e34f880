#pragma once
// Helpers of the parameter-file and report-export tests: a small model built
// in code, parameter-file records built byte by byte, and a reader of the
// dBASE III tables the library writes.
#include "DefinitionsTestSupport.h"

#include <Definitions.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

inline std::string le16(int16_t v)
{
    const auto u = static_cast<uint16_t>(v);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

inline std::string padded(const std::string& text, std::size_t width)
{
    std::string s = text.substr(0, width);
    s.append(width - s.size(), ' ');
    return s;
}

// One record as the file holds it; valueWidth 10 (short form) or 20 (long).
inline std::string record(const std::string& name, int16_t point, int16_t mark, const std::string& units,
                          const std::string& value, std::size_t valueWidth)
{
    return padded(name, 20) + le16(point) + le16(mark) + padded(units, 10) + padded(value, valueWidth);
}

inline kv::DynaControl param(const std::string& name, int points, int marks, const std::string& units = "",
                             int16_t type = 1)
{
    kv::DynaControl d;
    d.name = name;
    d.nr_of_points = static_cast<int16_t>(points);
    d.nr_of_marks = static_cast<int16_t>(marks);
    d.units = units;
    d.type = type;
    d.description = "Description of " + name;
    if (type == 2) {
        d.options.push_back({"First", 1});
        d.options.push_back({"Second", 2});
    }
    return d;
}

// "Testmodel" with a handful of parameters: P001 option list, P004 plain,
// P005 units, P006 three points in m, P100 6 points x 4 marks, E101.
inline kv::Definitions smallModel()
{
    kv::Definitions defs;
    defs.product_name = "Testmodel";
    defs.software_version = "1.00";
    defs.boot_version = "1.02";
    defs.def_param_file = "testmodel.fac";
    defs.product_type = "LEVEL";
    defs.nr_of_points = 2;
    defs.dc.push_back(param("P001", 1, 1, "", 2));
    defs.dc.push_back(param("P004", 1, 1));
    kv::DynaControl p005 = param("P005", 1, 1, "", 2);
    defs.dc.push_back(p005);
    defs.dc.push_back(param("P006", 3, 1, "m"));
    defs.dc.push_back(param("P100", 6, 4));
    defs.dc.push_back(param("E101", 1, 1));
    defs.dc_factory.redim(defs.dc.size());
    defs.decsep.win_dec_separator = ".";
    return defs;
}

// A dBASE III table read back: column names and rows of trimmed texts.
struct DbfTable {
    std::vector<std::string> columns;
    std::vector<std::map<std::string, std::string>> rows;
    bool ok = false;
};

inline std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

inline DbfTable readDbf(const std::string& path)
{
    DbfTable t;
    const std::string b = readBytes(path);
    if (b.size() < 32) return t;
    auto u16 = [&](std::size_t at) { return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8); };
    const uint32_t count = static_cast<uint8_t>(b[4]) | (static_cast<uint8_t>(b[5]) << 8) |
                           (static_cast<uint8_t>(b[6]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[7])) << 24);
    const std::size_t headerLen = u16(8);
    const std::size_t recordLen = u16(10);
    std::vector<std::pair<std::string, std::size_t>> fields;
    for (std::size_t at = 32; at + 32 <= b.size() && b[at] != '\x0D'; at += 32) {
        std::string name = b.substr(at, 11);
        name = name.substr(0, name.find('\0'));
        fields.emplace_back(name, static_cast<uint8_t>(b[at + 16]));
    }
    for (auto& f : fields) t.columns.push_back(f.first);
    for (uint32_t r = 0; r < count; ++r) {
        const std::size_t at = headerLen + r * recordLen;
        if (at + recordLen > b.size()) return t;
        std::size_t pos = at + 1;
        std::map<std::string, std::string> row;
        for (auto& [name, width] : fields) {
            row[name] = trimmed(b.substr(pos, width));
            pos += width;
        }
        t.rows.push_back(row);
    }
    t.ok = true;
    return t;
}

} // namespace kvtest
