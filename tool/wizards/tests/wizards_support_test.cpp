/*
 * Checks the helpers the wizards share: number parsing and formatting, the key filter, list
 * selection, the page walk, the connection step and the help file switch. The connection tests run
 * against RecordingWizardHost, which logs host calls in order and lets the onPump and onToggle
 * hooks play the instrument's part. Each test builds its own objects, so no state passes between
 * them.
 */
#include <gtest/gtest.h>

#include "WizardTestSupport.h"

using namespace kv;
using namespace kv::wizards;
using namespace kv::wizards::test;

TEST(WizardNumbers, ReadsPlainDecimalsInDisplayForm) {
    // The dot form is accepted even when the separator is a comma, so "12.5" gives 12.5 with
    // either one. Blanks around a number are ignored, while hexadecimal text and a lone minus sign
    // fail.
    DecimalSeparator dot{".", 0}, comma{",", 0};
    struct Case {
        const char* text;
        const DecimalSeparator* sep;
        bool ok;
        double v;
    } cases[] = {
        {"12.5", &dot, true, 12.5},   {" 8 ", &dot, true, 8},     {"-0.5", &dot, true, -0.5},
        {".5", &dot, true, 0.5},      {"12,5", &comma, true, 12.5}, {"12.5", &comma, true, 12.5},
        {"", &dot, false, 0},         {"abc", &dot, false, 0},    {"1.2.3", &dot, false, 0},
        {"&H10", &dot, false, 0},     {"-", &dot, false, 0},      {"1e3", &dot, true, 1000},
    };
    for (const Case& c : cases) {
        double v = 0;
        EXPECT_EQ(ReadNumber(c.text, *c.sep, v), c.ok) << c.text;
        // The value is compared only for accepted text; what v holds after a failure is left open.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.text;
        }
    }
    EXPECT_EQ(ReadInteger16("2.5", dot), 2);  // halves to even
    EXPECT_EQ(ReadInteger16("3.5", dot), 4);
    // 40000 is past the 16-bit maximum of 32767, so the result is empty rather than wrapped.
    EXPECT_FALSE(ReadInteger16("40000", dot));
    EXPECT_FALSE(ReadInteger16("x", dot));
    EXPECT_EQ(SignificantText(1250.0, 7, comma), "1250");
    EXPECT_EQ(SignificantText(0.9843, 15, comma), "0,9843");
}

TEST(WizardNumbers, KeyFilterTakesDigitsSeparatorsAndBackspace) {
    for (int k : {int('0'), int('5'), int('9'), 8, int(','), int('.')}) EXPECT_TRUE(NumericKeyAllowed(k)) << k;
    // The minus key is refused here although ReadNumber accepts "-0.5".
    for (int k : {int('-'), int('+'), int('a'), int(' '), 3, 22, 24}) EXPECT_FALSE(NumericKeyAllowed(k)) << k;
}

TEST(WizardLists, LastMatchingEntryStaysSelected) {
    WizList l;
    l.add("a", 3);
    l.add("b", 1);
    l.add("c", 3);
    // Entries 0 and 2 both carry 3 and the later one wins; the failed search for 9 then leaves
    // index 2 alone.
    EXPECT_TRUE(SelectByData(l, 3));
    EXPECT_EQ(l.selected, 2);
    EXPECT_FALSE(SelectByData(l, 9));
    EXPECT_EQ(l.selected, 2);
    l.placeholder = "Units";
    l.selected = -1;
    EXPECT_EQ(l.text(), "Units");
    EXPECT_FALSE(l.selectedData());
}

TEST(WizardPagesWalk, PassesOverDisabledPagesBothWays) {
    SimpleWizardPages p(10);
    p.setEnabled(3, false);
    p.setEnabled(6, false);
    p.setEnabled(7, false);
    EXPECT_EQ(p.next(), 2);
    EXPECT_EQ(p.next(), 4);
    EXPECT_EQ(p.next(), 5);
    // One step from 5 passes over both 6 and 7.
    EXPECT_EQ(p.next(), 8);
    EXPECT_EQ(p.back(), 5);
    EXPECT_EQ(p.back(), 4);
    EXPECT_EQ(p.back(), 2);
    EXPECT_EQ(p.back(), 1);
    EXPECT_EQ(p.back(), 1);
    // Six steps lead from page 1 to page 10 (2, 4, 5, 8, 9, 10); the other six must stay there.
    for (int i = 0; i < 12; ++i) p.next();
    EXPECT_EQ(p.index(), 10);
}

TEST(WizardConnect, AlreadyOnlineAsksNothing) {
    RecordingWizardHost host;
    host.isOnline = true;
    bool next = true;
    EXPECT_EQ(ConnectToProduct(host, [&](bool on) { next = on; }, [] { return false; }), 1);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(next);
}

TEST(WizardConnect, DeclinedWarningKeepsOffline) {
    RecordingWizardHost host;
    host.warnAnswerYes = false;
    int nextChanges = 0;
    EXPECT_EQ(ConnectToProduct(host, [&](bool) { ++nextChanges; }, [] { return false; }), 0);
    EXPECT_EQ(host.calls, std::vector<std::string>{"warn"});
    EXPECT_EQ(nextChanges, 0);
}

TEST(WizardConnect, WaitsForTheUploadThenReadsPhase2Options) {
    RecordingWizardHost host;
    host.vqk500Phase2 = true;
    int rounds = 0;
    // The third pump clears xfer_state, which is what ends the wait.
    host.onPump = [&] {
        if (++rounds == 3) host.xfer_state = 0;
    };
    std::vector<bool> next;
    EXPECT_EQ(ConnectToProduct(host, [&](bool on) { next.push_back(on); }, [] { return false; }), 1);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(next, (std::vector<bool>{false, true}));
    // The in-progress flag is dropped before the pumping starts, and the features are read only
    // after the wait.
    const std::vector<std::string> expected{"warn", "connect_in_progress 1", "toggleConnection 0",
                                            "connect_in_progress 0", "pump", "pump", "pump",
                                            "getHardwareFeatures", "setToolBarModulesAndFeatures"};
    EXPECT_EQ(host.calls, expected);
}

TEST(WizardConnect, FailedConnectionEnablesNextAndReturnsZero) {
    RecordingWizardHost host;
    host.onToggle = [](bool) {};  // stays off-line
    std::vector<bool> next;
    EXPECT_EQ(ConnectToProduct(host, [&](bool on) { next.push_back(on); }, [] { return false; }), 0);
    EXPECT_EQ(next, (std::vector<bool>{false, true}));
}

TEST(WizardConnect, ClosedWhileWaitingTouchesNothingMore) {
    RecordingWizardHost host;
    bool closed = false;
    host.onPump = [&] { closed = true; };
    std::vector<bool> next;
    EXPECT_EQ(ConnectToProduct(host, [&](bool on) { next.push_back(on); }, [&] { return closed; }), 0);
    // Next was disabled but is not enabled again, because the form is gone by then.
    EXPECT_EQ(next, (std::vector<bool>{false}));
}

TEST(WizardHelp, FieldsSwitchBetweenModelAndGeneralHelp) {
    Rig rig;
    const WizardContext ctx = rig.context();
    FieldGotFocus(ctx);
    EXPECT_EQ(rig.host.help_file, (rig.dir / "model.hlp").string());
    FieldLostFocus(ctx);
    EXPECT_EQ(rig.host.help_file, (rig.dir / "kv.hlp").string());
}
