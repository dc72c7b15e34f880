// The measure request forms and the byte-at-a-time stream reception.
#include "EchoStreams.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kv::echo;
using namespace kv::echo::test;

// Checks the bytes of the measure request and a receiver that takes the echo-profile stream one
// byte at a time. Feed passes bytes to the receiver held in a TVelmoraFile and returns its
// results: 0 while more is needed, 1 when the stream is complete and its checksum fits, -1 on an
// error. PrepareForReception comes before each new stream; it restarts the reception but leaves
// the blocks of an earlier stream in place. Entry, Block and Header make the items, and Stream
// adds what goes around them.
TEST(EchoRequest, Forms) {
    struct Case {
        int form, point;
        std::string shot;
        std::string expect;
        bool ok;
    };
    const std::string stx11(11, '\x02');
    // Form 1 sends STX, "16", CR, the shot letter and CR, without the point. Form 2 starts with
    // eleven STX and writes the point as three digits, so 3 becomes "003" and 10 becomes "010".
    // Form 3 has VELMORA in place of "16", also without the point.
    const Case cases[] = {
        {1, 3, "N", Bytes({0x02, 0x31, 0x36, 0x0D, 0x4E, 0x0D}), true},
        {2, 3, "N", stx11 + Bytes({0x31, 0x36, 0x30, 0x30, 0x33, 0x4E, 0x0D, 0x0A}), true},
        {2, 10, "I", stx11 + "16010I\r\n", true},
        {3, 1, "L", "\x02VELMORA\rL\r", true},
        {0, 1, "S", "", false},
        {4, 1, "S", "", false},
    };
    for (const auto& c : cases) {
        std::string cmd;
        EXPECT_EQ(BuildMeasureCommandString(cmd, static_cast<std::int16_t>(c.point), c.shot,
                                            static_cast<std::int16_t>(c.form)),
                  c.ok)
            << c.form;
        EXPECT_EQ(cmd, c.expect) << "form " << c.form;
    }
    // A refused form must leave the caller's string as it was. The loop above starts from an empty
    // string and could not tell untouched from cleared.
    std::string kept = "abc";
    EXPECT_FALSE(BuildMeasureCommandString(kept, 1, "N", 7));
    EXPECT_EQ(kept, "abc");
}

class EchoReception : public ::testing::Test {
protected:
    ProfileScrambler enc;
    TVelmoraFile v;
    void SetUp() override { PrepareForReception(v); }
    // Gives the result for the last byte fed, so bytes must not be empty. A second call goes on
    // with the same v where the first one stopped.
    int last(const std::string& bytes) { return Feed(v, enc, bytes).back(); }
};

TEST_F(EchoReception, ShortestStreams) {
    struct Case {
        std::string bytes;
        int result;
    };
    // The checksum byte brings the sum from the start byte on to a multiple of 256: 0x03 + 0x5A +
    // 0x5A + 0x49 = 256. With 0x4A the sum is 257 and the stream fails. In the third case 0x76
    // brings 394 up to 512.
    const Case cases[] = {
        {Preamble() + Bytes({0x03, 0x5A, 0x5A, 0x49}), 1},
        {Preamble() + Bytes({0x03, 0x5A, 0x5A, 0x4A}), -1},
        {Preamble() + Bytes({0x03, 0x41, 0x41, 0x51, 0x00, 0x5A, 0x5A, 0x76}), 1},
        // Garbage before the preamble and between preamble and start byte.
        {"\x12\x34" + Preamble() + "\xFF\xFF\x55" + Bytes({0x03, 0x5A, 0x5A, 0x49}), 1},
    };
    for (const auto& c : cases) {
        TVelmoraFile r;
        PrepareForReception(r);
        const auto results = Feed(r, enc, c.bytes);
        EXPECT_EQ(results.back(), c.result);
        // The verdict comes with the checksum byte, so garbage bytes on the way must give 0 and
        // not an error.
        for (std::size_t i = 0; i + 1 < results.size(); ++i) EXPECT_EQ(results[i], 0) << i;
        EXPECT_EQ(r.valid, c.result == 1);
    }
}

