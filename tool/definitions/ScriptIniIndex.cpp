#include "ScriptIniIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AnsiFold.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// The value into the caller's buffer, cut to fit, and its NUL.
int32_t copyValue(std::string_view value, char* buffer, int32_t bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0) return 0;
    std::size_t n = value.size();
    if (n > static_cast<std::size_t>(bufferSize - 1)) n = static_cast<std::size_t>(bufferSize - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

} // namespace

// The index mirrors the library's scan, which runs in one of two modes:
// looking for a header of the wanted section (where any "[...]" counts, on
// any line) or looking for the key inside it (until a "[" on a line that has
// no key yet). The first mode depends on the wanted name only at the header
// comparison, so one pass in that mode finds every header any scan could
// stop at. The second mode starts afresh at every line break, so from there
// on the scans from all headers above run alike. So the pass notes, for
// every line, the key before its first "=" and whether a "[" ends a section
// on it, and for every header what the rest of its own line holds and where
// its section ends. A wanted section then visits its headers in file order
// (each only when it lies after the place where the previous visit ended)
// and looks for the first line with the wanted key between the header and
// the end of its section: line by line in a short section, through the
// lines of that key in a long one. The pass costs time linear in the file's
// size, and an answer at most that, whatever brackets, comments or line
// ends the file holds; a load that asks for the keys in file order finds
// each at once. Positions are 32-bit to keep the index small; a larger file
// is read through the library key by key.
namespace {

using Pos = std::uint32_t;
constexpr Pos kNone = std::numeric_limits<Pos>::max();
constexpr std::uintmax_t kMaxIndexedSize = kNone - 1;

// Sections of up to this many key lines are searched line by line.
constexpr Pos kShortSection = 32;

// What the pass stops at; everything else is skipped.
const std::array<bool, 256> kIndexStops = [] {
    std::array<bool, 256> stops{};
    for (unsigned char c : {'\r', '\n', ';', '=', '[', ']'}) stops[c] = true;
    return stops;
}();

// The positions of the stops in a text, in order, sixteen bytes at a time.
class StopScanner {
public:
    StopScanner(const char* d, Pos n) : d_(d), n_(n) {}
    // The next stop (n when there is none).
    Pos next()
    {
        while (mask_ == 0) {
            if (block_ >= n_) return n_;
            mask_ = stopsIn(block_);
            base_ = block_;
            block_ = n_ - block_ > 16 ? block_ + 16 : n_;
        }
        const Pos i = base_ + static_cast<Pos>(std::countr_zero(mask_));
        mask_ &= mask_ - 1;
        return i;
    }

private:
    // Bit j set: the byte at from + j is a stop.
    std::uint32_t stopsIn(Pos from) const
    {
#if defined(__SSE2__)
        if (n_ - from >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d_ + from));
            __m128i hits = _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(';')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('[')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(']')));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
        }
#endif
        std::uint32_t mask = 0;
        const Pos end = n_ - from > 16 ? from + 16 : n_;
        for (Pos i = from; i < end; ++i)
            if (kIndexStops[static_cast<unsigned char>(d_[i])]) mask |= 1u << (i - from);
        return mask;
    }

    const char* d_;
    Pos n_;
    Pos block_ = 0;
    Pos base_ = 0;
    std::uint32_t mask_ = 0;
};

// Letter case folding of the library's comparisons (Windows-1252 letters).
constexpr std::array<unsigned char, 256> kFoldTable = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = FoldAnsiByte(static_cast<unsigned char>(c));
    return table;
}();

