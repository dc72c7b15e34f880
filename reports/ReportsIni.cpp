/*
 * Thin layer over the ini functions: writing passes straight through, while reading also limits
 * the length, trims blanks and turns an empty result into "not found".
 */
#include "ReportsIni.h"

#include <IniFile.h>

namespace kv::rpt {
namespace {

std::string_view trimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

} // namespace

int ReadIniKey(const std::filesystem::path& file, const std::string& section,
               const std::string& key, std::string& value) {
    std::string v = ini::ReadKey(file, section, key).value_or(std::string());
    // The cut comes before the trimming, so leading blanks count towards the 254 bytes.
    if (v.size() > kIniValueMax) v.resize(kIniValueMax);
    const std::string_view t = trimBlanks(v);
    // value is assigned only past this point, which lets callers preload it with a default.
    if (t.empty()) return 0;
    value = std::string(t);
    return 1;
}

std::string SetIniKeys(const std::string& content, const std::string& section,
                       const std::vector<std::pair<std::string, std::string>>& keys) {
    return ini::SetValues(content, section, keys);
}

bool WriteIniKeys(const std::filesystem::path& file, const std::string& section,
                  const std::vector<std::pair<std::string, std::string>>& keys, std::string* error) {
    return ini::WriteKeys(file, section, keys, error);
}

} // namespace kv::rpt
