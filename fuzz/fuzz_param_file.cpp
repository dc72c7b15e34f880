// Parameter files (.prm) and factory sets (.fac) on bytes: the first input
// byte chooses the record form, factory or user set, on-line or off-line,
// a download in progress and whether the units write gets its reply; the rest
// is the file. Checked:
//  - every whole record decodes and encodes back to its bytes;
//  - the tables after the load are what the load rules, applied here on
//    their own to the records read here with their own layout, give: a
//    refused header changes nothing; a user set off-line starts from the
//    factory table; each record's units, metre conversion and addressing
//    (point 0 every point, mark 0 every mark, -1 and 0 as 1 elsewhere, a
//    point above 32 or a mark above 40 skipped), the units parameter "P005"
//    (stored off-line or in a download, it moves the units label for the
//    records after it; sent in a download, whose missing reply ends the
//    load), the factory table of a factory set; and the load's result.
#include "FuzzSupport.h"

#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <ScriptNumbers.h>
#include <UserInteraction.h>

#include <cmath>
#include <map>

using namespace kv;
using namespace kv::fuzz;

namespace {

struct Row {
    const char* name;
    int points, marks;
    const char* units;
};
const Row kRows[] = {{"P001", 2, 3, "m"}, {"P004", 1, 1, ""}, {"P005", 1, 1, ""},
                     {"P010", 32, 40, "m"}, {"P999", 1, 1, ""}, {"E100", 1, 1, ""}};

Definitions model(bool qmi)
{
    Definitions d;
    d.product_name = "Fuzz 100";
    d.software_version = "1.00";
    d.product_type = qmi ? "QMI" : "";
    d.decsep.win_dec_separator = ",";
    d.redimParams(static_cast<int>(std::size(kRows)));
    int i = 0;
    for (const Row& s : kRows) {
        ++i;
        for (DynaControl* t : {&d.dc[i], &d.dc_factory[i]}) {
            t->name = s.name;
            t->nr_of_points = static_cast<int16_t>(s.points);
            t->nr_of_marks = static_cast<int16_t>(s.marks);
            t->units = prm::FixedText(s.units, prm::kUnitsLen);
        }
        // Factory values in a few cells, so that a reset shows.
        d.dc_factory[i].values.set(1, 1, "f" + std::to_string(i));
        d.dc_factory[i].values.set(s.points, s.marks, "g" + std::to_string(i));
        d.dc[i].values.set(1, 1, "w" + std::to_string(i));
    }
    return d;
}

// ---- the load rules, on their own ---------------------------------------

std::string trimmed(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

int16_t le16(std::string_view b, std::size_t at)
{
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

struct Rec {
    std::string name, units, value;  // value padded to 20 characters
    int point = 0, mark = 0;
};

Rec readRecord(std::string_view b, bool longForm)
{
    Rec r;
    r.name = std::string(b.substr(0, 20));
    r.point = le16(b, 20);
    r.mark = le16(b, 22);
    r.units = std::string(b.substr(24, 10));
    r.value = std::string(b.substr(34, longForm ? 20 : 10));
    r.value.resize(20, ' ');
    return r;
}

// The inside form: the first "." becomes the user's separator ",".
std::string inside(std::string s)
{
    const auto p = s.find('.');
    if (p != std::string::npos) s[p] = ',';
    return s;
}
// A number under the user's separator: its first "," read as the point.
bool number(std::string s, double& v)
{
    const auto p = s.find(',');
    if (p != std::string::npos) s[p] = '.';
    if (!IsNumericText(s)) return false;
    v = NumericTextValue(s);
    return std::isfinite(v);
}

// "###0.000" of a single-precision number's exact value (a tie cannot
// occur below a thousandth's precision of a product of this size that the
// formatter would see differently: ties go away from zero here).
std::string threeDecimals(float f)
{
    int exp = 0;
    const double frac = std::frexp(static_cast<double>(std::fabs(f)), &exp);
    const auto mant = static_cast<unsigned __int128>(std::ldexp(frac, 24));
    exp -= 24;
    unsigned __int128 t = 0;
    if (exp >= 0) {
        if (exp > 60) return {};  // beyond any value a test of the table meets
        t = (mant << exp) * 1000;
    } else if (-exp < 100) {
        const unsigned __int128 num = mant * 1000, den = static_cast<unsigned __int128>(1) << (-exp);
        t = num / den;
        if ((num % den) * 2 >= den) ++t;
    }
    std::string digits;
    for (unsigned __int128 x = t; x > 0; x /= 10) digits.insert(digits.begin(), char('0' + int(x % 10)));
    while (digits.size() < 4) digits.insert(digits.begin(), '0');
    digits.insert(digits.size() - 3, ".");
    return (f < 0 && t != 0 ? "-" : "") + digits;
}

float metreFactor(const std::string& label)
{
    if (label == "ft") return 3.2808399f;
    if (label == "in") return 39.370079f;
    if (label == "mm") return 1000.0f;
    if (label == "cm") return 100.0f;
    return 1.0f;
}

struct Expected {
    std::vector<ValueTable> values, factoryValues;
    std::vector<std::string> units, factoryUnits;
    int16_t result = 1;
    int skipped = 0;
    std::vector<std::string> sentP005;
    bool exact = true;  // false: a value the rule cannot format here (huge)
};

Expected applyRules(const Definitions& before, const std::string& bytes, bool longForm, bool factory, bool online,
                    int xfer, bool replies)
{
    Expected e;
    const int n = before.dc.size();
    for (int i = 1; i <= n; ++i) {
        e.values.push_back(before.dc[i].values);
        e.factoryValues.push_back(before.dc_factory[i].values);
        e.units.push_back(before.dc[i].units);
        e.factoryUnits.push_back(before.dc_factory[i].units);
    }
    const std::size_t len = longForm ? 54 : 44;
    std::string head = bytes.substr(0, std::min(bytes.size(), len));
    head.resize(len, ' ');
    const Rec h = readRecord(head, longForm);
    if (trimmed(h.name) != before.product_name || (longForm && h.point != 2)) {
        e.result = 0;
        return e;
    }
    if (!factory && !online) {
        e.values = e.factoryValues;
        e.units = e.factoryUnits;
    }
    const bool qmi = before.product_type == "QMI";
    static const char* const kLabels[] = {"m", "cm", "mm", "ft", "in"};
    std::string label = "m";
    for (std::size_t at = len; at + len <= bytes.size(); at += len) {
        const Rec r = readRecord(std::string_view(bytes).substr(at, len), longForm);
        const std::string name = trimmed(r.name);
        int i = 0;
        for (int k = 1; k <= n; ++k)
            if (before.dc[k].name == name) i = k;
        if (i == 0) continue;
        if (r.point > 32 || r.mark > 40) {
            ++e.skipped;
            continue;
        }
        const int k = i - 1;
        const Row& row = kRows[k];
        const std::string units = trimmed(r.units);
        if (!units.empty()) {
            e.units[k] = r.units;
            if (factory) e.factoryUnits[k] = r.units;
        }
        std::string value = inside(r.value);
        bool converted = false;
        if (units == "m" && units != label) {
            double v = 0;
            if (number(value, v)) {
                const float p = static_cast<float>(v) * metreFactor(label);
                const std::string text = std::isfinite(p) ? threeDecimals(p) : std::string();
                if (text.empty()) e.exact = false;
                value = prm::FixedText(inside(text), 20);
            }
            converted = true;
        }
        if (converted && (r.point == 0 || !qmi)) {
            e.units[k] = label;
            if (factory) e.factoryUnits[k] = label;
        }
        auto store = [&](int p, int m) {
            e.values[k].set(p, m, value);
            if (factory) e.factoryValues[k].set(p, m, value);
        };
        if (r.point == 0) {
            const int mark = r.mark > 1 ? r.mark : 1;
            for (int p = 1; p <= row.points; ++p) {
                store(p, mark);
                if (r.mark == 0)
                    for (int m = 1; m <= row.marks; ++m) store(p, m);
            }
            continue;
        }
        const int point = r.point > 0 ? r.point : 1;
        const int mark = r.mark > 1 ? r.mark : 1;
        if (name != "P005") {
            store(point, mark);
            continue;
        }
        if (!online || xfer == 2) {
            store(point, mark);
            double v = 0;
            if (number(value, v)) {
                const double code = std::nearbyint(v);
                if (code >= 1 && code <= 5) label = kLabels[static_cast<int>(code) - 1];
            }
        }
        if (xfer == 2) {
            e.sentP005.push_back(value);
            if (!replies) {
                e.result = 0;
                return e;
            }
        }
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // The two models are built once; each run starts from a copy of one,
    // which reuses the storage of the last run's tables.
    static const Definitions models[2] = {model(false), model(true)};
    static Definitions defs;
    defs = models[(mode & 0x20) ? 1 : 0];
    ScriptedUserInteraction ui;
    FakeParamFileHost host;
    host.online = mode & 0x04;
    host.xfer_state = (mode & 0x08) ? 2 : 0;
    FakeParamValueLink link;
    link.replies = mode & 0x10;
    ParamFiles files(defs, ui, host, &link);
    const bool longForm = mode & 0x01;
    const bool factory = mode & 0x02;
    files.setProductDisplayName(longForm ? prm::kLongFormModel : "Fuzz 100");
    const int16_t result = files.LoadParamsFromBytes(bytes, factory);

    const prm::RecordForm form = longForm ? prm::RecordForm::Long : prm::RecordForm::Short;
    const std::size_t len = prm::recordLength(form);
    for (std::size_t at = 0; at + len <= bytes.size(); at += len) {
        const std::string_view record = std::string_view(bytes).substr(at, len);
        KV_FUZZ_CHECK(prm::encodeRecord(prm::decodeRecord(record, form), form) == record);
    }

    const Expected e = applyRules(models[(mode & 0x20) ? 1 : 0], bytes, longForm, factory, host.online,
                                  host.xfer_state, link.replies);
    KV_FUZZ_CHECK(result == e.result);
    if (!e.exact) return 0;
    for (int i = 1; i <= defs.dc.size(); ++i) {
        KV_FUZZ_CHECK(defs.dc[i].values == e.values[i - 1]);
        KV_FUZZ_CHECK(defs.dc[i].units == e.units[i - 1]);
        KV_FUZZ_CHECK(defs.dc_factory[i].values == e.factoryValues[i - 1]);
        KV_FUZZ_CHECK(defs.dc_factory[i].units == e.factoryUnits[i - 1]);
    }
    KV_FUZZ_CHECK(files.skippedRecords() == e.skipped);
    KV_FUZZ_CHECK(link.sent.size() == e.sentP005.size());
    for (std::size_t k = 0; k < link.sent.size(); ++k) KV_FUZZ_CHECK(link.sent[k].value == e.sentP005[k]);
    return 0;
}
