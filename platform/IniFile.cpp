/*
 * Reads and edits INI text held as one string. parse cuts the text into Line records of byte
 * positions, and FindValue and SetValue both look an entry up through findEntry, so a write lands
 * on the entry a read returns. SetValue splices new bytes in at those positions and copies the
 * rest. For files, WriteKeys checks the names, loads the old text, applies SetValues and hands the
 * result to WriteFileAtomically. Nothing is cached between calls, so a file is read afresh for
 * each one.
 */
#include "IniFile.h"

#include "AnsiFold.h"
#include "AtomicFile.h"

#include <fstream>
#include <system_error>

namespace kv::ini {
namespace {

// LF is not in the set: parse has already cut lines at it, and a caller's name that ends in LF
// keeps it through trim, so NameProblem can refuse it.
bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's bytes, not a copy; text of white space alone gives an
// empty view.
std::string_view trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isWhite(s[b])) ++b;
    while (e > b && isWhite(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool sameName(std::string_view a, std::string_view b)
{
    // Folding maps one byte to one byte, so names of different length cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAnsiByte(static_cast<unsigned char>(a[i])) != FoldAnsiByte(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view unquote(std::string_view v)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one. Only
    // the outer pair goes: ""a"" becomes "a" with its inner quotes, and "a' stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

enum class Kind { Other, Header, Entry };

// One line of the text, by byte positions.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;   // before the LF (or the end of the text)
    // Equal to end only for a last line without LF; SetValue relies on that to see a missing line
    // end.
    std::size_t next = 0;  // after the LF
    // Other is what remains for blanks, comments, an unclosed "[", a line without "=" and an empty
    // key.
    Kind kind = Kind::Other;
    std::string_view name;      // header: the section; entry: the key
    // Counted from the start of the whole text, not of the line, and with any quotes still inside
    // the range.
    std::size_t valueBegin = 0;  // entry: the trimmed value's bytes
    std::size_t valueEnd = 0;
};

// The names are views into text, so text must outlive the lines. For "a = 5\r\n" the line has end
// 6 and next 7, and the value spans bytes 4 to 5, which leaves the CR outside it.
std::vector<Line> parse(std::string_view text)
{
    std::vector<Line> lines;
    for (std::size_t p = 0; p < text.size();) {
        Line l;
        l.begin = p;
        const std::size_t lf = text.find('\n', p);
        l.end = lf == std::string_view::npos ? text.size() : lf;
        l.next = lf == std::string_view::npos ? text.size() : lf + 1;
        p = l.next;
        const std::string_view raw = text.substr(l.begin, l.end - l.begin);
        const std::string_view t = trim(raw);
        if (t.empty() || t.front() == ';') {
            lines.push_back(l);
            continue;
        }
        // Tested before the search for "=", so "[a=b]" is a header and "[a=b" is not taken for an
        // entry.
        if (t.front() == '[') {
            const std::size_t close = t.find(']');
            if (close != std::string_view::npos) {
                l.kind = Kind::Header;
                // "[]" is a header too, with an empty name, and so ends the section before it.
                l.name = trim(t.substr(1, close - 1));
            }
            lines.push_back(l);
            continue;
        }
        // Searched in the untrimmed line, so that adding l.begin gives a position in the text.
        const std::size_t eq = raw.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = trim(raw.substr(0, eq));
            if (!key.empty()) {
                l.kind = Kind::Entry;
                l.name = key;
                std::size_t vb = eq + 1, ve = raw.size();
                while (vb < ve && isWhite(raw[vb])) ++vb;
                while (ve > vb && isWhite(raw[ve - 1])) --ve;
                // In "k= \r\n" the scan stops at 4, behind the CR, and a value written there would
                // split the line end. Position 2 keeps it directly after the "=".
                if (vb == ve) vb = ve = eq + 1;  // an empty value is written after the "="
                l.valueBegin = l.begin + vb;
                l.valueEnd = l.begin + ve;
            }
        }
        lines.push_back(l);
    }
    return lines;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The line of the entry the reader returns, kNone when missing.
std::size_t findEntry(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    // Set anew at each header, which is what joins repeated sections and leaves out entries before
    // the first header.
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == Kind::Header)
            inSection = sameName(l.name, section);
        else if (l.kind == Kind::Entry && inSection && sameName(l.name, key))
            return i;
    }
    return kNone;
}

std::string oneLine(std::string_view value)
{
    std::string v(value);
    // Each byte is replaced singly, so a CR LF pair becomes two blanks.
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    return v;
}

std::string lineEndOf(std::string_view text)
{
    // One CR LF anywhere decides for the whole text, even where line ends are mixed.
    if (text.find("\r\n") != std::string_view::npos) return "\r\n";
    if (text.find('\n') != std::string_view::npos) return "\n";
    return "\r\n";
}

} // namespace

