#include "InstrumentSim.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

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
    std::string get(const std::string& section, const std::string& key) const {
        auto s = values.find(lower(section));
        if (s == values.end()) return {};
        auto k = s->second.find(lower(key));
        return k == s->second.end() ? std::string() : k->second;
    }
};

} // namespace

InstrumentSim::InstrumentSim() {
    status_ = {{"S000", "SIM"},  {"S001", "1.00"}, {"S002", "0"},    {"S004", "0022"}, {"S005", "0000"},
               {"S007", "1"},    {"S008", "80000"}, {"S009", "0003"}, {"S011", "1.00"}};
}

bool InstrumentSim::loadDefinition(const std::filesystem::path& cfg, std::string* error) {
    Ini ini;
    if (!ini.load(cfg)) {
        if (error) *error = "cannot read " + cfg.string();
        return false;
    }
    productName_ = ini.get("Info", "product_name");
    status_["S000"] = productName_;
    if (auto v = ini.get("Info", "software_version"); !v.empty()) status_["S001"] = v;
    if (auto v = ini.get("Info", "boot_version"); !v.empty()) status_["S011"] = v;
    int count = 0;
    if (!toInt(ini.get("Info", "nr_of_params"), count) || count <= 0) {
        if (error) *error = cfg.string() + ": no parameters";
        return false;
    }
    params_.clear();
    for (int i = 1; i <= count; ++i) {
        SimParam p;
        p.name = ini.get("Params", "prm" + std::to_string(i));
        if (p.name.empty()) continue;
        int n = 0;
        if (toInt(ini.get(p.name, "nr_of_points"), n) && n > 0) p.points = std::min(n, 32);
        if (toInt(ini.get(p.name, "nr_of_marks"), n) && n > 0) p.marks = std::min(n, 40);
        p.ptm = ini.get(p.name, "mapPTM") == "1";
        p.units = ini.get(p.name, "units");
        params_[p.name] = p;
    }
    return true;
}

bool InstrumentSim::loadProfile(const std::filesystem::path& profile, std::string* error) {
    Ini ini;
    if (!ini.load(profile)) {
        if (error) *error = "cannot read " + profile.string();
        return false;
    }
    for (const auto& [key, value] : ini.ordered["status"]) status_[key] = value;
    for (const auto& [key, value] : ini.ordered["units"]) params_[key].units = value;
    for (const auto& [key, value] : ini.ordered["values"]) {
        std::string name = key;
        int point = 1, mark = 1;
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
        if (!applyFault(value.empty() ? key : key + "=" + value, error)) return false;
    }
    return true;
}

bool InstrumentSim::applyFault(const std::string& option, std::string* error) {
    const auto eq = option.find('=');
    const std::string name = lower(trim(option.substr(0, eq)));
    const std::string arg = eq == std::string::npos ? std::string() : option.substr(eq + 1);
    int n = 0;
    auto count = [&](int& target) {
        if (arg.empty()) {
            target = 1;
            return true;
        }
        if (!toInt(arg, n) || n < 0) return false;
        target = n;
        return true;
    };
    bool ok = true;
    if (name == "silence") {
        if (lower(trim(arg)) == "all" || arg.empty()) faults_.silentForever = true;
        else ok = count(faults_.silentRequests);
    } else if (name == "badchecksum") {
        ok = count(faults_.badChecksums);
    } else if (name == "lowercase") {
        faults_.lowerCaseChecksum = arg != "0";
    } else if (name == "echo") {
        faults_.localEcho = arg != "0";
    } else if (name == "stray") {
        faults_.strayBytes = arg.empty() ? std::string("#?") : arg;
    } else if (name == "split") {
        ok = count(faults_.splitBytes);
    } else if (name == "pointoffset") {
        ok = toInt(arg, faults_.replyPointOffset);
    } else if (name == "drop") {
        ok = count(faults_.dropRequests);
    } else if (name == "cut") {
        ok = count(faults_.cutAfterRequests);
    } else if (name == "clear") {
        faults_ = Faults{};
    } else if (name.size() == 4 && name[0] == 's') {
        std::string reg = name;
        reg[0] = 'S';
        status_[reg] = arg;
    } else {
        ok = false;
    }
    if (!ok && error) *error = "unknown or malformed fault option \"" + option + "\"";
    return ok;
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

void InstrumentSim::setValue(const std::string& name, int point, int mark, const std::string& value) {
    auto& p = params_[name];
    if (p.name.empty()) p.name = name;
    p.values[{point, mark}] = value;
}

std::string InstrumentSim::frame(int type, const std::string& payload, bool lowerCase) {
    char typeText[8];
    std::snprintf(typeText, sizeof typeText, "%02d", type);
    std::string body = std::string(typeText) + payload;
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char check[4];
    std::snprintf(check, sizeof check, lowerCase ? "%02x" : "%02X", (256u - sum % 256u) % 256u);
    return std::string(1, kStx) + body + check + kCr;
}

bool InstrumentSim::checksumOk(const std::string& f) {
    if (f.size() < 6 || f.front() != kStx || f.back() != kCr) return false;
    unsigned sum = 0;
    for (std::size_t i = 1; i + 3 < f.size(); ++i) sum += static_cast<unsigned char>(f[i]);
    unsigned check = 0;
    for (std::size_t i = f.size() - 3; i < f.size() - 1; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i])));
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        check = check * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return (sum + check) % 256u == 0;
}

void InstrumentSim::feed(const std::string& bytes) {
    rx_ += bytes;
    for (;;) {
        const auto stx = rx_.find(kStx);
        if (stx == std::string::npos) {
            rx_.clear();  // wake-up characters and noise
            return;
        }
        rx_.erase(0, stx);
        const auto cr = rx_.find(kCr);
        if (cr == std::string::npos) return;
        const std::string f = rx_.substr(0, cr + 1);
        rx_.erase(0, cr + 1);
        handleFrame(f);
    }
}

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
    if (f.size() < 3 || f.substr(1, 2) != "09" || !checksumOk(f)) {
        ++rejected_;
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
    while (start < payload.size()) {
        const auto bs = payload.find('\\', start);
        fields.push_back(payload.substr(start, bs - start));
        start = bs + 1;
    }
    ++requests_;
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
    if (cmd == "1" || cmd == "11") {
        auto it = params_.find(field(1));
        if (it == params_.end()) return;
        SimParam& p = it->second;
        int point = 1, mark = 1;
        if (!resolveIndex(p, field(2), field(3), point, mark)) return;
        if (cmd == "11" && programMode) {
            std::string v = field(5);
            if (p.name == "P999") {
                for (auto& [name, q] : params_) q.values.clear();
            } else {
                p.values[{point, mark}] = v;
            }
        }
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
        if (reg == "S002" && (field(2) == "0" || field(2) == "1")) status_[reg] = field(2);
        reply(frame(9, "\\70\\" + reg + "\\" + status(reg) + "\\", faults_.lowerCaseChecksum));
    }
    // Packet-mode commands are not played yet.
}

void InstrumentSim::reply(const std::string& replyFrame) {
    std::string f = replyFrame;
    if (faults_.badChecksums > 0) {
        --faults_.badChecksums;
        char& d = f[f.size() - 2];
        d = d == '0' ? '1' : '0';
    }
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
    for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(faults_.splitBytes))
        out_(bytes.substr(i, static_cast<std::size_t>(faults_.splitBytes)));
}

} // namespace kv::sim
