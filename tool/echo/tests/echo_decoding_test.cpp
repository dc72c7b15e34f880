// Decoding a profile record into drawable blocks.
#include "EchoStreams.h"
#include "VelmoraText.h"

#include <gtest/gtest.h>

using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Gives each test a valid record with a raw block in P0 and a threshold block in P2, both spanning
// 0 to 200; P1 is not filled. The callbacks append to messages and ranges, so a test can check how
// often each was called as well as with what. The clock is fixed so that a date taken from it can
// be compared exactly.
class EchoDecoding : public ::testing::Test {
protected:
    TVelmoraFile v;
    PROFILEBLOCK raw, tvt, pecho;
    AmplitudeState amp;
    DecodeEnv env;
    std::vector<std::string> messages;
    std::vector<std::pair<int, int>> ranges;
    const QDateTime fixedNow{QDate(2026, 12, 17), QTime(1, 2, 3)};

    void SetUp() override {
        v.valid = true;
        env.product_name = "Probe 10";
        env.now = [this] { return fixedNow; };
        env.statusMsg = [this](const std::string& m) { messages.push_back(m); };
        env.amplitudeRange = [this](std::int16_t lo, std::int16_t hi) { ranges.emplace_back(lo, hi); };
        MakeBlock(v.P0, Header(12, 4, 50, 0, 200), Bytes({0, 100, 200, 50}));
        MakeBlock(v.P2, Header(12, 3, 50, 0, 200), Bytes({0, 100, 200}));
    }
    void decode() { ExtractRawAndTvt(v, tvt, raw, pecho, amp, env); }
};

} // namespace

