/*
 * Works out a default text for each parameter of a definition script and writes the result as a
 * parameter file. WriteSampleFactorySet loads the script, has FillSampleFactoryValues put one text
 * into every point and mark, then hands the table to ParamFiles::SaveParams. One index reader
 * serves both the load and the range lookups. SampleFactoryValue chooses the text from the
 * parameter's type, its range and its validation string; an empty text leaves the parameter blank.
 */
#include "FactorySets.h"

#include "ScriptIniIndex.h"
#include "ScriptNumbers.h"
#include "ScriptReader.h"

#include "ParamFileFakes.h"
#include "ParamFiles.h"
#include "UserInteraction.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kv {

namespace {

// Digits after the "." of a number as written.
int decimalsOf(std::string_view token) {
    const auto dot = token.find('.');
    if (dot == std::string_view::npos) return 0;
    int n = 0;
    // Counting stops at the first character that is not a digit, so "1.50E3" gives 2 and "5."
    // gives 0.
    for (std::size_t i = dot + 1; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) ++n;
    return n;
}

std::vector<std::string> splitBlanks(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

} // namespace

std::string SampleFactoryValue(const DynaControl& param, const std::string& rangeText) {
    if (param.type == PARAM_OPTION_LIST) {
        if (param.options.empty()) return {};
        const OPTIONITEM& first = param.options[1];
        // An entry with no text and value 0 counts as no option, while a value 0 that has a text
        // gives "0".
        if (first.option.empty() && first.value == 0) return {};
        return std::to_string(first.value);
    }
    if (param.type != PARAM_TEXT_BOX) return {};
    std::vector<std::string> tokens;
    for (auto& t : splitBlanks(rangeText))
        if (IsNumericText(t)) tokens.push_back(t);
    if (tokens.size() >= 2) {
        const double lo = NumericTextValue(tokens[0]);
        const double hi = NumericTextValue(tokens[1]);
        // "0 99.999" holds 0 and has at most three decimals, so it gives "0.000"; "5 20.5" starts
        // above 0 and gives "5.0".
        const double v = (lo <= 0 && hi >= 0) ? 0.0 : lo;
        const int decimals = std::max(decimalsOf(tokens[0]), decimalsOf(tokens[1]));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return buf;
    }
    if (!param.validation_string.empty()) {
        // Without a comma find returns npos, and substr then keeps the whole string.
        const auto comma = param.validation_string.find(',');
        return std::string(trimBlanks(std::string_view(param.validation_string).substr(0, comma)));
    }
    return {};
}

void FillSampleFactoryValues(IniReader& ini, const std::string& cfgPath, Definitions& defs) {
    for (DynaControl& d : defs.dc) {
        std::string range;
        NReadIniString(ini, cfgPath, d.name, "values", range);
        const std::string value = SampleFactoryValue(d, range);
        // Cleared before the test, so a parameter without a factory value ends up blank.
        d.values.clear();
        if (value.empty()) continue;
        for (int p = 1; p <= d.nr_of_points; ++p)
            for (int m = 1; m <= d.nr_of_marks; ++m) d.values.set(p, m, value);
    }
}

bool WriteSampleFactorySet(const std::string& cfgPath, const std::string& displayName, const std::string& outPath,
                           std::string& error) {
    ScriptIniIndex ini;
    Definitions defs;
    if (!NLoadConfigFile(ini, cfgPath, defs)) {
        error = "cannot load " + cfgPath;
        return false;
    }
    FillSampleFactoryValues(ini, cfgPath, defs);
    // Every cell of every parameter goes out, the empty ones as blanks, so
    // that loading the set gives every parameter its factory units too.
    FakeParamFileHost host;
    host.inst_boot_revision = defs.boot_version;
    ScriptedUserInteraction ui;
    ParamFiles files(defs, ui, host);
    // The display name picks the record form, so it has to be set before SaveParams.
    files.setProductDisplayName(displayName);
    if (!files.SaveParams(outPath, 1)) {
        error = ui.shown.empty() ? "cannot write " + outPath : ui.shown.front().text;
        return false;
    }
    return true;
}

} // namespace kv