TEST_F(EchoReception, OneEntry) {
    EXPECT_EQ(last(Preamble() + Bytes({0x03, 0x41, 0x41, 0x51, 0x00, 0x5A, 0x5A, 0x76})), 1);
    EXPECT_EQ(v.entrycount, 1);
    // The two tag letters form one number: 0x41 * 256 + 0x41 = 16705.
    EXPECT_EQ(v.entries[0].tag, 16705);
    EXPECT_EQ(v.entries[0].str(), "Q");
    EXPECT_EQ(GetTagValue(v, "AA"), "Q");
}

TEST_F(EchoReception, PreambleOf24IsNotAccepted) {
    // After 24 preamble bytes the start byte is not taken as one. The receiver reports no error
    // and stays in state 0, still waiting.
    EXPECT_EQ(last(Preamble(24) + Bytes({0x03, 0x5A, 0x5A, 0x49})), 0);
    EXPECT_EQ(v.state, 0);
    EXPECT_EQ(v.counter, 25);
}

TEST_F(EchoReception, BlocksArriveAndAreUnscrambled) {
    const std::string raw = Ramp(300);
    const std::string tvt = Ramp(300, 50);
    // P1 arrives scrambled: scramble a copy the way a sender would.
    TProfile p1;
    const std::string h1 = Header(12, 200, 50, 0, 200, 1);
    for (int i = 0; i < 12; ++i) p1.header[i] = static_cast<std::uint8_t>(h1[i]);
    // h1 carries marker 1, and DataCryption leaves a block alone that is already marked as
    // scrambled, so the marker is cleared first.
    p1.header[kScrambledMarker] = 0;
    p1.headerlen = 12;
    p1.datalen = 200;
    for (int i = 0; i < 200; ++i) p1.data[i] = static_cast<std::uint8_t>(i);
    // Copied before the scrambling: the receiver must end up with plain data and marker 0,
    // although marker 1 is sent.
    const TProfile plainP1 = p1;
    enc.DataCryption(-1, p1);
    std::string scrambled1(reinterpret_cast<const char*>(p1.data.data()), 200);
    const std::string items = Entry("AA", "QVRT") + Block("P0", Header(12, 300), raw) +
                              Block("P1", Header(12, 200, 50, 0, 200, 1), scrambled1) +
                              Block("P2", Header(10, 300), tvt);
    EXPECT_EQ(last(Stream(items)), 1);
    EXPECT_TRUE(v.valid);
    EXPECT_EQ(v.P0.headerlen, 12);
    EXPECT_EQ(v.P0.datalen, 300);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.P0.data.data()), 300), raw);
    EXPECT_EQ(v.P1.header, plainP1.header);
    EXPECT_EQ(v.P1.data, plainP1.data);
    EXPECT_EQ(v.P2.headerlen, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.P2.data.data()), 300), tvt);
}

TEST_F(EchoReception, LengthLimits) {
    struct Case {
        std::string name;
        std::string items;
        int result;
    };
    // Header lengths 0, 1 and 30 are refused and 29 is accepted; 6099 data bytes are accepted and
    // 6100 refused. 65535 has the bits of -1 in a signed 16-bit number, so an upper limit applied
    // to such a number would not catch it.
    const Case cases[] = {
        {"header 29", Block("P0", Header(29, 3), "abc"), 1},
        {"header 30", "P0" + Bytes({30}), -1},
        {"header 1", "P1" + Bytes({1}), -1},
        {"header 0", "P2" + Bytes({0}), -1},
        {"data 6099", Block("P0", Header(12, 6099), std::string(6099, 'x')), 1},
        {"data 6100", "P0" + Header(12, 6100), -1},
        {"data 65535", "P2" + Header(12, 65535), -1},
        {"tag byte 0x80", Bytes({0x80, 0x41}), -1},
    };
    for (const auto& c : cases) {
        TVelmoraFile r;
        PrepareForReception(r);
        const auto results = Feed(r, enc, Stream(c.items));
        const bool ok = c.result == 1;
        if (ok) {
            EXPECT_EQ(results.back(), 1) << c.name;
        } else {
            // The refusal comes at the offending byte and Stream still adds bytes after it, so -1
            // is searched for and not expected at the end.
            const auto it = std::find(results.begin(), results.end(), -1);
            ASSERT_NE(it, results.end()) << c.name;
            // A rejected length never stays in the block.
            EXPECT_LE(r.P0.headerlen, kMaxHeaderLen) << c.name;
            EXPECT_LE(r.P0.datalen, kMaxDataLen) << c.name;
            EXPECT_LE(r.P2.datalen, kMaxDataLen) << c.name;
        }
    }
    TVelmoraFile r;
    PrepareForReception(r);
    Feed(r, enc, Stream(Block("P0", Header(12, 6099), std::string(6099, 'x'))));
    EXPECT_EQ(r.P0.datalen, 6099);
    EXPECT_EQ(r.P0.data[6098], 'x');
    // Index 6098 holds the last received byte; the one after it must stay untouched.
    EXPECT_EQ(r.P0.data[6099], 0);
}

