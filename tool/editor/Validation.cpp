/*
 * Judges a typed value against its parameter's definition and, for "P006" and "P007", against
 * limits read from the transducer file. IsInvalidParamValue tries the checks in order: allowed
 * texts, then transducer limits, then the numeric range, and the first that applies settles the
 * result. Text typed by the user, stored values and file limits all go through numberOf, so they
 * are read by the same rules. Definitions are only read here; results go out through the return
 * value and the reference arguments.
 */
#include "Validation.h"

#include <cmath>
#include <cstdio>

#include "PageRules.h"
#include "IniReaders.h"
#include "ScriptNumbers.h"

namespace kv::editor {
namespace {

constexpr const char* kTryAgain = "Please try again.";

// CDecSepExt brings the text to the form that NumericTextValue reads, so it has to run first. On
// text that is not numeric out keeps its old value; on a number that is not finite out has already
// been overwritten, so callers use it only after true.
bool numberOf(const std::string& text, const DecimalSeparator& decsep, double& out) {
    const std::string outside = decsep.CDecSepExt(text);
    if (!IsNumericText(outside)) return false;
    out = NumericTextValue(outside);
    return std::isfinite(out);
}

// The stored value of a parameter as a whole number; fallback when absent or
// not numeric.
int storedWhole(const Definitions& defs, const char* name, int point, int fallback) {
    std::string v;
    if (!getparamvalue(defs, name, v, point, 1)) return fallback;
    int16_t n = 0;
    return ToInteger16(v, defs.decsep, n) == IntegerConversion::Ok ? n : fallback;
}

// One key of the transducer file: the text the reader gives (trimmed), or
// empty.
std::string readLimit(IniReader& ini, const std::string& path, const std::string& section, const char* key) {
    // The buffer holds 20 characters with its terminator, so at most 19 are taken even if the
    // reader reports a longer length. A zero or negative result counts as an absent key.
    char buf[kTransducerValueBuffer] = {};
    const int32_t n = ini.readKey(path, section, key, buf, kTransducerValueBuffer);
    if (n <= 0) return {};
    std::string s(buf, static_cast<std::size_t>(std::min<int32_t>(n, kTransducerValueBuffer - 1)));
    return std::string(trimBlanks(s));
}

} // namespace

double TransducerUnitsFactor(int units) {
    switch (units) {
    case 2: return 100.0;
    case 3: return 1000.0;
    case 4: return 3.281;
    case 5: return 39.37;
    default: return 1.0;
    }
}

bool GetMaxBlank(IniReader& ini, const std::string& trnsducPath, const std::string& stransdtype, double& max,
                 double& blank, int units, const DecimalSeparator& decsep) {
    const std::string smax = readLimit(ini, trnsducPath, stransdtype, "max");
    const std::string sblank = readLimit(ini, trnsducPath, stransdtype, "blank");
    // File text is first put into the user's form because numberOf expects that form. A key that
    // is absent or not numeric leaves the limit passed in, and that one is scaled below as well.
    double v = 0;
    // The file writes "." whatever the user's separator.
    if (numberOf(decsep.CDecSepInt(sblank), decsep, v)) blank = v;
    if (numberOf(decsep.CDecSepInt(smax), decsep, v)) max = v;
    // With units code 3, a file entry of max=10 and blank=0.3 becomes 10000 and 300.
    const double f = TransducerUnitsFactor(units);
    max *= f;
    blank *= f;
    return max > 0 && blank > 0;
}

std::vector<std::string> SplitAllowedTexts(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size() && static_cast<int>(out.size()) < kMaxAllowedTexts) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            // A comma at the very end adds no entry.
            if (start < text.size() || text.empty()) out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, comma - start));
        start = comma + 1;
        if (start == text.size()) break;
    }
    return out;
}

std::string MessageNumber(double v, const DecimalSeparator& decsep) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    // Negative zero prints as "-0", which would look odd in a message.
    if (s == "-0") s = "0";
    return decsep.CDecSepInt(s);
}

