#pragma once
// INI access of the reports program, by the rules of IniFile.h: keys are
// written in place, so every other byte of the file stays as it was.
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

// Writes the keys of one section in one pass (a missing file is created).
// Returns false when the file cannot be written (the old file is then left
// untouched).
bool WriteIniKeys(const std::filesystem::path& file, const std::string& section,
                  const std::vector<std::pair<std::string, std::string>>& keys, std::string* error = nullptr);

// The same rules on text in memory (what WriteIniKeys writes).
std::string SetIniKeys(const std::string& content, const std::string& section,
                       const std::vector<std::pair<std::string, std::string>>& keys);

} // namespace kv::rpt