// Names compared as the library compares them: whole, ignoring letter case.
// The hash takes eight bytes at a time and keeps of each byte only the bits
// in which no two letters that fold together differ (bits 4 to 6 tell a
// letter from its other case), so names that compare equal hash equal; a
// final mix spreads every input bit over the low bits that pick a slot.
std::uint64_t foldedHash(std::string_view s)
{
    constexpr std::uint64_t kCaseless = 0x8F8F8F8F8F8F8F8Full;
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = s.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ (w & kCaseless)) * kMultiplier;
        h ^= h >> 29;
    }
    if (i < s.size()) {
        std::uint64_t w = 0;
        for (std::size_t j = i; j < s.size(); ++j) w |= std::uint64_t(static_cast<unsigned char>(s[j])) << (8 * (j - i));
        h = (h ^ (w & kCaseless)) * kMultiplier;
        h ^= h >> 29;
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

bool foldedEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] &&
            kFoldTable[static_cast<unsigned char>(a[i])] != kFoldTable[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

// Numbers the distinct names 0, 1, 2, ... in the order they are first
// added; names are views into the indexed text and compare folded. Open
// addressing over a power-of-two table.
class NameTable {
public:
    Pos add(std::string_view name)
    {
        if ((names_.size() + 1) * 2 > slots_.size()) grow();
        const std::uint64_t h = foldedHash(name);
        std::size_t i = h & (slots_.size() - 1);
        for (; slots_[i] != kNone; i = (i + 1) & (slots_.size() - 1))
            if (names_[slots_[i]].hash == h && foldedEqual(names_[slots_[i]].text, name)) return slots_[i];
        slots_[i] = static_cast<Pos>(names_.size());
        names_.push_back(Name{name, h});
        return slots_[i];
    }
    // kNone when absent.
    Pos find(std::string_view name) const
    {
        if (slots_.empty()) return kNone;
        const std::uint64_t h = foldedHash(name);
        for (std::size_t i = h & (slots_.size() - 1); slots_[i] != kNone; i = (i + 1) & (slots_.size() - 1))
            if (names_[slots_[i]].hash == h && foldedEqual(names_[slots_[i]].text, name)) return slots_[i];
        return kNone;
    }
    Pos size() const { return static_cast<Pos>(names_.size()); }

private:
    struct Name {
        std::string_view text;
        std::uint64_t hash;
    };
    void grow()
    {
        slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, kNone);
        for (std::size_t id = 0; id < names_.size(); ++id) {
            std::size_t i = names_[id].hash & (slots_.size() - 1);
            while (slots_[i] != kNone) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = static_cast<Pos>(id);
        }
    }
    std::vector<Name> names_;
    std::vector<Pos> slots_;
};

// Values grouped by a name number, each group in the order given: one flat
// array instead of a container per name.
struct Groups {
    std::vector<Pos> items;
    std::vector<Pos> start;  // group g is items[start[g] .. start[g + 1])

    void build(Pos groups, const std::vector<Pos>& groupOf, const std::vector<Pos>& values)
    {
        start.assign(std::size_t(groups) + 1, 0);
        for (Pos g : groupOf) ++start[g + 1];
        for (Pos g = 0; g < groups; ++g) start[g + 1] += start[g];
        std::vector<Pos> next(start.begin(), start.end() - 1);
        items.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) items[next[groupOf[i]]++] = values[i];
    }
    Pos begin(Pos g) const { return start[g]; }
    Pos end(Pos g) const { return start[g + 1]; }
};

// Length, first and last letter of a name, folded: names that compare equal
// have equal tags, and most that differ have different ones, so a search
// through a section's lines rarely needs to look at their text.
std::uint32_t keyTag(std::string_view name)
{
    if (name.empty()) return 0;
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), 0xFFFF));
    return length | std::uint32_t(kFoldTable[static_cast<unsigned char>(name.front())]) << 16 |
           std::uint32_t(kFoldTable[static_cast<unsigned char>(name.back())]) << 24;
}

// A name as the library takes it from the caller: up to its first NUL.
std::string_view cName(const std::string& s)
{
    return std::string_view(s.c_str());
}

} // namespace

