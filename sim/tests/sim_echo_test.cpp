// The simulator's answer to a measure request: an echo-profile stream of
// the right structure and checksum, its echo where the point's "Empty"
// value puts it.
#include "EchoProfileStream.h"
#include "InstrumentSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using kv::sim::EchoShot;
using kv::sim::InstrumentSim;

namespace {

// A stream taken apart by its own rules.
struct Parsed {
    bool ok = false;
    std::string error;
    int preamble = 0;
    // Stays -1 when parsing stops early; a valid stream adds up to 0, its checksum byte cancelling
    // the rest modulo 256.
    int sum = -1;  // 8-bit sum from the start byte through the checksum byte
    std::map<std::string, std::string> texts;
    struct Block {
        std::string header;
        std::string data;
    };
    std::map<std::string, Block> blocks;
};

// Walks the stream in one pass: 0xFF preamble, start byte 0x03, tagged fields up to ZZ, then one
// checksum byte. The first broken rule returns with ok false and the position in error, and the
// fields read so far are kept.
Parsed parse(const std::string& s) {
    Parsed p;
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) == 0xFF) ++i;
    p.preamble = static_cast<int>(i);
    auto fail = [&](const std::string& e) {
        p.error = e + " at " + std::to_string(i);
        return p;
    };
    if (i >= s.size() || s[i] != '\x03') return fail("no start byte");
    // The sum begins here, so the preamble's length does not affect it.
    const std::size_t start = i++;
    for (;;) {
        if (i + 2 > s.size()) return fail("cut in a tag");
        const std::string tag = s.substr(i, 2);
        i += 2;
        if (tag == "ZZ") break;
        if (tag == "P0" || tag == "P1" || tag == "P2") {
            if (i >= s.size()) return fail("cut in a header");
            // The length byte counts itself as part of the header. At least 2 is required because
            // the last two bytes are read below as the data length, high byte first: 1 and 44 give
            // 300.
            const int hl = static_cast<unsigned char>(s[i]);
            if (hl < 2 || hl > 29 || i + hl > s.size()) return fail("bad header length");
            const std::string h = s.substr(i, static_cast<std::size_t>(hl));
            i += static_cast<std::size_t>(hl);
            const int dl = static_cast<unsigned char>(h[hl - 2]) * 256 + static_cast<unsigned char>(h[hl - 1]);
            if (dl > 6099 || i + dl > s.size()) return fail("bad data length");
            p.blocks[tag] = {h, s.substr(i, static_cast<std::size_t>(dl))};
            i += static_cast<std::size_t>(dl);
        } else {
            // Tags other than P0 to P2 carry text closed by a zero byte, which is left out of the
            // stored value.
            const auto z = s.find('\0', i);
            if (z == std::string::npos) return fail("unterminated text");
            p.texts[tag] = s.substr(i, z - i);
            i = z + 1;
        }
    }
    if (i + 1 != s.size()) return fail("checksum byte not last");
    p.sum = kv::sim::byteSum(s.substr(start));
    p.ok = true;
    return p;
}

// Index of the highest sample, counted from the start of data although the search skips the first
// 60; the earliest one wins a tie. Samples compare as unsigned, since a plain char may turn 200
// into a negative value. The caller must pass more than 60 bytes for the result to be a sample.
int peakOf(const std::string& data) {
    // Past the transducer's ring-down.
    const auto from = data.begin() + 60;
    return static_cast<int>(std::max_element(from, data.end(), [](char a, char b) {
                                return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
                            }) - data.begin());
}

// out gathers what the simulator sends and keeps growing, so a test clears it before looking at a
// new reply.
class SimEcho : public ::testing::Test {
protected:
    InstrumentSim sim;
    std::string out;
    void SetUp() override {
        sim.setOutput([this](const std::string& b) { out += b; });
    }
};

