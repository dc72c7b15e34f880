// Status texts, the 32-bit register helpers and the packing of file bytes
// into block registers.
#include "ModbusConversions.h"
#include "ModbusFlashDownload.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

using namespace kv::shell;

// Checks the pure helpers beneath the download against fixed tables, with no connection or
// simulator involved. Status codes are turned into texts, 32-bit values are split into signed
// 16-bit registers and joined again, and file bytes are packed in pairs into registers. The tests
// share no state and can run in any order.
TEST(ShellModbusTables, StatusMessages) {
    struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "OK"},
        {-3, "Slave Exception - -3"},
        {2, "Slave Exception - 2"},
        {254, "Slave Exception - 254"},
        {255, "modbus.dll failure"},
        {256, "modbus.dll failure"},
        {263, "Slave Device Timeout"},
        {299, "modbus.dll failure"},
        {300, "Uninitialized"},
        {301, "OCX Failure"},
        {302, "Modbus Msg Overrun"},
        {303, "Invalid Data Length"},
        {304, "Invalid Point Address"},
        {305, "Invalid Serial Port"},
        {306, "Invalid Node Address"},
        {307, "Invalid Data Index"},
        {308, ""},
        {400, ""},
    };
    // The cases sit on the edges of the ranges: 254 is still a slave exception while 255 is not,
    // 263 has its own text between general failures, and 308 gives an empty text.
    for (auto c : cases) EXPECT_EQ(getStatusMessage(static_cast<std::int16_t>(c.code)), c.text) << c.code;
}

TEST(ShellModbusTables, LongConversions) {
    struct {
        std::int16_t hi, lo;
        std::int32_t joined;
    } joins[] = {{-1, -1, -1},        {0, -1, 65535},           {1, 0, 65536},
                 {-32768, 0, INT_MIN}, {32767, -1, INT_MAX},     {0, 200, 200},
                 {0, -25536, 40000},  {-1, 25536, -40000}};
    // The low word has to be taken as unsigned when joining: 0 and -25536 give 65536 - 25536 =
    // 40000, and -1 and 25536 give -65536 + 25536 = -40000.
    for (auto c : joins) {
        EXPECT_EQ(cvtToLong(c.hi, c.lo), c.joined) << c.hi << "," << c.lo;
        EXPECT_EQ(highOfLong(c.joined), c.hi) << c.joined;
        EXPECT_EQ(lowOfLong(c.joined), c.lo) << c.joined;
    }
    // Here the low word comes before the high word, the reverse of the table above.
    struct {
        std::int32_t arg;
        std::int16_t lo, hi;
    } splits[] = {{65535, -1, 0}, {40000, -25536, 0}, {-1, -1, -1}, {-40000, 25536, -1}, {65536, 0, 1}};
    for (auto c : splits) {
        EXPECT_EQ(lowOfLong(c.arg), c.lo) << c.arg;
        EXPECT_EQ(highOfLong(c.arg), c.hi) << c.arg;
    }
    // The fixed seed repeats the same 1000 values on every run, and the cast makes about half of
    // them negative.
    std::mt19937 rng(7);
    for (int i = 0; i < 1000; ++i) {
        const auto x = static_cast<std::int32_t>(rng());
        EXPECT_EQ(cvtToLong(highOfLong(x), lowOfLong(x)), x);
    }
}

TEST(ShellModbusTables, WordPacking) {
    const std::uint8_t one[] = {0xAB};
    EXPECT_EQ(packBlockWords(one, 1), std::vector<std::int16_t>{static_cast<std::int16_t>(0xAB00)});

    const std::uint8_t pairs[] = {255, 254, 127, 255, 0, 1};
    // 255 * 256 + 254 is 65534, which reads as -2 in a signed register; 127 * 256 + 255 is 32767,
    // and 0 * 256 + 1 is 1.
    EXPECT_EQ(packBlockWords(pairs, 6), (std::vector<std::int16_t>{-2, 32767, 1}));

    std::vector<std::uint8_t> bytes(201);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const auto w200 = packBlockWords(bytes.data(), 200);
    ASSERT_EQ(w200.size(), 100u);  // registers 9..108
    // The cast undoes the sign of the register, so that it can be compared with the plain product:
    // 106 * 256 + 113 = 27249.
    EXPECT_EQ(static_cast<std::uint16_t>(w200[99]), bytes[198] * 256 + bytes[199]);
    const auto w201 = packBlockWords(bytes.data(), 201);
    // An odd count rounds up to one more word, whose lower half is zero.
    ASSERT_EQ(w201.size(), 101u);
    EXPECT_EQ(static_cast<std::uint16_t>(w201[100]), bytes[200] * 256);
}
