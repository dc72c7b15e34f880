/*
 * Converts between seconds and the two-part time texts, and formats readings. Both parsers split
 * at the first colon, read each half through ReadWholeNumber, and write seconds only once the
 * total fits 32 bits.
 */
#include "EchoDialogRules.h"

#include "EchoProcessing.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kv::echo {

// 125 s gives 125 / 60 = 2 and 125 - 120 = 5, so "02:05".
std::string IntervalText(std::int32_t seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", seconds / 60, seconds - (seconds / 60) * 60);
    return buf;
}

// 3725 s gives 1 hour and 125 / 60 = 2 minutes, so "01:02".
std::string TotalTimeText(std::int32_t seconds) {
    char buf[32];
    const std::int32_t hours = seconds / 3600;
    std::snprintf(buf, sizeof buf, "%02d:%02d", hours, (seconds - hours * 3600) / 60);
    return buf;
}

std::optional<std::int64_t> ReadWholeNumber(const std::string& text) {
    double v = 0;
    if (!ReadTagNumber(text, ".", v)) return std::nullopt;
    const double r = std::nearbyint(v);
    // This bound keeps the callers' products, at most about 2147483647 * 3600, well inside 64
    // bits.
    if (std::fabs(r) > 2147483647.0) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

TimeEntry ParseIntervalText(const std::string& text, std::int32_t& seconds) {
    if (text.empty()) return TimeEntry::Empty;
    const auto colon = text.find(':');
    if (colon == std::string::npos) return TimeEntry::FormatError;
    const auto sec = ReadWholeNumber(text.substr(colon + 1));
    const auto min = ReadWholeNumber(text.substr(0, colon));
    if (!sec || !min || *sec > 60 || *min > 60) return TimeEntry::FormatError;
    const std::int64_t total = *min * 60 + *sec;
    if (total < INT32_MIN || total > INT32_MAX) return TimeEntry::FormatError;
    seconds = static_cast<std::int32_t>(total);
    // BelowMinimum still stores the value: "00:29" sets 29, while "00:30" is Ok.
    return seconds < 30 ? TimeEntry::BelowMinimum : TimeEntry::Ok;
}

TimeEntry ParseTotalTimeText(const std::string& text, std::int32_t& seconds) {
    if (text.empty()) return TimeEntry::Empty;
    const auto colon = text.find(':');
    if (colon == std::string::npos) return TimeEntry::FormatError;
    const auto min = ReadWholeNumber(text.substr(colon + 1));
    const auto hours = ReadWholeNumber(text.substr(0, colon));
    if (!min || !hours || *min < -32768 || *min > 60) return TimeEntry::FormatError;
    const std::int64_t total = *hours * 3600 + *min * 60;
    if (total < INT32_MIN || total > INT32_MAX) return TimeEntry::FormatError;
    seconds = static_cast<std::int32_t>(total);
    // "00:05" gives exactly 300 and is Ok; "00:04" stores 240 and returns BelowMinimum.
    return seconds < 300 ? TimeEntry::BelowMinimum : TimeEntry::Ok;
}

std::string ReadingText(double value, const std::string& suffix) {
    // Only an exact zero becomes dashes; 0.0001 prints as "0.000" with the suffix.
    if (value == 0) return "----";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    return buf + suffix;
}

} // namespace kv::echo
