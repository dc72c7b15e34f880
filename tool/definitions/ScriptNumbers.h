#pragma once
// Numbers as definition scripts write them: blanks around, an optional sign,
// digits with an optional "." fraction and exponent, or "&H" hex / "&O"
// octal. The decimal separator is always ".", whatever the locale.
#include <cstdint>
#include <string>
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

// A single-precision number written with the pattern "###0.000": at least
// one digit before the point, exactly three after, a minus before a
// negative value (none when it shows as 0.000). The exact value of v is
// rounded, a half away from zero (0.0625 gives "0.063"), as that pattern
// rounds. The separator is "."; infinities and NaN keep printf's form.
std::string FormatThreeDecimals(float v);

} // namespace kv
