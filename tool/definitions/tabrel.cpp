/*
 * Turns INI text into typed model settings in layers: a key reader delivers raw text,
 * NReadIniString trims and unquotes it, parseNumber decides whether it is a number, and the
 * loaders store the results in the definition tables. A missing or unusable key leaves its target
 * as it was, so whatever the target held before acts as the default. The in-process reader keeps
 * an index of the last file it was asked for, while the library reader is one shared object.
 * Parameter names must be read before the parameters, because each name is also the section to
 * read. The program's own INI file goes through a separate line-by-line scan with different rules.
 */
#include "tabrel.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "ProgramDirectory.h"

#ifdef KV_HAVE_TABREL_LOADER
#include "TabrelLoader.h"
#endif

namespace kv {

namespace fs = std::filesystem;

// ---- key readers -------------------------------------------------------------

bool IniReader::fileExists(const std::string& file)
{
    std::error_code ec;
    return fs::is_regular_file(fs::path(file), ec);
}

namespace {

// Letter case folding of the library's comparisons (Windows-1252 letters).
unsigned char foldByte(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    // In this range the small letter lies 32 above the capital, as 0xC4 and 0xE4. 0xD7 is the
    // multiplication sign, not a letter, and stays as it is.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

// Both sides of a comparison must pass through here: the index stores folded names, so looking up
// an unfolded one would miss it. The result does not depend on the locale.
std::string fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
    return out;
}

int32_t copyValue(std::string_view value, char* buffer, int32_t bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0) return 0;
    std::size_t n = value.size();
    // One byte is kept for the terminator, so a longer value is cut: with a buffer of 8, a value
    // of 10 characters gives 7 and returns 7.
    if (n > static_cast<std::size_t>(bufferSize - 1)) n = static_cast<std::size_t>(bufferSize - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

} // namespace

// A library that cannot be loaded looks like a missing key to the caller (0, buffer untouched);
// only lastError_ tells the two apart. It is cleared on each call that goes to the library, so it
// must be read before the next one.
int32_t TabrelIniReader::readKey(const std::string& file, const std::string& section,
                                 const std::string& key, char* buffer, int32_t bufferSize)
{
#ifdef KV_HAVE_TABREL_LOADER
    TabrelLibrary& lib = TabrelLibrary::instance();
    lastError_.clear();
    if (!lib.ensureLoaded(&lastError_)) return 0;
    return lib.CMReadIniString(file.c_str(), section.c_str(), key.c_str(), buffer, bufferSize);
#else
    // Built without the library's loader: answer by the same rules in-process.
    static ScriptIniIndex fallback;
    lastError_ = "Tabrel loader not built";
    return fallback.readKey(file, section, key, buffer, bufferSize);
#endif
}

IniReader& libraryIniReader()
{
    // Created on first use and shared by the overloads without a reader argument, so its last
    // error belongs to whichever caller used it last.
    static TabrelIniReader reader;
    return reader;
}

// The index mirrors the library's scan. The scan for a wanted section runs
// in one of two modes: looking for its header (where any "[...]" counts, on
// any line) or looking for the key inside it (until a "[" on a line that has
// no key yet). The first mode does not depend on the wanted name except at
// the header comparison, so one pass in that mode finds every header the
// scan for any section could stop at; from each header, one pass in the
// second mode records the first value of every key up to where that mode
// would end. A wanted section then visits its headers in file order, each
// only when it lies after the place where the previous visit ended.
struct ScriptIniIndex::Index {
    // A position in data rather than a copy of the text; it holds only as long as data is not
    // changed after build().
    struct Value {
        bool ended = false;  // false: the value ran to the end of the file
        std::size_t start = 0;
        std::size_t length = 0;
    };
    struct Region {
        std::size_t header = 0;  // position of the header's ']'
        std::size_t exit = std::string::npos;  // the '[' that ended the section, npos at EOF
        std::unordered_map<std::string, Value> keys;  // folded key -> first value
    };

