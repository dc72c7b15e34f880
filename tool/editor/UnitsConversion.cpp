/*
 * Turns units codes into captions and back, and rescales stored values when the length caption
 * changes. The position of a caption in its table is its units code less one, so the order of the
 * entries is part of the behaviour. ConvertParamUnits takes its two factors from ConversionFactors
 * and rewrites units texts and values in the definitions it is given. The other functions only
 * compute from their arguments and keep no state.
 */
#include "UnitsConversion.h"

#include <cmath>
#include <cstdio>

#include "ScriptNumbers.h"

namespace kv::editor {
namespace {

const char* const kLevel[] = {"m", "cm", "mm", "ft", "in"};
// Reply captions are spelled with "/h", while the captions chosen for display use "/hr", so the
// two sets never match each other by text. Position gives the code: "LT/h" is at index 2 and comes
// back as 3.
const char* const kReplyQmi[] = {"t/h", "kg/h", "LT/h", "T/h", "lb/h"};

bool isImperialRate(const std::string& c) { return c == "tons/hr" || c == "LT/hr" || c == "lb/hr" || c == "lb/min"; }
bool isMetricRate(const std::string& c) { return c == "tonnes/hr" || c == "kg/hr" || c == "kg/min" || c == " "; }

// Index into kLevel, also used as row and column of the factor table. Indexes 0 to 2 are metric
// and 3 to 4 are feet and inches; the tests against 2 further down rely on that split. The
// comparison is exact, so callers must trim blanks first.
int unitIndex(const std::string& u) {
    for (int k = 0; k < 5; ++k)
        if (u == kLevel[k]) return k;
    return -1;
}

} // namespace

CaptionChoice UnitsCaptionFor(const std::string& product_type, const std::string& product_name, int units_code,
                              int units_value) {
    CaptionChoice c;
    // Checked before any table is indexed, because each table has exactly five entries. Outside
    // 1..5 the result has no caption and is not marked invalid.
    if (units_value < 1 || units_value > 5) return c;
    if (product_type != "QMI") {
        c.caption = kLevel[units_value - 1];
        return c;
    }
    const bool belt = product_name == "RI500" || product_name == "ZA500";
    // For these two products the same units value means different captions by units code: value 2
    // is "LT/hr" under code 1 and "kg/hr" under any other code.
    if (belt && units_code == 1) {
        static const char* const t[] = {"tons/hr", "LT/hr", "lb/hr", "lb/min", "lb/hr"};
        c.caption = t[units_value - 1];
    } else if (belt) {
        static const char* const t[] = {"tonnes/hr", "kg/hr", "kg/min", " ", "lb/hr"};
        c.caption = t[units_value - 1];
        c.invalid = units_value == 4;
    } else {
        static const char* const t[] = {"tonnes/hr", "kg/hr", "LT/hr", "tons/hr", "lb/hr"};
        c.caption = t[units_value - 1];
    }
    return c;
}

std::vector<std::pair<std::string, std::string>> QmiUnitsPlan(const std::string& inst_product_name,
                                                              const std::string& product_name,
                                                              const std::string& caption) {
    std::vector<std::pair<std::string, std::string>> plan;
    // A caption that is in neither group leaves both flags false, and then the plan holds "P011"
    // alone, without dependent texts.
    const bool imperial = isImperialRate(caption);
    const bool metric = isMetricRate(caption);
    if (inst_product_name == "RI500") {
        plan.emplace_back("P011", caption);
        if (imperial) {
            plan.insert(plan.end(), {{"P014", "ft/min"}, {"P015", "pulses/ft"}, {"P016", "ft"}, {"P017", "lbs/ft"}});
        } else if (metric) {
            plan.insert(plan.end(), {{"P014", "m/sec"}, {"P015", "pulses/m"}, {"P016", "m"}, {"P017", "kg/m"}});
        }
    } else if (product_name == "ZA500") {
        plan.emplace_back("P011", caption);
        if (imperial) plan.emplace_back("P017", "lbs/ft");
        else if (metric) plan.emplace_back("P017", "kg/m");
    }
    return plan;
}

int UnitsCodeOfReplyCaption(const std::string& product_type, const std::string& caption) {
    const char* const* table = product_type == "QMI" ? kReplyQmi : kLevel;
    for (int k = 0; k < 5; ++k)
        if (caption == table[k]) return k + 1;
    return 0;
}

UnitsFactors ConversionFactors(const std::string& from, const std::string& to) {
    // Rows from, columns to: m, cm, mm, ft, in.
    static const float kLength[5][5] = {
        {1.0f, 100.0f, 1000.0f, 3.28084f, 39.37008f},
        {0.01f, 1.0f, 10.0f, 0.0328084f, 0.39370078f},
        {0.001f, 0.1f, 1.0f, 0.0032808399f, 0.03937008f},
        {0.3048f, 30.48f, 304.8f, 1.0f, 12.0f},
        {0.0254f, 2.54f, 25.4f, 0.0833333f, 1.0f},
    };
    UnitsFactors f;
    const int a = unitIndex(from), b = unitIndex(to);
    // Returning the default factors of 1 means that an unknown or unchanged caption leaves
    // magnitudes as they are.
    if (a < 0 || b < 0 || a == b) return f;
    f.length = kLength[a][b];
    const bool fromMetric = a <= 2, toMetric = b <= 2;
    // Speeds are written only per metre or per foot, so their factor changes only when the metric
    // side is left or entered. From cm to in, length is multiplied by 0.39370078 and speed by
    // 3.28084; from cm to mm, speed keeps 1.
    if (fromMetric && !toMetric) f.speed = 3.28084f;
    else if (!fromMetric && toMetric) f.speed = 0.3048f;
    return f;
}

bool IsLengthUnit(const std::string& units) { return unitIndex(units) >= 0; }

std::string FormatUnitsValue(float v, const DecimalSeparator& decsep) {
    return decsep.CDecSepInt(FormatThreeDecimals(v));
}

std::vector<int> ConvertParamUnits(Definitions& defs, const std::string& prev, const std::string& caption) {
    std::vector<int> changed;
    // One pair of factors serves the whole set: it comes from prev, not from the units text of
    // each parameter.
    const UnitsFactors f = ConversionFactors(prev, caption);
    const DecimalSeparator& decsep = defs.decsep;
    auto convertValues = [&](DynaControl& d, float factor) {
        // A parameter that declares no points or marks still holds its value
        // at point 1, mark 1: convert it with its units.
        const int points = std::max<int>(1, d.nr_of_points);
        const int marks = std::max<int>(1, d.nr_of_marks);
        for (int p = 1; p <= points && p <= ValueTable::kMaxPoints; ++p) {
            for (int k = 1; k <= marks && k <= ValueTable::kMaxMarks; ++k) {
                const std::string& text = d.values.get(p, k);
                if (text.empty()) continue;
                const std::string outside = decsep.CDecSepExt(text);
                // Texts that are not numbers are kept as stored, so placeholders survive a change
                // of units.
                if (!IsNumericText(outside)) continue;
                const double v = NumericTextValue(outside);
                if (!std::isfinite(v)) continue;
                // The product is rounded to three decimals when stored: 2.5 from m to ft gives
                // 8.2021 and is kept as 8.202. Repeated conversions therefore work on rounded
                // values.
                const float product = static_cast<float>(v) * factor;
                d.values.set(p, k, FormatUnitsValue(product, decsep));
            }
        }
    };
    for (int i = 1; i <= defs.dc.size(); ++i) {
        DynaControl& d = defs.dc[i];
        const std::string units(trimBlanks(d.units));
        if (IsLengthUnit(units)) {
            d.units = caption;
            convertValues(d, f.length);
            changed.push_back(i);
        } else if (units == "m/S" || units == "ft/S") {
            // The units text of a speed follows the system of the caption, not the caption itself:
            // "mm" gives "m/S" and "in" gives "ft/S". An unknown caption leaves the text alone.
            const int b = unitIndex(caption);
            if (b >= 0) d.units = b <= 2 ? "m/S" : "ft/S";
            convertValues(d, f.speed);
            changed.push_back(i);
        }
    }
    return changed;
}

double UnitsPerUsec(const std::string& caption, double previous) {
    if (caption == "m") return 0.0003454;
    if (caption == "ft") return 0.001134062;
    if (caption == "in") return 0.01360876;
    if (caption == "mm") return 0.3454;
    if (caption == "cm") return 0.03454;
    return previous;
}

} // namespace kv::editor
