/*
 * Plays the instrument's side of the service protocol on plain byte strings. The definition,
 * profile, parameter and Flash loaders fill the status registers and the parameter and Flash
 * memory. Bytes then enter through feed, which cuts them into frames; handleFrame checks and
 * splits each frame, and a measure, value, status or packet handler answers through send to the
 * output callback. Faults are consulted along the way and mostly disarm themselves or count down
 * as they fire. Load the definition first, because it discards the parameters and values held so
 * far.
 */
#include "InstrumentSim.h"
#include "EchoProfileStream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kv::sim {
namespace {

constexpr char kStx = '\x02';
constexpr char kCr = '\r';

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts an optional sign followed by digits only, with blanks around it. The digit check is
// needed because std::stoi alone would read "12abc" as 12; the catch covers numbers too large for
// int. On failure out keeps its old value, which callers use to keep a default.
bool toInt(const std::string& text, int& out) {
    const std::string t = trim(text);
    if (t.empty()) return false;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    for (std::size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    try {
        out = std::stoi(t);
    } catch (...) {
        return false;
    }
    return true;
}

// A whole INI file: section (lower case) -> key (lower case) -> value, plus
// the keys in file order per section. Comments start with ';'.
struct Ini {
    // On a repeated key emplace keeps the first value here, while ordered holds every occurrence
    // with the key as written.
    std::map<std::string, std::map<std::string, std::string>> values;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> ordered;
    bool load(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        std::string line, section;
        while (std::getline(in, line)) {
            std::string t = trim(line);
            if (t.empty() || t[0] == ';') continue;
            if (t[0] == '[') {
                // For "[Info]" close is 5, so four characters from index 1 give "Info". Without a
                // closing bracket the rest of the line is the section name.
                const auto close = t.find(']');
                section = lower(trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
                continue;
            }
            const auto eq = t.find('=');
            if (eq == std::string::npos) continue;
            std::string key = trim(t.substr(0, eq));
            std::string value = t.substr(eq + 1);
            if (const auto semi = value.find(';'); semi != std::string::npos) value = value.substr(0, semi);
            value = trim(value);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            values[section].emplace(lower(key), value);
            ordered[section].emplace_back(key, value);
        }
        return true;
    }
    // Section and key are lowered to match what load stored. Empty text comes back both for a
    // missing key and for a key with an empty value, so callers cannot tell the two apart.
    std::string get(const std::string& section, const std::string& key) const {
        auto s = values.find(lower(section));
        if (s == values.end()) return {};
        auto k = s->second.find(lower(key));
        return k == s->second.end() ? std::string() : k->second;
    }
};

} // namespace

InstrumentSim::InstrumentSim() {
    // Lets status reads be answered before any definition is loaded. A status read gets a reply
    // only for registers present in this map, so S003, S006 and S010 stay unanswered until a
    // profile, an option or setStatus adds them.
    status_ = {{"S000", "SIM"},  {"S001", "1.00"}, {"S002", "0"},    {"S004", "0022"}, {"S005", "0000"},
               {"S007", "1"},    {"S008", "80000"}, {"S009", "0003"}, {"S011", "1.00"}};
}

bool InstrumentSim::loadDefinition(const std::filesystem::path& cfg, std::string* error) {
    Ini ini;
    if (!ini.load(cfg)) {
        if (error) *error = "cannot read " + cfg.string();
        return false;
    }
    // The registers are updated before the parameter count is checked, so a definition without
    // parameters returns false with these already changed and the old parameters still in place.
    productName_ = ini.get("Info", "product_name");
    status_["S000"] = productName_;
    if (auto v = ini.get("Info", "software_version"); !v.empty()) status_["S001"] = v;
    if (auto v = ini.get("Info", "boot_version"); !v.empty()) status_["S011"] = v;
    int count = 0;
    if (!toInt(ini.get("Info", "nr_of_params"), count) || count <= 0) {
        if (error) *error = cfg.string() + ": no parameters";
        return false;
    }
    // Drops all values too, not just the definitions, so profiles and parameter files have to be
    // loaded after this.
    params_.clear();
    order_.clear();
    for (int i = 1; i <= count; ++i) {
        SimParam p;
        p.name = ini.get("Params", "prm" + std::to_string(i));
        if (p.name.empty()) continue;
        int n = 0;
        // toInt leaves n alone on failure and the && then skips the assignment, so a missing or
        // non-positive count keeps the default of 1. The limits of 32 points and 40 marks are the
        // same ones loadParameterFile uses when it fills cells.
        if (toInt(ini.get(p.name, "nr_of_points"), n) && n > 0) p.points = std::min(n, 32);
        if (toInt(ini.get(p.name, "nr_of_marks"), n) && n > 0) p.marks = std::min(n, 40);
        p.ptm = ini.get(p.name, "mapPTM") == "1";
        p.units = ini.get(p.name, "units");
        params_[p.name] = p;
        // The map sorts by name, so order_ is what preserves the definition's sequence for the
        // parameter upload.
        order_.push_back(p.name);
    }
    return true;
}

// Applies the sections in a fixed order: registers, units, values, then faults. There is no
// rollback: when an entry is refused, those before it stay applied.
bool InstrumentSim::loadProfile(const std::filesystem::path& profile, std::string* error) {
    Ini ini;
    if (!ini.load(profile)) {
        if (error) *error = "cannot read " + profile.string();
        return false;
    }
    for (const auto& [key, value] : ini.ordered["status"]) {
        // Only the registers the instrument has (S000 to S011).
        const std::string k = lower(trim(key));
        // The length and first letter are tested before applyFault because that method also takes
        // fault options; without the test, "echo" under [Status] would switch on a fault.
        if (k.size() != 4 || k[0] != 's' || !applyFault(key + "=" + value, error)) {
            if (error) *error = profile.string() + ": [Status] " + key + ": status registers are S000 to S011";
            return false;
        }
    }
    for (const auto& [key, value] : ini.ordered["units"]) params_[key].units = value;
    for (const auto& [key, value] : ini.ordered["values"]) {
        std::string name = key;
        int point = 1, mark = 1;
        // "P001/2/3" sets point 2, mark 3 of P001; "P001/2" sets point 2, mark 1; plain "P001"
        // sets point 1, mark 1. Indexes that are not numbers fall back to 1.
        if (const auto slash = key.find('/'); slash != std::string::npos) {
            name = key.substr(0, slash);
            const std::string rest = key.substr(slash + 1);
            const auto slash2 = rest.find('/');
            if (!toInt(rest.substr(0, slash2), point)) point = 1;
            if (slash2 != std::string::npos && !toInt(rest.substr(slash2 + 1), mark)) mark = 1;
        }
        setValue(name, point, mark, value);
    }
    for (const auto& [key, value] : ini.ordered["faults"]) {
        // An entry with an empty value is passed as the bare name, so it gets the meaning the
        // option has when it stands alone.
        if (!applyFault(value.empty() ? key : key + "=" + value, error)) return false;
    }
    return true;
}

namespace {

// The fault options that count something: name=N, N a whole number 0 or
// more; the name alone is 1.
struct CountedFault {
    const char* name;
    // A pointer to member lets one table row name the field it sets, so a further counted option
    // needs only a row in the table below and no branch in setFault.
    int Faults::*count;
};
const CountedFault kCountedFaults[] = {
    {"badchecksum", &Faults::badChecksums},      {"split", &Faults::splitBytes},
    {"drop", &Faults::dropRequests},             {"cut", &Faults::cutAfterRequests},
    {"damage", &Faults::damagePacket},           {"loseblock", &Faults::loseBlockRequest},
    {"packetpause", &Faults::pauseAfterPackets}, {"packetcut", &Faults::cutAfterPackets},
    {"hangup", &Faults::hangupAfterPackets},
};

// The fault options that switch something on (the name alone, or any value
// but 0) or off (=0).
struct SwitchedFault {
    const char* name;
    bool Faults::*on;
};
const SwitchedFault kSwitchedFaults[] = {
    {"lowercase", &Faults::lowerCaseChecksum},
    {"echo", &Faults::localEcho},
    {"echobad", &Faults::echoBadChecksum},
};

// N of a counted option into target: 1 when arg is empty; false (target
// unchanged) when it is not a whole number 0 or more.
bool readFaultCount(const std::string& arg, int& target) {
    int n = 0;
    if (arg.empty()) {
        target = 1;
        return true;
    }
    if (!toInt(arg, n) || n < 0) return false;
    target = n;
    return true;
}

// s000 to s011 (the name in lower case): a status register the instrument has.
bool isStatusRegister(const std::string& name) {
    // The three digit tests run before std::stoi, so the conversion cannot throw. S011 passes and
    // S012 does not.
    return name.size() == 4 && name[0] == 's' && std::isdigit(static_cast<unsigned char>(name[1])) &&
           std::isdigit(static_cast<unsigned char>(name[2])) && std::isdigit(static_cast<unsigned char>(name[3])) &&
           std::stoi(name.substr(1)) <= 11;
}

// The fault option name (lower case) with its value arg applied to f and
// block; false for an unknown name or a value it does not take, why then
// saying what it takes where that helps.
bool setFault(const std::string& name, const std::string& arg, Faults& f, int& block, std::string& why) {
    for (const CountedFault& c : kCountedFaults)
        if (name == c.name) return readFaultCount(arg, f.*c.count);
    for (const SwitchedFault& s : kSwitchedFaults)
        if (name == s.name) {
            f.*s.on = arg != "0";
            return true;
        }
    int n = 0;
    if (name == "silence") {
        // Unlike the counted options, the bare name here means silence for good, not 1. A later
        // silence=0 clears only the request count; silentForever stays set until the options are
        // cleared.
        if (lower(trim(arg)) == "all" || arg.empty()) {
            f.silentForever = true;
            return true;
        }
        return readFaultCount(arg, f.silentRequests);
    }
    if (name == "stray") {
        f.strayBytes = arg.empty() ? std::string("#?") : arg;
        return true;
    }
    // Uses toInt directly because the offset may be negative; the bare name is refused, as there
    // is no default offset.
    if (name == "pointoffset") return toInt(arg, f.replyPointOffset);
    if (name == "late") {
        if (toInt(arg, n) && n >= 0 && n <= 60000) {
            f.replyDelayMs = n;
            return true;
        }
        why = "late takes 0 to 60000 ms";
        return false;
    }
    if (name == "packetsilence") {
        // The name alone: silence at once.
        if (!readFaultCount(arg, f.silenceAfterPackets)) return false;
        // readFaultCount turned the empty argument into 1, which would let one packet through
        // first; 0 makes the very first packet trigger the silence.
        if (arg.empty()) f.silenceAfterPackets = 0;
        return true;
    }
    if (name == "block") {
        // A block holds 1 to 20 packets; an instrument asking for more (up
        // to 999, the request's three digits) is a fault the program caps.
        if (readFaultCount(arg, block) && block >= 1 && block <= 999) return true;
        why = "block takes 1 to 999 packets";
        return false;
    }
    if (name == "clear") {
        // The download block size is kept outside Faults, so it keeps its value here.
        f = Faults{};
        return true;
    }
    if (name.size() == 4 && name[0] == 's') why = "status registers are S000 to S011";
    return false;
}

} // namespace

bool InstrumentSim::applyFault(const std::string& option, std::string* error) {
    const auto eq = option.find('=');
    const std::string name = lower(trim(option.substr(0, eq)));
    const std::string arg = eq == std::string::npos ? std::string() : option.substr(eq + 1);
    // Registers are handled ahead of the fault options and take any text, an empty one included.
    // Only the leading letter needs raising, since the rest is digits: "s002=1" sets "S002".
    if (isStatusRegister(name)) {
        std::string reg = name;
        reg[0] = 'S';
        status_[reg] = arg;
        return true;
    }
    // Worked out on copies: an option refused changes nothing.
    Faults f = faults_;
    int block = downloadBlock_;
    std::string why;
    if (!setFault(name, arg, f, block, why)) {
        if (error) *error = "unknown or malformed fault option \"" + option + "\"" + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    faults_ = f;
    downloadBlock_ = block;
    return true;
}

std::string InstrumentSim::status(const std::string& reg) const {
    auto it = status_.find(reg);
    return it == status_.end() ? std::string() : it->second;
}

std::string InstrumentSim::value(const std::string& name, int point, int mark) const {
    auto p = params_.find(name);
    if (p == params_.end()) return {};
    auto v = p->second.values.find({point, mark});
    return v == p->second.values.end() ? std::string() : v->second;
}

int InstrumentSim::pointsOf(const std::string& name) const {
    auto p = params_.find(name);
    return p == params_.end() ? 0 : p->second.points;
}

bool InstrumentSim::loadFlash(const std::filesystem::path& hexFile, std::string* error) {
    std::ifstream in(hexFile, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + hexFile.string();
        return false;
    }
    // Cleared only once the file is open, so an unreadable file leaves the previous image in
    // place.
    flash_.clear();
    std::string line;
    while (std::getline(in, line)) {
        // The file is read in binary mode, so CR LF line ends leave a CR that would otherwise
        // travel inside the Flash packets.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        flash_.push_back(line);
    }
    return true;
}

// Record layout as read here: the name in bytes 0 to 19, the point at 20, the mark at 22 and the
// value from 34 to the record's end, so 10 or 20 characters. The first record is the header and is
// skipped, as is an incomplete record at the end of the file.
int InstrumentSim::loadParameterFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) bytes.clear();
    auto int16At = [&](size_t off) {
        // Low byte first. The cast to a signed 16-bit type is what turns the bytes FF FF into -1,
        // the mark of a single point.
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[off]) | (static_cast<uint8_t>(bytes[off + 1]) << 8));
    };
    auto textAt = [&](size_t off, size_t len) { return trim(bytes.substr(off, len)); };
    if (bytes.size() < 44) {
        if (error) *error = "cannot read parameter file " + file.string();
        return -1;
    }
    // The header's point field says the form: 2 for 54-byte records.
    const size_t recordSize = int16At(20) == 2 ? 54 : 44;
    const size_t valueLen = recordSize - 34;
    int set = 0;
    for (size_t off = recordSize; off + recordSize <= bytes.size(); off += recordSize) {
        const std::string name = textAt(off, 20);
        auto it = params_.find(name);
        if (it == params_.end()) continue;
        const SimParam& p = it->second;
        const int point = int16At(off + 20), mark = int16At(off + 22);
        const std::string value = textAt(off + 34, valueLen);
        // A blank value leaves the cell as it was instead of emptying it.
        if (value.empty()) continue;
        // -1 marks a single point (mark); 0 addresses all of them.
        const int p0 = point > 0 ? point : 1, p1 = point > 0 ? point : (point == 0 ? p.points : 1);
        const int m0 = mark > 0 ? mark : 1, m1 = mark > 0 ? mark : (mark == 0 ? p.marks : 1);
        for (int pt = p0; pt <= std::min(p1, 32); ++pt)
            for (int mk = m0; mk <= std::min(m1, 40); ++mk) {
                setValue(name, pt, mk, value);
                // Counts cells, not records: one record with point 0 and mark 0 for a parameter of
                // 4 points and 2 marks adds 8.
                ++set;
            }
    }
    return set;
}

