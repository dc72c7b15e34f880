/*
 * Builds the serial settings from a port number and a baud rate; 9600, for example, gives
 * "9600,N,8,1" and index 5.
 */
#include "CommSetup.h"

#include <array>

namespace kv::shell {

std::optional<int> baudIndexFor(long rate) {
    static constexpr std::array<long, 12> rates = {300,   600,   1200,  2400,  4800,  9600,
                                                   14400, 19200, 38400, 56000, 57600, 115200};
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (rates[i] == rate) return static_cast<int>(i);
    return std::nullopt;
}

CommSetupValues setupCommValues(int iniPort, long defaultBaudRate, int previousBaudIndex) {
    CommSetupValues v;
    v.CommPort = iniPort > 0 ? iniPort : 1;
    v.Settings = std::to_string(defaultBaudRate) + ",N,8,1";
    // A rate outside the table, such as 110, still goes into Settings; only the index falls back.
    v.baudindex = baudIndexFor(defaultBaudRate).value_or(previousBaudIndex);
    return v;
}

} // namespace kv::shell