std::vector<Entry> Entries(std::string_view text)
{
    std::vector<Entry> out;
    std::string_view section;
    // A flag of its own rather than a test for an empty name, because entries under "[]" do belong
    // to a section.
    bool inSection = false;
    for (const Line& l : parse(text)) {
        if (l.kind == Kind::Header) {
            section = l.name;
            inSection = true;
        } else if (l.kind == Kind::Entry && inSection) {
            out.push_back({std::string(section), std::string(l.name),
                           std::string(unquote(text.substr(l.valueBegin, l.valueEnd - l.valueBegin)))});
        }
    }
    return out;
}

std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key)
{
    // Parsed names are trimmed, so the names asked for must be trimmed too before they can match.
    section = trim(section);
    key = trim(key);
    const std::vector<Line> lines = parse(text);
    const std::size_t i = findEntry(lines, section, key);
    if (i == kNone) return std::nullopt;
    return std::string(unquote(text.substr(lines[i].valueBegin, lines[i].valueEnd - lines[i].valueBegin)));
}

std::string ReadBackForm(std::string_view value)
{
    // Line breaks go first: trim does not remove an LF, but it does remove the blank that replaces
    // it, so "5\n" gives "5".
    return std::string(unquote(trim(oneLine(value))));
}

std::string NameProblem(std::string_view section, std::string_view key)
{
    const std::string_view s = trim(section);
    const std::string_view k = trim(key);
    if (s.empty()) return "an empty section name";
    if (k.empty()) return "an empty key name";
    for (std::string_view name : {s, k})
        if (name.find_first_of("\r\n") != std::string_view::npos) return "a line break in a name";
    if (s.find(']') != std::string_view::npos) return "a \"]\" in the section name";
    if (k.find('=') != std::string_view::npos) return "an \"=\" in the key name";
    // front() needs a non-empty key, which the earlier return for an empty one ensures.
    if (k.front() == ';' || k.front() == '[') return "a key name that starts a comment or a header";
    return {};
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    const std::string v = oneLine(value);
    const std::vector<Line> lines = parse(text);
    // The replaced range includes old quotes, and the new value goes in as given, without quotes
    // added. Blanks around it are therefore lost on the next read, as ReadBackForm shows.
    if (const std::size_t i = findEntry(lines, section, key); i != kNone) {
        std::string out(text.substr(0, lines[i].valueBegin));
        out += v;
        out += text.substr(lines[i].valueEnd);
        return out;
    }
    const std::string eol = lineEndOf(text);
    const std::string entry = std::string(key) + "=" + v + eol;
    std::size_t header = kNone;
    std::size_t after = kNone;  // the line the new entry follows
    // Looks only at the first section of that name and stops at the next header. Adding y=2 to
    // "[A]\nx=1\n\n[B]\n" inserts at byte 8, straight after x=1, so the blank line stays between
    // the sections. A section without entries takes the new line right under its header.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Header) {
            if (header != kNone) break;
            if (sameName(lines[i].name, section)) header = after = i;
        } else if (header != kNone && lines[i].kind == Kind::Entry) {
            after = i;
        }
    }
    if (header != kNone) {
        const Line& l = lines[after];
        std::string out(text.substr(0, l.next));
        if (l.next == l.end) out += eol;  // the last line had no line end
        out += entry;
        out += text.substr(l.next);
        return out;
    }
    std::string out(text);
    // Without this the new header would be glued to an unfinished last line; an empty text gets no
    // leading line end.
    if (!out.empty() && out.back() != '\n') out += eol;
    out += "[" + std::string(section) + "]" + eol + entry;
    return out;
}

