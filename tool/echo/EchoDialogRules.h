#pragma once
// The text rules of the small echo windows (views/EchoDialogs.h): the
// timed-measurement setup's interval and total-time texts, what they accept
// and the messages they refuse with, and the reading monitor's value texts.
#include <cstdint>
#include <optional>
#include <string>

namespace kv::echo {

// Interval seconds as "mm:ss" (minutes at least two digits).
std::string IntervalText(std::int32_t seconds);
// Total seconds as "hh:mm" (seconds dropped).
std::string TotalTimeText(std::int32_t seconds);
// One part of a time text as a whole number (blanks around allowed, a
// fraction rounded halves to even); nothing when empty or no number.
std::optional<std::int64_t> ReadWholeNumber(const std::string& text);

enum class TimeEntry { Empty, Ok, BelowMinimum, FormatError };
// "mm:ss": seconds and minutes up to 60 each; below 30 s is a warning.
TimeEntry ParseIntervalText(const std::string& text, std::int32_t& seconds);
// "hh:mm": minutes up to 60; below 300 s is a warning.
TimeEntry ParseTotalTimeText(const std::string& text, std::int32_t& seconds);

inline constexpr const char* kIntervalFormat = "Please use following format: 'mm:ss' for specifying time interval";
inline constexpr const char* kIntervalMinimum = "Please enter an interval larger than 30 seconds ";
inline constexpr const char* kTotalFormat = "Please use following format: 'hh:mm' for specifying time interval";
inline constexpr const char* kTotalMinimum = "Please enter an interval larger than 5 min.";
inline constexpr const char* kTimedMissing = "Please enter total time and interval or number of samples and interval";

// "##0.000" and the suffix; "----" for 0.
std::string ReadingText(double value, const std::string& suffix);

} // namespace kv::echo
