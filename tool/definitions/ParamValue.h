#pragma once
// One parameter value as it travels to and from the instrument: what the
// editor asks the link to read or write, and what a value reply or a packet
// record carries back.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// name, units and value are fixed-length texts (20, 10 and 20 characters);
// FixedText() gives that form. point and mark: 1..32 and 1..40; 0 or below
// in a request means "no index", -1 in a split record means "field empty".
struct PARAMVALUE {
    static constexpr std::size_t kNameLen = 20;
    static constexpr std::size_t kUnitsLen = 10;
    static constexpr std::size_t kValueLen = 20;
    std::string name;
    std::int16_t point = 0;
    std::int16_t mark = 0;
    std::string units;
    std::string value;
};

} // namespace kv
