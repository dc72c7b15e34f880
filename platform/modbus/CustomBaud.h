#pragma once
// Rates outside the standard termios list (14400, 56000) set on an open
// serial device through the Linux termios2 interface.
namespace kv::modbus {
// false when the device refused the rate.
bool setCustomBaud(int fd, int baud);
}
