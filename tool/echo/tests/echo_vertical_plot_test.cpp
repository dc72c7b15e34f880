// The vertical view's chart content computed from the current profile.
#include "EchoStreams.h"

#include <VerticalPlot.h>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::echo;

namespace {

// Computes the chart content of the vertical view from hand-made profiles and checks it without
// painting anything. SetUp provides one raw echo, one threshold curve and the P006 texts, and
// DisplayProfile combines them with the display inputs into traces, axis, marker, label and
// cursor. Its return value is the level in percent. The plot object is reused between calls, so
// content from an earlier call has to be replaced or cleared.
class EchoVerticalPlot : public ::testing::Test {
protected:
    LinkState st;
    Definitions defs;
    EchoProfiles echo{st, defs};
    ProfilePlot plot;
    VerticalPlotInputs in;

    void SetUp() override {
        defs.redimParams(1);
        defs.dc[1].name = "P006";
        defs.dc[1].values.set(1, 1, "10");
        // Values are addressed by point first, so this one is reached only with point 10 selected.
        defs.dc[1].values.set(10, 1, "7.5");
        defs.decsep.win_dec_separator = ".";
        echo.refs.profile_shown[6] = true;
        echo.refs.tvt_shown[0] = true;
        PROFILEBLOCK& raw = echo.raw;
        raw.valid = true;
        raw.velocity = 343;
        raw.tagAV = 10000;
        raw.tagBC = 4.25;
        raw.tagBD = 37.5;
        raw.step = 50;
        raw.npoints = 3;
        // Samples count from 1 and element 0 is a filler: three points give the trace 10, 20, 30.
        raw.values = {0, 10, 20, 30};
        echo.tvt.step = 100;
        echo.tvt.npoints = 2;
        echo.tvt.values = {0, 5, 6};
        in.unitsCaption = "m";
        // Slightly different from 343e-6 / 2 = 0.0001715, so the exact comparisons below also show
        // that a valid profile scales by its own velocity.
        in.units_per_usec = 0.000172;
        in.online = true;
    }
};

} // namespace

TEST_F(EchoVerticalPlot, DistanceAxisOnLine) {
    const auto level = DisplayProfile(plot, echo, defs, in);
    // Metres per microsecond, halved because the sound travels out and back: 10000 us gives 1.715
    // m.
    const double f = 343e-6 / 2;
    EXPECT_EQ(plot.axisCaption, "Distance [m]");
    EXPECT_DOUBLE_EQ(plot.axisRange, 10);
    EXPECT_EQ(plot.traces[1].points, (std::vector<double>{10, 20, 30}));
    EXPECT_DOUBLE_EQ(plot.traces[1].increment, 50 * f);
    EXPECT_EQ(plot.traces[2].points, (std::vector<double>{5, 6}));
    EXPECT_DOUBLE_EQ(plot.traces[2].increment, 100 * f);
    EXPECT_TRUE(plot.hasMarker);
    EXPECT_DOUBLE_EQ(plot.markerX, 10000 * f);
    EXPECT_DOUBLE_EQ(plot.markerLevel, 37.5);
    // The label takes its distance from tagBC and the marker its position from tagAV, so the two
    // numbers differ here on purpose.
    EXPECT_EQ(plot.label, "4.25m , 37.5 dB");
    EXPECT_DOUBLE_EQ(plot.cursorX, 10000 * f);
    ASSERT_TRUE(level.has_value());
    // The level is the filled share of the range: (10 - 1.715) / 10 gives 82.85 percent.
    EXPECT_DOUBLE_EQ(*level, (10 - 10000 * f) / 10 * 100);
}

TEST_F(EchoVerticalPlot, FeetMarker) {
    in.unitsCaption = "ft";
    DisplayProfile(plot, echo, defs, in);
    // Both distances are converted from metres: 1.715 m becomes 5.627 ft and 4.25 m becomes 13.944
    // ft.
    EXPECT_NEAR(plot.markerX, 5.627, 0.001);
    EXPECT_EQ(plot.label, "13.944ft , 37.5 dB");
}