std::string SetValues(std::string_view text, std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& keys)
{
    std::string out(text);
    // The text is parsed again for each key, so positions are never stale, and a key listed twice
    // ends with its later value.
    for (const auto& [key, value] : keys) out = SetValue(out, section, key, value);
    return out;
}

int16_t IntegerOf(std::string_view value)
{
    std::string_view v = trim(value);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    long n = 0;
    std::size_t i = 0;
    // Further digits are still consumed but no longer added, so n stays at or below 1000009 and
    // cannot overflow.
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        if (n <= 100000) n = n * 10 + (v[i] - '0');  // beyond that only "too large" matters
    if (i == 0) return 0;
    // Negated before the range test, so that -32768 is accepted while 32768 gives 0. "12 mm" gives
    // 12.
    if (negative) n = -n;
    if (n < -32768 || n > 32767) return 0;
    return static_cast<int16_t>(n);
}

// ---- files ----------------------------------------------------------------------

std::optional<std::string> ReadFile(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > kMaxFileSize) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Keeps only what was read, should the file have shrunk since its size was taken. Such a short
    // read sets eof and fail but not bad, so it still counts as success.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> ReadKey(const std::filesystem::path& file, std::string_view section, std::string_view key)
{
    const auto text = ReadFile(file);
    if (!text) return std::nullopt;
    return FindValue(*text, section, key);
}

int16_t ReadInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int16_t& value)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    const auto v = ReadKey(file, section, key);
    // A file that exists but is refused by ReadFile also ends here, with value 0 and the return
    // value 1.
    value = v ? IntegerOf(*v) : int16_t(0);
    return 1;
}

bool WriteKeys(const std::filesystem::path& file, std::string_view section,
               const std::vector<std::pair<std::string, std::string>>& keys, std::string* error)
{
    // Every name is checked before the file is touched, so one bad key means that none of the keys
    // is written.
    for (const auto& kv : keys) {
        if (const std::string problem = NameProblem(section, kv.first); !problem.empty()) {
            if (error) *error = "cannot write " + std::string(kv.first) + " in [" + std::string(section) + "]: " + problem;
            return false;
        }
    }
    std::string text;
    std::error_code ec;
    // exists follows links and is false for a dangling one; the second test sends that case to
    // ReadFile, which fails, instead of treating it as a new file.
    if (std::filesystem::exists(file, ec) || std::filesystem::is_symlink(file, ec)) {
        const auto old = ReadFile(file);
        // Going on with empty text here would replace the file and lose its other keys.
        if (!old) {
            if (error) *error = "cannot read " + file.string();
            return false;
        }
        text = *old;
    }
    // A file past the readers' bound would read as unreadable from then on:
    // every key missing, and the next write refused. Refuse this one instead.
    const std::string updated = SetValues(text, section, keys);
    if (updated.size() > kMaxFileSize) {
        if (error)
            *error = "cannot write " + file.string() + ": the file would grow to " + std::to_string(updated.size()) +
                     " bytes, more than the " + std::to_string(kMaxFileSize) + " an INI file may hold";
        return false;
    }
    std::string why;
    if (!WriteFileAtomically(file, updated, why)) {
        if (error) *error = "cannot write " + file.string() + " (" + why + ")";
        return false;
    }
    return true;
}

bool WriteKey(const std::filesystem::path& file, std::string_view section, std::string_view key,
              std::string_view value, std::string* error)
{
    return WriteKeys(file, section, {{std::string(key), std::string(value)}}, error);
}

} // namespace kv::ini
