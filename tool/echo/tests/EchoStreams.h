#pragma once
// Byte-exact echo-profile streams for tests: preamble, items, end and checksum.
#include <EchoProcessing.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv::echo::test {

inline std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

inline std::string Preamble(int n = 25) { return std::string(static_cast<std::size_t>(n), '\xFF'); }

inline std::string Entry(const std::string& tag, const std::string& text) { return tag + text + '\0'; }

// A header of headerlen bytes: byte 0 the length, byte 3 the step, bytes 4
// and 5 min and max, byte 7 the marker, the last two the data length.
inline std::string Header(int headerlen, int datalen, int step = 50, int minval = 0, int maxval = 200,
                          int marker = 0) {
    std::string h(static_cast<std::size_t>(headerlen), '\0');
    h[0] = static_cast<char>(headerlen);
    if (headerlen > 3) h[3] = static_cast<char>(step);
    if (headerlen > 5) {
        h[4] = static_cast<char>(minval);
        h[5] = static_cast<char>(maxval);
    }
    if (headerlen > 9) h[7] = static_cast<char>(marker);
    h[headerlen - 2] = static_cast<char>(datalen >> 8);
    h[headerlen - 1] = static_cast<char>(datalen & 0xFF);
    return h;
}

inline std::string Block(const std::string& tag, const std::string& header, const std::string& data) {
    return tag + header + data;
}

// Start byte, the items, "ZZ" and the checksum byte that makes the sum 0.
inline std::string Body(const std::string& items, int checksumDelta = 0) {
    std::string s = "\x03" + items + "ZZ";
    int sum = 0;
    for (unsigned char c : s) sum += c;
    s += static_cast<char>((256 - sum % 256 + checksumDelta) & 0xFF);
    return s;
}

inline std::string Stream(const std::string& items, int checksumDelta = 0) {
    return Preamble() + Body(items, checksumDelta);
}

// Feeds bytes; returns the results, one per byte.
inline std::vector<int> Feed(TVelmoraFile& v, const ProfileScrambler& e, const std::string& bytes) {
    std::vector<int> r;
    for (unsigned char c : bytes) {
        v.curbyte = c;
        r.push_back(ParseVelmoraProfile(v, e));
    }
    return r;
}

inline std::string Ramp(int n, int from = 10) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((from + i) & 0xFF);
    return s;
}

inline void MakeBlock(TProfile& p, const std::string& header, const std::string& data) {
    p = TProfile{};
    for (std::size_t i = 0; i < header.size(); ++i) p.header[i] = static_cast<std::uint8_t>(header[i]);
    for (std::size_t i = 0; i < data.size(); ++i) p.data[i] = static_cast<std::uint8_t>(data[i]);
    p.headerlen = static_cast<std::int16_t>(header.size());
    p.datalen = static_cast<std::int16_t>(data.size());
}

inline void AddEntry(TVelmoraFile& v, const std::string& tag, const std::string& text) {
    v.entries[v.entrycount++].set(TagCode(tag[0], tag[1]), text);
}

} // namespace kv::echo::test
