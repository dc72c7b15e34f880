#include "EchoProcessing.h"
#include "VelmoraText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace kv::echo {

std::string TTextEntry::str() const {
    std::string s;
    for (int i = 0; i < kTextRoom && text[i] != 0; ++i) s += static_cast<char>(text[i]);
    return s;
}

void TTextEntry::set(std::int16_t t, const std::string& s) {
    tag = t;
    text.fill(0);
    for (std::size_t i = 0; i < s.size() && i < kTextRoom - 1; ++i) text[i] = static_cast<std::uint8_t>(s[i]);
}

std::string FormatProfileDate(const QDateTime& d) {
    const QLocale c = QLocale::c();
    const bool midnight = d.time() == QTime(0, 0);
    return c.toString(d, QString::fromLatin1(midnight ? kProfileDateOnlyFormat : kProfileDateFormat)).toStdString();
}

bool BuildMeasureCommandString(std::string& cmd, std::int16_t point, const std::string& shot,
                               std::int16_t product) {
    switch (product) {
    case 1:
        cmd = std::string(1, kSTX) + "16" + kCR + shot + kCR;
        return true;
    case 2: {
        cmd.append(10, kSTX);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(point));
        cmd += std::string(1, kSTX) + "16" + digits + shot + kCR + kLF;
        return true;
    }
    case 3:
        cmd += std::string(1, kSTX) + "VELMORA" + kCR + shot + kCR;
        return true;
    default:
        return false;
    }
}

void PrepareForReception(TVelmoraFile& v) {
    v.lines[1].clear();
    v.valid = false;
    v.counter = 25;
    v.state = 0;
}

