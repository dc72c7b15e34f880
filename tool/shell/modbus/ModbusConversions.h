#pragma once
// Texts of the Modbus kit's status codes, and 32-bit values as two 16-bit
// registers (high word first).
#include <cstdint>
#include <string>

namespace kv::shell {

// Read-result markers: the control reported an error / no answer yet.
constexpr std::int16_t MB_READ_FAILED = 8888;
constexpr std::int16_t MB_NO_ANSWER = 9999;

std::string getStatusMessage(std::int16_t status);
// hi * 65536 + the unsigned value of lo's bits.
std::int32_t cvtToLong(std::int16_t hi, std::int16_t lo);
// The low 16 bits as a signed word.
std::int16_t lowOfLong(std::int32_t arg);
// floor(arg / 65536): the high 16 bits as a signed word.
std::int16_t highOfLong(std::int32_t arg);

} // namespace kv::shell