    std::string file;
    bool exists = false;
    std::uintmax_t size = 0;
    fs::file_time_type mtime{};
    std::string data;
    std::vector<Region> regions;
    // Holds positions in regions, not pointers, because the vector moves its elements as it grows.
    // Each list is in file order, which find() relies on.
    std::unordered_map<std::string, std::vector<std::size_t>> bySection;  // folded name -> regions

    void build();
    void scanSection(Region& region) const;
    const Value* find(const std::string& section, const std::string& key) const;
};

// Collects the keys from one header up to the first bracket that ends the section. Only spaces are
// trimmed from a key, and a semicolon has no meaning before the equals sign: the line ";left=5"
// gives the key ";left", which no search for "left" finds.
void ScriptIniIndex::Index::scanSection(Region& region) const
{
    const std::size_t n = data.size();
    std::size_t keyStart = region.header + 1;  // text after ']' starts a key line
    bool keyStartSet = true;
    bool lineHasKey = false;
    for (std::size_t i = region.header + 1; i < n; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            keyStart = i + 1;
            keyStartSet = true;
            lineHasKey = false;
        } else if (c == '=') {
            // Only the first equals sign of a line ends a key; in "help=a=b" the second one
            // belongs to the value.
            if (!keyStartSet) continue;
            std::size_t b = keyStart, e = i;
            while (e > b && data[e - 1] == ' ') --e;
            while (b < e && data[b] == ' ') ++b;
            std::string key = fold(std::string_view(data).substr(b, e - b));
            // The first occurrence wins; a repeated key later in the section is ignored.
            if (region.keys.find(key) == region.keys.end()) {
                // The value this key would give.
                Value v;
                std::size_t valStart = i + 1;
                std::size_t counted = 0;
                // Only a carriage return or a semicolon ends a value; a line feed alone does not.
                // A value that reaches the end of the file keeps ended false and is later treated
                // as missing, so the last line needs its line end too. The outer loop does not
                // skip ahead, so the text looked at here is still scanned for keys.
                for (std::size_t j = i + 1; j < n; ++j) {
                    const char d = data[j];
                    if (d == '\r' || d == ';') {
                        v.ended = true;
                        v.start = valStart;
                        v.length = j - valStart;
                        break;
                    }
                    if (d == ' ') {
                        // Leading spaces move the start along: for "left=  12;x" the value starts
                        // at the 1 and has length 2. Spaces inside or after the text are kept
                        // here.
                        if (counted == 0) valStart = j + 1;
                    } else {
                        ++counted;
                    }
                }
                region.keys.emplace(std::move(key), v);
            }
            keyStartSet = false;
            // Marks the line so that a bracket in its value, as in "text=[mm]", does not end the
            // section. An equals sign with no key before it does not count.
            if (e > b) lineHasKey = true;
        } else if (c == '[') {
            if (!lineHasKey) {
                region.exit = i;
                return;
            }
        }
    }
    region.exit = std::string::npos;
}

// Finds each header in a single pass over the file. A later opening bracket replaces an earlier
// one that was not closed, so "[a[b]" names section "b", and a closing bracket with no opening one
// is skipped.
void ScriptIniIndex::Index::build()
{
    regions.clear();
    bySection.clear();
    bool startSet = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '[') {
            start = i + 1;
            startSet = true;
        } else if (c == ']' && startSet) {
            Region r;
            r.header = i;
            scanSection(r);
            // The name is folded but not trimmed, so "[ Info ]" is not the section "Info". The
            // size is taken before the region is added and is therefore its index.
            bySection[fold(std::string_view(data).substr(start, i - start))].push_back(regions.size());
            regions.push_back(std::move(r));
            startSet = false;
        }
    }
}