namespace {

enum State : std::uint8_t {
    kPreamble = 0,
    kWaitStart = 1,
    kTagHigh = 2,
    kTagLow = 3,
    kText = 4,
    kP0Header = 5,
    kP0Data = 6,
    kP1Header = 7,
    kP1Data = 8,
    kP2Header = 9,
    kP2Data = 10,
    kChecksum = 11,
    kSkipText = 12,  // a text entry beyond the table's room: read and dropped
};

TProfile& BlockOfState(TVelmoraFile& v, std::uint8_t state) {
    if (state <= kP0Data) return v.P0;
    if (state <= kP1Data) return v.P1;
    return v.P2;
}

// The steps of the reception, one per state of the stream. A step that
// rejects its byte returns false: the stream is broken (-1) and the byte
// does not count towards the checksum.

void ReadPreambleByte(TVelmoraFile& v, std::uint8_t b) {
    if (b == 0xFF) {
        if (--v.counter <= 0) v.state = kWaitStart;
    } else {
        v.counter = 25;
    }
}

void WaitForStartByte(TVelmoraFile& v, std::uint8_t b) {
    if (b != 0x03) return;
    v.checksum = 0;
    v.entrycount = 0;
    // Entries of an earlier, longer stream must not be found by a tag
    // the new stream lacks.
    v.entries.fill(TTextEntry{});
    v.state = kTagHigh;
}

bool ReadTagHighByte(TVelmoraFile& v, std::uint8_t b) {
    if (b >= 0x80) return false;  // tags are two ASCII letters
    v.curtag = static_cast<std::int16_t>(b * 256);
    v.state = kTagLow;
    return true;
}

// The tag is complete: a profile block, the checksum, or a text entry
// (dropped when the table is full).
void ReadTagLowByte(TVelmoraFile& v, std::uint8_t b) {
    v.curtag = static_cast<std::int16_t>(v.curtag + b);
    if (v.curtag == TagCode('P', '0') || v.curtag == TagCode('P', '1') || v.curtag == TagCode('P', '2')) {
        const std::uint8_t next = v.curtag == TagCode('P', '0') ? kP0Header
                                : v.curtag == TagCode('P', '1') ? kP1Header
                                                                : kP2Header;
        TProfile& p = BlockOfState(v, next);
        p.headerlen = 0;
        p.datalen = 0;
        v.counter = 0;
        v.state = next;
    } else if (v.curtag == TagCode('Z', 'Z')) {
        v.state = kChecksum;
    } else if (v.entrycount >= kMaxEntries) {
        v.state = kSkipText;
    } else {
        v.entries[v.entrycount].tag = v.curtag;
        v.entries[v.entrycount].text.fill(0);
        v.counter = 0;
        v.state = kText;
    }
}

void ReadEntryTextByte(TVelmoraFile& v, std::uint8_t b) {
    v.entries[v.entrycount].text[v.counter] = b;
    if (v.counter < kTextRoom - 1) ++v.counter;
    if (b == 0) {
        ++v.entrycount;
        v.state = kTagHigh;
    }
}

bool ReadBlockHeaderByte(TVelmoraFile& v, std::uint8_t b) {
    TProfile& p = BlockOfState(v, v.state);
    if (v.counter == 0) {
        // A header must hold at least its length byte and the length's
        // low byte; a rejected length never stays in the block.
        if (b > kMaxHeaderLen || b < 2) {
            p.headerlen = 0;
            p.datalen = 0;
            return false;
        }
        p.headerlen = b;
    }
    p.header[v.counter] = b;
    if (v.counter < p.headerlen) {
        ++v.counter;
        if (v.counter == p.headerlen) {
            const int len = p.header[p.headerlen - 2] * 256 + p.header[p.headerlen - 1];
            if (len > kMaxDataLen) {
                p.headerlen = 0;
                p.datalen = 0;
                return false;
            }
            p.datalen = static_cast<std::int16_t>(len);
            v.counter = 0;
            // An empty block takes no data byte: the next byte is a tag.
            v.state = len == 0 ? kTagHigh : v.state + 1;
        }
    }
    return true;
}

void ReadBlockDataByte(TVelmoraFile& v, std::uint8_t b) {
    TProfile& p = BlockOfState(v, v.state);
    p.data[v.counter] = b;
    if (v.counter < p.datalen) ++v.counter;
    if (v.counter == p.datalen) v.state = kTagHigh;
}

// The checksum byte ends the stream: 1 when the sum comes to 0 (the blocks
// are unscrambled and the record is valid), else -1.
int CheckStreamSum(TVelmoraFile& v, std::uint8_t b, const ProfileScrambler& scrambler) {
    v.checksum = static_cast<std::int16_t>((v.checksum + b) % 256);
    if (v.checksum != 0) return -1;
    for (TProfile* p : {&v.P0, &v.P1, &v.P2})
        if (p->datalen > 0) scrambler.DataCryption(0, *p);
    v.valid = true;
    return 1;
}

} // namespace

int ParseVelmoraProfile(TVelmoraFile& v, const ProfileScrambler& scrambler) {
    const std::uint8_t b = v.curbyte;
    int result = 0;
    switch (v.state) {
    case kPreamble:
        ReadPreambleByte(v, b);
        break;
    case kWaitStart:
        WaitForStartByte(v, b);
        break;
    case kTagHigh:
        if (!ReadTagHighByte(v, b)) return -1;
        break;
    case kTagLow:
        ReadTagLowByte(v, b);
        break;
    case kText:
        ReadEntryTextByte(v, b);
        break;
    case kSkipText:
        if (b == 0) v.state = kTagHigh;
        break;
    case kP0Header:
    case kP1Header:
    case kP2Header:
        if (!ReadBlockHeaderByte(v, b)) return -1;
        break;
    case kP0Data:
    case kP1Data:
    case kP2Data:
        ReadBlockDataByte(v, b);
        break;
    case kChecksum:
        result = CheckStreamSum(v, b, scrambler);
        break;
    default:
        break;
    }
    v.checksum = static_cast<std::int16_t>((v.checksum + b) % 256);
    return result;
}

