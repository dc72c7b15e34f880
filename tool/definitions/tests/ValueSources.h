#pragma once
// The text a parameter value has in the working table as each of its
// sources leaves it there, against the text of the factory set as a
// factory file loads it: the cases with which every comparison of two
// parameter sets is tested (a file save's skip, a download's skip, the
// reports' comparison).
#include <string>
#include <vector>

namespace kvtest {

struct ValueSourceCase {
    const char* source;   // what put the value into the working table
    std::string value;    // the working table's text
    std::string factory;  // the factory table's text
    bool same;            // the same value as the user sees it
};

inline std::vector<ValueSourceCase> valueSourceCases()
{
    // Parameter files and the link store values padded to 20 characters.
    auto stored = [](std::string s) {
        s.resize(20, ' ');
        return s;
    };
    return {
        {"a parameter file", stored("1"), stored("1"), true},
        {"an instrument reply", stored("1.250"), stored("1.250"), true},
        {"a reply with a blank before the value", stored(" 1"), stored("1"), true},
        {"a wizard's option list", "1", stored("1"), true},
        {"a committed option", "2", stored("1"), false},
        {"a units change", "0.000", stored("0.000"), true},
        {"a units change to another value", "3.281", stored("1.000"), false},
        {"a typed value", "7.5", stored("0.000"), false},
        {"the same number written otherwise", "0", stored("0.000"), false},
        {"letter case", "on", stored("ON"), false},
        {"no value where the factory set has blanks", "", std::string(20, ' '), true},
        {"no value and no factory value", "", "", true},
        {"a value where the factory set has none", "1", "", false},
    };
}

} // namespace kvtest