// Several sections of one name act together: with "[A]" holding x, then "[B]", then "[A]" holding
// y, a search for y in A leaves the first region at the bracket of "[B]" and finds y in the
// second. Null means the key was not found.
const ScriptIniIndex::Index::Value* ScriptIniIndex::Index::find(const std::string& section,
                                                               const std::string& key) const
{
    auto it = bySection.find(fold(section));
    if (it == bySection.end()) return nullptr;
    const std::string wanted = fold(key);
    bool visited = false;
    std::size_t resumeAt = 0;
    for (std::size_t ri : it->second) {
        const Region& r = regions[ri];
        // A header at or before the place where the last visit ended lay inside that section, for
        // example as bracketed text in a value, and the scan has already passed it.
        if (visited && r.header <= resumeAt) continue;
        visited = true;
        auto k = r.keys.find(wanted);
        if (k != r.keys.end()) return &k->second;
        // This section ran to the end of the file, so there is nothing left to resume from, even
        // if later entries exist in the list.
        if (r.exit == std::string::npos) return nullptr;
        resumeAt = r.exit;
    }
    return nullptr;
}

ScriptIniIndex::ScriptIniIndex() = default;
ScriptIniIndex::~ScriptIniIndex() = default;

void ScriptIniIndex::reset()
{
    index_.reset();
}

// Checks the file on each call and rebuilds when the path, existence, size or time stamp differs.
// Only one file is held, so switching between two files rebuilds each time. The returned pointer
// is valid until the next rebuild or reset().
const ScriptIniIndex::Index* ScriptIniIndex::indexFor(const std::string& file)
{
    std::error_code ec;
    const fs::path path(file);
    const bool exists = fs::is_regular_file(path, ec);
    std::uintmax_t size = 0;
    fs::file_time_type mtime{};
    if (exists) {
        size = fs::file_size(path, ec);
        mtime = fs::last_write_time(path, ec);
    }
    if (index_ && index_->file == file && index_->exists == exists && index_->size == size &&
        index_->mtime == mtime)
        return index_.get();

    auto idx = std::make_unique<Index>();
    idx->file = file;
    idx->exists = exists;
    idx->size = size;
    idx->mtime = mtime;
    if (exists) {
        // Binary mode keeps the carriage returns, which scanSection needs to end a value. Opening
        // at the end makes tellg() give the size.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (in) {
            const std::streamoff n = in.tellg();
            idx->data.resize(n > 0 ? static_cast<std::size_t>(n) : 0u);
            in.seekg(0);
            in.read(idx->data.data(), static_cast<std::streamsize>(idx->data.size()));
            if (!in) idx->data.clear();  // unreadable: as the library, nothing is found
        }
        idx->build();
    }
    index_ = std::move(idx);
    return index_.get();
}

bool ScriptIniIndex::fileExists(const std::string& file)
{
    return indexFor(file)->exists;
}

int32_t ScriptIniIndex::readKey(const std::string& file, const std::string& section,
                                const std::string& key, char* buffer, int32_t bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0) return 0;
    const Index* idx = indexFor(file);
    const Index::Value* v = idx->find(section, key);
    // A value cut off by the end of the file counts as missing, like an absent key.
    if (v == nullptr || !v->ended) return 0;
    return copyValue(std::string_view(idx->data).substr(v->start, v->length), buffer, bufferSize);
}

// ---- numbers -----------------------------------------------------------------