std::string GetTagValue(const TVelmoraFile& v, std::string_view tag_name) {
    if (tag_name.size() < 2) return {};
    const std::int16_t code = TagCode(tag_name[0], tag_name[1]);
    for (int i = 0; i < kMaxEntries && v.entries[i].tag != 0; ++i)
        if (v.entries[i].tag == code) return v.entries[i].str();
    return {};
}

bool GetDateFromTxt(const std::string& txt, QDateTime& d) {
    const auto pos = txt.find(label_date);
    if (pos == std::string::npos) return false;
    const std::size_t start = pos + std::string_view(label_date).size() + 1;
    if (start >= txt.size()) return false;
    const QString rest = QString::fromLatin1(txt.substr(start)).trimmed();
    if (rest.isEmpty()) return false;
    const QLocale c = QLocale::c();
    for (const char* format : {kProfileDateFormat, kProfileDateOnlyFormat}) {
        const QDateTime parsed = c.toDateTime(rest, QString::fromLatin1(format));
        if (parsed.isValid()) {
            d = parsed;
            return true;
        }
    }
    return false;
}

void ClearProfileBlock(PROFILEBLOCK& pb) {
    pb.minval = pb.maxval = 0;
    pb.npoints = 0;
    pb.tagAV = pb.tagAP = pb.tagBI = pb.tagAX = pb.tagAQ = pb.tagBJ = pb.tagAY = 0;
    pb.tagAO = pb.tagBH = pb.tagAW = pb.tagBD = pb.tagBC = pb.tagCB = 0;
    pb.hdr7 = 0;
    pb.headerlen = 0;
    pb.kind = 0;
    pb.step = 0;
    pb.valid = false;
    pb.values.assign(1, 0.0f);
}

bool RoundToInt16(double x, std::int16_t& out) {
    if (!std::isfinite(x)) return false;
    const double r = std::nearbyint(x);  // the default rounding: halves to even
    if (r < -32768.0 || r > 32767.0) return false;
    out = static_cast<std::int16_t>(r);
    return true;
}

bool ComputeAmplitudeRange(double offset, double scale, std::int16_t amin, std::int16_t amax,
                           std::int16_t& lower, std::int16_t& upper) {
    std::int16_t a, b, c, d;
    if (!RoundToInt16(-offset * scale - 10, a) || !RoundToInt16((180 - offset) * scale + 10, b) ||
        !RoundToInt16(amin * scale, c) || !RoundToInt16(amax * scale, d))
        return false;
    const int lo = c < a ? c - 10 : a;
    const int hi = d > b ? d + 10 : b;
    if (lo < -32768 || hi > 32767) return false;
    lower = static_cast<std::int16_t>(lo);
    upper = static_cast<std::int16_t>(hi);
    return true;
}

bool ReadTagNumber(const std::string& text, const std::string& dec_separator, double& value) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    std::string s = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (!dec_separator.empty() && dec_separator != ".") {
        for (std::size_t p = s.find(dec_separator); p != std::string::npos; p = s.find(dec_separator, p + 1))
            s.replace(p, dec_separator.size(), ".");
    }
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, v, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
    value = v;
    return true;
}

namespace {

struct DecodeFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const char* message) { throw DecodeFailure(message); }

// A header byte the block holds; a byte beyond its header length is no part
// of it (the header area may keep bytes of an earlier, longer block).
int HeaderByte(const TProfile& p, int index) { return index < p.headerlen ? p.header[index] : 0; }

