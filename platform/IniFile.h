#pragma once
// Plain INI files: the program's own INI file and the reports program's
// KV_RPT.ini. One reader and one writer, so that what is written is what is
// read back. (Definition scripts, products.dat and trnsduc.cfg are read by the
// library's own reader, which has rules of its own.)
//
// Rules, on single bytes (Windows-1252):
//  - Lines end at LF; a CR before it belongs to the line end. Any other CR
//    is white space, as are blank, TAB, VT and FF.
//  - A line is trimmed of white space. "[name]" opens a section: its name is
//    the text between "[" and the first "]", trimmed; text after the "]" is
//    ignored. A "[" line without "]" is no header and no entry.
//  - A line that starts with ";" is a comment.
//  - Any other line with an "=" is an entry: the key is the text before the
//    first "=", the value the text after it, both trimmed. An empty key makes
//    no entry. A value enclosed in one pair of double or single quotes loses
//    them (blanks inside the quotes stay). There are no comments after a
//    value: "3 ; old" is the value.
//  - Section and key names compare without regard to letter case.
//  - Lines before the first header belong to no section.
//  - Sections of the same name act as one, in file order; the first entry of
//    a key wins.
// Writing a key replaces the value of the entry the reader finds, leaving
// every other byte of the file as it was; a key the section lacks goes on a
// new line after the section's last entry (its first header when there are
// several); a missing section is added at the end, a missing file created.
// New lines end like the file's lines (CR LF for a new file). Line breaks in
// a value become blanks. Files are replaced whole through a temporary file
// in the same folder, so a failed write leaves the old file as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::ini {

// Larger files are not INI files of this system: they read as unreadable.
inline constexpr std::uintmax_t kMaxFileSize = 4u << 20;

struct Entry {
    std::string section;  // as written, trimmed
    std::string key;      // as written, trimmed
    std::string value;    // trimmed, quotes removed
};

// Every entry of the text, in file order (duplicates included).
std::vector<Entry> Entries(std::string_view text);

// The value of key in section, as the rules above give it; nullopt when the
// section or key is missing (an empty value is found and empty).
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key);

// What a written value reads back as: line breaks as blanks, trimmed,
// quotes removed.
std::string ReadBackForm(std::string_view value);

// Empty when section and key can be written, else why not (empty after
// trimming, a line break, "]" in a section name, "=" in a key, a key that
// would start a comment or a header).
std::string NameProblem(std::string_view section, std::string_view key);

// text with the keys written into section (precondition: NameProblem is
// empty for each key).
std::string SetValues(std::string_view text, std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& keys);
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

// The leading whole number of a value as the platform's integer reader takes
// it: blanks, an optional sign, decimal digits; anything after them is
// ignored. 0 when there are no digits or the number lies outside 16 bits.
int16_t IntegerOf(std::string_view value);

// ---- files ------------------------------------------------------------------

// The file's bytes; nullopt when it is missing, not a regular file, larger
// than kMaxFileSize or cannot be read.
std::optional<std::string> ReadFile(const std::filesystem::path& file);

std::optional<std::string> ReadKey(const std::filesystem::path& file, std::string_view section,
                                   std::string_view key);

// 1 when the file exists (value = the key's number, 0 when the key is
// missing or not a 16-bit number), 0 when it does not (value unchanged).
int16_t ReadInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                int16_t& value);

// False, with the file unchanged and error set, when a name cannot be
// written, the existing file cannot be read, the new file would be larger
// than kMaxFileSize, or it cannot be written.
bool WriteKey(const std::filesystem::path& file, std::string_view section, std::string_view key,
              std::string_view value, std::string* error = nullptr);
bool WriteKeys(const std::filesystem::path& file, std::string_view section,
               const std::vector<std::pair<std::string, std::string>>& keys, std::string* error = nullptr);

} // namespace kv::ini