TEST_F(EchoReception, LongTextKeeps29Characters) {
    const std::string text(40, 'k');
    EXPECT_EQ(last(Stream(Entry("AD", text) + Entry("AE", "44.5"))), 1);
    EXPECT_EQ(v.entrycount, 2);
    // The other 11 of the 40 characters are dropped but still consumed, otherwise the AE entry
    // would not be recognised after them.
    EXPECT_EQ(v.entries[0].str(), std::string(29, 'k'));
    EXPECT_EQ(v.entries[0].text[29], 0);
    EXPECT_EQ(GetTagValue(v, "AE"), "44.5");
}

TEST_F(EchoReception, MissingBlockKeepsEarlierCopyAndEntriesAreRenewed) {
    ASSERT_EQ(last(Stream(Entry("AA", "one") + Entry("BO", "x") + Block("P2", Header(10, 4), "wxyz"))), 1);
    // Starting again does not clear the blocks, so P2 keeps its four bytes when the second stream
    // brings only P0.
    PrepareForReception(v);
    ASSERT_EQ(last(Stream(Entry("AA", "two") + Block("P0", Header(10, 2), "ab"))), 1);
    EXPECT_EQ(v.P2.datalen, 4);
    EXPECT_EQ(v.P2.data[0], 'w');
    EXPECT_EQ(v.P0.datalen, 2);
    EXPECT_EQ(GetTagValue(v, "AA"), "two");
    EXPECT_EQ(GetTagValue(v, "BO"), "");  // an earlier stream's tag is not found
}

TEST_F(EchoReception, ChecksumOffByOneLeavesBlocksScrambled) {
    const std::string h = Header(10, 5, 50, 0, 200, 1);
    const std::string data = "\x11\x22\x33\x44\x55";
    // The 1 shifts the checksum. Unscrambling waits for a checksum that fits, so the marker and
    // the five bytes stay as they arrived.
    const auto results = Feed(v, enc, Stream(Block("P0", h, data), 1));
    EXPECT_EQ(results.back(), -1);
    EXPECT_FALSE(v.valid);
    EXPECT_EQ(v.P0.header[kScrambledMarker], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.P0.data.data()), 5), data);
}

TEST_F(EchoReception, EmptyBlockTakesNoDataByte) {
    // With data length 0 the byte after the header is already the first letter of the next tag.
    // Waiting for a data byte would swallow it and lose AM.
    EXPECT_EQ(last(Stream(Block("P1", Header(10, 0), "") + Entry("AM", "r2"))), 1);
    EXPECT_EQ(v.P1.headerlen, 10);
    EXPECT_EQ(v.P1.datalen, 0);
    EXPECT_EQ(GetTagValue(v, "AM"), "r2");
}

TEST_F(EchoReception, ByteAfterCompleteStreamBreaksIt) {
    EXPECT_EQ(last(Stream("")), 1);
    // There is no PrepareForReception in between, so this byte meets a receiver that has already
    // finished.
    EXPECT_EQ(last("\x01"), -1);
}

TEST_F(EchoReception, SurplusEntriesAreDropped) {
    std::string items;
    // The tags run from AA to EF (109 = 4 * 26 + 5), so none of them equals ZZ or a block name.
    for (int i = 0; i < 110; ++i) {
        std::string tag = {static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)};
        items += Entry(tag, std::to_string(i));
    }
    EXPECT_EQ(last(Stream(items)), 1);
    // Surplus entries are read and thrown away, and the stream still ends with 1. The first ones
    // to arrive are kept, so index 104 holds "104".
    EXPECT_EQ(v.entrycount, kMaxEntries);
    EXPECT_EQ(v.entries[104].str(), "104");
}