// The header fields every decoded block takes from its TProfile. Only bytes
// within the block's own lengths are read: the header must state its own
// length and the data length the block holds.
void ReadHeaderFields(const TProfile& p, PROFILEBLOCK& pb, const char* failure) {
    const int hl = p.headerlen;
    if (hl < 2 || hl > kMaxHeaderLen || p.header[0] != hl) Fail(failure);
    pb.headerlen = static_cast<std::int16_t>(hl);
    pb.step = HeaderByte(p, 3) != 0 ? HeaderByte(p, 3) : (HeaderByte(p, 8) * 256 + HeaderByte(p, 9)) * 0.05960464477539;
    const int n = p.header[hl - 2] * 256 + p.header[hl - 1];
    if (n <= 0 || n != p.datalen) Fail(failure);
    pb.npoints = static_cast<std::int16_t>(n);
    pb.hdr7 = static_cast<std::int16_t>(HeaderByte(p, kScrambledMarker));
    pb.minval = static_cast<std::uint8_t>(HeaderByte(p, 4));
    pb.maxval = static_cast<std::uint8_t>(HeaderByte(p, 5));
}

// Threshold curve and processed echo: ((v - minval) * 100) / span.
void DecodeSpanBlock(const TProfile& p, PROFILEBLOCK& pb, std::int16_t kind, const char* failure) {
    pb.kind = kind;
    ReadHeaderFields(p, pb, failure);
    if (pb.maxval <= pb.minval) Fail(failure);  // a span of 0 or below
    const double span = pb.maxval - pb.minval;
    pb.values.assign(static_cast<std::size_t>(pb.npoints) + 1, 0.0f);
    for (int i = 1; i <= pb.npoints; ++i) {
        std::int16_t r;
        if (!RoundToInt16(((p.data[i - 1] - pb.minval) * 100) / span, r)) Fail(failure);
        pb.values[i] = r;
    }
    pb.valid = true;
}

// A tag's number into field; a missing or unreadable number leaves it.
bool ReadTagNumberInto(const TVelmoraFile& v, const char* tag, const std::string& dec_separator, double& field) {
    double x;
    if (!ReadTagNumber(GetTagValue(v, tag), dec_separator, x)) return false;
    field = x;
    return true;
}

// The measurement's numbers; the threshold curve shares the velocity and
// the CB value. Without a BC value it follows from AV and the velocity.
void ReadProfileNumbers(const TVelmoraFile& v, const std::string& sep, PROFILEBLOCK& tvt, PROFILEBLOCK& raw) {
    static constexpr std::pair<const char*, double PROFILEBLOCK::*> kNumbers[] = {
        {"AV", &PROFILEBLOCK::tagAV}, {"BC", &PROFILEBLOCK::tagBC}, {"BD", &PROFILEBLOCK::tagBD},
        {"AW", &PROFILEBLOCK::tagAW}, {"AX", &PROFILEBLOCK::tagAX}, {"AY", &PROFILEBLOCK::tagAY},
        {"AO", &PROFILEBLOCK::tagAO}, {"AP", &PROFILEBLOCK::tagAP}, {"AQ", &PROFILEBLOCK::tagAQ},
        {"BH", &PROFILEBLOCK::tagBH}, {"BI", &PROFILEBLOCK::tagBI}, {"BJ", &PROFILEBLOCK::tagBJ},
    };
    for (const auto& [tag, field] : kNumbers) ReadTagNumberInto(v, tag, sep, raw.*field);
    if (ReadTagNumberInto(v, "AH", sep, raw.velocity)) tvt.velocity = raw.velocity;
    if (ReadTagNumberInto(v, "CB", sep, raw.tagCB)) tvt.tagCB = raw.tagCB;
    ReadTagNumberInto(v, "AZ", sep, raw.tagAZ);
    ReadTagNumberInto(v, "BA", sep, raw.tagBA);
    ReadTagNumberInto(v, "BB", sep, raw.tagBB);
    if (raw.tagBC == 0) raw.tagBC = raw.tagAV * raw.velocity / 2000000.0;
}