void InstrumentSim::setValue(const std::string& name, int point, int mark, const std::string& value) {
    // Creates an unknown parameter with one point and one mark. Such a parameter can be read and
    // written but is not in order_, so a parameter upload leaves it out.
    auto& p = params_[name];
    if (p.name.empty()) p.name = name;
    p.values[{point, mark}] = value;
}

// The two hex digits bring the 8-bit sum of type, payload and check value to 0; STX and CR are not
// counted. For type 9 and payload "\10\" the sum is 386, 386 % 256 is 130, and 256 - 130 = 126
// gives "7E".
std::string InstrumentSim::frame(int type, const std::string& payload, bool lowerCase) {
    char typeText[8];
    std::snprintf(typeText, sizeof typeText, "%02d", type);
    std::string body = std::string(typeText) + payload;
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char check[4];
    // The outer % 256 handles a sum that is already a multiple of 256: the check value must then
    // be "00", whereas 256 would print as three digits.
    std::snprintf(check, sizeof check, lowerCase ? "%02x" : "%02X", (256u - sum % 256u) % 256u);
    return std::string(1, kStx) + body + check + kCr;
}

bool InstrumentSim::checksumOk(const std::string& f) {
    // Six bytes is the smallest frame: STX, two type digits, two check digits and CR. handleFrame
    // relies on this minimum when it cuts out the payload.
    if (f.size() < 6 || f.front() != kStx || f.back() != kCr) return false;
    unsigned sum = 0;
    // Stops before the last three bytes, the two check digits and the CR.
    for (std::size_t i = 1; i + 3 < f.size(); ++i) sum += static_cast<unsigned char>(f[i]);
    unsigned check = 0;
    for (std::size_t i = f.size() - 3; i < f.size() - 1; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i])));
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        check = check * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return (sum + check) % 256u == 0;
}

