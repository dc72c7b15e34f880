#include "Ansi.h"
#include "EventPump.h"
#include "ProgramDirectory.h"
#include "TempFolder.h"
#include "UserInteraction.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(Ansi, RoundTripsEveryWindows1252Byte) {
    std::string all;
    for (int i = 1; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);
    EXPECT_EQ(fromAnsi("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(toAnsi(QString(QChar(0x4E2D))), "?");
}

TEST(EventPump, FakeClockRunsTicksAndTimesOut) {
    FakeClock clock(10);
    EventPump pump(clock);
    pump.setProcessQtEvents(false);
    int ticks = 0, drains = 0;
    pump.setMainTick([&] { ++ticks; });
    pump.setSerialDrain([&] { ++drains; });
    EXPECT_FALSE(pump.waitUntil([] { return false; }, 20000));
    EXPECT_GE(clock.nowMs(), 20000);
    EXPECT_EQ(ticks, 39);  // at 500, 1000, ... 19500 ms; the wait ends at 20000
    EXPECT_GT(drains, 0);
}

TEST(EventPump, WaitEndsEarlyWhenConditionClears) {
    FakeClock clock(10);
    EventPump pump(clock);
    pump.setProcessQtEvents(false);
    int drains = 0;
    pump.setSerialDrain([&] { ++drains; });
    EXPECT_TRUE(pump.waitUntil([&] { return drains >= 3; }, 3000));
    EXPECT_LT(clock.nowMs(), 100);
}

TEST(EventPump, TicksKeepTheirRhythmInsideAWaitOfTheTick) {
    FakeClock clock(10);
    EventPump pump(clock);
    pump.setProcessQtEvents(false);
    std::vector<std::int64_t> at;  // when each tick ran
    int depth = 0, maxDepth = 0;
    pump.setMainTick([&] {
        at.push_back(clock.nowMs());
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (at.size() == 1) pump.waitFor(1500);  // the first tick waits 1.5 s, as the wake-up does
        --depth;
    });
    pump.waitFor(3000);
    // One tick every 500 ms (to the clock's 10 ms step), the wait included.
    ASSERT_EQ(at.size(), 5u);
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 500 * static_cast<std::int64_t>(i + 1)) << i;
        EXPECT_LE(at[i], 500 * static_cast<std::int64_t>(i + 1) + 10) << i;
    }
    EXPECT_EQ(maxDepth, 2);
}

TEST(EventPump, TicksThatAllWaitNestOnlySoDeep) {
    FakeClock clock(10);
    EventPump pump(clock);
    pump.setProcessQtEvents(false);
    int depth = 0, maxDepth = 0;
    pump.setMainTick([&] {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        pump.waitFor(5000);
        --depth;
    });
    pump.waitFor(20000);
    EXPECT_EQ(maxDepth, EventPump::kMaxTickDepth);
    EXPECT_EQ(depth, 0);
}

TEST(ProgramDirectory, OverrideWins) {
    kvtest::TempFolder dir;
    setProgramDirectoryOverride(dir.path());
    EXPECT_EQ(programFile("products.dat"), dir.path() / "products.dat");
    setProgramDirectoryOverride({});
    EXPECT_NE(programDirectory(), dir.path());
}

TEST(ScriptedUserInteraction, RecordsAndAnswers) {
    ScriptedUserInteraction ui;
    ui.answers.push_back(MsgResult::No);
    EXPECT_FALSE(ui.askYesNo("Sure?", "Q"));
    EXPECT_TRUE(ui.askYesNo("Again?", "Q"));
    EXPECT_TRUE(ui.sawText("Sure?"));
    EXPECT_EQ(ui.openFile({}), std::nullopt);
}
