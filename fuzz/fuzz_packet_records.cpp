// Packet records (command 30 frames of a parameter transfer). Checked
// against a reader and a writer of the record written here on their own:
//  - the frame is split as the frame rules say (STX restarts, keeping no
//    field split before it, a backslash
//    opens the next field, a tenth one refuses the frame, the checksum
//    field's two hexadecimal digits plus the sum of the characters before
//    the last three make a multiple of 256); the program's reader takes
//    exactly the frames the rules take;
//  - each field lands where the record's table puts it: field 2 the name,
//    3 the point (or the point:mark text of a point-to-mark parameter), 4
//    the mark, 5 the units, 6 the value, cut to their widths; an index that
//    is not a number is -1, a point:mark text outside 1:1..2:20 is point 1,
//    mark 1;
//  - the record written back is the frame the writing rules give: "\30\",
//    name, point and mark digits (empty when negative) or the point:mark
//    text with a two-digit mark, units, value, each trimmed, each followed by
//    a backslash, framed with type "09" and the checksum; a record holding
//    a character that cannot travel is not written;
//  - and, as before, writing what was read and reading it again is a fixed
//    point.
#include "FuzzSupport.h"

#include <LinkRig.h>

#include <array>
#include <cmath>
#include <optional>

using namespace kv;
using namespace kv::fuzz;