// Bytes may come in pieces of any size, so rx_ keeps an unfinished frame until a later call
// completes it, and the loop goes on until no complete frame or shot line is left.
void InstrumentSim::feed(const std::string& bytes) {
    if (recorder_) recorder_(bytes);
    rx_ += bytes;
    for (;;) {
        if (awaitingShot_) {
            const auto end = rx_.find(kCr);
            const auto stx = rx_.find(kStx);
            // An STX ahead of the next CR means the program gave up on the shot and began a new
            // frame. Without this test the start of that frame would be taken for the shot text.
            if (stx != std::string::npos && (end == std::string::npos || stx < end)) {
                awaitingShot_ = false;  // a new frame instead of the shot line
                rx_.erase(0, stx);
                continue;
            }
            if (end == std::string::npos) return;
            const std::string shot = rx_.substr(0, end);
            rx_.erase(0, end + 1);
            awaitingShot_ = false;
            answerMeasure(1, shot);
            continue;
        }
        const auto stx = rx_.find(kStx);
        if (stx == std::string::npos) {
            rx_.clear();  // wake-up characters and noise
            return;
        }
        // Removes whatever stands before the STX, such as the LF some requests send after their
        // CR.
        rx_.erase(0, stx);
        const auto cr = rx_.find(kCr);
        if (cr == std::string::npos) return;
        const std::string f = rx_.substr(0, cr + 1);
        rx_.erase(0, cr + 1);
        if (takeMeasureRequest(f)) continue;
        handleFrame(f);
    }
}

