#pragma once
// Metres to the distance unit a profile's plot is drawn in.
#include <string>

namespace kv::echo {

// How many of unit u make one metre (m, ft, in, mm, cm); 0 for any other.
inline double DistanceFactor(const std::string& u) {
    if (u == "m") return 1;
    if (u == "ft") return 3.281;
    if (u == "in") return 39.37;
    if (u == "mm") return 1000;
    if (u == "cm") return 100;
    return 0;
}

} // namespace kv::echo
