// The vertical window's decisions: gauge values and states, the tick's
// counters, the timed cycle's interval test, the message texts and the
// gauge scale.
#include <VerticalEchoLogic.h>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::echo;

namespace {

// Builds a parameter table from name and value lists. Both dc and the point index are 1-based, so
// the first pair lands in dc[1] and the first text of its list becomes the value of point 1. The
// second index stays 1 because these parameters hold one value per point.
Definitions Table(const std::vector<std::pair<std::string, std::vector<std::string>>>& params) {
    Definitions defs;
    defs.redimParams(static_cast<int>(params.size()));
    // With a comma as separator, "12,5" is read as 12.5, while the cases below show that "5.0"
    // still works.
    defs.decsep.win_dec_separator = ",";
    for (std::size_t i = 0; i < params.size(); ++i) {
        auto& d = defs.dc[static_cast<int>(i) + 1];
        d.name = params[i].first;
        for (std::size_t p = 0; p < params[i].second.size(); ++p)
            d.values.set(static_cast<int>(p) + 1, 1, params[i].second[p]);
    }
    return defs;
}

} // namespace

TEST(EchoGauges, Values) {
    std::vector<std::string> ten(10, "");
    auto at10 = ten;
    // Index 9 of the list becomes point 10 in Table, the point this case asks for.
    at10[9] = "2";
    struct Case {
        const char* name;
        Definitions defs;
        int point;
        std::string display;
        std::optional<double> ma;
        bool maExists;
        std::optional<double> tank;
    };
    // The expected levels follow (empty - distance) / empty * 100, with P006 as empty and P923 as
    // distance: (5 - 1) / 5 gives 80, (2 - 1.5) / 2 gives 25 and (4 - 5) / 4 gives -25. The result
    // is not limited to 0..100. A missing tank value means that the bar is left as it was.
    // maExists depends on the parameter being defined, not on its text being a number.
    const std::vector<Case> cases = {
        {"level 80", Table({{"P006", {"5.0"}}, {"P923", {"1.0"}}, {"P911", {"12,5"}}}), 1, "", 12.5, true, 80.0},
        {"comma separator and point 10", Table({{"P006", at10}, {"P923", {"", "", "", "", "", "", "", "", "", "1,5"}}}),
         10, "", std::nullopt, false, 25.0},
        {"distance 0 keeps the bar", Table({{"P006", {"5"}}, {"P923", {"0"}}}), 1, "", std::nullopt, false, std::nullopt},
        {"empty 0 keeps the bar", Table({{"P006", {"0"}}, {"P923", {"3"}}}), 1, "", std::nullopt, false, std::nullopt},
        {"beyond empty is negative", Table({{"P006", {"4"}}, {"P923", {"5"}}}), 1, "", std::nullopt, false, -25.0},
        {"text no number", Table({{"P006", {"x"}}, {"P923", {"1"}}, {"P911", {"abc"}}}), 1, "", std::nullopt, true,
         std::nullopt},
        {"phase II reads P203", Table({{"P911", {"7"}}, {"P203", {"9"}}}), 1, kPhase2DisplayName, 9.0, true,
         std::nullopt},
        {"others read P911", Table({{"P911", {"7"}}, {"P203", {"9"}}}), 1, "Other", 7.0, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GaugeUpdate g = ComputeGauges(c.defs, c.point, c.display, true, 0);
        EXPECT_EQ(g.maExists, c.maExists);
        EXPECT_EQ(g.maPointer, c.ma);
        // The ASSERT must come first, since the comparison below dereferences tankBar.
        ASSERT_EQ(g.tankBar.has_value(), c.tank.has_value());
        if (c.tank) {
            EXPECT_DOUBLE_EQ(*g.tankBar, *c.tank);
        }
    }
}

TEST(EchoGauges, MaStateByLinkAndMode) {
    // An empty table is enough here, as colour and caption depend on the link and the mode, not on
    // a parameter value.
    const Definitions defs;
    struct Case {
        bool online;
        std::int16_t mode;
        std::uint32_t colour;
        std::string caption;
    } cases[] = {
        {true, 0, kGaugeGreen, ""},
        {true, 1, kGaugeRed, "(not in Run)"},
        {true, -1, kGaugeRed, "(not in Run)"},
        {false, 0, kGaugeRed, " (off-line)"},
    };
    // Any mode other than 0 counts as not in Run, negative ones too.
    for (const auto& c : cases) {
        const GaugeUpdate g = ComputeGauges(defs, 1, "", c.online, c.mode);
        EXPECT_EQ(g.maColour, c.colour);
        EXPECT_EQ(g.maCaption, c.caption);
    }
}

TEST(EchoGauges, TickCountersPollEverySixthTick) {
    RefreshCounters c;
    // A countdown of 1 makes the first redrawStep() report a redraw, and it must not fire again in
    // the ticks that follow.
    c.redraw_countdown = 1;
    std::vector<int> polls, redraws;
    for (int tick = 1; tick <= 13; ++tick) {
        // Each tick calls either gaugeDone() or gaugeSkip(). After a poll, five skipped ticks must
        // pass before the next, which gives ticks 1, 7 and 13.
        if (c.gaugeDue()) {
            polls.push_back(tick);
            c.gaugeDone();
        } else {
            c.gaugeSkip();
        }
        if (c.redrawStep()) redraws.push_back(tick);
    }
    EXPECT_EQ(polls, (std::vector<int>{1, 7, 13}));
    EXPECT_EQ(redraws, (std::vector<int>{1}));
}

// The elapsed time must exceed the interval, so exactly 30 s is not yet due. Past midnight a day
// of 86400 s is added: from 86390 to 25 is 35 s and due, from 86390 to 15 is 25 s and not.
TEST(EchoGauges, TimedIntervalTest) {
    struct Case {
        const char* name;
        float lasttime;
        double now;
        bool due;
        float stamped;
    } cases[] = {
        {"first after setup", 0, 100, true, 100},
        {"exactly the interval", 100, 130, false, 100},
        {"just over", 100, 130.5, true, 130.5f},
        {"across midnight", 86390, 25, true, 25},
        {"across midnight too soon", 86390, 15, false, 86390},
        {"just after midnight at setup", 0, 10, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIMEDMEASUREINFO tm;
        tm.interval = 30;
        tm.lasttime = c.lasttime;
        // The call also updates its argument: lasttime moves to now when a measurement is due and
        // stays untouched when it is not, so the next interval counts from the last measurement.
        EXPECT_EQ(TimedMeasurementDue(c.now, tm), c.due);
        EXPECT_FLOAT_EQ(tm.lasttime, c.stamped);
    }
}

TEST(EchoGauges, Texts) {
    EXPECT_EQ(TimedCompleteMessage(3), "Timed 'Measure' operation complete - 3 samples were collected.");
    EXPECT_EQ(TimedStopQuestion(5, 2),
              "You requested 5 'measure' cycles, but only 2 have been completed!\r\n"
              "Do you still want to turn off 'Timed Measure'?");
    const std::string w = P740Warning("NWB");
    // rfind with position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(w.rfind("When using the Timed Measure feature with the NWB, please \r\nensure that P740", 0), 0u);
    EXPECT_NE(w.find("\r\n\r\n\xB7To proceed with Timed Measure, click Yes.\r\n\xB7To view or change"), std::string::npos);
    for (const char* p : {"NWB", "KRQ PLUS", "MVT PLUS", "RHT 300"}) EXPECT_TRUE(WarnsAboutP740(p));
    EXPECT_FALSE(WarnsAboutP740("XPL"));
    // Px divides by 15 and rounds to the nearest pixel: 7890 gives 526, and 1600 gives 106.67,
    // thus 107.
    EXPECT_EQ(Px(7890), 526);
    EXPECT_EQ(Px(1600), 107);
}

TEST(EchoGauges, ScaleFraction) {
    LinearGaugeModel m;
    m.minimum = 4;
    m.maximum = 20;
    // (12 - 4) / (20 - 4) is 0.5. Values off the scale are held at 0 or 1.
    EXPECT_DOUBLE_EQ(m.fraction(12), 0.5);
    EXPECT_DOUBLE_EQ(m.fraction(2), 0);
    EXPECT_DOUBLE_EQ(m.fraction(25), 1);
    // A scale without width yields 0 instead of a division by zero.
    m.maximum = 4;
    EXPECT_DOUBLE_EQ(m.fraction(5), 0);
}

// A slider's key steps: from the pointer rounded to a whole number, kept on
// the scale.
TEST(EchoGauges, PointerSteps) {
    LinearGaugeModel m;
    m.minimum = -50;
    m.maximum = 50;
    // The start is brought onto the scale before the steps are added: 80 becomes 50 and then 49,
    // whereas limiting only the sum 79 would give 50. Rounding comes before stepping too, so -7.4
    // goes to -7 and then -6. With 0 steps, 0.5 rounds to 0.
    const struct {
        double from;
        int steps;
        double to;
    } cases[] = {{12, 1, 13},  {12, -10, 2},  {-7.4, 1, -6},  {-7.6, -1, -9}, {49, 10, 50},
                 {-45, -10, -50}, {50, 1, 50}, {-50, -1, -50}, {80, -1, 49},  {0.5, 0, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(m.stepped(c.from, c.steps), c.to) << c.from << " " << c.steps;
}
