/*
 * Decides for each typed character whether a value box takes it, by the entry format of the
 * parameter. FilterKey settles the special cases and leaves the rest to the character table in
 * admits, then fetches the text for a refusal from RefusalMessage. The two switches use the same
 * format numbers, so a new format needs an entry in both and a wider range check in FilterKey.
 */
#include "ValueEntry.h"

namespace kv::editor {
namespace {

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the format admits the character (Backspace and Enter aside).
bool admits(int format, int c) {
    switch (format) {
    case 0: return isDigit(c) || c == ',' || c == '.';
    case 1: return isDigit(c) || c == '-' || c == ',' || c == '.';
    case 2: return isDigit(c) || c == ':' || c == ' ';
    case 3: return isDigit(c) || isLetter(c) || c == ' ' || c == '.';
    case 4: return isDigit(c) || isLetter(c) || c == ' ' || c == ',' || c == '.';
    case 5: return false;
    case 6: return isDigit(c) || c == ':' || c == ',' || c == '-' || c == '.' || c == ' ';
    case 7: return isDigit(c);
    case 8: return isDigit(c) || c == 'P';
    default: return true;
    }
}

} // namespace

std::string RefusalMessage(int format) {
    switch (format) {
    case 0: return "Invalid entry - numbers or ',' or '.' only";
    case 1: return "Invalid entry - numbers or '-' only.";
    case 2: return "Invalid entry - numbers or ':' only.";
    case 3:
    case 4: return "Invalid entry - please try again.";
    case 5: return kReadOnlyEntry;
    case 6: return "Invalid entry - numbers or :/./,/- only.";
    case 7: return "Invalid entry - numbers only.";
    case 8: return "Invalid entry - numbers or 'P' only.";
    default: return {};
    }
}

KeyVerdict FilterKey(int format, int& keyAscii) {
    KeyVerdict v;
    // Done before the format is looked at, so the caller's key changes for every format, even
    // where all keys are accepted. Format 8 admits only the capital letter and would otherwise
    // refuse "p".
    if (keyAscii == 'p') keyAscii = 'P';
    if (format < 0 || format > 8) return v;
    const bool control = keyAscii == kKeyBackspace || keyAscii == kKeyEnter;
    // Format 5 refuses Backspace and Enter too, since either could alter or commit a read-only
    // box. In the other formats these two pass without asking admits.
    if (format == 5 || (!control && !admits(format, keyAscii))) {
        v.accepted = false;
        v.message = RefusalMessage(format);
    }
    return v;
}

} // namespace kv::editor