namespace {

struct NumberParse {
    bool ok = false;
    double value = 0;
};

// Accepts decimal text with an optional exponent, or &H and &O numbers; anything left over makes
// the whole text not numeric, so "12 mm" fails. When ok is false the value is 0.
NumberParse parseNumber(std::string_view text)
{
    NumberParse r;
    std::string_view s = trimBlanks(text);
    if (s.empty()) return r;
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        std::string_view digits = s.substr(2);
        if (!digits.empty() && digits.back() == '&') digits.remove_suffix(1);  // long suffix
        // Eleven digits fit in 64 bits in either base, so the conversion cannot overflow.
        if (digits.empty() || digits.size() > 11) return r;
        unsigned long long v = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        if (ec != std::errc() || p != digits.data() + digits.size()) return r;
        // Hexadecimal of up to 4 digits is a 16-bit number, up to 8 a 32-bit
        // one, both two's complement.
        if (base == 16 && digits.size() <= 4 && v > 0x7FFF) r.value = double(int16_t(uint16_t(v)));
        else if (base == 16 && digits.size() <= 8 && v > 0x7FFFFFFF) r.value = double(int32_t(uint32_t(v)));
        else r.value = double(v);
        r.ok = true;
        return r;
    }
    // [sign] digits [. digits] [E [sign] digits]
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    std::size_t mantissaDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++mantissaDigits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++mantissaDigits; }
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, "." and "-" do
    // not.
    if (mantissaDigits == 0) return r;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++expDigits; }
        if (expDigits == 0) return r;
    }
    if (i != s.size()) return r;
    std::string normal(s);
    // from_chars knows only E as exponent mark, so "1D3" becomes "1E3" and gives 1000. It also
    // refuses a leading plus sign, which is skipped below.
    for (char& c : normal)
        if (c == 'D' || c == 'd') c = 'E';
    const char* first = normal.c_str();
    if (*first == '+') ++first;
    double v = 0;
    auto [p, ec] = std::from_chars(first, normal.c_str() + normal.size(), v);
    // The form was checked above, so what can still fail is the size: "1E400" does not fit a
    // double and is not numeric.
    if (ec != std::errc() || !std::isfinite(v)) return r;
    r.ok = true;
    r.value = v;
    return r;
}

// Half to even, as whole-number conversions of the scripts' numbers do.
double roundHalfEven(double v)
{
    return std::nearbyint(v);  // default rounding mode: to nearest, ties to even
}

} // namespace

bool IsNumericText(std::string_view text)
{
    return parseNumber(text).ok;
}

// Gives 0 for text that is not a number as well as for a real zero; IsNumericText tells them
// apart.
double NumericTextValue(std::string_view text)
{
    return parseNumber(text).value;
}

// ---- keys ----------------------------------------------------------------------

