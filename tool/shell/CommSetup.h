#pragma once
// The serial link's settings that the start-up prepares (the port itself is
// opened only when going on-line): port number, "<baud>,N,8,1", buffers and
// the Modbus serial settings.
#include <optional>
#include <string>

namespace kv::shell {

struct CommSetupValues {
    int CommPort = 1;
    std::string Settings;     // "9600,N,8,1"
    int InBufferSize = 2048;
    int OutBufferSize = 2048;
    int InputLen = 0;         // read everything waiting
    int RThreshold = 1;       // a receive event for every character
    int Handshaking = 0;      // none
    int baudindex = 0;
    int databits = 8;
    int parityindex = 2;      // none (0 odd, 1 even)
    int stopbitsindex = 0;    // one stop bit
    int modbustimeout = 7000; // ms
    int rtsdelay1 = 2;        // ms
    int rtsdelay2 = 2;        // ms
};

// Index of a rate in the twelve-rate table 300 .. 115200; nullopt for any
// other rate.
std::optional<int> baudIndexFor(long rate);

// iniPort: the [Communication] Comport number of the program INI (0 when
// missing). previousBaudIndex is kept when the rate is not in the table.
CommSetupValues setupCommValues(int iniPort, long defaultBaudRate, int previousBaudIndex = 0);

} // namespace kv::shell
