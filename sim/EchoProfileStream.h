#pragma once
// The echo-profile stream an instrument sends when asked to measure: a
// preamble of 0xFF bytes, the start byte 0x03, tagged text entries, the
// blocks "P0" (raw echo), "P1" (processed echo) and "P2" (threshold curve),
// the end tag "ZZ" and a checksum byte that makes the 8-bit sum from the
// start byte on come out 0. Blocks go out plain (marker byte 7 is 0).
//
// Built here on its own, not with the program's echo code, so the
// simulator checks the program's reception independently.
#include <string>

namespace kv::sim {

struct EchoShot {
    double emptyMetres = 10.0;  // distance from the transducer to the empty vessel's bottom
    double levelMetres = 2.0;   // material level above the bottom
    double velocity = 344.0;    // sound velocity, m/s
    bool withEcho = true;       // false: a noise shot, no echo peak
    std::string deviceCode = "SIM";
    std::string model = "Simulator";
    bool badChecksum = false;   // the checksum byte is off by one
};

// Samples per block, the sample step in microseconds and the sample index
// of the echo peak (-1 without echo) of the profile buildEchoProfileStream
// makes for this shot.
struct EchoLayout {
    int samples = 0;
    int step = 0;
    int peakIndex = -1;
    double distanceMetres = 0;
};
EchoLayout echoLayout(const EchoShot& shot);

std::string buildEchoProfileStream(const EchoShot& shot);

// 8-bit sum of the bytes.
int byteSum(const std::string& bytes);

} // namespace kv::sim