// Device code, model, transducer and the AI text, the same in both blocks.
void ReadProfileIdentity(const TVelmoraFile& v, const DecodeEnv& env, PROFILEBLOCK& tvt, PROFILEBLOCK& raw) {
    raw.devicecode = tvt.devicecode = GetTagValue(v, "AA");
    if (raw.devicecode == "QVRT") {
        const std::string head = env.product_name == "Torvale 200" ? std::string("Torvale 200") : GetTagValue(v, "BO");
        raw.model = head + "  " + GetTagValue(v, "AM");
    } else {
        raw.model = GetTagValue(v, "AM");
    }
    tvt.model = raw.model;
    raw.transducer = tvt.transducer = GetTagValue(v, "AD");
    raw.tagAI = tvt.tagAI = GetTagValue(v, "AI");
}

// The date of the measurement from the profile's text, else now.
void ReadProfileDate(const TVelmoraFile& v, const DecodeEnv& env, PROFILEBLOCK& tvt, PROFILEBLOCK& raw) {
    QDateTime d;
    if (GetDateFromTxt(v.lines[1], d))
        raw.mdate = d;
    else
        raw.mdate = env.now ? env.now() : QDateTime::currentDateTime();
    tvt.mdate = raw.mdate;
}

// The raw echo: samples scaled to 0..100 of the header's amplitude span
// (a single trailing 0 dropped), the amplitude state, and the range the
// views are told of.
void DecodeRawEcho(const TProfile& p0, PROFILEBLOCK& raw, AmplitudeState& amp, const DecodeEnv& env,
                   const char* failure) {
    raw.kind = 0;
    ReadHeaderFields(p0, raw, failure);
    if (raw.maxval == raw.minval) Fail(failure);
    amp.amp_offset = raw.minval;
    amp.amp_scale = 100.0 / (static_cast<double>(raw.maxval) - raw.minval);
    amp.amp_min = raw.minval;
    amp.amp_max = 0;
    if (p0.data[raw.npoints - 1] == 0) --raw.npoints;
    if (raw.npoints <= 0) Fail(failure);
    raw.values.assign(static_cast<std::size_t>(raw.npoints) + 1, 0.0f);
    for (int i = 1; i <= raw.npoints; ++i) {
        const std::uint8_t s = p0.data[i - 1];
        if (s > amp.amp_max) amp.amp_max = s;
        if (s < amp.amp_min) amp.amp_min = s;
        std::int16_t r;
        if (!RoundToInt16((s - amp.amp_offset) * amp.amp_scale, r)) Fail(failure);
        raw.values[i] = r;
    }
    std::int16_t lower, upper;
    if (!ComputeAmplitudeRange(amp.amp_offset, amp.amp_scale, amp.amp_min, amp.amp_max, lower, upper))
        Fail(failure);
    raw.valid = true;
    if (env.amplitudeRange) env.amplitudeRange(lower, upper);
}

} // namespace

void ExtractRawAndTvt(const TVelmoraFile& v, PROFILEBLOCK& tvt, PROFILEBLOCK& raw, PROFILEBLOCK& pecho,
                      AmplitudeState& amp, const DecodeEnv& env) {
    ClearProfileBlock(tvt);
    ClearProfileBlock(raw);
    ClearProfileBlock(pecho);
    if (!v.valid) return;

    const char* stage = kFailedParse;
    try {
        ReadProfileNumbers(v, env.dec_separator, tvt, raw);
        ReadProfileIdentity(v, env, tvt, raw);
        ReadProfileDate(v, env, tvt, raw);

        stage = kFailedRaw;
        DecodeRawEcho(v.P0, raw, amp, env, stage);

        // Threshold curve; a profile that came without one simply has none.
        stage = kFailedTvt;
        if (v.P2.headerlen > 0) DecodeSpanBlock(v.P2, tvt, 2, stage);

        // Processed echo.
        stage = kFailedProcessed;
        if (v.P1.datalen > 1) DecodeSpanBlock(v.P1, pecho, 1, stage);
    } catch (const std::exception&) {
        if (env.statusMsg) env.statusMsg(stage);
    }
}

} // namespace kv::echo