struct ScriptIniIndex::Index {
    // A line with a key before its first "=".
    struct KeyLine {
        Pos eq = 0;
        Pos keyBegin = 0;      // after the blanks that start the line
        Pos valueEnd = kNone;  // the CR or ";" that ends its value; kNone: none
    };
    // A header: the "]" of a bracketed name met in section-search mode.
    struct Header {
        Pos nameBegin = 0;       // the name runs from here to close
        Pos close = 0;
        Pos ownEq = kNone;       // the "=" after a key on the rest of the header's line
        Pos exit = kNone;        // a "[" on the rest of its line that ends the section
        Pos nextLine = kNone;    // start of the following line; kNone: none
        Pos end = kNone;         // where its section ends; kNone: at the end of the file
        Pos firstLine = 0, endLine = 0;  // the key lines between nextLine and end
    };
    struct Value {
        Pos start = 0;
        Pos end = kNone;  // kNone: the value runs to the end of the file
    };

    std::string file;
    bool given = false;            // the caller's bytes (useBytes), not read from disk
    bool exists = false;
    bool tooLarge = false;         // not indexed: read through the library
    std::unique_ptr<char[]> bytes;  // the file as read
    std::string_view data;          // over bytes
    bool hasNul = false;            // a NUL byte stands somewhere in data
    std::vector<KeyLine> lines;    // in file order
    std::vector<std::uint32_t> lineTags;  // keyTag of each line's key, beside lines
    std::vector<Header> headers;   // in file order
    NameTable sectionNames;
    Groups sectionHeaders;         // by section name: its headers in file order
    NameTable keyNames;            // the keys of the lines in long sections
    Groups keyLines;               // by key: those lines in file order
    mutable std::vector<Pos> lastFound;  // by key: the item of keyLines found last
    // The section asked last (a load asks for a section's keys in a row).
    std::vector<Pos> headerSection;       // by header: its section name's number
    mutable std::string lastSection;
    mutable Pos lastSectionId = kNone;
    mutable Pos lastHeaderFound = kNone;

    void build();
    // False when the section or key is not found.
    bool find(std::string_view section, std::string_view key, Value& value) const;

private:
    struct Scan;
    std::vector<Pos> scanStops();
    void settleSections(const std::vector<Pos>& exits);
    void numberLongSectionKeys(const std::vector<Pos>& exits);

    std::string_view text(Pos begin, Pos end) const { return data.substr(begin, end - begin); }
    // The key text from begin up to the "=" at eq, blanks at its end dropped.
    std::string_view keyText(Pos begin, Pos eq) const
    {
        while (eq > begin && data[eq - 1] == ' ') --eq;
        return text(begin, eq);
    }
    Pos skipBlanks(Pos i) const
    {
        while (i < data.size() && data[i] == ' ') ++i;
        return i;
    }
    Pos firstLineAtOrAfter(Pos keyId, Pos pos) const;
    Pos firstLineWithKey(Pos first, Pos end, std::string_view key) const;
};

// The state of the one pass over the file: what it knows of the current
// line, of the section name being read and of the header whose own line may
// still end its section. Each stop the pass meets has its own step.
struct ScriptIniIndex::Index::Scan {
    explicit Scan(Index& index) : ix(index), d(index.data.data()), n(static_cast<Pos>(index.data.size())) {}

    // Ends the values of the key lines not ended yet at a CR or ";".
    void endValues(Pos at)
    {
        for (std::size_t k = firstUnended; k < ix.lines.size(); ++k) ix.lines[k].valueEnd = at;
        firstUnended = ix.lines.size();
    }
    void lineBreak(Pos i, StopScanner& stops);
    void equalsSign(Pos i);
    void openBracket(Pos i);
    void closeBracket(Pos i);

    Index& ix;
    const char* d;
    Pos n;
    std::vector<Pos> exits;  // the first section-ending "[" of each line, in file order

