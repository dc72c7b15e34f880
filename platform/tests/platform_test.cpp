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

TEST(EventPump, TickIsNotReentered) {
    FakeClock clock(10);
    EventPump pump(clock);
    pump.setProcessQtEvents(false);
    int depth = 0, maxDepth = 0, ticks = 0;
    pump.setMainTick([&] {
        ++depth; ++ticks;
        maxDepth = std::max(maxDepth, depth);
        pump.waitFor(2000);  // a wait inside the tick, as the link does
        --depth;
    });
    pump.waitFor(1000);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(ticks, 1);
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