namespace {

// The link rig on a fake port (declared first: it outlives the link); only
// the link's definitions are used.
struct Neighbours {
    FakeSerialPort port;
    FakeClock clock{10};
    EventPump pump{clock};
    test::LinkRig rig;
    Neighbours()
    {
        rig.wire(port, pump);
        Definitions& defs = rig.defs;
        defs.decsep.win_dec_separator = ".";
        defs.redimParams(2);
        defs.dc[1].name = "P001";
        defs.dc[2].name = "P010";
        defs.dc[2].mapPTM = true;  // point and mark travel as one field
    }
    ServiceLink& link() { return *rig.link; }
};

// ---- the record's rules, on their own -------------------------------------

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The frame split: nullopt when refused.
std::optional<std::array<std::string, 11>> split(const std::string& msg)
{
    std::array<std::string, 11> f;
    unsigned sum = 0;
    int index = 0;
    const std::size_t L = msg.size();
    if (L == 0) return std::nullopt;
    for (std::size_t i = 1; i <= L - 1; ++i) {
        const char c = msg[i - 1];
        if (i + 2 < L) sum += static_cast<unsigned char>(c);
        if (c == '\x02') {
            // An STX starts the frame again: nothing split before it is kept.
            index = 0;
            for (std::string& field : f) field.clear();
            sum = 0;
        } else if (c == '\\') {
            if (++index == 10) return std::nullopt;
            f[static_cast<std::size_t>(index)].clear();
        } else {
            f[static_cast<std::size_t>(index)] += c;
        }
    }
    const std::string& last = f[static_cast<std::size_t>(index)];
    if (last.size() < 2 || hexDigit(last[0]) < 0 || hexDigit(last[1]) < 0) return std::nullopt;
    if ((hexDigit(last[0]) * 16 + hexDigit(last[1]) + (sum & 0xFF)) % 256 != 0) return std::nullopt;
    return f;
}

std::string trimmed(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string fixed(std::string_view s, std::size_t n)
{
    std::string out(s.substr(0, n));
    out.resize(n, ' ');
    return out;
}

// An index field: a plain decimal number, rounded half to even, within 16
// bits. Known: true with the value or -1; unknown (exponents and the like,
// which this reader leaves to the program's number rules): false.
bool indexOf(const std::string& text, int& out)
{
    const std::string t = trimmed(text);
    bool anyDigit = false;
    for (char c : t) anyDigit |= (c >= '0' && c <= '9');
    if (!anyDigit) {
        out = -1;
        return true;
    }
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    bool point = false;
    for (std::size_t k = i; k < t.size(); ++k) {
        if (t[k] == '.' && !point) point = true;
        else if (t[k] < '0' || t[k] > '9') return false;
    }
    const double v = std::nearbyint(std::strtod(t.c_str(), nullptr));
    out = (v < -32768 || v > 32767) ? -1 : static_cast<int>(v);
    return true;
}

// A point:mark text as its running number 1..40, 0 when it is none; false
// when this reader cannot tell.
bool runningNumber(const std::string& text, int& out)
{
    const std::string t = trimmed(text);
    const auto colon = t.find(':');
    out = 0;
    if (colon == std::string::npos) return true;
    int p = 0, m = 0;
    if (!indexOf(t.substr(0, colon), p) || !indexOf(t.substr(colon + 1), m)) return false;
    const std::string ps = trimmed(t.substr(0, colon)), ms = trimmed(t.substr(colon + 1));
    if (ps.empty() || ms.empty() || ps[0] == '+' || ms[0] == '+' || p == -1 || m == -1) return false;
    if (p >= 1 && p <= 2 && m >= 1 && m <= 20) out = (p - 1) * 20 + m;
    return true;
}

std::string frame(const std::string& payload)
{
    std::string body = "09" + payload;
    unsigned sum = 0;
    for (char c : body) sum += static_cast<unsigned char>(c);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", (256 - sum % 256) % 256);
    return "\x02" + body + hex + "\r";
}

std::optional<std::string> writeRecord(const PARAMVALUE& pv, bool ptm)
{
    const std::string name = trimmed(pv.name), units = trimmed(pv.units), value = trimmed(pv.value);
    for (const std::string* s : {&name, &units, &value})
        if (s->find_first_of(std::string("\\\x02\r", 3)) != std::string::npos) return std::nullopt;
    std::string s = "\\30\\" + name + "\\";
    if (ptm) {
        const int r = (pv.point - 1) * 20 + pv.mark;
        if (r >= 1 && r <= 40) {
            char pm[8];
            std::snprintf(pm, sizeof pm, "%d:%02d", r <= 20 ? 1 : 2, (r - 1) % 20 + 1);
            s += pm;
        }
        s += "\\\\";
    } else {
        if (pv.point >= 0) s += std::to_string(pv.point);
        s += "\\";
        if (pv.mark >= 0) s += std::to_string(pv.mark);
        s += "\\";
    }
    return frame(s + units + "\\" + value + "\\");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Neighbours n;
    const Definitions& defs = n.link().definitions();
    const std::string msg(reinterpret_cast<const char*>(data), size);
    PARAMVALUE pv;
    pv.name = "untouched";
    int index = 0;
    const bool parsed = ParseParamValue(defs, msg, pv, index);
    PARAMVALUE other;
    const int wrapped = MsgtoParVal(defs, msg, other);
    KV_FUZZ_CHECK(wrapped == (parsed ? -1 : 0));

    // The reader against the rules.
    const auto fields = split(msg);
    const bool nameFits = fields && (*fields)[2].size() <= PARAMVALUE::kNameLen;
    KV_FUZZ_CHECK(parsed == (fields.has_value() && nameFits));
    if (!parsed) {
        KV_FUZZ_CHECK(pv.name == "untouched");
        return 0;
    }
    const auto& f = *fields;
    KV_FUZZ_CHECK(pv.name == fixed(f[2], 20));
    KV_FUZZ_CHECK(pv.units == fixed(f[5], 10));
    KV_FUZZ_CHECK(pv.value == fixed(f[6], 20));
    const bool ptm = trimmed(f[2]) == "P010";
    bool known = true;
    if (ptm) {
        int r = 0;
        known = runningNumber(f[3], r);
        if (known) {
            KV_FUZZ_CHECK(pv.point == (r == 0 ? 1 : r <= 20 ? 1 : 2));
            KV_FUZZ_CHECK(pv.mark == (r == 0 ? 1 : (r - 1) % 20 + 1));
        }
    } else {
        int point = 0, mark = 0;
        known = indexOf(f[3], point) && indexOf(f[4], mark);
        if (known) {
            KV_FUZZ_CHECK(pv.point == point);
            KV_FUZZ_CHECK(pv.mark == mark);
        }
    }
    KV_FUZZ_CHECK(pv.name == other.name && pv.point == other.point && pv.mark == other.mark &&
                  pv.units == other.units && pv.value == other.value);

    // The writer against the rules.
    std::string again;
    const int wrote = ParValtoMsg(defs, again, pv, 30);
    const auto expected = writeRecord(pv, ptm);
    KV_FUZZ_CHECK((wrote == -1) == expected.has_value());
    if (wrote == 0) return 0;
    KV_FUZZ_CHECK(again == *expected);
    std::string end;
    KV_FUZZ_CHECK(ParValtoMsg(defs, end, pv, 31) == -1 && end == frame("\\31\\"));
    (void)known;

    // A fixed point at once.
    PARAMVALUE back;
    int index2 = 0;
    KV_FUZZ_CHECK(ParseParamValue(defs, again, back, index2));
    std::string third;
    KV_FUZZ_CHECK(ParValtoMsg(defs, third, back, 30) == -1);
    KV_FUZZ_CHECK(third == again);
    return 0;
}