// Runs before handleFrame because measure requests carry no checksum and would be rejected there.
// Ordinary frames have type 09, so they do not match these forms.
bool InstrumentSim::takeMeasureRequest(const std::string& f) {
    // A request may open with a run of STX bytes; feed cuts at the first one, so the others are
    // still in f.
    const auto first = f.find_first_not_of(kStx);
    if (first == std::string::npos) return false;
    const std::string body = f.substr(first, f.size() - 1 - first);  // without the CR
    if (body == "16" || body == "VELMORA") {
        received_.push_back(f);
        awaitingShot_ = true;  // the shot letter follows on its own line
        return true;
    }
    // Point as three digits, then the shot letter.
    if (body.size() >= 6 && body.compare(0, 2, "16") == 0 &&
        std::all_of(body.begin() + 2, body.begin() + 5, [](unsigned char c) { return std::isdigit(c) != 0; })) {
        received_.push_back(f);
        answerMeasure(std::stoi(body.substr(2, 3)), body.substr(5));
        return true;
    }
    return false;
}

std::string InstrumentSim::echoProfile(int point, const std::string& shot) const {
    EchoShot s;
    s.deviceCode = "SIM";
    if (!productName_.empty()) s.model = productName_;
    s.withEcho = shot != "I";  // a noise shot hears no echo
    s.badChecksum = faults_.echoBadChecksum;
    std::string text = value("P006", point, 1);
    // A point without its own P006 value uses that of point 1. If that is missing too, or the
    // number is not between 0 and 1000, the default distance of EchoShot stays.
    if (text.empty()) text = value("P006", 1, 1);
    // strtod is given a point as the decimal sign, so "4,50" is read as 4.5.
    std::replace(text.begin(), text.end(), ',', '.');
    char* end = nullptr;
    const double empty = std::strtod(text.c_str(), &end);
    if (!text.empty() && end != text.c_str() && empty > 0 && empty < 1000) s.emptyMetres = empty;
    return buildEchoProfileStream(s);
}