int NReadIniString(IniReader& ini, const std::string& inifname, const std::string& section,
                   const std::string& key, std::string& Value)
{
    char buffer[kIniBufferSize];
    std::memset(buffer, ' ', sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    const int32_t n = ini.readKey(inifname, section, key, buffer, kIniBufferSize);
    if (n <= 0) return 0;
    std::string_view text(buffer, strnlen(buffer, kIniBufferSize));
    text = trimBlanks(text);
    // Blanks are trimmed before the quotes go, so blanks inside the quotes survive. The second
    // test for empty text is needed for a value of a single quote, which the first step has
    // already used up.
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    Value.assign(text);
    return static_cast<int>(text.size());
}

int NReadIniString(const std::string& inifname, const std::string& section,
                   const std::string& key, std::string& Value)
{
    return NReadIniString(libraryIniReader(), inifname, section, key, Value);
}

int16_t NReadIniInt(IniReader& ini, const std::string& inifname, const std::string& section,
                    const std::string& key, int16_t& Value)
{
    if (!ini.fileExists(inifname)) return 0;
    std::string text;
    NReadIniString(ini, inifname, section, key, text);
    const NumberParse num = parseNumber(text);
    if (!num.ok) return 0;
    const double rounded = roundHalfEven(num.value);
    // The range is tested after rounding: 32767.4 becomes 32767 and is stored, 32767.5 becomes
    // 32768 and is refused. Casting a number outside the range would be undefined.
    if (rounded < std::numeric_limits<int16_t>::min() || rounded > std::numeric_limits<int16_t>::max())
        return 0;
    Value = static_cast<int16_t>(rounded);
    // A stored 0 and a failure both return 0, so callers that must know the difference set Value
    // beforehand and look at it afterwards.
    return Value;
}

int16_t NReadIniInt(const std::string& inifname, const std::string& section,
                    const std::string& key, int16_t& Value)
{
    return NReadIniInt(libraryIniReader(), inifname, section, key, Value);
}

// Appends to dnumval without clearing it and skips words that are not numbers: "4 x 20" adds 4 and
// 20 and returns 2.
int ParseNumericalValues(std::string_view svalues, std::vector<double>& dnumval)
{
    int found = 0;
    std::size_t i = 0;
    while (i < svalues.size()) {
        while (i < svalues.size() && svalues[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < svalues.size() && svalues[i] != ' ') ++i;
        if (i > start) {
            const NumberParse num = parseNumber(svalues.substr(start, i - start));
            if (num.ok) {
                dnumval.push_back(num.value);
                ++found;
            }
        }
    }
    return found;
}

// ---- parameters and the whole script --------------------------------------------

int16_t NLoadParamConfig(IniReader& ini, DynaControl& param, const std::string& filename)
{
    const std::string& section = param.name;
    NReadIniInt(ini, filename, section, "type", param.type);
    if (param.type == 0) return 0;

    NReadIniInt(ini, filename, section, "nr_of_points", param.nr_of_points);
    NReadIniInt(ini, filename, section, "nr_of_marks", param.nr_of_marks);
    int16_t count = 0;
    NReadIniInt(ini, filename, section, "nr_of_options", count);
    // At least one slot is made even for a count of 0 or less; the loop below then reads nothing
    // into it.
    param.options.redim(count > 0 ? count : 1);

    NReadIniInt(ini, filename, section, "left", param.left);
    NReadIniInt(ini, filename, section, "top", param.top);
    NReadIniString(ini, filename, section, "description", param.description);
    NReadIniString(ini, filename, section, "units", param.units);
    // A second trim, because NReadIniString leaves blanks that stood inside the quotes.
    param.units = std::string(trimBlanks(param.units));
    NReadIniString(ini, filename, section, "tabname", param.tabname);
    NReadIniString(ini, filename, section, "help", param.help);
    for (int j = 1; j <= count; ++j) {
        const std::string n = std::to_string(j);
        NReadIniString(ini, filename, section, "option" + n, param.options[j].option);
        NReadIniInt(ini, filename, section, "value" + n, param.options[j].value);
    }

    NReadIniInt(ini, filename, section, "refresh_all", param.refresh_all);
    int16_t map = 0;
    NReadIniInt(ini, filename, section, "mapPTM", map);
    param.mapPTM = map == 1;
    param.helpcontextid = ParamNameToNumber(param.name) + 1000;
    int16_t noCheckbox = 0;
    NReadIniInt(ini, filename, section, "no_checkbox", noCheckbox);
    param.no_checkbox = noCheckbox != 0 ? int16_t(-1) : int16_t(0);
    NReadIniInt(ini, filename, section, "validation_type", param.validation_type);
    NReadIniString(ini, filename, section, "validation_string", param.validation_string);

    std::string values;
    if (NReadIniString(ini, filename, section, "values", values) > 0) {
        std::vector<double> numbers;
        // Two numbers are needed before either limit is changed, so a single one cannot leave half
        // a range. Further numbers are ignored.
        if (ParseNumericalValues(values, numbers) >= 2) {
            param.minimum = numbers[0];
            param.maximum = numbers[1];
        }
    }
    return 1;
}

// Both counts are read into locals and checked before defs is touched, so a refused script leaves
// the earlier definitions whole.
bool NLoadConfigFile(IniReader& ini, const std::string& inifname, Definitions& defs,
                     const LoadProgress* progress)
{
    if (!ini.fileExists(inifname)) return false;
    int16_t frames = 0, params = 0;
    NReadIniInt(ini, inifname, "Info", "nr_of_frames", frames);
    NReadIniInt(ini, inifname, "Info", "nr_of_params", params);
    // A count below 1 cannot size a table: the script is not usable.
    if (frames <= 0 || params <= 0) return false;

    NReadIniString(ini, inifname, "Info", "product_name", defs.product_name);
    NReadIniString(ini, inifname, "Info", "software_version", defs.software_version);
    NReadIniString(ini, inifname, "Info", "boot_version", defs.boot_version);
    NReadIniString(ini, inifname, "Info", "def_param_file", defs.def_param_file);
    NReadIniString(ini, inifname, "Info", "input_device", defs.input_device);
    NReadIniInt(ini, inifname, "Info", "shared_xdcr", defs.shared_xdcr);
    NReadIniInt(ini, inifname, "Info", "measure", defs.measure);
    std::string baud;
    // Read as text and converted to 32 bits, since a rate such as 38400 lies above the 16-bit
    // limit of NReadIniInt.
    NReadIniString(ini, inifname, "Info", "default_baud_rate", baud);
    if (const NumberParse num = parseNumber(baud); num.ok) {
        const double rounded = roundHalfEven(num.value);
        if (rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max())
            defs.default_baud_rate = static_cast<int32_t>(rounded);
    }
    NReadIniInt(ini, inifname, "Info", "tvt_adjust", defs.tvt_adjust);
    NReadIniInt(ini, inifname, "Info", "nr_of_points", defs.nr_of_points);
    NReadIniInt(ini, inifname, "Info", "nr_of_mA_outs", defs.nr_of_mA_outs);
    NReadIniString(ini, inifname, "Info", "product_type", defs.product_type);
    NReadIniString(ini, inifname, "Info", "flash_support", defs.flash_support);

    defs.fm.redim(frames);
    defs.redimParams(params);

    for (int i = 1; i <= frames; ++i) {
        const std::string n = std::to_string(i);
        FRAME& f = defs.fm[i];
        NReadIniString(ini, inifname, "Frames", "frm" + n, f.name);
        NReadIniString(ini, inifname, "Frames", "gic" + n, f.gic);
        NReadIniInt(ini, inifname, "Frames", "git" + n, f.git);
        NReadIniInt(ini, inifname, "Frames", "gim" + n, f.gim);
    }
    // All names are read first; each one then serves as section name in the loop below.
    for (int i = 1; i <= params; ++i)
        NReadIniString(ini, inifname, "Params", "prm" + std::to_string(i), defs.dc[i].name);

    if (progress && progress->setRange) progress->setRange(params, 1);
    for (int i = 1; i <= params; ++i) {
        NLoadParamConfig(ini, defs.dc[i], inifname);
        if (progress && progress->SetProgres) progress->SetProgres(i);
    }
    return true;
}

// With a count of 0 or less the table is left as it is, so users of it must go by the count.
void ReadScriptPictures(IniReader& ini, const std::string& inifname, Definitions& defs)
{
    NReadIniInt(ini, inifname, "Info", "nr_of_pictures", defs.nr_of_pictures);
    if (defs.nr_of_pictures <= 0) return;
    defs.pictures.redim(defs.nr_of_pictures);
    // The keys are read into one record for all sections: a key that a
    // section lacks (or an integer that is not numeric) keeps the value of
    // the section read before it; the first section starts empty.
    PICTUREINFO p;
    for (int i = 1; i <= defs.nr_of_pictures; ++i) {
        const std::string section = "pict" + std::to_string(i);
        NReadIniString(ini, inifname, section, "frame_name", p.frame_name);
        NReadIniString(ini, inifname, section, "picture_file", p.picture_file);
        NReadIniInt(ini, inifname, section, "left", p.left);
        NReadIniInt(ini, inifname, section, "top", p.top);
        NReadIniInt(ini, inifname, section, "width", p.width);
        NReadIniInt(ini, inifname, section, "height", p.height);
        defs.pictures[i] = p;
    }
}

void ReadScriptLabels(IniReader& ini, const std::string& inifname, Definitions& defs)
{
    NReadIniInt(ini, inifname, "Info", "nr_of_labels", defs.nr_of_labels);
    if (defs.nr_of_labels <= 0) return;
    defs.labels.redim(defs.nr_of_labels);
    // As for pictures: a missing key keeps the previous section's value.
    LABELINFO l;
    for (int i = 1; i <= defs.nr_of_labels; ++i) {
        const std::string section = "label" + std::to_string(i);
        NReadIniString(ini, inifname, section, "frame_name", l.frame_name);
        NReadIniString(ini, inifname, section, "text", l.text);
        NReadIniString(ini, inifname, section, "font", l.font);
        NReadIniString(ini, inifname, section, "colour", l.colour);
        NReadIniInt(ini, inifname, section, "left", l.left);
        NReadIniInt(ini, inifname, section, "top", l.top);
        NReadIniInt(ini, inifname, section, "width", l.width);
        NReadIniInt(ini, inifname, section, "height", l.height);
        NReadIniInt(ini, inifname, section, "size", l.size);
        defs.labels[i] = l;
    }
}

// Takes signed and unsigned 32-bit forms of the same bits: "&H80000005" is parsed as -2147483643
// and the casts turn it back into 0x80000005. Text that is not numeric or does not fit returns
// false and leaves colour unchanged.
bool ParseColour(std::string_view text, uint32_t& colour)
{
    const NumberParse num = parseNumber(text);
    if (!num.ok) return false;
    const double v = roundHalfEven(num.value);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max()) return false;
    colour = v < 0 ? static_cast<uint32_t>(static_cast<int32_t>(v)) : static_cast<uint32_t>(v);
    return true;
}

// ---- the program INI file ----------------------------------------------------------

int16_t ReadIniInt(const std::string& inifname, const std::string& section,
                   const std::string& key, int16_t& Value)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(inifname), ec)) return 0;
    std::ifstream in(inifname, std::ios::binary);
    std::string line;
    bool inSection = false;
    const std::string wantedSection = fold(section);
    const std::string wantedKey = fold(key);
    long long result = 0;
    bool found = false;
    while (!found && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view l = line;
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (l.empty() || l.front() == ';') continue;
        if (l.front() == '[') {
            const auto close = l.find(']');
            // A header without its closing bracket matches no section, so the lines after it are
            // skipped until the next header.
            inSection = close != std::string_view::npos &&
                        fold(trimBlanks(l.substr(1, close - 1))) == wantedSection;
            continue;
        }
        if (!inSection) continue;
        const auto eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        if (fold(trimBlanks(l.substr(0, eq))) != wantedKey) continue;
        found = true;
        // Leading whole number of the value, as the platform's reader takes it.
        std::string_view v = trimBlanks(l.substr(eq + 1));
        bool negative = false;
        if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
            negative = v.front() == '-';
            v.remove_prefix(1);
        }
        std::size_t digits = 0;
        while (digits < v.size() && v[digits] >= '0' && v[digits] <= '9') ++digits;
        // "12abc" gives 12 and "abc" gives 0. Ten digits or more are not converted; they could not
        // fit 16 bits unless padded with zeros, and count as 0.
        if (digits == 0 || digits > 9) {
            result = 0;
        } else {
            std::from_chars(v.data(), v.data() + digits, result);
            if (negative) result = -result;
        }
    }
    if (result < std::numeric_limits<int16_t>::min() || result > std::numeric_limits<int16_t>::max())
        result = 0;  // not a port number
    // Written even when the key was not found, so the caller's earlier value is replaced by 0 once
    // the file exists.
    Value = static_cast<int16_t>(result);
    return 1;
}

int16_t GetCOMport()
{
    const std::string ini = programIniFile().string();
    int16_t port = 0;
    if (ReadIniInt(ini, "Communication", "Comport", port) != 0) return port;
    return 0;
}

} // namespace kv
