#pragma once
// Typing into a value text box: the key filter by the parameter's entry
// format (validation_type), and the check that a pasted or dropped text
// keeps to the same format.
#include <string>

namespace kv::editor {

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;

inline constexpr const char* kReadOnlyEntry = "Data entry not allowed (read only parameter).";

struct KeyVerdict {
    bool accepted = true;
    std::string message;  // the refusal text; empty when accepted
};

// Filters one typed character (keyAscii; a lower-case "p" becomes "P"
// first, in place). Formats outside 0..8 accept every key.
KeyVerdict FilterKey(int validation_type, int& keyAscii);

// The format's refusal text ("" for formats that refuse nothing).
std::string RefusalMessage(int validation_type);

} // namespace kv::editor