void InstrumentSim::answerMeasure(int point, const std::string& shot) {
    // Recorded before the silence checks, so a test can see what was asked even when nothing is
    // answered; measures_ counts only the requests answered.
    lastShot_ = shot;
    lastMeasurePoint_ = point;
    if (faults_.silentForever) return;
    if (faults_.silentRequests > 0) {
        --faults_.silentRequests;
        return;
    }
    ++measures_;
    // Goes out through send and not reply, so splitting applies, but the checksum, cut and
    // stray-byte faults for replies do not.
    send(echoProfile(point, shot));
}

// Turns the index fields of a request into a cell, with empty fields meaning 1. For a ptm
// parameter the mark sits inside pointField and markField is ignored: "2:15" is point 2, mark 15.
// For the others a 0 also means 1, and anything beyond the defined points and marks is refused.
bool InstrumentSim::resolveIndex(const SimParam& p, const std::string& pointField, const std::string& markField,
                                 int& point, int& mark) const {
    point = 1;
    mark = 1;
    if (p.ptm) {
        const auto colon = pointField.find(':');
        if (colon == std::string::npos) return toInt(pointField, point) || pointField.empty();
        if (!toInt(pointField.substr(0, colon), point)) return false;
        if (!toInt(pointField.substr(colon + 1), mark)) mark = 1;
        return point >= 1 && point <= 2 && mark >= 1 && mark <= 20;
    }
    if (!pointField.empty() && !toInt(pointField, point)) return false;
    if (!markField.empty() && !toInt(markField, mark)) return false;
    if (point == 0) point = 1;
    if (mark == 0) mark = 1;
    return point >= 1 && point <= p.points && mark >= 1 && mark <= p.marks;
}

