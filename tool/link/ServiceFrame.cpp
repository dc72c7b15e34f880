/*
 * Builds the frames sent to the instrument, checks the ones received, and turns the text of their
 * fields into numbers. BuildPacket and ParseMT09 are the two sides of the same checksum rule. The
 * numeric helpers rest on WireIsNumeric, so a text that fails it is refused before anything is
 * converted. The functions share no state. WireWholeNumber, WireToInt16 and ParseCommSettings
 * leave their out parameter untouched when they return false, while ParseMT09 leaves whatever it
 * had split so far.
 */
#include "ServiceFrame.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kv {

// The sign of mt is dropped and a single digit gets a leading zero, so 9 and -9 both start the
// body with "09". With mt 5 and an empty cmd the sum is 0x30 + 0x35 = 0x65 and the checksum digits
// are "9B", since 0x65 + 0x9B = 0x100.
std::string BuildPacket(int mt, std::string_view cmd) {
    std::string body = std::to_string(mt < 0 ? -mt : mt);
    if (body.size() < 2) body.insert(0, "0");
    body.append(cmd);
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>((0u - sum) & 0xFFu));
    std::string frame;
    frame.reserve(body.size() + 4);
    frame += STX;
    frame += body;
    frame += digits;
    frame += CR;
    return frame;
}

void BuildPacket(int mt, std::string_view cmd, std::string& msg) { msg = BuildPacket(mt, cmd); }

bool ParseMT09(std::string_view msg, std::array<std::string, 11>& parm_fields, int& Index) {
    for (auto& f : parm_fields) f.clear();
    Index = 0;
    unsigned sum = 0;
    const std::size_t L = msg.size();
    // Positions counted from 1; the final character (the CR) is never looked at.
    for (std::size_t i = 1; i < L; ++i) {
        const char ch = msg[i - 1];
        // Keeps the two checksum digits and the CR out of the sum. Written as an addition because
        // L - 2 would wrap round for a message shorter than two characters.
        if (i + 2 < L) sum += static_cast<unsigned char>(ch);
        if (ch == STX) {
            // A second STX starts the parse afresh, so the remains of a frame cut short do not
            // spoil the one after it. Clearing the sum also takes out the STX just added.
            Index = 0;
            for (auto& f : parm_fields) f.clear();
            sum = 0;
        } else if (ch == '\\') {
            ++Index;
            if (Index >= 10) return false;
            parm_fields[Index].clear();
        } else {
            parm_fields[Index] += ch;
        }
    }
    const int check = AscToByte(parm_fields[Index]);
    if (check < 0) return false;
    return ((sum & 0xFFu) + static_cast<unsigned>(check)) % 256u == 0;
}

int Asc2Hex(std::string_view ascii_num) {
    if (ascii_num.empty()) return -1;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(ascii_num[0])));
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int AscToByte(std::string_view ascii_num) {
    const int hi = Asc2Hex(ascii_num);
    if (hi < 0) return -1;
    // A single character leaves an empty view here, which Asc2Hex turns into -1, so "A" is refused
    // and not read as 0x0A.
    const int lo = Asc2Hex(ascii_num.size() > 1 ? ascii_num.substr(1) : std::string_view());
    if (lo < 0) return -1;
    return hi * 16 + lo;
}

std::int64_t Asc2Int(std::string_view ascii_num) {
    std::uint64_t value = 0;
    for (char c : ascii_num) {
        const int d = Asc2Hex(std::string_view(&c, 1));
        if (d < 0) return 0;
        // Tested before the multiplication: the largest value let through, 0x07FFFFFFFFFFFFFF,
        // becomes at most 0x7FFFFFFFFFFFFFFF with one more digit, which still fits.
        if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) >> 4))
            return 0;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return static_cast<std::int64_t>(value);
}

int FrameMessageType(std::string_view frame) {
    if (frame.empty() || frame[0] != STX) return 0;
    std::string_view t = frame.substr(1, 2);
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    int v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
    return v;
}

std::string WireTrim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return std::string(text.substr(b, e - b));
}

std::string FixedText(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

// "5." and ".5" pass, "." and "1e" do not. A second point or any stray character ends the scan
// early and fails the end test, which also keeps out forms strtod would take, such as "inf" or
// "0x10".
bool WireIsNumeric(std::string_view text) {
    std::string t = WireTrim(text);
    if (t.empty()) return false;
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else break;
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        bool expDigits = false;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) expDigits = true;
        if (!expDigits) return false;
    }
    return i == t.size();
}

double WireNumber(std::string_view text) {
    if (!WireIsNumeric(text)) return 0.0;
    const std::string t = WireTrim(text);
    return std::strtod(t.c_str(), nullptr);
}

bool WireWholeNumber(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (!WireIsNumeric(text)) return false;
    const double v = WireNumber(text);
    // The range test comes first: beyond it (infinity included) no
    // conversion to an integer is made.
    if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi))) return false;
    if (std::trunc(v) != v) return false;
    out = static_cast<std::int64_t>(v);
    return true;
}

int WireCommand(std::string_view field) {
    std::int64_t n = 0;
    return WireWholeNumber(field, 0, 9999, n) ? static_cast<int>(n) : -1;
}

bool WireToInt16(std::string_view text, std::int16_t& out) {
    if (!WireIsNumeric(text)) return false;
    // The range is tested after rounding: 2.5 gives 2, 3.5 gives 4, 32767.4 still fits as 32767,
    // and 32767.5 becomes 32768 and is refused.
    const double v = std::nearbyint(WireNumber(text));  // default rounding: halves to even
    if (v < -32768.0 || v > 32767.0) return false;
    out = static_cast<std::int16_t>(v);
    return true;
}

bool ParseCommSettings(std::string_view text, CommSettings& out) {
    std::string parts[4];
    int n = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Stops a fifth part before it would be stored past the end of parts; too few parts are
        // caught after the loop.
        if (n >= 4) return false;
        parts[n++] = WireTrim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                     : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (n != 4) return false;
    CommSettings s;
    auto toInt = [](const std::string& p, int& v) {
        if (p.empty()) return false;
        // from_chars stops at the first character it cannot use, so the end pointer must be
        // compared too, or "9600x" would pass as 9600.
        auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
        return ec == std::errc() && ptr == p.data() + p.size();
    };
    if (!toInt(parts[0], s.baud) || s.baud <= 0) return false;
    if (parts[1].size() != 1) return false;
    s.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    if (std::string_view("NEOMS").find(s.parity) == std::string_view::npos) return false;
    if (!toInt(parts[2], s.dataBits) || s.dataBits < 4 || s.dataBits > 8) return false;
    if (parts[3] != "1" && parts[3] != "1.5" && parts[3] != "2") return false;
    s.stopBits = parts[3];
    out = s;
    return true;
}

} // namespace kv
