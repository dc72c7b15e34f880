#pragma once
// INI access of the reports program. Files are Windows-1252 bytes; keys are
// read the way the system's profile reader reads them (section and key names
// case-insensitive, blanks around the value and one pair of enclosing quotes
// removed) and written in place, so every other line of the file stays as it
// was, byte for byte.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kv::rpt {

// Longest value the reader hands back (a 255-character buffer less its
// terminator).
inline constexpr std::size_t kIniValueMax = 254;

// 1 and value set when the key holds a non-empty value; 0 and value left
// alone when the file, section or key is missing, the value is empty, or the
// file cannot be read.
int ReadIniKey(const std::filesystem::path& file, const std::string& section,
               const std::string& key, std::string& value);

// Writes the keys of one section in one pass. A key that exists is replaced
// on its own line; a new key goes after the section's last entry; a missing
// section is appended; a missing file is created. Line breaks follow the
// file's own (CR LF for a new file). Returns false when the file cannot be
// written (the old file is then left untouched).
bool WriteIniKeys(const std::filesystem::path& file, const std::string& section,
                  const std::vector<std::pair<std::string, std::string>>& keys);

// The same rules on text in memory (what WriteIniKeys writes).
std::string SetIniKeys(const std::string& content, const std::string& section,
                       const std::vector<std::pair<std::string, std::string>>& keys);

} // namespace kv::rpt