void InstrumentSim::handleFrame(const std::string& f) {
    received_.push_back(f);
    // The length test comes first because substr would throw on a string shorter than its start
    // position. A rejected frame gets no reply, so the sender has to run into its timeout.
    if (f.size() < 3 || f.substr(1, 2) != "09" || !checksumOk(f)) {
        ++rejected_;
        // A damaged packet of a download still takes its place in the block.
        if (!faults_.silentForever &&
            (packetMode_ == PacketMode::ParamDownload || packetMode_ == PacketMode::FlashDownload))
            downloadPacket({}, true);
        return;
    }
    // Fields between the type digits and the checksum.
    std::vector<std::string> fields;
    const std::string payload = f.substr(3, f.size() - 6);
    if (payload.empty() || payload.front() != '\\' || payload.back() != '\\') {
        ++rejected_;
        return;
    }
    std::size_t start = 1;
    // The payload ends in a backslash, so find succeeds on every pass. Empty fields are kept,
    // which holds the positions: "\11\P001\2\\m\3.5\" gives 11, P001, 2, an empty mark, m and 3.5.
    while (start < payload.size()) {
        const auto bs = payload.find('\\', start);
        fields.push_back(payload.substr(start, bs - start));
        start = bs + 1;
    }
    ++requests_;
    // The order of these faults matters: a dropped request is not even echoed, while a silent
    // instrument still echoes the frame before it stays quiet.
    if (faults_.dropRequests > 0) {
        --faults_.dropRequests;
        return;
    }
    if (faults_.localEcho) send(f);
    if (faults_.silentForever) return;
    if (faults_.silentRequests > 0) {
        --faults_.silentRequests;
        return;
    }
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    const std::string cmd = field(0);
    const bool programMode = status("S002") == "1";
    if (handlePacketFrame(cmd, fields, false)) return;
    if (cmd == "1" || cmd == "11") {
        auto it = params_.find(field(1));
        if (it == params_.end()) return;
        SimParam& p = it->second;
        int point = 1, mark = 1;
        if (!resolveIndex(p, field(2), field(3), point, mark)) return;
        // In run mode a write changes nothing and is answered like a read, so the reply shows the
        // old value.
        if (cmd == "11" && programMode) {
            std::string v = field(5);
            // Writing P999 empties the values of every parameter; their definitions and units
            // stay.
            if (p.name == "P999") {
                for (auto& [name, q] : params_) q.values.clear();
            } else {
                p.values[{point, mark}] = v;
            }
        }
        // The point field goes back as it was received, not as resolved, unless an offset is set:
        // with offset 1, point "2" is answered as "3" and "2:15" as "3:15".
        std::string pointField = field(2);
        if (faults_.replyPointOffset != 0) {
            pointField = p.ptm ? std::to_string(point + faults_.replyPointOffset) + ":" + std::to_string(mark)
                               : std::to_string(point + faults_.replyPointOffset);
        }
        std::string units = field(4).empty() ? p.units : field(4);
        std::string v = value(p.name, point, mark);
        if (v.empty() && p.name != "P999") v = "0";
        reply(frame(9, "\\15\\" + p.name + "\\" + pointField + "\\" + field(3) + "\\" + units + "\\" + v + "\\",
                    faults_.lowerCaseChecksum));
    } else if (cmd == "10") {
        reply(frame(programMode ? 1 : 0, "\\10\\", faults_.lowerCaseChecksum));
    } else if (cmd == "50") {
        auto it = status_.find(field(1));
        if (it == status_.end()) return;
        reply(frame(9, "\\70\\" + it->first + "\\" + it->second + "\\", faults_.lowerCaseChecksum));
    } else if (cmd == "60") {
        const std::string reg = field(1);
        // S002 is the only register the program can write, and only with 0 or 1. Any other write
        // is ignored, and the reply reports the value the register really holds.
        if (reg == "S002" && (field(2) == "0" || field(2) == "1")) status_[reg] = field(2);
        reply(frame(9, "\\70\\" + reg + "\\" + status(reg) + "\\", faults_.lowerCaseChecksum));
    }
}

// ---------------------------------------------------------------- packet mode

bool InstrumentSim::handlePacketFrame(const std::string& cmd, const std::vector<std::string>& fields, bool damaged) {
    // Returns true for every packet command, also for one ignored because no matching transfer is
    // running, so that handleFrame does not look at it further.
    const bool uploading = packetMode_ == PacketMode::ParamUpload || packetMode_ == PacketMode::FlashUpload;
    const bool downloading = packetMode_ == PacketMode::ParamDownload || packetMode_ == PacketMode::FlashDownload;
    if (cmd == "20") {
        startUpload(PacketMode::ParamUpload);
    } else if (cmd == "25") {
        startUpload(PacketMode::FlashUpload);
    } else if (cmd == "21") {
        startDownload(PacketMode::ParamDownload);
    } else if (cmd == "26") {
        startDownload(PacketMode::FlashDownload);
    } else if (cmd == "22") {
        if (!uploading) return true;
        ++blockRequests_;
        if (blockRequests_ == faults_.loseBlockRequest) {
            // Disarmed after one hit, so when the program asks again the block goes out.
            faults_.loseBlockRequest = -1;
            return true;
        }
        // With 45 packets the blocks start at 0, 20 and 40. At 40 the length is 5, the end is
        // reached, and a further request is ignored.
        if (blockStart_ + blockLen_ >= uploadPackets_.size()) return true;  // the end went out already
        blockStart_ += blockLen_;
        sendBlock();
    } else if (cmd == "23") {
        if (!uploading) return true;
        ++blocksResent_;
        // blockStart_ has not moved, so the same block goes out again. Its packets count anew in
        // packetsSent_, which the packet-numbered faults go by.
        sendBlock();
    } else if (cmd == "24") {
        endPacketMode();
    } else if (cmd == "30" || cmd == "31" || cmd == "32") {
        if (downloading) downloadPacket(fields, damaged);
    } else {
        return false;
    }
    return true;
}