bool IsInvalidParamValue(const ValidationContext& ctx, int ctl_indx, int point, int mark, const std::string& Value,
                         std::string& serrmsg) {
    (void)mark;
    const Definitions& defs = ctx.defs;
    if (!defs.dc.valid(ctl_indx)) return false;
    const DynaControl& d = defs.dc[ctl_indx];
    const std::string name(trimBlanks(d.name));
    const DecimalSeparator& decsep = defs.decsep;

    // Allowed texts (and, for type 4, any number).
    if (d.validation_type == 3 || d.validation_type == 4) {
        // With no list to compare against, any text is accepted.
        if (d.validation_string.empty()) return false;
        const std::string typed(trimBlanks(Value));
        for (const auto& entry : SplitAllowedTexts(d.validation_string))
            if (entry == typed) return false;
        if (d.validation_type == 4 && IsNumericValue(typed, decsep)) return false;
        serrmsg = std::string("The text entered is not valid for this parameter!") + "\r" + kTryAgain;
        return true;
    }

    double value = 0;
    // Empty distance and span against the transducer.
    if (name == "P006" || name == "P007") {
        if (!numberOf(Value, decsep, value)) {
            serrmsg = "The only acceptable values for " + name + " are numeric ones !" + "\r" + kTryAgain;
            return true;
        }
        std::string transducer;
        // Without a "P004" in the definitions the transducer name stays empty, and no section name
        // is taken from the page.
        if (getdynactlbyname("P004", defs.dc) != 0) {
            if (defs.product_name == "RHT 300") transducer = "BNV-12-RHT";
            else if (ctx.transducerShown) transducer = ctx.transducerShown();
        }
        int units = storedWhole(defs, "P005", 1, 0);
        if (units < 1) units = 1;
        double max = 0, blank = 0;
        const std::string path = (ctx.programDir / kTransducerFile).string();
        // Both limits start at 0, so if either cannot be read the result is not above 0 and the
        // value is accepted without a message.
        if (!GetMaxBlank(ctx.ini, path, transducer, max, blank, units, decsep)) return false;
        // Missing stored values fall back to the widest relation: empty to the maximum and span to
        // the blanking.
        double empty = max, span = blank;
        std::string s;
        double v = 0;
        if (getparamvalue(defs, "P006", s, point, 1) && numberOf(s, decsep, v)) empty = v;
        s.clear();
        if (getparamvalue(defs, "P007", s, point, 1) && numberOf(s, decsep, v)) span = v;
        const int mode = storedWhole(defs, "P001", 1, 3);
        // These are warnings, so the function returns false whichever applies, and only the first
        // match is reported. With limits 10 and 0.3, mode 1 and a stored span of 6, typing 5 for
        // "P006" passes the first two tests and gets the message about the span. The blanking test
        // needs mode 3, which is also the mode assumed when "P001" has no usable value.
        if (value > max) serrmsg = "Max. value for chosen transducer is " + MessageNumber(max, decsep);
        else if (mode == 3 && value < blank)
            serrmsg = "Value should not be less than blanking ( " + MessageNumber(blank, decsep) + " ) in Distance mode! ";
        else if (name == "P006" && value < span) serrmsg = "Empty value should not be less than span value";
        else if (name == "P007" && value > empty) serrmsg = "Span value should not be bigger than Empty value";
        return false;
    }

    // The numeric range of the definition.
    const int i = getdynactlbyname(name, defs.dc);
    if (i == 0) return false;
    const DynaControl& def = defs.dc[i];
    // A zero minimum with a maximum of zero or less means that no range is defined, and even text
    // that is not a number passes. A range such as -5 to 0 is still checked.
    if (def.minimum == 0 && def.maximum <= 0) return false;
    if (!numberOf(Value, decsep, value)) {
        // The placeholder of a value not known, as stored ("----" padded to
        // its field) or as its box shows it (without the padding).
        if (BoxText(Value) == "----") return false;
        serrmsg = "The only acceptable values for " + name + " are numerical ones !" + "\r" + "Please try again !";
        return true;
    }
    // Both ends of the range are accepted values.
    if (value < def.minimum || value > def.maximum) {
        serrmsg = "Acceptable values between " + MessageNumber(def.minimum, decsep) + " and " +
                  MessageNumber(def.maximum, decsep) + " ! ";
        return true;
    }
    return false;
}

} // namespace kv::editor
