/*
 * Turns script text into numbers, and a float back into text. parseNumber holds the whole grammar;
 * the numeric test, the value lookup, the list splitter and the colour reader all go through it,
 * so they agree on what a number is. Text that is no number comes back with ok false and value 0.
 * Nothing is remembered between calls, and a caller that needs a whole number rounds and
 * range-checks the double itself, as ParseColour does.
 */
#include "ScriptNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <string>

#include "Definitions.h"

namespace kv {

// Decimal text is converted only after the whole of it has passed the grammar, so "12abc" and "1E"
// give ok false, not the value of their first digits.
NumberParse parseNumber(std::string_view text)
{
    NumberParse r;
    std::string_view s = trimBlanks(text);
    if (s.empty()) return r;
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        std::string_view digits = s.substr(2);
        if (!digits.empty() && digits.back() == '&') digits.remove_suffix(1);  // long suffix
        if (digits.empty() || digits.size() > 11) return r;
        unsigned long long v = 0;
        // The digit count, leading zeros included, chooses the width below: "&HFFFF" gives -1 but
        // "&H0FFFF" gives 65535.
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        if (ec != std::errc() || p != digits.data() + digits.size()) return r;
        // Hexadecimal of up to 4 digits is a 16-bit number, up to 8 a 32-bit
        // one, both two's complement.
        if (base == 16 && digits.size() <= 4 && v > 0x7FFF) r.value = double(int16_t(uint16_t(v)));
        else if (base == 16 && digits.size() <= 8 && v > 0x7FFFFFFF) r.value = double(int32_t(uint32_t(v)));
        else r.value = double(v);
        r.ok = true;
        return r;
    }
    // [sign] digits [. digits] [E [sign] digits]
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    std::size_t mantissaDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++mantissaDigits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++mantissaDigits; }
    }
    if (mantissaDigits == 0) return r;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++expDigits; }
        if (expDigits == 0) return r;
    }
    if (i != s.size()) return r;
    // True when digits alone fill the text after the sign, so there was no point or exponent.
    // Fifteen digits stay below 2^53, where a double holds every whole number exactly.
    if (mantissaDigits == i - (s[0] == '+' || s[0] == '-') && mantissaDigits <= 15) {
        // A plain whole number (most of a script's numbers): exact as it stands.
        std::int64_t whole = 0;
        for (char c : s.substr(i - mantissaDigits)) whole = whole * 10 + (c - '0');
        r.ok = true;
        r.value = s[0] == '-' ? -static_cast<double>(whole) : static_cast<double>(whole);
        return r;
    }
    // from_chars takes only E as exponent letter and refuses a leading plus, so "+1D3" is passed
    // on as "1E3" and gives 1000.
    std::string normal(s);
    for (char& c : normal)
        if (c == 'D' || c == 'd') c = 'E';
    const char* first = normal.c_str();
    if (*first == '+') ++first;
    double v = 0;
    auto [p, ec] = std::from_chars(first, normal.c_str() + normal.size(), v);
    if (ec != std::errc() || !std::isfinite(v)) return r;
    r.ok = true;
    r.value = v;
    return r;
}

double roundHalfEven(double v)
{
    return std::nearbyint(v);  // default rounding mode: to nearest, ties to even
}

std::string FormatThreeDecimals(float v)
{
    if (!std::isfinite(v)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
        return buf;
    }
    // v times 1000 is exact in long double (24 bits times 1000 need 34 of
    // its 64), so the rounding below sees v's exact value.
    const long double thousandths = std::roundl(std::fabs(static_cast<long double>(v)) * 1000.0L);
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0Lf", thousandths);
    std::string s = digits;
    // 0.0625 arrives here as "63" and is padded to "0063", so that a digit stands before the
    // point: "0.063".
    if (s.size() < 4) s.insert(0, 4 - s.size(), '0');
    s.insert(s.size() - 3, ".");
    if (v < 0 && thousandths != 0) s.insert(0, "-");
    return s;
}

bool IsNumericText(std::string_view text)
{
    return parseNumber(text).ok;
}

double NumericTextValue(std::string_view text)
{
    return parseNumber(text).value;
}

// Only spaces separate tokens. A token that is no number is skipped: "0 abc 10" appends 0 and 10
// and returns 2. What dnumval held before stays in front.
int ParseNumericalValues(std::string_view svalues, std::vector<double>& dnumval)
{
    int found = 0;
    std::size_t i = 0;
    while (i < svalues.size()) {
        while (i < svalues.size() && svalues[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < svalues.size() && svalues[i] != ' ') ++i;
        if (i > start) {
            const NumberParse num = parseNumber(svalues.substr(start, i - start));
            if (num.ok) {
                dnumval.push_back(num.value);
                ++found;
            }
        }
    }
    return found;
}

bool ParseColour(std::string_view text, uint32_t& colour)
{
    const NumberParse num = parseNumber(text);
    if (!num.ok) return false;
    const double v = roundHalfEven(num.value);
    // Tested before the casts, because converting a double outside the target's range is
    // undefined. A negative value goes through int32_t to keep its bits: "&H80000012&" parses as
    // -2147483630 and becomes 0x80000012 again.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max()) return false;
    colour = v < 0 ? static_cast<uint32_t>(static_cast<int32_t>(v)) : static_cast<uint32_t>(v);
    return true;
}

} // namespace kv