TEST_F(EchoVerticalPlot, RangeCases) {
    struct Case {
        std::string name;
        bool online, time, valid;
        int point;
        std::string p006;
        double range;
    };
    const double v = 343e-6;
    // The threshold length is 2 points of 100 us, doubled back to one-way distance at 0.0343 m. On
    // the time axis 10 m becomes 10 / 0.1715, about 58.3 ms. An empty text counts as 5.0, but a
    // text without a number gives 0.
    const Case cases[] = {
        {"off-line valid: threshold length", false, false, true, 1, "10", 343e-6 / 2 * 100 * 2},
        {"point 10", true, false, true, 10, "", 7.5},
        {"empty value is 5.0", true, false, true, 3, "", 5.0},
        {"time axis on-line", true, true, true, 1, "10", 10 / (v * 1000 / 2)},
        {"off-line invalid: the text", false, false, false, 1, "10", 10},
        {"no number, no profile", false, false, false, 1, "abc", 0},
    };
    for (const auto& c : cases) {
        in.online = c.online;
        in.point = static_cast<std::int16_t>(c.point);
        echo.refs.time_x_axis = c.time;
        echo.raw.valid = c.valid;
        // The cases share one table, so a text written here stays for the later ones. An empty
        // p006 means that the stored value is used.
        if (!c.p006.empty()) defs.dc[1].values.set(c.point, 1, c.p006);
        DisplayProfile(plot, echo, defs, in);
        EXPECT_NEAR(plot.axisRange, c.range, 1e-9) << c.name;
    }
}

TEST_F(EchoVerticalPlot, TimeAxis) {
    echo.refs.time_x_axis = true;
    echo.raw.tagCB = 2.5;
    DisplayProfile(plot, echo, defs, in);
    EXPECT_EQ(plot.axisCaption, "Time [ms]");
    // tagCB shifts the trace start to the left, and the 50 us step becomes 0.05 ms.
    EXPECT_DOUBLE_EQ(plot.traces[1].origin, -2.5);
    EXPECT_DOUBLE_EQ(plot.traces[1].increment, 0.05);
    EXPECT_EQ(plot.label, "4.25[ms] , 37.5 dB");
}

TEST_F(EchoVerticalPlot, CurrentProfileHidden) {
    echo.refs.profile_shown[6] = false;
    // Old points from an earlier drawing, which must vanish although no new trace replaces them.
    plot.traces[1].points = {1, 2};
    const auto level = DisplayProfile(plot, echo, defs, in);
    EXPECT_TRUE(plot.traces[1].points.empty());
    // The threshold curve goes too, even though its own flag is still set.
    EXPECT_TRUE(plot.traces[2].points.empty());
    EXPECT_FALSE(plot.hasMarker);
    EXPECT_TRUE(plot.label.empty());
    EXPECT_DOUBLE_EQ(plot.axisRange, 10);
    EXPECT_GT(plot.cursorX, 0);
    EXPECT_TRUE(level.has_value());
}

TEST_F(EchoVerticalPlot, ProcessedEchoAndLevelBeyondEmpty) {
    echo.refs.show_processed = true;
    echo.pecho.step = 10;
    echo.pecho.npoints = 1;
    echo.pecho.values = {0, 77};
    echo.raw.tagAV = 200000;  // far beyond the empty distance
    const auto level = DisplayProfile(plot, echo, defs, in);
    // The processed echo takes over trace 1, the place of the raw one.
    EXPECT_EQ(plot.traces[1].points, std::vector<double>{77});
    ASSERT_TRUE(level.has_value());
    // 200000 us is 34.3 m on a 10 m range, so the level is -243 percent and is not limited to 0.
    EXPECT_LT(*level, 0);
}

TEST(EchoFormat, Distance) {
    EXPECT_EQ(FormatEchoDistance(4.25), "4.25");
    EXPECT_EQ(FormatEchoDistance(5), "5");
    EXPECT_EQ(FormatEchoDistance(0), "0");
    // At most three decimals are kept, rounded, and trailing zeros are dropped.
    EXPECT_EQ(FormatEchoDistance(1234.56789), "1234.568");
}
