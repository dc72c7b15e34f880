/*
 * Tests the platform layer without a real clock or a user: text conversion, the event pump, the
 * program folder, scripted answers and logging. The pump tests drive waits of up to 20 seconds on
 * a FakeClock and count what the callbacks did meanwhile. The logging tests keep a LogCapture
 * alive for a block and then look at what it caught. Settings and history that outlive a test are
 * put back at its end.
 */
#include "Windows1252.h"
#include "ErrorReporter.h"
#include "EventPump.h"
#include "LogCategories.h"
#include "LogCapture.h"
#include "ProgramDirectory.h"
#include "TempFolder.h"
#include "UserInteraction.h"

#include <gtest/gtest.h>

using namespace kv;

// Byte 0 is left out; the run from 1 to 255 includes the five bytes Windows-1252 leaves undefined,
// which must survive as well. A character outside the code page, such as U+4E2D, comes back as a
// question mark.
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
    // The condition never holds, so false can only mean that the time ran out.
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
    // The condition depends on a counter that only the drain raises, so the wait must keep
    // draining between its checks. Three drains have to fit into less than 100 ms of the 3000
    // allowed.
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
        // This wait runs from about 500 to 2000 ms, so the ticks due at 1000 and 1500 must run
        // inside it, one level deeper. The outer wait ends at 3000, which leaves five: 500, 1000,
        // 1500, 2000 and 2500.
        if (at.size() == 1) pump.waitFor(1500);  // the first tick waits 1.5 s, as the wake-up does
        --depth;
    });
    pump.waitFor(3000);
    // One tick every 500 ms (to the clock's 10 ms step), the wait included.
    ASSERT_EQ(at.size(), 5u);
    for (std::size_t i = 0; i < at.size(); ++i) {
        // For i = 2 the tick has to fall between 1500 and 1510 ms, so lateness must not add up
        // from tick to tick.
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
    // Every tick waits ten tick lengths, so without a limit each would start another inside
    // itself. A final depth of 0 shows that every tick entered was also left.
    EXPECT_EQ(maxDepth, EventPump::kMaxTickDepth);
    EXPECT_EQ(depth, 0);
}

TEST(ProgramDirectory, OverrideWins) {
    kvtest::TempFolder dir;
    setProgramDirectoryOverride(dir.path());
    EXPECT_EQ(programFile("products.dat"), dir.path() / "products.dat");
    // An empty path takes the override away; otherwise later tests would look in this test's
    // temporary folder.
    setProgramDirectoryOverride({});
    EXPECT_NE(programDirectory(), dir.path());
}

TEST(ScriptedUserInteraction, RecordsAndAnswers) {
    ScriptedUserInteraction ui;
    ui.answers.push_back(MsgResult::No);
    EXPECT_FALSE(ui.askYesNo("Sure?", "Q"));
    // The single scripted answer is used up by now, and a question without one counts as yes. A
    // file request without a script counts as cancelled.
    EXPECT_TRUE(ui.askYesNo("Again?", "Q"));
    EXPECT_TRUE(ui.sawText("Sure?"));
    EXPECT_EQ(ui.openFile({}), std::nullopt);
}

TEST(Logging, CategoriesWarnByDefaultAndTraceWhenTheRulesSaySo) {
    {
        kv::test::LogCapture log;
        EXPECT_TRUE(kv::lcLink().isWarningEnabled());
        EXPECT_FALSE(kv::lcLink().isDebugEnabled());
        qCDebug(kv::lcLink) << "hidden";
        kv::ErrorReporter::log(kv::lcTransfer(), "a failure worth a line");
        const auto all = log.messages();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].category, "kv.transfer");
        EXPECT_EQ(all[0].type, QtWarningMsg);
        EXPECT_EQ(all[0].text, "a failure worth a line");
    }
    {
        // One module's trace on, the others stay quiet.
        kv::test::LogCapture log(QStringLiteral("kv.link.debug=true"));
        qCDebug(kv::lcLink) << "shown";
        qCDebug(kv::lcTransfer) << "hidden";
        EXPECT_EQ(log.texts("kv.link"), std::vector<std::string>{"shown"});
        EXPECT_TRUE(log.texts("kv.transfer").empty());
    }
    {
        // Warnings can be silenced too.
        kv::test::LogCapture log(QStringLiteral("kv.*.warning=false"));
        kv::ErrorReporter::log(kv::lcEditor(), "quiet");
        EXPECT_TRUE(log.messages().empty());
    }
}

TEST(Logging, ErrorHistoryKeepsOnlyTheLatestLines) {
    kv::test::LogCapture log;  // keeps the 600 warnings off stderr
    kv::ErrorReporter::clearHistory();
    const std::size_t limit = kv::ErrorReporter::kHistoryLimit;
    for (std::size_t i = 0; i < limit + 100; ++i) kv::ErrorReporter::log(kv::lcPlatform(), "line " + std::to_string(i));
    const auto h = kv::ErrorReporter::history();
    ASSERT_EQ(h.size(), limit);
    for (std::size_t i = 0; i < limit; ++i) ASSERT_EQ(h[i], "line " + std::to_string(i + 100)) << i;
    // Cleared, it starts again from its first line.
    kv::ErrorReporter::clearHistory();
    kv::ErrorReporter::log(kv::lcPlatform(), "after");
    EXPECT_EQ(kv::ErrorReporter::history(), std::vector<std::string>{"after"});
    kv::ErrorReporter::clearHistory();
}

TEST(Logging, WireTextShowsControlBytes) {
    // The length is given because the text holds a zero byte, which would otherwise end it.
    // Backslashes from the data are not doubled: the two before the "r" are one data backslash and
    // the start of the escape for a carriage return.
    EXPECT_EQ(kv::wireText(std::string("\x02\\15\\P006\\\r\x00\xff", 13)).toStdString(),
              "\\x02\\15\\P006\\\\r\\x00\\xff");
}

TEST(Logging, WireTraceTextShortensLongChunksOnly) {
    // A chunk of exactly the limit is still shown whole; shortening begins one byte later, as the
    // last check here proves.
    const std::string limit(kv::kWireTraceLimit, 'a');
    EXPECT_EQ(kv::wireTraceText(limit), kv::wireText(limit));
    EXPECT_EQ(kv::wireTraceText("\x02\\15\\\r"), kv::wireText("\x02\\15\\\r"));
    // An echo profile's chunk: its length, its first and its last bytes.
    std::string profile(8704, '\xff');
    profile[0] = 'V';
    profile.back() = '\r';
    const std::string head = "V" + std::string(kv::kWireTraceHead - 1, '\xff');
    const std::string tail = std::string(kv::kWireTraceTail - 1, '\xff') + "\r";
    EXPECT_EQ(kv::wireTraceText(profile).toStdString(),
              "[8704 bytes] " + kv::wireText(head).toStdString() + " ... " + kv::wireText(tail).toStdString());
    EXPECT_EQ(kv::wireTraceText(limit + "b").toStdString(),
              "[" + std::to_string(kv::kWireTraceLimit + 1) + " bytes] " + std::string(kv::kWireTraceHead, 'a') + " ... " +
                  std::string(kv::kWireTraceTail - 1, 'a') + "b");
}
