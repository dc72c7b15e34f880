// The transducer limits of trnsduc.cfg (GetMaxBlank): byte 0 chooses the
// user's decimal separator (bit 0: ",") and the units code (bits 1-3); the
// rest is the file. For every transducer the file names (and a few it does
// not): the library's reader and the one-pass index give the same limits;
// a limit is either the file's number (whatever was passed in) or the value
// passed in, scaled by the units; the result says whether both are above 0.
// And against the file's own keys read here (the library's reader): max is
// the number of key "max" and blank that of key "blank" of the transducer's
// section (when the key holds a number), times the units factor of the
// table (1 m, 2 cm 100, 3 mm 1000, 4 ft 3.281, 5 in 39.37, any other 1).
#include "FuzzSupport.h"

#include <DecimalSeparator.h>
#include <ScriptIniIndex.h>
#include <ScriptNumbers.h>
#include <Validation.h>

#include <cmath>
#include <set>

using namespace kv;
using namespace kv::fuzz;

namespace {

struct Limits {
    double max = 0, blank = 0;
    bool ok = false;
};

Limits limits(IniReader& ini, const std::string& file, const std::string& type, double start, int units,
              const DecimalSeparator& decsep)
{
    Limits l{start, start, false};
    l.ok = editor::GetMaxBlank(ini, file, type, l.max, l.blank, units, decsep);
    return l;
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

double unitsFactor(int units)
{
    static const double kFactors[8] = {1.0, 1.0, 100.0, 1000.0, 3.281, 39.37, 1.0, 1.0};
    return kFactors[units & 7];
}

// The key's number as the file writes it ("." whatever the user's
// separator); start when the key is missing or not a number.
double keyNumber(MemoryLibraryReader& library, const std::string& file, const std::string& type, const char* key,
                 double start)
{
    char buffer[20] = {};  // a limit is read into 20 characters: at most 19 of its text
    const int32_t n = library.readKey(file, type, key, buffer, static_cast<int32_t>(sizeof buffer));
    if (n <= 0) return start;
    std::string text(buffer, static_cast<std::size_t>(n));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    if (!IsNumericText(text)) return start;
    const double v = NumericTextValue(text);
    return std::isfinite(v) ? v : start;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    DecimalSeparator decsep;
    decsep.win_dec_separator = (data[0] & 1) ? "," : ".";
    const int units = (data[0] >> 1) & 7;
    const double factor = editor::TransducerUnitsFactor(units);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::set<std::string> types = {"", "BNV-12-RHT"};
    for (std::size_t open = text.find('['); open != std::string_view::npos && types.size() < 6;
         open = text.find('[', open + 1)) {
        const std::size_t close = text.find(']', open);
        if (close == std::string_view::npos) break;
        if (close - open <= 40) types.emplace(text.substr(open + 1, close - open - 1));
    }

    const std::string file = "trnsduc.cfg";
    MemoryLibraryReader library(text);
    static ScriptIniIndex index;
    index.useBytes(file, text);
    for (const std::string& type : types) {
        if (type.find('\0') != std::string::npos) continue;  // no C string holds it
        const Limits a = limits(library, file, type, 0, units, decsep);
        const Limits b = limits(index, file, type, 0, units, decsep);
        KV_FUZZ_CHECK(a.ok == b.ok && same(a.max, b.max) && same(a.blank, b.blank));
        KV_FUZZ_CHECK(a.ok == (a.max > 0 && a.blank > 0));
        if (decsep.win_dec_separator == ".") {
            KV_FUZZ_CHECK(same(a.max, keyNumber(library, file, type, "max", 0) * unitsFactor(units)));
            KV_FUZZ_CHECK(same(a.blank, keyNumber(library, file, type, "blank", 0) * unitsFactor(units)));
        }

        // Passed in otherwise: a limit the file gives stays, any other is
        // the value passed, scaled.
        const Limits c = limits(library, file, type, 7.25, units, decsep);
        KV_FUZZ_CHECK(c.ok == (c.max > 0 && c.blank > 0));
        const double passed = 7.25 * factor;
        KV_FUZZ_CHECK(same(c.max, a.max) || (a.max == 0 && c.max == passed));
        KV_FUZZ_CHECK(same(c.blank, a.blank) || (a.blank == 0 && c.blank == passed));

        // Scaling is the units factor on the limits in metres.
        if (units != 1) {
            const Limits m = limits(library, file, type, 0, 1, decsep);
            KV_FUZZ_CHECK(same(a.max, m.max * factor) && same(a.blank, m.blank * factor));
        }
    }
    return 0;
}
