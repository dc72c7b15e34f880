/*
 * Supplies the program version and the build date as display text, both fixed at compile time.
 */
#include "ShellState.h"

#include <cstdio>
#include <cstring>

#ifndef KV_APP_VERSION
// Used when the build does not define a version.
#define KV_APP_VERSION "0.0.0"
#endif

namespace kv::shell {

std::string programVersion() { return KV_APP_VERSION; }

std::string buildDateText() {
    // __DATE__ is "Mmm dd yyyy" (day padded with a blank).
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // The date is that of compiling this source file, so a build that leaves it untouched keeps
    // the older date.
    const char* d = __DATE__;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(d, months[i], 3) == 0) month = i;
    int day = 0, year = 0;
    // Skips the month and its blank; %d also skips the padding. "Feb  3 2021" gives month 1, day
    // 3, year 2021 and so "February 3, 2021".
    std::sscanf(d + 4, "%d %d", &day, &year);
    return std::string(names[month]) + " " + std::to_string(day) + ", " + std::to_string(year);
}

} // namespace kv::shell