    // The key search entering the current line from its start.
    Pos lineStart = 0;
    bool lineKeyOpen = true;  // its first "=" is still to come
    bool lineHasKey = false;
    bool lineExited = false;
    // The section search.
    bool nameOpen = false;
    Pos nameStart = 0;
    // The header whose own line may still end its section (at most one: a
    // further header needs a "[" first, and that settles it).
    Pos openHeader = kNone;
    bool openHeaderKeyOpen = false;
    // headers[firstOnLine..] lie on the current line; lines[firstUnended..]
    // have met no CR or ";" yet.
    std::size_t firstOnLine = 0;
    std::size_t firstUnended = 0;
};

// A CR or LF: the headers of the line learn where the next one starts, and
// the key search starts afresh.
void ScriptIniIndex::Index::Scan::lineBreak(Pos i, StopScanner& stops)
{
    if (d[i] == '\r') endValues(i);
    for (std::size_t h = firstOnLine; h < ix.headers.size(); ++h) ix.headers[h].nextLine = i + 1;
    firstOnLine = ix.headers.size();
    openHeader = kNone;
    lineStart = i + 1;
    if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n') {
        // CR LF: the empty line between the two changes nothing.
        stops.next();
        lineStart = i + 2;
    }
    lineKeyOpen = true;
    lineHasKey = false;
    lineExited = false;
}

// An "=": the first of a line makes it a key line; the first after a header
// on its own line tells whether the rest of that line is a key.
void ScriptIniIndex::Index::Scan::equalsSign(Pos i)
{
    if (lineKeyOpen) {
        KeyLine l;
        l.eq = i;
        l.keyBegin = lineStart;
        while (l.keyBegin < i && d[l.keyBegin] == ' ') ++l.keyBegin;
        lineKeyOpen = false;
        lineHasKey = l.keyBegin < i;  // a key of blanks only is empty
        ix.lines.push_back(l);
        ix.lineTags.push_back(keyTag(ix.keyText(l.keyBegin, i)));
    }
    if (openHeader != kNone && openHeaderKeyOpen) {
        Header& h = ix.headers[openHeader];
        h.ownEq = i;
        openHeaderKeyOpen = false;
        if (ix.skipBlanks(h.close + 1) < i) openHeader = kNone;  // a key: nothing later on the line ends the section
    }
}

// A "[": it ends a section when its line has no key before it, ends the
// section of a header on the same line, and opens a section name.
void ScriptIniIndex::Index::Scan::openBracket(Pos i)
{
    if (!lineHasKey && !lineExited) {
        exits.push_back(i);
        lineExited = true;
        lineKeyOpen = false;  // a scan that reaches this line stops here
    }
    if (openHeader != kNone) {
        ix.headers[openHeader].exit = i;
        openHeader = kNone;
    }
    nameOpen = true;
    nameStart = i + 1;
}

// A "]" after a "[": a header.
void ScriptIniIndex::Index::Scan::closeBracket(Pos i)
{
    if (!nameOpen) return;
    ix.headerSection.push_back(ix.sectionNames.add(ix.text(nameStart, i)));
    Header h;
    h.nameBegin = nameStart;
    h.close = i;
    ix.headers.push_back(h);
    openHeader = static_cast<Pos>(ix.headers.size() - 1);
    openHeaderKeyOpen = true;
    nameOpen = false;
}

void ScriptIniIndex::Index::build()
{
    const std::vector<Pos> exits = scanStops();
    settleSections(exits);
    numberLongSectionKeys(exits);
}

// The one pass: the key lines, the headers and the section-ending "[" of
// each line (returned), in file order.
std::vector<Pos> ScriptIniIndex::Index::scanStops()
{
    const Pos n = static_cast<Pos>(data.size());
    lines.reserve(n / 8 + 16);  // more than any script needs; room never touched costs no memory
    lineTags.reserve(n / 8 + 16);

    Scan scan(*this);
    StopScanner stops(data.data(), n);
    for (Pos i = stops.next(); i < n; i = stops.next()) {
        switch (data[i]) {
        case '\r':
        case '\n':
            scan.lineBreak(i, stops);
            break;
        case ';':
            scan.endValues(i);
            break;
        case '=':
            scan.equalsSign(i);
            break;
        case '[':
            scan.openBracket(i);
            break;
        case ']':
            scan.closeBracket(i);
            break;
        default:
            break;
        }
    }
    return std::move(scan.exits);
}

