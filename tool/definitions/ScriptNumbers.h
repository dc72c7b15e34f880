#pragma once
// Numbers as definition scripts write them: blanks around, an optional sign,
// digits with an optional "." fraction and exponent, or "&H" hex / "&O"
// octal. The decimal separator is always ".", whatever the locale.
#include <cstdint>
#include <string_view>
#include <vector>

namespace kv {

// Whether text is such a number.
bool IsNumericText(std::string_view text);
// The number of such a text (precondition: IsNumericText).
double NumericTextValue(std::string_view text);

// Splits svalues at blanks and appends every numeric token to dnumval.
// Returns the number of numbers appended.
int ParseNumericalValues(std::string_view svalues, std::vector<double>& dnumval);

// A label colour as written ("255", "&HFF0000", "&H80000012&"): false when
// it is not a number.
bool ParseColour(std::string_view text, uint32_t& colour);

// A text's number in one step, for the readers of whole-number keys.
struct NumberParse {
    bool ok = false;  // the text is a number
    double value = 0;
};
NumberParse parseNumber(std::string_view text);

// Half to even, as whole-number conversions of the scripts' numbers do.
double roundHalfEven(double v);

} // namespace kv