TEST_F(SimEcho, AnswersEveryRequestFormWithAValidStream) {
    sim.setValue("P006", 1, 1, "12.00");
    // A decimal comma has to work as well: point 3 is expected to use 6.5 m below.
    sim.setValue("P006", 3, 1, "6,5");
    struct Case {
        std::string name, request;
        int point;
        std::string shot;
    };
    // Literals are split after \x02 where a digit follows, because a hex escape takes in every hex
    // digit behind it. Form 2 repeats the start byte 11 times and names point 3 by its digits 003.
    const Case cases[] = {
        {"form 1", "\x02" "16\rN\r", 1, "N"},
        {"form 2", std::string(11, '\x02') + "16003L\r\n", 3, "L"},
        {"form 3", "\x02VELMORA\rS\r", 1, "S"},
    };
    for (const auto& c : cases) {
        out.clear();
        // Sent one character at a time, as in run mode.
        for (char ch : c.request) sim.feed(std::string(1, ch));
        EXPECT_EQ(sim.lastShot(), c.shot) << c.name;
        EXPECT_EQ(sim.lastMeasurePoint(), c.point) << c.name;
        const Parsed p = parse(out);
        ASSERT_TRUE(p.ok) << c.name << ": " << p.error;
        EXPECT_GE(p.preamble, 25) << c.name;
        EXPECT_EQ(p.sum, 0) << c.name;
        for (const char* tag : {"AA", "AM", "AD", "AH", "AV", "BC"}) EXPECT_EQ(p.texts.count(tag), 1u) << c.name << tag;
        ASSERT_EQ(p.blocks.size(), 3u) << c.name;
        for (const auto& [tag, b] : p.blocks) {
            EXPECT_EQ(b.header.size(), 12u) << c.name << tag;
            EXPECT_NE(b.header[3], 0) << c.name << tag;                       // step
            EXPECT_LT(static_cast<unsigned char>(b.header[4]), static_cast<unsigned char>(b.header[5]));
            EXPECT_EQ(b.header[7], 0) << c.name << tag;                       // plain
            EXPECT_GE(b.data.size(), 200u) << c.name << tag;
            EXPECT_EQ(b.data.size(), p.blocks.at("P0").data.size()) << c.name << tag;
        }
        // The echo sits at Empty less the fixed level: 10 m or 4.5 m away.
        EchoShot shot;
        shot.emptyMetres = c.point == 3 ? 6.5 : 12.0;
        const auto layout = kv::sim::echoLayout(shot);
        EXPECT_NEAR(layout.distanceMetres, shot.emptyMetres - 2.0, 1e-9);
        EXPECT_EQ(static_cast<int>(p.blocks.at("P0").data.size()), layout.samples) << c.name;
        EXPECT_NEAR(peakOf(p.blocks.at("P0").data), layout.peakIndex, 2) << c.name;
        EXPECT_NEAR(std::stod(p.texts.at("BC")), layout.distanceMetres, 0.05) << c.name;
    }
    EXPECT_EQ(sim.measuresAnswered(), 3);
}

TEST_F(SimEcho, FixedProfileWithoutEmptyValueAndNoiseShotWithoutEcho) {
    sim.feed("\x02" "16\rN\r");
    Parsed p = parse(out);
    ASSERT_TRUE(p.ok) << p.error;
    EchoShot fixed;  // 10 m empty
    EXPECT_EQ(static_cast<int>(p.blocks.at("P0").data.size()), kv::sim::echoLayout(fixed).samples);
    EXPECT_NEAR(peakOf(p.blocks.at("P0").data), kv::sim::echoLayout(fixed).peakIndex, 2);

    out.clear();
    sim.feed("\x02" "16\rI\r");
    p = parse(out);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.sum, 0);
    const std::string& raw = p.blocks.at("P0").data;
    EXPECT_LT(static_cast<unsigned char>(raw[static_cast<std::size_t>(peakOf(raw))]), 40);  // noise only
}

TEST_F(SimEcho, FaultsAndOtherFramesStillWork) {
    ASSERT_TRUE(sim.applyFault("echobad=1"));
    sim.feed("\x02VELMORA\rN\r");
    Parsed p = parse(out);
    ASSERT_TRUE(p.ok) << p.error;
    // The structure must still parse under this fault while the sum no longer comes to 0.
    EXPECT_NE(p.sum, 0);
    ASSERT_TRUE(sim.applyFault("echobad=0"));
    ASSERT_TRUE(sim.applyFault("silence=1"));
    out.clear();
    sim.feed("\x02VELMORA\rN\r");
    EXPECT_TRUE(out.empty());
    // A frame that comes instead of the shot line is still served.
    sim.feed("\x02" "16\r" + InstrumentSim::frame(9, "\\70\\S000\\"));
    EXPECT_EQ(sim.requestsSeen(), 1);
    // Only the shot answered under echobad counts here; the silenced one does not, and
    // requestsSeen leaves both out.
    EXPECT_EQ(sim.measuresAnswered(), 1);
}

} // namespace