// Where each header's section ends (on its own line, or at the first
// section-ending "[" below it) and which key lines lie in between; headers,
// exits and lines are all in file order. Then the headers by section name.
void ScriptIniIndex::Index::settleSections(const std::vector<Pos>& exits)
{
    std::size_t x = 0, first = 0, last = 0;
    for (Header& h : headers) {
        if (h.exit != kNone) {
            h.end = h.exit;
        } else if (h.nextLine != kNone) {
            while (x < exits.size() && exits[x] < h.nextLine) ++x;
            h.end = x < exits.size() ? exits[x] : kNone;
            while (first < lines.size() && lines[first].eq < h.nextLine) ++first;
            last = std::max(last, first);
            while (last < lines.size() && lines[last].eq < h.end) ++last;
            h.firstLine = static_cast<Pos>(first);
            h.endLine = static_cast<Pos>(last);
        }
    }
    std::vector<Pos> headerNumbers(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) headerNumbers[i] = static_cast<Pos>(i);
    sectionHeaders.build(sectionNames.size(), headerSection, headerNumbers);
}

// The lines between two section-ending "[" that are too many to search
// one by one get their keys numbered.
void ScriptIniIndex::Index::numberLongSectionKeys(const std::vector<Pos>& exits)
{
    std::vector<Pos> longLines, longLineKeys;
    std::size_t x = 0;
    for (std::size_t from = 0; from < lines.size();) {
        while (x < exits.size() && exits[x] < lines[from].eq) ++x;
        const Pos segmentEnd = x < exits.size() ? exits[x] : kNone;
        std::size_t to = from;
        while (to < lines.size() && lines[to].eq < segmentEnd) ++to;
        if (to - from > kShortSection) {
            for (std::size_t l = from; l < to; ++l) {
                longLines.push_back(static_cast<Pos>(l));
                longLineKeys.push_back(keyNames.add(keyText(lines[l].keyBegin, lines[l].eq)));
            }
        }
        from = to;
    }
    keyLines.build(keyNames.size(), longLineKeys, longLines);
    lastFound.assign(keyLines.start.begin(), keyLines.start.end() - 1);
}

// The first line with the key at or below pos (kNone when none). Starts from
// the line found last for the key, as a load asks for keys in file order.
Pos ScriptIniIndex::Index::firstLineAtOrAfter(Pos keyId, Pos pos) const
{
    const Pos first = keyLines.begin(keyId);
    const Pos last = keyLines.end(keyId);
    auto eqOf = [this](Pos item) { return lines[keyLines.items[item]].eq; };
    Pos lo = first, hi = last;  // the answer lies in [lo, hi]
    const Pos hint = lastFound[keyId];
    if (eqOf(hint) < pos) {
        // Gallop forward from the hint.
        lo = hint + 1;
        Pos step = 1;
        while (last - lo >= step && eqOf(lo + step - 1) < pos) {
            lo += step;
            step *= 2;
        }
        hi = last - lo >= step ? lo + step - 1 : last;
    } else {
        hi = hint;
        if (hi == first || eqOf(hi - 1) < pos) lo = hi;
    }
    while (lo < hi) {  // binary search for the first at or below pos
        const Pos mid = lo + (hi - lo) / 2;
        if (eqOf(mid) < pos) lo = mid + 1;
        else hi = mid;
    }
    if (lo == last) return kNone;
    lastFound[keyId] = lo;
    return keyLines.items[lo];
}