void InstrumentSim::startUpload(PacketMode mode) {
    packetMode_ = mode;
    uploadPackets_.clear();
    if (mode == PacketMode::ParamUpload) {
        for (const auto& name : order_) {
            const SimParam& p = params_[name];
            for (int point = 1; point <= p.points; ++point) {
                for (int mark = 1; mark <= p.marks; ++mark) {
                    std::string pointField, markField;
                    if (p.ptm) pointField = std::to_string(point) + ":" + std::to_string(mark);
                    else {
                        // Point and mark are named only when the parameter has more than one of
                        // them; otherwise the field stays empty.
                        if (p.points > 1) pointField = std::to_string(point);
                        if (p.marks > 1) markField = std::to_string(mark);
                    }
                    std::string v = value(name, point, mark);
                    if (v.empty() && name != "P999") v = "0";
                    uploadPackets_.push_back("\\30\\" + name + "\\" + pointField + "\\" + markField + "\\" + p.units +
                                             "\\" + v + "\\");
                }
            }
        }
    } else {
        for (const auto& line : flash_) uploadPackets_.push_back("\\32\\2\\" + line + "\\");
    }
    blockStart_ = 0;
    blockLen_ = 0;
    packetsSent_ = 0;
    blockRequests_ = 0;
    // The first block goes out without being asked for; each further one waits for "\22\".
    sendBlock();
}

void InstrumentSim::sendBlock() {
    const std::size_t total = uploadPackets_.size();
    // The inner min keeps the unsigned subtraction from wrapping round if blockStart_ lies beyond
    // the end.
    blockLen_ = std::min<std::size_t>(20, total - std::min(blockStart_, total));
    std::vector<std::string> block(uploadPackets_.begin() + static_cast<std::ptrdiff_t>(blockStart_),
                                   uploadPackets_.begin() + static_cast<std::ptrdiff_t>(blockStart_ + blockLen_));
    // The end record is added to the copy, on top of the up to 20 packets: 40 packets make one
    // block of 20 and one of 21. An empty upload consists of this record alone.
    if (blockStart_ + blockLen_ >= total) block.push_back("\\31\\");
    for (const auto& payload : block) {
        if (faults_.silentForever) return;
        ++packetsSent_;
        std::string f = frame(9, payload, faults_.lowerCaseChecksum);
        // True once, when the packet about to go out is number after + 1 or later. With 3, three
        // packets leave and the fourth triggers the fault; setting it to -1 lets a repeated block
        // pass.
        auto reached = [this](int& after) {
            if (after < 0 || packetsSent_ <= after) return false;
            after = -1;
            return true;
        };
        if (reached(faults_.silenceAfterPackets)) {
            faults_.silentForever = true;
            return;
        }
        if (reached(faults_.pauseAfterPackets)) return;  // the rest of this block is lost
        if (reached(faults_.cutAfterPackets)) {
            send(f.substr(0, f.size() / 2));
            return;
        }
        if (reached(faults_.hangupAfterPackets)) {
            send(f.substr(0, f.size() / 2));
            faults_.silentForever = true;
            return;
        }
        if (packetsSent_ == faults_.damagePacket) {
            faults_.damagePacket = -1;
            // The last check digit, just before the CR. The swap below gives a different digit
            // whatever it was, so the checksum is sure to fail.
            char& d = f[f.size() - 2];
            d = d == '0' ? '1' : '0';
        }
        send(f);
    }
}

void InstrumentSim::startDownload(PacketMode mode) {
    packetMode_ = mode;
    packetsReceived_ = 0;
    blockRequests_ = 0;
    downloadedFlash_.clear();
    // In a download the instrument sets the pace: the program sends a block only after this
    // request.
    askBlock();
}

