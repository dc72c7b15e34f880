// Frame codec: building, splitting and verifying service frames, and the
// hexadecimal helpers.
#include "ServiceFrame.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {
// Pins the text form of service frames and the small parsers around them. BuildPacket puts the
// station number, the payload and a checksum between STX and CR, and ParseMT09 splits such a frame
// at its backslashes and verifies it. The tests run the two against each other and against literal
// frames, so an error made alike on both sides still shows. The helpers for hexadecimal digits,
// port settings and numeric text are checked on their own, mostly for how they refuse bad input.
std::string frame(const std::string& inner) { return std::string(1, STX) + inner + "\r"; }
} // namespace

TEST(LinkFrame, BuildsLiteralFrames) {
    EXPECT_EQ(BuildPacket(9, "\\10\\"), frame("09\\10\\7E"));
    EXPECT_EQ(BuildPacket(9, "\\50\\S011\\"), frame("09\\50\\S011\\39"));
    std::string msg = "old";
    BuildPacket(9, "\\10\\", msg);
    EXPECT_EQ(msg, frame("09\\10\\7E"));
}

TEST(LinkFrame, ChecksumBelowSixteenHasLeadingZero) {
    EXPECT_EQ(BuildPacket(9, "\\1\\Pyz\\"), frame("09\\1\\Pyz\\0F"));
}

TEST(LinkFrame, EveryBuiltFrameVerifies) {
    std::array<std::string, 11> f;
    int index = 0;
    // The last payload has empty fields between adjacent backslashes; they must survive the split
    // without spoiling the checksum.
    for (const char* p : {"\\10\\", "\\15\\P005\\1\\1\\m\\3.5\\", "\\70\\S002\\1\\", "\\1\\P001\\\\\\\\"}) {
        ASSERT_TRUE(ParseMT09(BuildPacket(9, p), f, index)) << p;
    }
    ASSERT_TRUE(ParseMT09(BuildPacket(9, "\\15\\P005\\1\\2\\m\\3.5\\"), f, index));
    // The index is that of the last field, the checksum: seven backslashes put it in f[7].
    EXPECT_EQ(index, 7);
    EXPECT_EQ(f[0], "09");
    EXPECT_EQ(f[1], "15");
    EXPECT_EQ(f[2], "P005");
    EXPECT_EQ(f[3], "1");
    EXPECT_EQ(f[4], "2");
    EXPECT_EQ(f[5], "m");
    EXPECT_EQ(f[6], "3.5");
}

TEST(LinkFrame, VerificationCases) {
    struct Case {
        const char* name;
        std::string msg;
        bool ok;
    };
    std::string lower = BuildPacket(9, "\\10\\");  // ...7E
    // The last character is the CR, so size() - 2 is the low checksum digit.
    lower[lower.size() - 2] = 'e';
    std::string wrong = BuildPacket(9, "\\10\\");
    wrong[wrong.size() - 2] = 'F';
    const std::string nine = "\\1\\2\\3\\4\\5\\6\\7\\8\\";    // nine backslashes: ten fields
    const std::string ten = "\\1\\2\\3\\4\\5\\6\\7\\8\\9\\";  // ten backslashes
    // The checksum field must be exactly two characters: 7E99 fails although AscToByte alone would
    // accept its first two digits. Backslashes ahead of an STX do not count towards the limit of
    // nine.
    const Case cases[] = {
        {"keep-alive", frame("09\\10\\7E"), true},
        {"lower-case digits", lower, true},
        {"wrong checksum", wrong, false},
        {"nine backslashes", BuildPacket(9, nine), true},
        {"ten backslashes", BuildPacket(9, ten), false},
        {"ZZ checksum", frame("09\\10\\ZZ"), false},
        {"one-character checksum", frame("09\\10\\7"), false},
        {"empty", std::string(), false},
        {"STX mid-frame", std::string("garbage\\x\\") + BuildPacket(9, "\\10\\"), true},
        {"extra text after checksum", frame("09\\10\\7E99"), false},
    };
    for (const auto& c : cases) {
        std::array<std::string, 11> f;
        int index = 0;
        EXPECT_EQ(ParseMT09(c.msg, f, index), c.ok) << c.name;
    }
}