// The first of the lines first..end-1 whose key is key (kNone when none):
// their tags are compared four at a time, the text only where a tag fits.
Pos ScriptIniIndex::Index::firstLineWithKey(Pos first, Pos end, std::string_view key) const
{
    const std::uint32_t tag = keyTag(key);
    auto keyAt = [&](Pos l) { return foldedEqual(keyText(lines[l].keyBegin, lines[l].eq), key); };
    Pos l = first;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(tag));
    for (; end - l >= 4; l += 4) {
        const __m128i tags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lineTags.data() + l));
        auto hits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(tags, wanted))));
        for (; hits != 0; hits &= hits - 1) {
            const Pos candidate = l + static_cast<Pos>(std::countr_zero(hits));
            if (keyAt(candidate)) return candidate;
        }
    }
#endif
    for (; l < end; ++l)
        if (lineTags[l] == tag && keyAt(l)) return l;
    return kNone;
}

bool ScriptIniIndex::Index::find(std::string_view section, std::string_view key, Value& value) const
{
    if (lastSectionId == kNone || section.size() != lastSection.size() ||
        !std::equal(section.begin(), section.end(), lastSection.begin())) {
        // A load asks for the sections in file order: the header after the
        // one found last is the likely one, and close by in memory.
        const Pos next = lastHeaderFound + 1;
        if (lastHeaderFound != kNone && next < headers.size() &&
            foldedEqual(text(headers[next].nameBegin, headers[next].close), section)) {
            lastSectionId = headerSection[next];
            lastHeaderFound = next;
        } else {
            lastSectionId = sectionNames.find(section);
            lastHeaderFound = lastSectionId != kNone ? sectionHeaders.items[sectionHeaders.begin(lastSectionId)] : kNone;
        }
        lastSection.assign(section);
    }
    if (lastSectionId == kNone) return false;
    bool visited = false;
    Pos resumeAt = 0;
    Pos keyId = kNone;
    bool keyIdKnown = false;
    for (Pos i = sectionHeaders.begin(lastSectionId); i != sectionHeaders.end(lastSectionId); ++i) {
        const Header& h = headers[sectionHeaders.items[i]];
        if (visited && h.close <= resumeAt) continue;  // met inside the section searched before
        visited = true;
        if (h.ownEq != kNone && foldedEqual(keyText(skipBlanks(h.close + 1), h.ownEq), key)) {
            // A key on the header's own line: its value, read as the scan reads it.
            value.start = skipBlanks(h.ownEq + 1);
            const std::size_t end = data.find_first_of("\r;", value.start);
            value.end = end == std::string::npos ? kNone : static_cast<Pos>(end);
            return true;
        }
        if (h.exit == kNone) {
            if (h.nextLine == kNone) return false;  // the header's line runs to the end of the file
            Pos line = kNone;
            if (h.endLine - h.firstLine <= kShortSection) {
                line = firstLineWithKey(h.firstLine, h.endLine, key);
            } else {
                if (!keyIdKnown) {
                    keyId = keyNames.find(key);
                    keyIdKnown = true;
                }
                if (keyId != kNone) {
                    line = firstLineAtOrAfter(keyId, h.nextLine);
                    if (line != kNone && lines[line].eq >= h.end) line = kNone;
                }
            }
            if (line != kNone) {
                value.start = skipBlanks(lines[line].eq + 1);
                value.end = lines[line].valueEnd;
                return true;
            }
        }
        if (h.end == kNone) return false;  // the section runs to the end of the file
        resumeAt = h.end;
    }
    return false;
}

ScriptIniIndex::ScriptIniIndex() = default;
ScriptIniIndex::~ScriptIniIndex() = default;

void ScriptIniIndex::reset()
{
    if (index_ && !index_->given) index_.reset();
}

