/*
 * Creates the descriptive text lines of a profile and moves user information into and out of them.
 * CreateVelmoraText lays out all the lines from the tagged values and leaves labelled gaps.
 * WriteUserInfo then fills those gaps and ReadUserInfo gets the values back, both by searching for
 * the labels. CreateVelmoraText must therefore run before WriteUserInfo, and running it again
 * wipes the user's entries.
 */
#include "VelmoraText.h"

#include "EchoProcessing.h"

#include <string_view>

#ifndef KV_VERSION_MAJOR
#define KV_VERSION_MAJOR 1
#endif
#ifndef KV_VERSION_MINOR
#define KV_VERSION_MINOR 5
#endif

namespace kv::echo {

TextEnv::TextEnv() : version_major(KV_VERSION_MAJOR), version_minor(KV_VERSION_MINOR) {}

// Pads but never cuts: a longer text comes back whole and pushes the columns after it to the
// right.
std::string LeftField(std::size_t n, const std::string& x) {
    if (x.size() >= n) return x;
    return x + std::string(n - x.size(), ' ');
}

namespace {

std::string WithSeparator(std::string text, const std::string& sep) {
    if (sep.empty() || sep == ".") return text;
    // The search goes on behind the inserted separator, so one that itself contains a point cannot
    // make the loop endless.
    for (std::size_t p = text.find('.'); p != std::string::npos; p = text.find('.', p + sep.size()))
        text.replace(p, 1, sep);
    return text;
}

struct FieldPlace {
    int line;
    const char* label;
    std::size_t k;  // characters replaced (0: to the end of the line)
    std::size_t n;  // width the value is padded to
};

constexpr FieldPlace kPersonnel{5, label_personnel, 16, 17};
constexpr FieldPlace kLocation{4, label_location, 17, 17};
constexpr FieldPlace kMaterial{3, label_material, 17, 17};
constexpr FieldPlace kRoped{2, label_roped, 12, 16};
constexpr FieldPlace kXducer{4, label_xducer, 11, 16};
constexpr FieldPlace kBin{3, label_bin, 0, 64};

void WriteField(std::string& line, const FieldPlace& f, const std::string& value) {
    const auto pos = line.find(f.label);
    if (pos == std::string::npos) return;
    const std::size_t start = pos + std::string_view(f.label).size();
    const std::string padded = LeftField(f.n, value);
    std::size_t count = line.size() - start;
    if (f.k != 0 && f.k < count) count = f.k;
    // The count is the smallest of the room left in the line, k (unless 0) and the padded length.
    // Exactly that many characters are exchanged, so the line keeps its length and later fields
    // stay in place. For Roped, "abc" is padded to 16 and, given enough room, 12 characters are
    // written, which also blanks an older, longer value.
    if (padded.size() < count) count = padded.size();
    line.replace(start, count, padded, 0, count);
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void ReadField(const std::string& line, const FieldPlace& f, std::string& value) {
    const auto pos = line.find(f.label);
    // Without the label the caller's value stays as it was, whereas a blank field sets it to an
    // empty string.
    if (pos == std::string::npos) return;
    const std::size_t start = pos + std::string_view(f.label).size();
    value = Trim(f.k == 0 ? line.substr(start) : line.substr(start, f.k));
}

} // namespace

void CreateVelmoraText(TVelmoraFile& v, const TextEnv& env) {
    auto tag = [&](const char* t) { return GetTagValue(v, t); };
    // A clock supplied in env takes precedence over the system time.
    const QDateTime now = env.now ? env.now() : QDateTime::currentDateTime();
    v.lines[0] = env.app_title + " VERSION " + std::to_string(env.version_major) + "." +
                 std::to_string(env.version_minor) + " " + env.legal_notice;
    v.lines[1] = std::string(label_rule) + label_date + "  " + FormatProfileDate(now);
    // The value of tag AA decides whether the second column shows the product with BO and AM or
    // just the revision with AM.
    const std::string second = tag("AA") == "QVRT" ? std::string(label_product) + tag("BO") + " " + tag("AM")
                                                   : std::string(label_revision) + tag("AM");
    v.lines[2] = LeftField(27, label_transducer + tag("AD")) + LeftField(27, second) + LeftField(19, label_roped);
    v.lines[3] = LeftField(27, label_material) + LeftField(27, std::string(label_shots) + "  " + tag("AB") + "  " + tag("AC")) +
                 LeftField(27, label_bin);
    v.lines[4] = LeftField(27, label_location) + LeftField(27, label_freq + WithSeparator(tag("AE"), env.dec_separator)) +
                 LeftField(27, label_xducer);
    v.lines[5] = LeftField(27, label_personnel) + LeftField(27, label_txmit + tag("AF")) + label_temp +
                 LeftField(7, tag("AG")) + label_vel + LeftField(7, WithSeparator(tag("AH"), env.dec_separator));
    v.lines[6] = LeftField(20, label_comment);
    for (int i = 7; i <= 10; ++i) v.lines[i] = std::string(50, ' ');
    // This is the index of the last line, not the number of lines, which is 11.
    v.linecount = 10;
}

void WriteUserInfo(TVelmoraFile& v, const USERINFO& u) {
    WriteField(v.lines[kPersonnel.line], kPersonnel, u.Personnel);
    WriteField(v.lines[kLocation.line], kLocation, u.Location);
    WriteField(v.lines[kMaterial.line], kMaterial, u.Material);
    WriteField(v.lines[kRoped.line], kRoped, u.Roped);
    WriteField(v.lines[kXducer.line], kXducer, u.Xducer);
    WriteField(v.lines[kBin.line], kBin, u.Bin);
    std::string& line6 = v.lines[6];
    const auto pos = line6.find(label_comment);
    // The comment replaces everything after its label and may lengthen the line, so a text over 73
    // characters is kept whole, unlike the fields above.
    if (pos != std::string::npos)
        line6 = line6.substr(0, pos + std::string_view(label_comment).size()) + LeftField(73, u.Comment);
}

void ReadUserInfo(const TVelmoraFile& v, USERINFO& u) {
    ReadField(v.lines[kPersonnel.line], kPersonnel, u.Personnel);
    ReadField(v.lines[kLocation.line], kLocation, u.Location);
    ReadField(v.lines[kMaterial.line], kMaterial, u.Material);
    ReadField(v.lines[kRoped.line], kRoped, u.Roped);
    ReadField(v.lines[kXducer.line], kXducer, u.Xducer);
    // With k = 0 the comment is read to the end of the line, which matches how WriteUserInfo
    // stores it; the padding is trimmed off.
    ReadField(v.lines[6], FieldPlace{6, label_comment, 0, 73}, u.Comment);
    ReadField(v.lines[kBin.line], kBin, u.Bin);
}

} // namespace kv::echo