void InstrumentSim::askBlock() {
    blockReceived_ = 0;
    blockDamaged_ = false;
    blockEnded_ = false;
    pending_.clear();
    ++blockRequests_;
    // The block state is already reset at this point, so packets that arrive anyway are still
    // collected.
    if (blockRequests_ == faults_.loseBlockRequest) {
        faults_.loseBlockRequest = -1;
        return;
    }
    send(frame(9, "\\22\\" + std::to_string(downloadBlock_) + "\\", faults_.lowerCaseChecksum));
}

// Collects packets until the block is full or the end record arrives, then stores the block or
// asks for it again. Nothing is stored before the whole block is sound, because a repeated block
// would otherwise add its Flash lines twice.
void InstrumentSim::downloadPacket(const std::vector<std::string>& fields, bool damaged) {
    ++packetsReceived_;
    auto reached = [this](int& after) {
        if (after < 0 || packetsReceived_ <= after) return false;
        after = -1;
        return true;
    };
    if (reached(faults_.silenceAfterPackets)) {
        faults_.silentForever = true;
        return;
    }
    if (reached(faults_.hangupAfterPackets)) {
        const std::string f = frame(9, "\\22\\" + std::to_string(downloadBlock_) + "\\");
        send(f.substr(0, f.size() / 2));
        faults_.silentForever = true;
        return;
    }
    if (packetsReceived_ == faults_.damagePacket) {
        faults_.damagePacket = -1;
        damaged = true;
    }
    ++blockReceived_;
    if (!fields.empty() && fields[0] == "31") blockEnded_ = true;
    if (damaged) blockDamaged_ = true;
    else pending_.push_back(fields);
    if (blockReceived_ < downloadBlock_ && !blockEnded_) return;

    if (blockDamaged_) {
        // "\23\" asks for the whole block again, the good packets included, so the counters and
        // the collected packets start over. It does not count as a block request.
        ++blocksResent_;
        blockReceived_ = 0;
        blockDamaged_ = false;
        blockEnded_ = false;
        pending_.clear();
        send(frame(9, "\\23\\", faults_.lowerCaseChecksum));
        return;
    }
    for (const auto& p : pending_) {
        auto field = [&](std::size_t i) { return i < p.size() ? p[i] : std::string(); };
        if (field(0) == "30") {
            auto it = params_.find(field(1));
            if (it == params_.end()) continue;
            int point = 1, mark = 1;
            // Records for unknown parameters or cells outside the definition are skipped without
            // stopping the transfer. Unlike a single write, a download does not need program mode.
            if (!resolveIndex(it->second, field(2), field(3), point, mark)) continue;
            it->second.values[{point, mark}] = field(5);
        } else if (field(0) == "32") {
            downloadedFlash_.push_back(field(2));
        }
    }
    pending_.clear();
    if (!blockEnded_) {
        askBlock();
        return;
    }
    ++downloadsDone_;
    if (packetMode_ == PacketMode::FlashDownload) {
        // The new image takes over at the restart, in run mode.
        flash_ = downloadedFlash_;
        ++restarts_;
        status_["S002"] = "0";
    }
    // Done before sending, so the transfer is already closed when the output callback receives
    // "\24\".
    endPacketMode();
    send(frame(9, "\\24\\", faults_.lowerCaseChecksum));
}

// Applies the faults meant for single replies: value, mode and status frames. Packets, block
// requests and echo profiles go straight to send.
void InstrumentSim::reply(const std::string& replyFrame) {
    std::string f = replyFrame;
    if (faults_.badChecksums > 0) {
        --faults_.badChecksums;
        char& d = f[f.size() - 2];
        d = d == '0' ? '1' : '0';
    }
    // With cut=2 two replies leave whole and counted down, and the third is cut in half and
    // followed by silence. -1 means off, so only positive counts are lowered.
    if (faults_.cutAfterRequests == 0) {
        faults_.cutAfterRequests = -1;
        faults_.silentForever = true;
        send(f.substr(0, f.size() / 2));
        return;
    }
    if (faults_.cutAfterRequests > 0) --faults_.cutAfterRequests;
    send(faults_.strayBytes + f);
}

void InstrumentSim::send(const std::string& bytes) {
    if (!out_) return;
    if (faults_.splitBytes <= 0) {
        out_(bytes);
        return;
    }
    // Ten bytes with a split size of 4 leave as 4, 4 and 2, because substr shortens the last piece
    // by itself.
    for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(faults_.splitBytes))
        out_(bytes.substr(i, static_cast<std::size_t>(faults_.splitBytes)));
}

} // namespace kv::sim