namespace {

enum class ReadOutcome { Read, Failed, TooLarge };

// Reads the whole file into bytes, to its real end even when it grew since
// its size was taken as expected.
ReadOutcome readWholeFile(const std::string& file, std::size_t expected, std::unique_ptr<char[]>& bytes,
                          std::size_t& size)
{
    size = 0;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return ReadOutcome::Failed;
    std::size_t capacity = expected + 1;  // one more, to meet the end
    bytes = std::make_unique_for_overwrite<char[]>(capacity);
    ReadOutcome outcome = ReadOutcome::Read;
    for (;;) {
        size += std::fread(bytes.get() + size, 1, capacity - size, f);
        if (size < capacity || std::ferror(f)) break;
        if (capacity > kMaxIndexedSize) {
            outcome = ReadOutcome::TooLarge;
            break;
        }
        capacity *= 2;  // the file grew while being read
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(bigger.get(), bytes.get(), size);
        bytes = std::move(bigger);
    }
    if (outcome == ReadOutcome::Read && std::ferror(f)) outcome = ReadOutcome::Failed;
    if (outcome == ReadOutcome::Read && size > kMaxIndexedSize) outcome = ReadOutcome::TooLarge;
    std::fclose(f);
    if (outcome != ReadOutcome::Read) {
        bytes.reset();
        size = 0;
    }
    return outcome;
}

} // namespace

const ScriptIniIndex::Index* ScriptIniIndex::indexFor(const std::string& file)
{
    if (index_ && index_->file == file) return index_.get();

    auto idx = std::make_unique<Index>();
    idx->file = file;
    std::error_code ec;
    idx->exists = fs::is_regular_file(fs::path(file), ec);
    if (idx->exists) {
        const std::uintmax_t expected = fs::file_size(fs::path(file), ec);
        idx->tooLarge = !ec && expected > kMaxIndexedSize;
        std::size_t size = 0;
        // As the library: a file that cannot be read finds nothing.
        if (!idx->tooLarge &&
            readWholeFile(file, ec ? 0 : static_cast<std::size_t>(expected), idx->bytes, size) == ReadOutcome::TooLarge)
            idx->tooLarge = true;
        idx->data = std::string_view(idx->bytes.get(), size);
        indexBytes(*idx);
    }
    index_ = std::move(idx);
    return index_.get();
}

void ScriptIniIndex::indexBytes(Index& idx)
{
    idx.hasNul = idx.data.find('\0') != std::string_view::npos;
    if (!idx.tooLarge) idx.build();
}

void ScriptIniIndex::useBytes(const std::string& file, std::string_view bytes)
{
    auto idx = std::make_unique<Index>();
    idx->file = file;
    idx->given = true;
    idx->exists = true;
    idx->tooLarge = bytes.size() > kMaxIndexedSize;
    if (!idx->tooLarge) {
        idx->bytes = std::make_unique_for_overwrite<char[]>(bytes.size() + 1);
        std::memcpy(idx->bytes.get(), bytes.data(), bytes.size());
        idx->data = std::string_view(idx->bytes.get(), bytes.size());
    }
    indexBytes(*idx);
    index_ = std::move(idx);
}

bool ScriptIniIndex::fileExists(const std::string& file)
{
    return indexFor(file)->exists;
}

int32_t ScriptIniIndex::lendKey(const std::string& file, const std::string& section, const std::string& key,
                                int32_t bufferSize, std::string_view& value)
{
    const Index* idx = indexFor(file);
    if (idx->tooLarge) return -1;
    if (bufferSize <= 0) return 0;
    Index::Value v;
    if (!idx->find(cName(section), cName(key), v) || v.end == kNone) return 0;
    value = idx->data.substr(v.start, std::min<Pos>(v.end - v.start, bufferSize - 1));
    const auto length = static_cast<int32_t>(value.size());
    if (idx->hasNul) value = value.substr(0, value.find('\0'));
    return length;
}

int32_t ScriptIniIndex::readKey(const std::string& file, const std::string& section,
                                const std::string& key, char* buffer, int32_t bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0) return 0;
    const Index* idx = indexFor(file);
    if (idx->tooLarge) return libraryIniReader().readKey(file, section, key, buffer, bufferSize);
    Index::Value v;
    if (!idx->find(cName(section), cName(key), v) || v.end == kNone) return 0;
    return copyValue(idx->data.substr(v.start, v.end - v.start), buffer, bufferSize);
}

} // namespace kv
