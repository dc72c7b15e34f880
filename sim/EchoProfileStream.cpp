/*
 * Builds the byte stream of a simulated echo profile. echoLayout turns a shot into a time step, a
 * sample count and an echo position; buildEchoProfileStream draws three curves on that grid, packs
 * them with text entries and closes the stream with a checksum. The noise comes from a fixed seed,
 * so equal shots give equal streams.
 */
#include "EchoProfileStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kv::sim {

namespace {

constexpr int kPreambleBytes = 30;
constexpr int kHeaderLen = 12;
constexpr int kMaxSamples = 6000;
constexpr int kMinSamples = 200;
constexpr int kWantedSamples = 1000;

std::string entry(const char* tag, const std::string& text) {
    // Texts hold at most 29 characters before their terminating zero.
    return std::string(tag) + text.substr(0, 29) + '\0';
}

// The last two header bytes hold the data length, high byte first: 1000 samples give 0x03 and
// 0xE8. The step has a single byte, so it must not exceed 255; echoLayout keeps to that.
std::string block(const char* tag, int step, const std::vector<std::uint8_t>& data) {
    std::string h(kHeaderLen, '\0');
    h[0] = static_cast<char>(kHeaderLen);
    h[3] = static_cast<char>(step);
    h[4] = 0;                         // amplitude minimum
    h[5] = static_cast<char>(0xFF);   // amplitude maximum
    h[7] = 0;                         // plain, not scrambled
    const int n = static_cast<int>(data.size());
    h[kHeaderLen - 2] = static_cast<char>((n >> 8) & 0xFF);
    h[kHeaderLen - 1] = static_cast<char>(n & 0xFF);
    return std::string(tag) + h + std::string(data.begin(), data.end());
}

std::string number(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Rounds, then limits to 1 to 255, so a sample is never 0: 0.3 becomes 1.
std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 1L, 255L)); }

} // namespace

int byteSum(const std::string& bytes) {
    int sum = 0;
    // Read as signed char, 0xFF would count as -1 and could leave the sum negative.
    for (unsigned char c : bytes) sum = (sum + c) % 256;
    return sum;
}

EchoLayout echoLayout(const EchoShot& shot) {
    EchoLayout l;
    const double velocity = shot.velocity > 0 ? shot.velocity : 344.0;
    const double empty = shot.emptyMetres > 0 && std::isfinite(shot.emptyMetres) ? shot.emptyMetres : 10.0;
    // The window reaches a fifth beyond the bottom; round-trip time in us.
    const double windowUs = 2.0 * empty * 1.2 / velocity * 1e6;
    // A velocity of 344 and an empty distance of 10 give a window of about 69767 us, a step of 70
    // and 997 samples.
    l.step = static_cast<int>(std::clamp(std::ceil(windowUs / kWantedSamples), 1.0, 255.0));
    l.samples = static_cast<int>(std::clamp(std::ceil(windowUs / l.step), double(kMinSamples), double(kMaxSamples)));
    double distance = empty - shot.levelMetres;
    // An echo nearer than a tenth of the empty distance moves to half of it: empty 10 and level
    // 9.5 give 5, not 0.5. A level above the top is caught too.
    if (distance < empty * 0.1) distance = empty * 0.5;
    l.distanceMetres = distance;
    if (shot.withEcho) {
        const double us = 2.0 * distance / velocity * 1e6;
        l.peakIndex = std::min(static_cast<int>(std::lround(us / l.step)), l.samples - 10);
    }
    return l;
}

std::string buildEchoProfileStream(const EchoShot& shot) {
    const EchoLayout l = echoLayout(shot);
    const int n = l.samples;

    // Raw echo: transducer ring-down, a noise floor around 20 and one echo.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(n));
    std::uint32_t seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        double v = 20.0 + static_cast<double>((seed >> 16) % 11) - 5.0;
        v += 200.0 * std::exp(-i / 15.0);
        if (l.peakIndex >= 0) {
            const double d = (i - l.peakIndex) / 6.0;
            v += 180.0 * std::exp(-d * d);
        }
        raw[static_cast<std::size_t>(i)] = clampByte(v);
    }
    // Processed echo: the raw echo smoothed over five samples.
    std::vector<std::uint8_t> processed(raw.size());
    for (int i = 0; i < n; ++i) {
        int sum = 0, count = 0;
        for (int k = std::max(0, i - 2); k <= std::min(n - 1, i + 2); ++k, ++count) sum += raw[static_cast<std::size_t>(k)];
        processed[static_cast<std::size_t>(i)] = clampByte(static_cast<double>(sum) / count);
    }
    // Threshold curve: high over the ring-down, then a little above the noise.
    std::vector<std::uint8_t> tvt(raw.size());
    // The floor of 50 lies above the noise, which reaches 25, and below the echo's peak of about
    // 200. The 260 at the start is cut to 255.
    for (int i = 0; i < n; ++i) tvt[static_cast<std::size_t>(i)] = clampByte(50.0 + 210.0 * std::exp(-i / 25.0));

    // Time and distance come from the rounded index, so the texts match the curve: index 498 at
    // step 70 is 34860 us, which at velocity 344 reads 5.996.
    const double echoUs = l.peakIndex >= 0 ? static_cast<double>(l.peakIndex) * l.step : 0.0;
    std::string items;
    items += entry("AA", shot.deviceCode);
    items += entry("AM", shot.model);
    items += entry("AD", "Simulated transducer");
    items += entry("AH", number(shot.velocity, 1));
    items += entry("AV", number(echoUs, 0));
    items += entry("BC", number(l.peakIndex >= 0 ? echoUs * shot.velocity / 2e6 : 0.0, 3));
    items += block("P0", l.step, raw);
    items += block("P1", l.step, processed);
    items += block("P2", l.step, tvt);

    std::string body = "\x03" + items + "ZZ";
    // Makes the bytes from 0x03 through the checksum add up to 0 modulo 256: a sum of 200 gives
    // 56. The outer remainder turns 256 into 0 when the sum is 0. The preamble is not counted.
    int checksum = (256 - byteSum(body)) % 256;
    if (shot.badChecksum) checksum = (checksum + 1) % 256;
    body += static_cast<char>(checksum);
    return std::string(kPreambleBytes, '\xFF') + body;
}

} // namespace kv::sim
