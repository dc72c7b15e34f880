// The entry formats of the bundled sample models against the kind of value
// each parameter holds: whatever a valid value needs can be typed, and a
// value with a range reaches the range check.
#include <gtest/gtest.h>

#include "DefinitionsTestSupport.h"
#include "ValueEntry.h"
#include "ScriptIniIndex.h"
#include "ScriptReader.h"

using namespace kv;
using kv::editor::FilterKey;

namespace {

bool accepts(int format, char c)
{
    int key = static_cast<unsigned char>(c);
    return FilterKey(format, key).accepted;
}

bool isDecimalUnit(const std::string& units)
{
    for (const char* u : {"m", "cm", "mm", "ft", "in", "m/s", "m/S", "ft/S", "m/sec", "ft/min", "mA", "\xB0" "C"})
        if (units == u) return true;
    return false;
}

} // namespace

TEST(SampleEntryFormats, EveryValueCanBeTypedAndRangedValuesAreChecked)
{
    ScriptIniIndex ini;
    int checked = 0;
    for (const auto& script : kvtest::sampleScripts()) {
        Definitions d;
        ASSERT_TRUE(NLoadConfigFile(ini, script.string(), d)) << script;
        for (const DynaControl& p : d.dc) {
            if (p.type != 1 || p.validation_type == 5) continue;  // option lists and read-only values
            SCOPED_TRACE(script.filename().string() + " " + p.name + " format " + std::to_string(p.validation_type));
            std::string range;
            NReadIniString(ini, script.string(), p.name, "values", range);
            const bool ranged = p.minimum != 0 || p.maximum > 0;
            if (ranged) {
                // The allowed-text formats skip the range check.
                EXPECT_NE(p.validation_type, 3);
                EXPECT_NE(p.validation_type, 4);
                // Each limit as written can be typed, its decimal point in
                // either form of the user's decimal separator.
                for (char c : range) {
                    if (c == ' ') continue;
                    if (c == '.') {
                        EXPECT_TRUE(accepts(p.validation_type, '.') && accepts(p.validation_type, ','));
                    } else {
                        EXPECT_TRUE(accepts(p.validation_type, c)) << "'" << c << "' of " << range;
                    }
                }
            }
            const std::string units(trimBlanks(p.units));
            if (isDecimalUnit(units)) {
                EXPECT_TRUE(accepts(p.validation_type, '.')) << units;
                EXPECT_TRUE(accepts(p.validation_type, ',')) << units;
            }
            if (units == "\xB0" "C") {
                EXPECT_TRUE(accepts(p.validation_type, '-'));  // temperatures go below zero
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
}

// What the editor's users typed into the sample models and got refused or
// mangled before: the Empty and Span distances, a signed offset, the
// threshold bias and a hexadecimal option word.
TEST(SampleEntryFormats, TypedValuesThatMatter)
{
    ScriptIniIndex ini;
    const struct {
        const char* script;
        const char* name;
        const char* typed;
    } cases[] = {{"rht300.cfg", "P006", "7.5"},       {"rht300.cfg", "P007", "0,25"},  {"torv200.cfg", "P006", "12.5"},
                 {"vqk500p2.cfg", "P011", "-1.250"},  {"vqk500p2.cfg", "P832", "-20"}, {"vqk500p2.cfg", "P618", "-0.5"},
                 {"vqk500p2.cfg", "P650", "-10.5"},   {"vqk500p2.cfg", "P348", "E000"}, {"quin200.cfg", "P650", "-5"},
                 {"vqk500p2.cfg", "P450", "ATZ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.name + " " + c.typed);
        Definitions d;
        ASSERT_TRUE(NLoadConfigFile(ini, (kvtest::dataDir() / c.script).string(), d));
        const int i = getdynactlbyname(c.name, d.dc);
        ASSERT_NE(i, 0);
        for (const char* k = c.typed; *k; ++k) EXPECT_TRUE(accepts(d.dc[i].validation_type, *k)) << *k;
    }
}
