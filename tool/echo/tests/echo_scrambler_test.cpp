// The profile scrambler: tables, the marker, the alternating complement and
// the byte-for-byte round trip.
#include <ProfileScrambler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>

using namespace kv::echo;

namespace {

TProfile RandomBlock(int datalen, unsigned seed) {
    std::mt19937 rng(seed);
    TProfile p;
    for (auto& b : p.header) b = static_cast<std::uint8_t>(rng());
    for (auto& b : p.data) b = static_cast<std::uint8_t>(rng());
    p.header[kScrambledMarker] = 0;
    p.headerlen = 12;
    p.datalen = static_cast<std::int16_t>(datalen);
    return p;
}

} // namespace

TEST(EchoScrambler, TablesAreInversePermutations) {
    ProfileScrambler e;
    std::set<int> seen(e.encrypt_array().begin(), e.encrypt_array().end());
    EXPECT_EQ(seen.size(), 256u);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(e.decrypt_array()[e.encrypt_array()[v]], v);
        EXPECT_EQ(e.encrypt_array()[e.decrypt_array()[v]], v);
    }
    const auto before = e.encrypt_array();
    const auto beforeInv = e.decrypt_array();
    e.InitEncryptArray();
    EXPECT_EQ(e.encrypt_array(), before);
    EXPECT_EQ(e.decrypt_array(), beforeInv);
    EXPECT_NE(e.encrypt_array()[0], e.encrypt_array()[1]);  // not all zero
}

// Saved profiles hold scrambled bytes, so the table and the alternating
// complement are a file format: these bytes were scrambled by the shipped
// table and must never change. The round trip and the inverse check above
// pass for any permutation; only a fixed vector catches a changed table.
TEST(EchoScrambler, GoldenVectorsKeepSavedProfilesReadable) {
    ProfileScrambler e;
    TProfile p;
    const std::array<std::uint8_t, 8> plain = {0x00, 0x01, 0x02, 0x03, 0x10, 0x7F, 0x80, 0xFF};
    const std::array<std::uint8_t, 8> scrambled = {0x04, 0x45, 0xEA, 0x5D, 0x61, 0x9C, 0x9C, 0x04};
    std::copy(plain.begin(), plain.end(), p.data.begin());
    p.datalen = plain.size();
    e.DataCryption(-1, p);
    EXPECT_TRUE(std::equal(scrambled.begin(), scrambled.end(), p.data.begin()));
    e.DataCryption(0, p);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), p.data.begin()));

    // Every byte value at an odd and at an even count from the end: the
    // whole table, pinned by the FNV-1a digest of the 512 scrambled bytes.
    TProfile all;
    all.datalen = 512;
    for (int i = 0; i < 512; ++i) all.data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 2);
    e.DataCryption(-1, all);
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (int i = 0; i < 512; ++i) {
        digest ^= all.data[static_cast<std::size_t>(i)];
        digest *= 0x100000001b3ULL;
    }
    EXPECT_EQ(digest, 0xeca3163e5274de69ULL);
}

TEST(EchoScrambler, RoundTripForEveryLength) {
    ProfileScrambler e;
    for (int len = 0; len <= kMaxDataLen; ++len) {
        const TProfile original = RandomBlock(len, static_cast<unsigned>(len) + 7);
        TProfile p = original;
        e.DataCryption(-1, p);
        ASSERT_EQ(p.header[kScrambledMarker], 1) << len;
        e.DataCryption(0, p);
        ASSERT_EQ(p, original) << "datalen " << len;
    }
}

TEST(EchoScrambler, RequestForTheCurrentStateChangesNothing) {
    ProfileScrambler e;
    TProfile plain = RandomBlock(100, 1);
    TProfile copy = plain;
    e.DataCryption(0, copy);  // already plain
    EXPECT_EQ(copy, plain);

    TProfile scrambled = RandomBlock(100, 2);
    scrambled.header[kScrambledMarker] = 5;  // any non-zero marker
    copy = scrambled;
    e.DataCryption(-1, copy);
    EXPECT_EQ(copy, scrambled);
    e.DataCryption(1, copy);  // any non-zero flag asks for scrambling
    EXPECT_EQ(copy, scrambled);
}

TEST(EchoScrambler, EmptyBlockOnlyTogglesMarker) {
    ProfileScrambler e;
    const TProfile original = RandomBlock(0, 3);
    TProfile p = original;
    e.DataCryption(-1, p);
    EXPECT_EQ(p.header[kScrambledMarker], 1);
    EXPECT_EQ(p.data, original.data);
    e.DataCryption(0, p);
    EXPECT_EQ(p, original);
}

TEST(EchoScrambler, ComplementsTheBytesCountedOddFromTheEnd) {
    ProfileScrambler e;
    const auto& enc = e.encrypt_array();
    struct Case {
        int len;
        std::vector<bool> complemented;
    };
    const Case cases[] = {
        {1, {true}},
        {2, {false, true}},
        {3, {true, false, true}},
        {4, {false, true, false, true}},
    };
    for (const auto& c : cases) {
        TProfile p = RandomBlock(c.len, 40 + c.len);
        const TProfile before = p;
        e.DataCryption(-1, p);
        for (int i = 0; i < c.len; ++i) {
            const std::uint8_t b = before.data[i];
            const std::uint8_t expect = c.complemented[i] ? enc[255 - b] : enc[b];
            EXPECT_EQ(p.data[i], expect) << "len " << c.len << " pos " << i;
        }
    }
}

TEST(EchoScrambler, TouchesOnlyDataBelowLengthAndTheMarker) {
    ProfileScrambler e;
    const TProfile before = RandomBlock(50, 9);
    TProfile p = before;
    e.DataCryption(-1, p);
    for (int i = 0; i < kHeaderRoom; ++i)
        if (i != kScrambledMarker) {
            EXPECT_EQ(p.header[i], before.header[i]) << i;
        }
    for (int i = 50; i < kDataRoom; ++i) ASSERT_EQ(p.data[i], before.data[i]) << i;
    int changed = 0;
    for (int i = 0; i < 50; ++i) changed += p.data[i] != before.data[i];
    EXPECT_GT(changed, 40);
}

TEST(EchoScrambler, OversizedLengthStaysInsideTheDataArea) {
    ProfileScrambler e;
    TProfile p = RandomBlock(0, 11);
    p.datalen = 32000;
    const TProfile before = p;
    e.DataCryption(-1, p);
    e.DataCryption(0, p);
    EXPECT_EQ(p, before);
}
