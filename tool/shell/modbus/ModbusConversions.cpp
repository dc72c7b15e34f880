/*
 * Turns kit status codes into text and splits or joins 32-bit values as register pairs, going
 * through unsigned types so that sign bits do not spread.
 */
#include "ModbusConversions.h"

namespace kv::shell {

std::string getStatusMessage(std::int16_t status) {
    switch (status) {
    case 0: return "OK";
    case 263: return "Slave Device Timeout";
    case 300: return "Uninitialized";
    case 301: return "OCX Failure";
    case 302: return "Modbus Msg Overrun";
    case 303: return "Invalid Data Length";
    case 304: return "Invalid Point Address";
    case 305: return "Invalid Serial Port";
    case 306: return "Invalid Node Address";
    case 307: return "Invalid Data Index";
    default: break;
    }
    // Codes listed above are already handled, so 2 gives "Slave Exception - 2", 270 the dll text
    // and 400 an empty string.
    if (status < 255) return "Slave Exception - " + std::to_string(status);
    if (status <= 299) return "modbus.dll failure";
    return {};
}

std::int32_t cvtToLong(std::int16_t hi, std::int16_t lo) {
    // Without the 16-bit unsigned step, a negative lo would overwrite hi: 1 and -1 give 131071.
    const auto bits = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(hi)) << 16) |
                      static_cast<std::uint16_t>(lo);
    return static_cast<std::int32_t>(bits);
}

std::int16_t lowOfLong(std::int32_t arg) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(arg) & 0xFFFFu));
}

std::int16_t highOfLong(std::int32_t arg) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(arg) >> 16));
}

} // namespace kv::shell
