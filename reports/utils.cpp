/*
 * Looks up and changes entries of INI text line by line. The text is split into lines that keep
 * their own breaks, each line is classified as a section header, a key or something else, and
 * names are compared without regard to case. Reading stops at the first matching key; writing
 * edits the list of lines and joins it again, so lines that are not edited come out unchanged. The
 * file writer wraps that edit between loading the old file and renaming a temporary one over it.
 * Nothing is cached, so each call sees the file as it is at that moment.
 */
#include "utils.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

namespace kv::rpt {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Blanks go from both ends, a '\r' only from the right: "  A \r" gives "A". A string of nothing
// but blanks gives "", since the two indexes meet.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && (isBlank(s[e - 1]) || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// The size check must come first, because std::equal with three iterators would read past the end
// of a shorter b.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter for bytes above 0x7F: where char is signed they are negative,
               // and tolower is undefined for such values.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A line split off with its own line break kept, so unchanged lines are
// written back exactly.
struct Line {
    std::string text;  // without the break
    std::string eol;   // "\r\n", "\n" or "" (last line without a break)
};

// "a\r\nb" gives {"a", "\r\n"} and {"b", ""}. A break at the very end adds no empty line, and
// empty content gives no lines. Joining text and eol of all lines yields the content again.
std::vector<Line> splitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t nl = content.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({content.substr(pos), ""});
            break;
        }
        std::size_t end = nl;
        std::string eol = "\n";
        // The check against pos keeps an empty line at the start of the content from reading
        // before the string. A '\r' that is not followed by '\n' stays part of the text.
        if (end > pos && content[end - 1] == '\r') {
            --end;
            eol = "\r\n";
        }
        lines.push_back({content.substr(pos, end - pos), eol});
        pos = nl + 1;
    }
    return lines;
}

// Section name of a "[name]" line.
std::optional<std::string> sectionOf(const std::string& line) {
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    // Whatever follows the first ']' is ignored, so "[ UserInfo ] x" names UserInfo.
    return trim(std::string_view(t).substr(1, close - 1));
}

// Key name of a "key=value" line (comments and other lines have none).
std::optional<std::string> keyOf(const std::string& line) {
    const std::string t = trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    const auto eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    // The first '=' divides the line, so a value may contain more of them. A line such as "=x" has
    // an empty key name, which differs from having none.
    return trim(std::string_view(t).substr(0, eq));
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // No value means the file could not be read; an empty file gives an empty string. WriteIniKeys
    // relies on this difference.
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return content;
}

// Line breaks inside a value would split the entry.
std::string oneLine(const std::string& s) {
    std::string out = s;
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

} // namespace

// The first matching key decides, even when its value is empty. If a section name occurs twice,
// the later section is searched too when the earlier one lacks the key.
int ReadIniKey(const std::filesystem::path& file, const std::string& section,
               const std::string& key, std::string& value) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    const auto content = readFile(file);
    if (!content) return 0;
    bool inSection = false;
    for (const Line& line : splitLines(*content)) {
        if (const auto s = sectionOf(line.text)) {
            inSection = sameName(*s, section);
            continue;
        }
        if (!inSection) continue;
        const auto k = keyOf(line.text);
        if (!k || !sameName(*k, key)) continue;
        // Searched again in the untrimmed line, because the position keyOf found belongs to its
        // trimmed copy. It is surely found, as keyOf returned a name.
        const auto eq = line.text.find('=');
        std::string v = trim(std::string_view(line.text).substr(eq + 1));
        // Needs two characters, so that a lone quote is not taken for both ends of a pair.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        if (v.size() > kIniValueMax) v.resize(kIniValueMax);
        // Trimmed a second time, since removing the quotes or cutting at the limit can leave
        // blanks at the ends.
        v = trim(v);
        if (v.empty()) return 0;
        value = v;
        return 1;
    }
    return 0;
}

std::string SetIniKeys(const std::string& content, const std::string& section,
                       const std::vector<std::pair<std::string, std::string>>& keys) {
    std::vector<Line> lines = splitLines(content);
    // One CR LF anywhere decides for all added lines, even in a file with mixed breaks.
    const std::string eol =
        content.find("\r\n") != std::string::npos ? "\r\n"
        : content.find('\n') != std::string::npos ? "\n"
                                                  : "\r\n";
    // Each key searches the lines afresh, because an insertion for the key before it shifts the
    // line numbers.
    for (const auto& [key, rawValue] : keys) {
        const std::string entry = key + "=" + oneLine(rawValue);
        // Find the section (first of that name) and, within it, the key.
        std::optional<std::size_t> sectionLine;
        std::optional<std::size_t> keyLine;
        // Last non-blank line of the section, starting with its header; comments count. With the
        // header at 2, entries at 3 and 4 and a blank line at 5, it ends at 4 and a new key is
        // inserted at 5.
        std::size_t lastEntry = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (const auto s = sectionOf(lines[i].text)) {
                // The next header ends the section, so a second section of the same name is not
                // looked at.
                if (sectionLine) break;
                if (sameName(*s, section)) {
                    sectionLine = i;
                    lastEntry = i;
                }
                continue;
            }
            if (!sectionLine) continue;
            if (!trim(lines[i].text).empty()) lastEntry = i;
            const auto k = keyOf(lines[i].text);
            if (k && sameName(*k, key)) {
                keyLine = i;
                break;
            }
        }
        if (keyLine) {
            lines[*keyLine].text = entry;
            continue;
        }
        const std::size_t at = sectionLine ? lastEntry + 1 : lines.size();
        // Only a line that gets a successor needs a break of its own.
        if (at == lines.size() && !lines.empty() && lines.back().eol.empty()) lines.back().eol = eol;
        if (sectionLine) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{entry, eol});
        } else {
            // The next key in the list finds this header, so it is added just once.
            lines.push_back({"[" + section + "]", eol});
            lines.push_back({entry, eol});
        }
    }
    std::string out;
    for (const Line& l : lines) out += l.text + l.eol;
    return out;
}

bool WriteIniKeys(const std::filesystem::path& file, const std::string& section,
                  const std::vector<std::pair<std::string, std::string>>& keys) {
    std::error_code ec;
    std::string content;
    if (std::filesystem::exists(file, ec)) {
        const auto old = readFile(file);
        // Going on with empty content here would replace the file and lose its other sections.
        if (!old) return false;
        content = *old;
    }
    const std::string updated = SetIniKeys(content, section, keys);
    // Write beside the file and rename over it, so a failed write never
    // leaves a half file behind.
    std::filesystem::path tmp = file;
    // The name is extended, not changed, which keeps the temporary file in the same folder, where
    // a rename need not copy across drives.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(updated.data(), static_cast<std::streamsize>(updated.size()));
        // Buffered bytes may fail only when they reach the disk, so they are forced out before the
        // state is tested.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    // The stream is closed by now, as its block has ended; Windows does not normally rename a file
    // that is still open for writing.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace kv::rpt