TEST_F(EchoDecoding, InvalidRecordGivesClearedBlocks) {
    // Stale results are planted first, to prove that decoding clears the blocks even when it
    // refuses the record. The one value left is the filler at index 0.
    raw.valid = true;
    raw.npoints = 5;
    v.valid = false;
    decode();
    EXPECT_FALSE(raw.valid);
    EXPECT_FALSE(tvt.valid);
    EXPECT_FALSE(pecho.valid);
    EXPECT_EQ(raw.npoints, 0);
    EXPECT_EQ(raw.values.size(), 1u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(EchoDecoding, RawSamplesAndAmplitude) {
    // The span 220 - 20 gives a scale of 100 / 200 = 0.5. Sample 21 becomes 0.5 and rounds to 0,
    // 23 becomes 1.5 and rounds to 2, and 10 lies below the minimum and stays negative at -5. The
    // minimum of 10 shows that the dropped trailing 0 does not count towards the amplitude.
    MakeBlock(v.P0, Header(12, 5, 50, 20, 220), Bytes({21, 23, 10, 220, 0}));
    decode();
    ASSERT_TRUE(raw.valid);
    EXPECT_DOUBLE_EQ(amp.amp_scale, 0.5);
    EXPECT_DOUBLE_EQ(amp.amp_offset, 20);
    EXPECT_EQ(raw.npoints, 4);  // the trailing 0 is dropped
    EXPECT_EQ(raw.values, (std::vector<float>{0, 0, 2, -5, 100}));
    EXPECT_EQ(amp.amp_min, 10);
    EXPECT_EQ(amp.amp_max, 220);
    EXPECT_EQ(raw.kind, 0);
    EXPECT_EQ(raw.step, 50);
    EXPECT_EQ(raw.minval, 20);
    EXPECT_EQ(raw.maxval, 220);
    EXPECT_EQ(raw.headerlen, 12);
    ASSERT_EQ(ranges.size(), 1u);
}

TEST_F(EchoDecoding, OnlyOneTrailingZeroIsDropped) {
    // Of the two zeros at the end the first stays as a sample, so three samples and the filler
    // make four values.
    MakeBlock(v.P0, Header(12, 4), Bytes({100, 50, 0, 0}));
    decode();
    EXPECT_EQ(raw.npoints, 3);
    EXPECT_EQ(raw.values.size(), 4u);
}

TEST_F(EchoDecoding, ThresholdAndProcessedBlocks) {
    MakeBlock(v.P2, Header(12, 3, 0, 50, 250), Bytes({50, 150, 51}));
    // Bytes 8 and 9 hold a step factor, high byte first: 1 and 0 make 256, which the expected step
    // multiplies by a constant. The step byte of this header is 0.
    v.P2.header[8] = 1;
    v.P2.header[9] = 0;
    // This block has its own span of 100, hence scale 1: 25 and 75 come out unchanged, where the
    // raw block's scale of 0.5 would halve them.
    MakeBlock(v.P1, Header(12, 2, 40, 0, 100), Bytes({25, 75}));
    decode();
    ASSERT_TRUE(tvt.valid);
    EXPECT_EQ(tvt.kind, 2);
    EXPECT_NEAR(tvt.step, 256 * 0.05960464477539, 1e-12);
    EXPECT_EQ(tvt.values, (std::vector<float>{0, 0, 50, 0}));  // 0.5 rounds to even
    ASSERT_TRUE(pecho.valid);
    EXPECT_EQ(pecho.kind, 1);
    EXPECT_EQ(pecho.values, (std::vector<float>{0, 25, 75}));
}

// Each spoiled block must give exactly one message. A raw failure also leaves the threshold block
// invalid, while a threshold or processed failure keeps the raw block usable.
TEST_F(EchoDecoding, FailuresNameTheBlock) {
    struct Case {
        std::string name;
        std::function<void(TVelmoraFile&)> spoil;
        std::string message;
        bool rawValid, tvtValid;
    };
    const Case cases[] = {
        {"tvt span 0", [](TVelmoraFile& r) { r.P2.header[5] = r.P2.header[4]; }, kFailedTvt, true, false},
        {"tvt span negative", [](TVelmoraFile& r) { r.P2.header[4] = 201; }, kFailedTvt, true, false},
        {"raw span 0", [](TVelmoraFile& r) { r.P0.header[5] = 0; }, kFailedRaw, false, false},
        {"raw no samples", [](TVelmoraFile& r) { MakeBlock(r.P0, Header(12, 1), Bytes({0})); }, kFailedRaw, false, false},
        {"raw absent", [](TVelmoraFile& r) { r.P0 = TProfile{}; }, kFailedRaw, false, false},
        {"processed span 0",
         [](TVelmoraFile& r) { MakeBlock(r.P1, Header(12, 2, 50, 9, 9), Bytes({1, 2})); }, kFailedProcessed, true, true},
    };
    for (const auto& c : cases) {
        // SetUp rebuilds P0 and P2 but not P1, so the case that spoils P1 has to stay last or its
        // block would carry over into later cases.
        SetUp();
        messages.clear();
        c.spoil(v);
        decode();
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(raw.valid, c.rawValid) << c.name;
        EXPECT_EQ(tvt.valid, c.tvtValid) << c.name;
        EXPECT_FALSE(pecho.valid) << c.name;
    }
}

TEST_F(EchoDecoding, AbsentOrTinyOptionalBlocks) {
    // A missing threshold block is not an error, unlike a missing raw block: no message is sent
    // and the raw block still decodes.
    v.P2 = TProfile{};
    MakeBlock(v.P1, Header(12, 1), Bytes({5}));
    decode();
    EXPECT_TRUE(raw.valid);
    EXPECT_FALSE(tvt.valid);
    EXPECT_FALSE(pecho.valid);  // a processed block of one byte is not decoded
    EXPECT_TRUE(messages.empty());
}

TEST_F(EchoDecoding, ModelText) {
    struct Case {
        std::string device, product, expect;
    };
    // For device QVRT the model is the product name when that is exactly "Torvale 200", otherwise
    // the BO text, followed by the AM text. The third row shows that case matters, and the last
    // that another device code leaves the AM text alone.
    const Case cases[] = {
        {"QVRT", "Probe 10", "VQK  2.03"},
        {"QVRT", "Torvale 200", "Torvale 200  2.03"},
        {"QVRT", "torvale 200", "VQK  2.03"},
        {"ABCD", "Torvale 200", "2.03"},
    };
    for (const auto& c : cases) {
        TVelmoraFile r = v;
        // AddEntry writes at entrycount, so each case starts from a copy with no entries and
        // cannot see those of the case before.
        r.entrycount = 0;
        AddEntry(r, "AA", c.device);
        AddEntry(r, "BO", "VQK");
        AddEntry(r, "AM", "2.03");
        env.product_name = c.product;
        ExtractRawAndTvt(r, tvt, raw, pecho, amp, env);
        EXPECT_EQ(raw.model, c.expect) << c.device << "/" << c.product;
        EXPECT_EQ(tvt.model, c.expect);
        EXPECT_EQ(raw.devicecode, c.device);
        EXPECT_TRUE(pecho.model.empty());
    }
}

TEST_F(EchoDecoding, TagValues) {
    AddEntry(v, "AV", "100");
    AddEntry(v, "AH", "344");
    AddEntry(v, "CB", "2.5");
    AddEntry(v, "AD", "XPS-10");
    AddEntry(v, "AI", "ai text");
    AddEntry(v, "AZ", "not a number");
    AddEntry(v, "BB", " 7 ");
    raw.tagAZ = 3;  // the clear leaves it alone; a text that is no number too
    decode();
    EXPECT_DOUBLE_EQ(raw.tagAV, 100);
    EXPECT_DOUBLE_EQ(raw.velocity, 344);
    EXPECT_DOUBLE_EQ(tvt.velocity, 344);
    // 100 uS at 344 m/s is 0.0344 m there and back, so half of it, 0.0172, is the distance.
    EXPECT_DOUBLE_EQ(raw.tagBC, 0.0172);  // from AV and AH when BC is missing
    EXPECT_DOUBLE_EQ(raw.tagCB, 2.5);
    EXPECT_DOUBLE_EQ(tvt.tagCB, 2.5);
    EXPECT_DOUBLE_EQ(raw.tagAZ, 3);
    EXPECT_DOUBLE_EQ(raw.tagBB, 7);
    EXPECT_EQ(raw.transducer, "XPS-10");
    EXPECT_EQ(tvt.tagAI, "ai text");
    EXPECT_DOUBLE_EQ(pecho.velocity, 0);
}

TEST_F(EchoDecoding, CommaSeparatorReadsInstrumentNumbers) {
    // With a comma as the program's separator, numbers written with a point must still be read,
    // and both forms occur in one record here.
    env.dec_separator = ",";
    AddEntry(v, "BC", "0.5");
    AddEntry(v, "AV", "1,5");
    decode();
    EXPECT_DOUBLE_EQ(raw.tagBC, 0.5);
    EXPECT_DOUBLE_EQ(raw.tagAV, 1.5);
}

TEST_F(EchoDecoding, DateFromLineOne) {
    v.lines[1] = std::string(label_rule) + "Date:  12/16/2026 11:30:05 PM";
    decode();
    EXPECT_EQ(raw.mdate, QDateTime(QDate(2026, 12, 16), QTime(23, 30, 5)));
    EXPECT_EQ(tvt.mdate, raw.mdate);
    // A label with no date after it makes the decoder fall back on env.now, so the earlier date
    // must not linger.
    v.lines[1] = std::string(label_rule) + "Date:";
    decode();
    EXPECT_EQ(raw.mdate, fixedNow);
}

TEST(EchoDate, GetDateFromTxt) {
    struct Case {
        std::string txt;
        bool ok;
    };
    const Case cases[] = {
        {"Date:  1/2/2026 3:04:05 AM", true},
        {"xx Date: 1/2/2026", true},
        {"no label 1/2/2026", false},
        {"Date:", false},
        {"Date: ", false},
        {"Date:  yesterday", false},
        {"date:  1/2/2026", false},
    };
    for (const auto& c : cases) {
        // A known starting date shows that a failed parse leaves the caller's value untouched. The
        // label may stand anywhere in the text but must match in case.
        QDateTime d(QDate(2000, 1, 1), QTime(0, 0));
        const QDateTime before = d;
        EXPECT_EQ(GetDateFromTxt(c.txt, d), c.ok) << c.txt;
        if (!c.ok) {
            EXPECT_EQ(d, before);
        } else {
            EXPECT_EQ(d.date(), QDate(2026, 1, 2)) << c.txt;
        }
    }
    const QDateTime t(QDate(2026, 7, 4), QTime(15, 6, 7));
    QDateTime back;
    // What FormatProfileDate writes must be readable again, down to the second and across noon.
    EXPECT_TRUE(GetDateFromTxt(std::string("Date:  ") + FormatProfileDate(t), back));
    EXPECT_EQ(back, t);
}

TEST(EchoAmplitude, Range) {
    struct Case {
        double offset, scale;
        int amin, amax, lower, upper;
    };
    // In the first row 255 x 0.5 + 10 = 137.5 rounds to 138. In the second 100 x 0.5 + 10 = 60
    // lies below 100, so the upper end is 100. In the third the offset takes 20 x 0.5 = 10 off
    // both ends: 100 - 10 = 90, and -10 - 10 = -20.
    const Case cases[] = {
        {0, 0.5, 0, 255, -10, 138},
        {0, 0.5, 0, 100, -10, 100},
        {20, 0.5, 20, 150, -20, 90},
        {20, 0.5, 0, 150, -20, 90},   // 0 x scale is not below -20
        {100, 1, 0, 200, -110, 210},  // c = 0 > a = -110; d + 10
    };
    for (const auto& c : cases) {
        std::int16_t lo = 0, hi = 0;
        ASSERT_TRUE(ComputeAmplitudeRange(c.offset, c.scale, static_cast<std::int16_t>(c.amin),
                                          static_cast<std::int16_t>(c.amax), lo, hi));
        EXPECT_EQ(lo, c.lower) << c.offset << " " << c.scale;
        EXPECT_EQ(hi, c.upper) << c.offset << " " << c.scale;
    }
    std::int16_t lo, hi;
    // The return value alone is checked, because lo and hi hold nothing defined at this point.
    EXPECT_FALSE(ComputeAmplitudeRange(0, 1e6, 0, 0, lo, hi));
}

TEST_F(EchoDecoding, DecodingAReferenceRewritesTheAmplitudeState) {
    // The last sample is not 0, so both samples count. The state passed in is overwritten by
    // whichever record was decoded last, and the range is reported once per decode.
    MakeBlock(v.P0, Header(12, 2, 50, 0, 200), Bytes({0, 255}));
    decode();
    EXPECT_EQ(amp.amp_max, 255);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], std::make_pair(-10, 138));
}
