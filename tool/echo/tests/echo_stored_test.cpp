// Drawing the shown references on a chart.
#include "EchoStreams.h"

#include <StoredProfiles.h>

#include <gtest/gtest.h>

#include <map>

using namespace kv;
using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Checks how stored references are drawn, using a chart that records the calls it receives.
// DrawStoredProfiles goes by the shown flags, gives each curve its own trace and scales it from
// the reference's header and entries. The recording chart files origin, increment and points under
// the trace chosen last, so setCurrentTrace has to come before them. emptyTrace drops the points
// but keeps the scaling, which is why a test that draws repeatedly clears the whole map.
struct RecordingChart final : StripChart {
    struct Trace {
        double origin = 0, increment = 0;
        std::vector<double> points;
        int empties = 0;
    };
    std::map<int, Trace> traces;
    int current = -1;
    int calls = 0;
    void emptyTrace(int t) override {
        ++calls;
        traces[t].points.clear();
        ++traces[t].empties;
    }
    void setCurrentTrace(int t) override {
        ++calls;
        current = t;
    }
    void setXOrigin(double x) override {
        ++calls;
        traces[current].origin = x;
    }
    void setXIncrement(double dx) override {
        ++calls;
        traces[current].increment = dx;
    }
    void appendPoint(double y) override {
        ++calls;
        traces[current].points.push_back(y);
    }
};

TVelmoraFile Reference(const std::string& velocity, const std::string& cb) {
    TVelmoraFile v;
    v.valid = true;
    if (!velocity.empty()) AddEntry(v, "AH", velocity);
    if (!cb.empty()) AddEntry(v, "CB", cb);
    // P0 has the step 50 and the range 0 to 200, P2 the step 25 and the range 0 to 100. Drawn on a
    // scale of 100, the P0 values 20, 100, 200 become 10, 50, 100, while the P2 values stay 10 and
    // 30.
    MakeBlock(v.P0, Header(12, 3, 50, 0, 200), Bytes({20, 100, 200}));
    MakeBlock(v.P2, Header(12, 2, 25, 0, 100), Bytes({10, 30}));
    return v;
}

class EchoStored : public ::testing::Test {
protected:
    LinkState st;
    Definitions defs;
    EchoProfiles echo{st, defs};
    RecordingChart chart;
};

} // namespace

TEST(EchoUnits, Factors) {
    EXPECT_DOUBLE_EQ(UnitsFactor("m"), 0.000001);
    EXPECT_DOUBLE_EQ(UnitsFactor("ft"), 0.000003281);
    EXPECT_DOUBLE_EQ(UnitsFactor("in"), 0.00003937);
    EXPECT_DOUBLE_EQ(UnitsFactor("mm"), 0.001);
    EXPECT_DOUBLE_EQ(UnitsFactor("cm"), 0.0001);
    // Unit names are case-sensitive, and an unknown one gives 0.
    EXPECT_DOUBLE_EQ(UnitsFactor("M"), 0);
}

TEST_F(EchoStored, NothingShownOrOnlyEmptySlots) {
    DrawStoredProfiles(chart, echo, "m", 0.001);
    echo.refs.profile_shown.fill(true);
    echo.refs.tvt_shown.fill(true);
    DrawStoredProfiles(chart, echo, "m", 0.001);
    EXPECT_EQ(chart.calls, 0);
}

TEST_F(EchoStored, EchoAndThresholdOfReferenceThree) {
    echo.refs.ref_profiles[2] = Reference("344", "");
    echo.refs.profile_shown[2] = true;
    // The echo flag has the index of its slot, the threshold flag an index one higher, so both
    // lines mean slot 2. Its curves go to traces 5 and 11.
    echo.refs.tvt_shown[3] = true;
    echo.cur_profile.valid = false;
    echo.raw.valid = true;  // the current profile's blocks stay untouched
    DrawStoredProfiles(chart, echo, "ft", 0.5);
    const double f = 344 * 0.000003281;
    // The count is checked before the look-ups below, because traces[5] would create a missing
    // trace.
    ASSERT_EQ(chart.traces.size(), 2u);
    const auto& e = chart.traces[5];
    EXPECT_DOUBLE_EQ(e.increment, 50 * f / 2);
    EXPECT_DOUBLE_EQ(e.origin, 0);
    EXPECT_EQ(e.points, (std::vector<double>{10, 50, 100}));
    const auto& t = chart.traces[11];
    EXPECT_DOUBLE_EQ(t.increment, 25 * f / 2);
    EXPECT_EQ(t.points, (std::vector<double>{10, 30}));
    EXPECT_TRUE(echo.raw.valid);
    EXPECT_DOUBLE_EQ(echo.amp.amp_scale, 0.5);  // the decoding's amplitude state follows the reference
}

TEST_F(EchoStored, OnlyTheThresholdBox) {
    echo.refs.ref_profiles[2] = Reference("344", "");
    echo.refs.tvt_shown[3] = true;
    DrawStoredProfiles(chart, echo, "m", 0.5);
    ASSERT_EQ(chart.traces.size(), 1u);
    EXPECT_EQ(chart.traces.count(11), 1u);
}

TEST_F(EchoStored, ScalingCases) {
    struct Case {
        std::string name, velocity, cb, caption;
        bool time;
        double origin, increment;
    };
    // Without a velocity the increment is 50 * 0.002 / 2 = 0.05. On the time axis it is 50 / 1000
    // = 0.05, and CB becomes the origin with its sign turned. In metres CB 2.5 gives the origin
    // -2.5 * 0.000344 * 1000 / 2 = -0.43, and the increment is 50 * 0.000344 / 2 = 0.0086.
    const Case cases[] = {
        {"no velocity uses units_per_usec", "", "", "m", false, 0, 50 * 0.002 / 2},
        {"time axis", "344", "2.5", "ft", true, -2.5, 0.05},
        {"distance with CB", "344", "2.5", "m", false, -2.5 * 344e-6 * 1000 / 2, 50 * 344e-6 / 2},
    };
    for (const auto& c : cases) {
        chart.traces.clear();
        echo.refs.ref_profiles[0] = Reference(c.velocity, c.cb);
        echo.refs.profile_shown[0] = true;
        echo.refs.time_x_axis = c.time;
        DrawStoredProfiles(chart, echo, c.caption, 0.002);
        ASSERT_EQ(chart.traces.count(3), 1u) << c.name;
        EXPECT_NEAR(chart.traces[3].origin, c.origin, 1e-12) << c.name;
        EXPECT_NEAR(chart.traces[3].increment, c.increment, 1e-12) << c.name;
    }
}