TEST(LinkFrame, StxMidFrameRestartsTheSplitAndFieldsAreFresh) {
    std::array<std::string, 11> f;
    int index = 0;
    ASSERT_TRUE(ParseMT09(BuildPacket(9, "\\15\\P005\\1\\1\\m\\3.5\\"), f, index));
    // The literal is split after \x02 because a hexadecimal escape would otherwise swallow the
    // digits 09 as well.
    ASSERT_TRUE(ParseMT09(std::string("\x02" "09\\1\\") + BuildPacket(9, "\\70\\S000\\"), f, index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(f[1], "70");
    EXPECT_EQ(f[2], "S000");
    EXPECT_EQ(f[3].size(), 2u);  // the checksum digits
    EXPECT_EQ(f[4], "");  // nothing of the earlier frame is left
    EXPECT_EQ(f[5], "");
    EXPECT_EQ(f[6], "");
}

// AscToByte reads two digits and Asc2Hex one, both ignoring what follows and giving -1 on failure.
// Asc2Int reads the whole text and gives 0 on failure, so its caller cannot tell bad text from a
// real zero.
TEST(LinkFrame, HexHelpers) {
    EXPECT_EQ(AscToByte("7e"), 126);
    EXPECT_EQ(AscToByte("7E9"), 126);
    EXPECT_EQ(AscToByte("7"), -1);
    EXPECT_EQ(AscToByte("G0"), -1);
    EXPECT_EQ(Asc2Hex(""), -1);
    EXPECT_EQ(Asc2Hex("f"), 15);
    EXPECT_EQ(Asc2Hex("9x"), 9);
    EXPECT_EQ(Asc2Hex("g"), -1);
    EXPECT_EQ(Asc2Int(""), 0);
    EXPECT_EQ(Asc2Int("12G4"), 0);
    EXPECT_EQ(Asc2Int("80000"), 524288);
    EXPECT_EQ(Asc2Int("ffff"), 65535);
    EXPECT_EQ(Asc2Int("FFFFFFFFFFFFFFFFFF"), 0);  // too large for the result
}

// The type is read without a valid checksum or even a backslash. Text that is no number gives 0,
// the same as a true 00.
TEST(LinkFrame, MessageType) {
    EXPECT_EQ(FrameMessageType(frame("09\\10\\7E")), 9);
    EXPECT_EQ(FrameMessageType(frame("9\\10\\")), 9);
    EXPECT_EQ(FrameMessageType(frame(" 1\\")), 1);
    EXPECT_EQ(FrameMessageType(frame("00")), 0);
    EXPECT_EQ(FrameMessageType(frame("03\\")), 3);
    EXPECT_EQ(FrameMessageType(frame("ZZ")), 0);
}

TEST(LinkFrame, CommSettingsText) {
    CommSettings s;
    ASSERT_TRUE(ParseCommSettings("9600,N,8,1", s));
    EXPECT_EQ(s.baud, 9600);
    EXPECT_EQ(s.parity, 'N');
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.stopBits, "1");
    ASSERT_TRUE(ParseCommSettings("19200,e,7,1.5", s));
    EXPECT_EQ(s.parity, 'E');
    EXPECT_EQ(s.stopBits, "1.5");
    // Missing and surplus fields are refused as firmly as values out of range.
    for (const char* bad : {"", "9600", "9600,N,8", "abc,N,8,1", "9600,X,8,1", "9600,N,9,1", "9600,N,8,3",
                            "9600,N,8,1,1"})
        EXPECT_FALSE(ParseCommSettings(bad, s)) << bad;
}

TEST(LinkFrame, NumericTextHelpers) {
    std::int16_t v = 0;
    EXPECT_TRUE(WireToInt16(" 12 ", v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(WireToInt16("2.5", v));
    EXPECT_EQ(v, 2);  // halves to even
    EXPECT_TRUE(WireToInt16("3.5", v));
    EXPECT_EQ(v, 4);
    EXPECT_FALSE(WireToInt16("", v));
    EXPECT_FALSE(WireToInt16("2:05", v));
    // 40000 is a number but lies above 32767, the largest 16-bit value.
    EXPECT_FALSE(WireToInt16("40000", v));
    EXPECT_EQ(FixedText("m", 3), "m  ");
    EXPECT_EQ(FixedText("abcdef", 3), "abc");
    EXPECT_EQ(WireTrim("  a b  "), "a b");
}
