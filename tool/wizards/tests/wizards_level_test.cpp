/*
 * Drives the level wizard's model without a window and checks what it shows, asks and stores.
 * LevelRig fills a small parameter table and joins it to a plain page walk, a host that records
 * its calls and scripted message box answers. A test adjusts the table or host first, because
 * start() loads the wizard from them, then sets selections and texts, clicks Next, Back or Cancel,
 * and compares pages, messages, stored values and the order of host calls. Two tests check the
 * distance formatting and conversion functions alone, and one runs a shipped configuration with
 * the transducer limits from the data folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "LevelWizardModel.h"
#include "WizardTestSupport.h"

using namespace kv;
using namespace kv::wizards;
using namespace kv::wizards::test;

// Decimals shrink as the number grows: three below 10, two below 100, one below 1000, none for
// 1500. Negative numbers take four decimals whatever their size, and -0.5 prints without a zero
// before the point.
TEST(LevelDistanceFormat, ChosenBySizeAndAppliedWithLeadingZeros) {
    const DecimalSeparator dot{".", 0}, comma{",", 0};
    struct Case {
        double v;
        const char* text;
    } cases[] = {{12.5, "12.50"},   {8.0004, "8.000"},   {9.9996, "10.000"}, {999.96, "1000.0"},
                 {-0.5, "-.5000"},  {1500, "1500"},      {150.26, "150.3"},  {0.3, "0.300"},
                 {-1.25, "-1.2500"}};
    // The format is chosen from the unrounded number, so rounding may add a digit: 9.9996 gets the
    // three decimals of a number below 10 and prints as 10.000.
    for (const Case& c : cases)
        EXPECT_EQ(FormatDistance(c.v, DistanceFormatFor(static_cast<float>(c.v)), dot), c.text) << c.v;
    // A format given explicitly pads the whole part: 8 in the Tens format is 08.00. The limits in
    // the message boxes look like this because they take the format of the typed entry.
    EXPECT_EQ(FormatDistance(8, DistanceFormat::Tens, dot), "08.00");
    EXPECT_EQ(FormatDistance(8, DistanceFormat::Tens, comma), "08,00");
    // Whole digits beyond the format's width are kept, not cut off.
    EXPECT_EQ(FormatDistance(1234.5, DistanceFormat::Hundreds, dot), "1234.5");
}

// Units are list positions here, 0 to 4 for m, cm, mm, ft and in, one less than the values stored
// in P005. Centimetres to feet goes through metres, 0.01 * 3.281, while feet and inches convert
// directly by 12.
TEST(LevelDistanceFormat, ConversionFactorsAreSinglePrecisionProducts) {
    struct Case {
        int from, to;
        float f;
    } cases[] = {{0, 3, 3.281f}, {3, 0, 0.3048f}, {0, 1, 100.0f}, {1, 3, 0.01f * 3.281f}, {4, 3, 1.0f / 12.0f},
                 {3, 4, 12.0f},  {4, 2, 0.0254f * 1000.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(*DistanceFactor(c.from, c.to), c.f) << c.from << "->" << c.to;
    // No factor comes back for equal units or for a position outside 0..4, so a caller must test
    // the result before using it.
    EXPECT_FALSE(DistanceFactor(2, 2));
    EXPECT_FALSE(DistanceFactor(-1, 2));
    EXPECT_FALSE(DistanceFactor(0, 5));
}

namespace {

// A two-point level model: P001..P005 lists, P006/P007 in m, a speed and a
// plain parameter.
struct LevelRig : Rig {
    // Declared before wiz so that it is destroyed after it: the wizard keeps a reference to these
    // pages.
    SimpleWizardPages pages{LevelWizard::kPages};
    std::unique_ptr<LevelWizard> wiz;

    // The order of the addParam calls fixes each parameter's number in the one-based table. P006
    // and P007 must stay sixth and seventh, because tests expect host calls such as "showPoint 6
    // 1".
    explicit LevelRig(int points = 2, const std::string& product = "VQK 500", int shared = 0) {
        defs.product_name = product;
        defs.nr_of_points = static_cast<int16_t>(points);
        defs.shared_xdcr = static_cast<int16_t>(shared);
        defs.input_device = "XDCR";
        addParam(defs, "P001", "", {{"Level", 1}, {"Space", 2}, {"Distance", 3}}, points);
        addParam(defs, "P002", "", {{"Liquid", 1}, {"Solid", 2}}, points);
        addParam(defs, "P003", "", {{"Slow", 1}, {"Medium", 2}, {"Fast", 3}}, points);
        addParam(defs, "P004", "", {{"No transducer", 0}, {"BNV-3", 1}, {"BNV-12", 2}, {"XYZ", 3}}, points);
        addParam(defs, "P005", "", {{"m", 1}, {"cm", 2}, {"mm", 3}, {"ft", 4}, {"in", 5}});
        addParam(defs, "P006", "m", {}, points);
        addParam(defs, "P007", "m", {}, points);
        addParam(defs, "P700", "m/S", {}, 1);
        addParam(defs, "P800", "%", {}, 1);
        // One point with two marks, the second left empty, so that a units change can be checked
        // on a value and on a blank in the same parameter.
        addParam(defs, "P900", "m", {}, 1, 2);
        setValue(defs, "P005", "1");
        // P003 gets no value on purpose: its list starts without a selection and Finish must leave
        // it alone. The distances differ by point, with P006 at 11 for point 1 and 12 for point 2,
        // so a mix-up of points shows.
        for (int p = 1; p <= points; ++p) {
            setValue(defs, "P001", "1", p);
            setValue(defs, "P002", "2", p);
            setValue(defs, "P004", "1", p);
            setValue(defs, "P006", std::to_string(10 + p), p);
            setValue(defs, "P007", std::to_string(5 + p), p);
        }
        setValue(defs, "P700", "1");
        setValue(defs, "P800", "50");
        setValue(defs, "P900", "1", 1, 1);
        setValue(defs, "P900", "", 1, 2);
    }
    // Call this after the last change to defs or the host's starting state, since load() takes the
    // lists, the on-line choice and the product flags from them. wiz is null until then.
    LevelWizard& start() {
        wiz = std::make_unique<LevelWizard>(context(), pages);
        wiz->load();
        return *wiz;
    }
    // Next from the welcome page (off-line) and on to the given page.
    void walkTo(int page) {
        // Stops at the first page at or beyond the target, so a disabled target page is overshot.
        while (wiz->page() < page) {
            const int before = wiz->page();
            wiz->btnNext_Click();
            // Ends the loop when a page refuses to be left, which would otherwise repeat forever.
            // A fatal assertion leaves only this helper, so the test itself goes on.
            ASSERT_NE(wiz->page(), before) << "stuck on page " << before;
        }
    }
};

} // namespace

TEST(LevelLoad, FillsListsAndShowsPointOne) {
    LevelRig rig(4);
    LevelWizard& w = rig.start();
    ASSERT_EQ(w.cmbPoint.count(), 4);
    EXPECT_EQ(w.cmbPoint.texts[3], "Measuring Point No. 4");
    EXPECT_EQ(w.cmbPoint.selected, 0);
    EXPECT_EQ(w.lblPointNr, "Point 1");
    EXPECT_EQ(w.cmbOperation.text(), "Level");
    EXPECT_EQ(w.cmbMaterial.text(), "Solid");
    EXPECT_EQ(w.cmbTransducer.text(), "BNV-3");
    EXPECT_EQ(w.cmbResponse.selected, -1);  // nothing stored
    EXPECT_EQ(w.cmbResponse.text(), "Response");
    // The units list stays unselected at load. Next on the welcome page selects the entry from
    // P005, while last_units_index already holds position 0 for the stored 1.
    EXPECT_EQ(w.cmbUnits.selected, -1);
    EXPECT_EQ(w.last_units_index, 0);
    EXPECT_EQ(w.txtEmpty, "11");
    EXPECT_EQ(w.cmbOperation.tooltip, "help of P001");
    EXPECT_EQ(w.tipSpan, "help of P007");
    EXPECT_TRUE(rig.host.window_flags[9]);
    EXPECT_FALSE(w.optOnline);
}

// With the options stored as C=3, A=1, B=2, the stored 2 must select B at index 2. Reading it as a
// one-based position would give A at index 1.
TEST(LevelLoad, ValueNotPositionChoosesTheEntry) {
    LevelRig rig;
    rig.defs.dc[1].options.clear();
    for (auto [t, v] : {std::pair{"C", 3}, {"A", 1}, {"B", 2}}) rig.defs.dc[1].options.push_back({t, (int16_t)v});
    setValue(rig.defs, "P001", "2", 1);
    EXPECT_EQ(rig.start().cmbOperation.selected, 2);
    rig.wiz->InitWizControls(11);  // outside 1..10: lists and boxes stay
    EXPECT_EQ(rig.wiz->cmbOperation.selected, 2);
}

TEST(LevelWalk, SinglePointModelSkipsThePointPage) {
    LevelRig rig(1);
    LevelWizard& w = rig.start();
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 2);
    w.btnNext_Click();
    // Page 3 is the point page, disabled when there is one point, so Next goes from 2 to 4 and the
    // progress shows the page number, not the count of steps.
    EXPECT_EQ(w.page(), 4);
    EXPECT_EQ(w.progress, 4);
    EXPECT_FALSE(w.pointIndicatorVisible);
    w.btnBack_Click();
    EXPECT_EQ(w.page(), 2);
    w.btnBack_Click();
    EXPECT_EQ(w.page(), 1);
    EXPECT_FALSE(w.backEnabled);
}

// With a shared transducer, pages 4 and 5 are passed over for point 2 in both directions. The skip
// follows the point chosen: going back to point 1 opens page 4 again.
TEST(LevelWalk, SharedTransducerSkipsOperationAndMaterialAfterPointOne) {
    LevelRig rig(2, "VQK 500", 1);
    LevelWizard& w = rig.start();
    rig.walkTo(3);
    EXPECT_TRUE(w.pointIndicatorVisible);
    w.selectPoint(1);
    EXPECT_EQ(w.lblPointNr, "Point 2");
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 6);
    w.btnBack_Click();
    EXPECT_EQ(w.page(), 3);
    w.selectPoint(0);
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 4);
}

TEST(LevelWalk, Rht300NeverShowsSpeedAndTransducerPages) {
    LevelRig rig(1, "RHT 300");
    LevelWizard& w = rig.start();
    rig.walkTo(5);
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 8);
    w.btnBack_Click();
    EXPECT_EQ(w.page(), 5);
    // Leaving the units page chose the second transducer and read its limits.
    EXPECT_EQ(w.cmbTransducer.selected, 1);
    EXPECT_EQ(w.max_distance, "8.0");
    // No warning, because the entry at position 1, BNV-3, has a section in the rig's trnsduc.cfg.
    EXPECT_TRUE(rig.ui.shown.empty());
}

TEST(LevelWalk, BackFromCongratulationsEndsTheFinishState) {
    LevelRig rig(1);
    LevelWizard& w = rig.start();
    rig.walkTo(10);
    EXPECT_EQ(w.cancelCaption, "&Finish");
    EXPECT_FALSE(w.nextEnabled);
    w.btnBack_Click();
    EXPECT_EQ(w.page(), 9);
    // Back restores "&Cancel" whereas the wizard starts with "Cancel". Both mean a plain cancel,
    // since btnCancel_Click applies values only under "&Finish".
    EXPECT_EQ(w.cancelCaption, "&Cancel");
    EXPECT_TRUE(w.nextEnabled);
}

// In metres the limits keep the file's own text, such as 8.0 and 0.30. In other units they are
// multiplied and written without padding: 8.0 * 3.281 = 26.248 ft and 0.30 * 3.281 = 0.9843 ft.
TEST(LevelTransducer, LimitsScaledToTheUnitsChosen) {
    struct Case {
        int units;
        const char* max;
        const char* blank;
    } cases[] = {{0, "8.0", "0.30"}, {1, "800", "30"}, {2, "8000", "300"}, {3, "26.248", "0.9843"}};
    for (const Case& c : cases) {
        LevelRig rig;
        LevelWizard& w = rig.start();
        w.cmbUnits.selected = c.units;
        w.cmbTransducer.selected = 1;
        EXPECT_TRUE(w.getTransducerInfo());
        EXPECT_EQ(w.max_distance, c.max) << c.units;
        EXPECT_EQ(w.blanking_distance, c.blank) << c.units;
    }
}

TEST(LevelTransducer, UnknownTransducerWarnsAndSwitchesChecksOff) {
    LevelRig rig(1);
    LevelWizard& w = rig.start();
    rig.walkTo(7);
    // Position 3 is XYZ, which has no section in the rig's file. The warning does not hold the
    // user on the page, but it leaves the wizard without limits.
    w.cmbTransducer.selected = 3;
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 8);
    ASSERT_EQ(rig.ui.shown.size(), 1u);
    EXPECT_EQ(rig.ui.shown[0].text, LevelWizard::kTransducerNotFound);
    EXPECT_EQ(rig.ui.shown[0].title, "Kavelin Plus");
    w.setEmptyText("");
    w.btnNext_Click();  // no checks: even an empty box passes
    EXPECT_EQ(w.page(), 9);
    w.setSpanText("abc");
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 10);
    EXPECT_EQ(w.cancelCaption, "&Finish");
}

// Limits are 8.0 m and 0.30 m. 8.0004 passes without a question because it is checked as its
// formatted text 8.000, and 0.3, equal to the blanking distance, is already asked about. No puts
// 0.0 in the box and stays; Yes keeps the formatted entry. Text that is no number stays as typed,
// and an empty box is refused without a message on this page.
TEST(LevelEmptyCheck, EntriesAgainstTheLimits) {
    struct Case {
        const char* entry;
        std::vector<MsgResult> answers;
        bool pass;
        const char* after;
        std::vector<std::string> messages;
    } cases[] = {
        {"12.5", {MsgResult::No}, false, "0.0", {"Maximum distance is 08.00 m\rDo you still want to enter this distance?"}},
        {"12.5", {MsgResult::Yes}, true, "12.50", {"Maximum distance is 08.00 m\rDo you still want to enter this distance?"}},
        {"8.0004", {}, true, "8.000", {}},
        {"0.3", {MsgResult::No}, false, "0.0",
         {"Empty distance entered is less than the blanking distance for the transducer.\rBlanking distance is 0.300 "
          "m\rDo you still want to enter this distance?"}},
        {"0.3", {MsgResult::Yes}, true, "0.300", {"*"}},
        {"abc", {}, false, "abc", {"Entry must be a number."}},
        {"", {}, false, "", {}},
        {"5", {}, true, "5.000", {}},
    };
    for (const Case& c : cases) {
        LevelRig rig(1);
        LevelWizard& w = rig.start();
        rig.walkTo(8);
        // The cases mean nothing unless leaving page 7 has read the transducer's limits.
        ASSERT_EQ(w.max_distance, "8.0");
        rig.ui.shown.clear();
        w.setEmptyText(c.entry);
        // Answers must be queued before the click, because the message box is answered inside it.
        rig.ui.answers.assign(c.answers.begin(), c.answers.end());
        w.btnNext_Click();
        EXPECT_EQ(w.page(), c.pass ? 9 : 8) << c.entry;
        EXPECT_EQ(w.txtEmpty, c.after) << c.entry;
        ASSERT_EQ(rig.ui.shown.size(), c.messages.size()) << c.entry;
        // "*" leaves the wording unchecked, though the message still counts in the size comparison
        // above.
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            if (c.messages[i] != "*") {
                EXPECT_EQ(rig.ui.shown[i].text, c.messages[i]) << c.entry;
            }
        if (c.pass) {
            EXPECT_EQ(w.lblEmptyforSpan, std::string("Empty = ") + c.after + " m.");
            EXPECT_EQ(w.lblSpanUnits, "m.");
        }
        if (std::string(c.entry) == "abc" || std::string(c.entry).empty()) {
            EXPECT_FALSE(w.nextEnabled);
        }
    }
}

// With Empty at 10 and blanking at 0.30, the blanking zone starts at 10 - 0.30 = 9.7: 9.6 passes
// silently and 9.7 is asked about. A span of 11 lies above Empty and gets its own question. Unlike
// on the Empty page, an empty box brings a message here.
TEST(LevelSpanCheck, EntriesAgainstEmptyAndBlanking) {
    struct Case {
        const char* span;
        std::vector<MsgResult> answers;
        bool pass;
        const char* after;
        std::vector<std::string> messages;
    } cases[] = {
        {"9.6", {}, true, "9.600", {}},
        {"9.7", {MsgResult::No}, false, "0.0",
         {"Span is within the blanking zone for this transducer.\rDo you still want to enter this distance?"}},
        {"10", {MsgResult::Yes}, true, "10.00", {"*"}},
        {"11", {MsgResult::Yes}, true, "11.00",
         {"Span value is above the transducer.\rDo you still want to enter this distance?"}},
        {"11", {MsgResult::No}, false, "0.0", {"*"}},
        {"", {}, false, "", {"Entry must be a number."}},
    };
    for (const Case& c : cases) {
        LevelRig rig(1);
        LevelWizard& w = rig.start();
        rig.walkTo(8);
        w.setEmptyText("10");
        w.btnNext_Click();
        ASSERT_EQ(w.page(), 9);
        // An Empty of 10 m exceeds the 8.0 m maximum, so the step before raised a question of its
        // own, which must not count among the span messages.
        rig.ui.shown.clear();
        w.setSpanText(c.span);
        rig.ui.answers.assign(c.answers.begin(), c.answers.end());
        w.btnNext_Click();
        EXPECT_EQ(w.page(), c.pass ? 10 : 9) << c.span;
        EXPECT_EQ(w.txtSpan, c.after) << c.span;
        ASSERT_EQ(rig.ui.shown.size(), c.messages.size()) << c.span;
        for (std::size_t i = 0; i < c.messages.size(); ++i)
            if (c.messages[i] != "*") {
                EXPECT_EQ(rig.ui.shown[i].text, c.messages[i]) << c.span;
            }
        EXPECT_EQ(w.cancelCaption, c.pass ? "&Finish" : "Cancel") << c.span;
    }
}

// selectUnits converts the text in the boxes, whereas setting cmbUnits.selected directly, as the
// limits test does, converts nothing.
TEST(LevelUnits, TypedDistancesFollowEveryUnitsChange) {
    LevelRig rig;
    LevelWizard& w = rig.start();
    w.btnNext_Click();  // welcome: units m selected from P005
    EXPECT_EQ(w.cmbUnits.selected, 0);
    w.setEmptyText("1");
    w.setSpanText("0.0");
    w.selectUnits(3);
    EXPECT_EQ(w.txtEmpty, "3.281");
    EXPECT_EQ(w.txtSpan, "0.0");  // zero is never converted
    w.selectUnits(0);
    // Each change starts from the text shown, so the rounding of the factors remains: 1 * 3.281 *
    // 0.3048 = 1.000049.
    EXPECT_EQ(w.txtEmpty, "1.000049");
    w.setEmptyText("12.5");
    w.selectUnits(1);
    EXPECT_EQ(w.txtEmpty, "1250");
    w.setEmptyText("abc");
    w.selectUnits(0);
    EXPECT_EQ(w.txtEmpty, "abc");
    // Another point: its stored metres are shown in the chosen units.
    w.selectUnits(3);
    w.selectPoint(1);
    EXPECT_EQ(w.txtEmpty, "39.372");  // 12 m
    w.btnNext_Click();                 // page 2 -> 3
    w.btnNext_Click();                 // page 3 -> 4: labels follow the units
    EXPECT_EQ(w.lblEmptyUnits, "ft.");
}

TEST(LevelCommit, PlainCancelWritesNothing) {
    LevelRig rig(1);
    LevelWizard& w = rig.start();
    const auto before = rig.defs.dc;
    rig.walkTo(4);
    w.btnCancel_Click();
    EXPECT_TRUE(w.closed);
    EXPECT_EQ(rig.defs.dc, before);
    // The off-line walk itself makes no recorded host call. Window flags are not recorded in
    // calls, hence the separate check of flag 9.
    EXPECT_EQ(rig.host.calls, std::vector<std::string>{"focusMainWindow"});
    EXPECT_FALSE(rig.host.window_flags[9]);
}

TEST(LevelCommit, OfflineSinglePointFinish) {
    LevelRig rig(1);
    LevelWizard& w = rig.start();
    rig.walkTo(4);
    w.cmbOperation.selected = 2;
    rig.walkTo(8);
    w.setEmptyText("6");
    rig.walkTo(9);
    w.setSpanText("4");
    rig.walkTo(10);
    rig.host.calls.clear();
    w.btnCancel_Click();
    EXPECT_EQ(value(rig.defs, "P006"), "6.000");
    EXPECT_EQ(value(rig.defs, "P007"), "4.000");
    // Position 2 in the list is Distance, and its item data 3 is what gets stored.
    EXPECT_EQ(value(rig.defs, "P001"), "3");
    EXPECT_EQ(value(rig.defs, "P004"), "1");
    EXPECT_EQ(value(rig.defs, "P005"), "1");
    EXPECT_EQ(value(rig.defs, "P700"), "1");  // units unchanged: nothing converted
    ASSERT_EQ(rig.ui.shown.size(), 1u);
    EXPECT_EQ(rig.ui.shown[0].text, LevelWizard::kAppliedText);
    // The distances are written first, then the lists, then the units, which are passed on even
    // when unchanged. Off-line there is neither a switch to program mode nor a page transfer.
    const std::vector<std::string> expected{
        "params_changed 1", "showFrame Basic Setup", "showPoint 6 1", "showPoint 7 1", "showPoint 1 1",
        "showPoint 2 1", "showPoint 4 1", "updateGlobalUnits 1", "uploadAllParams", "focusMainWindow"};
    EXPECT_EQ(rig.host.calls, expected);  // P003 has no choice: left alone
    EXPECT_TRUE(w.closed);
}

// Covers point 1 and the parameters the wizard never shows: they must be rescaled when the units
// change, while the values typed for point 2 must not be scaled twice.
TEST(LevelCommit, UnitsChangeRescalesEveryOtherDistanceAndSpeed) {
    LevelRig rig(2);
    rig.host.isOnline = rig.host.port_enabled = true;
    rig.host.window_flags[4] = true;
    LevelWizard& w = rig.start();
    w.btnNext_Click();
    // Units come before the entries, so 30 and 20 are typed as feet. Choosing them afterwards
    // would convert the numbers.
    w.selectUnits(3);  // ft
    w.selectPoint(1);
    w.setEmptyText("30");
    w.setSpanText("20");
    // 30 ft is beyond the 26.248 ft of BNV-3, so an unlisted transducer is chosen to drop the
    // limits, and page 7 is taken out of the walk.
    w.cmbTransducer.selected = 3;  // no limits: no checks
    w.getTransducerInfo();
    w.pages().setEnabled(7, false);
    rig.walkTo(10);
    w.CommitChangesToMemory();
    EXPECT_EQ(rig.host.cur_units, "ft");
    EXPECT_EQ(rig.host.prev_units, "m");
    EXPECT_EQ(value(rig.defs, "P006", 2), "30");  // typed in ft already
    EXPECT_EQ(value(rig.defs, "P007", 2), "20");
    // Stored values use a finer factor than the boxes do: 11 / 0.3048 = 36.089, while 11 * 3.281
    // would give 36.091.
    EXPECT_EQ(value(rig.defs, "P006", 1), "36.089");  // 11 m
    EXPECT_EQ(value(rig.defs, "P900", 1, 1), "3.281");
    // A blank mark stays blank and does not become a zero.
    EXPECT_EQ(value(rig.defs, "P900", 1, 2), "");
    // A speed changes in both its units text and its value, while the percentage in P800 stays as
    // it was.
    EXPECT_EQ(rig.defs.dc[rig.defs.getdynactlbyname("P700")].units, "ft/S");
    EXPECT_EQ(value(rig.defs, "P700"), "3.281");
    EXPECT_EQ(value(rig.defs, "P800"), "50");
    EXPECT_EQ(rig.defs.dc[rig.defs.getdynactlbyname("P006")].units, "ft");
    EXPECT_TRUE(rig.host.called("setUnitsLabel 6 ft"));
    EXPECT_TRUE(rig.host.called("updateControls"));
    EXPECT_TRUE(rig.host.called("updateGraphs"));
}

TEST(LevelCommit, FeetToInchesKeepsSpeedValuesButRewritesThem) {
    LevelRig rig(1);
    // The editor's caption, the stored P005 and the units of P700 must describe the same starting
    // state, here feet.
    rig.host.cur_units = "ft";
    setValue(rig.defs, "P005", "4");
    rig.defs.dc[rig.defs.getdynactlbyname("P700")].units = "ft/S";
    LevelWizard& w = rig.start();
    w.btnNext_Click();
    w.selectUnits(4);
    w.CommitChangesToMemory();
    EXPECT_EQ(value(rig.defs, "P900"), "12.000");
    // Feet and inches share the speed unit ft/S, so the number stays 1 and only its text is
    // rewritten with three decimals.
    EXPECT_EQ(value(rig.defs, "P700"), "1.000");
    EXPECT_EQ(rig.defs.dc[rig.defs.getdynactlbyname("P700")].units, "ft/S");
    EXPECT_FALSE(rig.host.called("updateGraphs"));
}

TEST(LevelCommit, OnlineFinishSendsThePointAndOffersAnother) {
    LevelRig rig(2);
    rig.host.isOnline = rig.host.port_enabled = true;
    LevelWizard& w = rig.start();
    EXPECT_TRUE(w.optOnline);
    w.btnNext_Click();
    EXPECT_FALSE(rig.host.called("warn"));  // on-line already
    w.btnNext_Click();
    w.selectPoint(1);
    w.cmbTransducer.selected = 3;
    rig.walkTo(10);
    // Drops the calls of the load and the walk, so that the positions compared below belong to
    // Finish alone.
    rig.host.calls.clear();
    rig.ui.answers = {MsgResult::Yes};
    w.btnCancel_Click();
    ASSERT_GE(rig.ui.shown.size(), 1u);
    EXPECT_EQ(rig.ui.shown.back().title, LevelWizard::kContinueTitle);
    // Program mode comes first, then the changed mark, then the page. The values must be in the
    // table before refreshSendPage, which sends what the editor's page holds, here for point 2.
    EXPECT_LT(rig.host.callIndex("setRunCalMode 1"), rig.host.callIndex("params_changed 1"));
    EXPECT_LT(rig.host.callIndex("params_changed 1"), rig.host.callIndex("showFrame Basic Setup"));
    EXPECT_LT(rig.host.callIndex("showPoint 6 2"), rig.host.callIndex("refreshSendPage 1 2"));
    // The read-back waits until the user declines another point. Until then the wizard returns to
    // the point page with its buttons restored.
    EXPECT_FALSE(rig.host.called("uploadAllParams"));
    EXPECT_FALSE(w.closed);
    EXPECT_EQ(w.page(), 3);
    EXPECT_EQ(w.progress, 3);
    EXPECT_EQ(w.cancelCaption, "Cancel");
    EXPECT_TRUE(w.nextEnabled);
    EXPECT_TRUE(w.cancelEnabled);
    // Second pass, declined: read back and close.
    rig.walkTo(10);
    rig.ui.answers = {MsgResult::No};
    w.btnCancel_Click();
    EXPECT_TRUE(rig.host.called("uploadAllParams"));
    EXPECT_TRUE(w.closed);
}

TEST(LevelConnect, OnlineChoiceDeclinedStaysOnWelcome) {
    LevelRig rig(1);
    LevelWizard& w = rig.start();
    w.optOnline = true;
    rig.host.warnAnswerYes = false;
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 1);
    // The recording host starts with building_page true, so false shows that the wizard cleared it
    // even though the connection was refused.
    EXPECT_FALSE(rig.host.building_page);
    rig.host.warnAnswerYes = true;
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 2);
    EXPECT_TRUE(rig.host.isOnline);
}

TEST(LevelConnect, OfflineChoiceTakesTheProgramOffline) {
    LevelRig rig(1);
    rig.host.isOnline = rig.host.port_enabled = true;
    LevelWizard& w = rig.start();
    w.optOnline = false;
    w.btnNext_Click();
    EXPECT_TRUE(rig.host.called("toggleConnection 0"));
    EXPECT_FALSE(rig.host.isOnline);
    EXPECT_EQ(w.page(), 2);
}

// A field's focus switches the help file to the model's and losing it switches back. The button's
// topic must therefore open in kv.hlp, the file in effect when it is clicked.
TEST(LevelHelp, HelpButtonShowsTheWizardTopic) {
    LevelRig rig(1);
    LevelWizard& w = rig.start();
    FieldGotFocus(w.context());
    FieldLostFocus(w.context());
    w.btnHelp_Click();
    ASSERT_EQ(rig.host.helpShown.size(), 1u);
    EXPECT_EQ(rig.host.helpShown[0].second, 41100);
    EXPECT_EQ(rig.host.helpShown[0].first, (rig.dir / "kv.hlp").string());
}

TEST(LevelShippedModel, VQK500WalkWithTheRealTransducerLimits) {
    Rig rig;
    const std::string data = std::getenv("KV_DATA_DIR") ? std::getenv("KV_DATA_DIR") : KV_SOURCE_DIR "/data";
    // Must precede rig.context(), which hands the folder to the wizard.
    rig.dir = data;
    ASSERT_TRUE(NLoadConfigFile(rig.ini, data + "/vqk500p2.cfg", rig.defs));
    // Set after the load, so the test's numbers use "." whatever the load leaves there.
    rig.defs.decsep.win_dec_separator = ".";
    setValue(rig.defs, "P005", "1");
    SimpleWizardPages pages(LevelWizard::kPages);
    LevelWizard w(rig.context(), pages);
    w.load();
    ASSERT_EQ(w.cmbUnits.count(), 5);
    w.btnNext_Click();
    w.selectUnits(2);  // mm
    while (w.page() < 7) w.btnNext_Click();
    w.cmbTransducer.selected = 1;  // BNV-6: 15 m, 0.30 m
    w.btnNext_Click();
    ASSERT_EQ(w.page(), 8);
    EXPECT_EQ(w.max_distance, "15000");
    EXPECT_EQ(w.blanking_distance, "300");
    EXPECT_TRUE(rig.ui.shown.empty());
    w.setEmptyText("9000");
    w.btnNext_Click();
    EXPECT_EQ(w.txtEmpty, "9000");
    // Within the limit without a question: 9000 - 300 = 8700.
    w.setSpanText("8000");
    w.btnNext_Click();
    EXPECT_EQ(w.page(), 10);
    w.CommitChangesToMemory();
    EXPECT_EQ(value(rig.defs, "P006"), "9000");
    // The stored value is the entry's item data, 101, not its list position 1. Likewise mm at
    // position 2 is stored as 3.
    EXPECT_EQ(value(rig.defs, "P004"), "101");
    EXPECT_EQ(value(rig.defs, "P005"), "3");
}

// Spelling counts, and differently in two places: the flag is set for HOSKELD and Hoskeld, but the
// distance is copied for HOSKELD alone. What is copied is the formatted 5.000, replacing the span
// of 1.
TEST(LevelVariants, HoskeldCopiesTheAcceptedDistanceIntoTheSpan) {
    for (const char* product : {"HOSKELD", "Hoskeld", "hoskeld"}) {
        LevelRig rig(1, product);
        LevelWizard& w = rig.start();
        EXPECT_EQ(w.hoskeld, std::string(product) != "hoskeld") << product;
        rig.walkTo(7);
        w.cmbTransducer.selected = 1;
        rig.walkTo(8);
        w.setEmptyText("5");
        w.setSpanText("1");
        w.btnNext_Click();
        EXPECT_EQ(w.txtSpan, std::string(product) == "HOSKELD" ? "5.000" : "1") << product;
    }
}

// The radar flag comes from the input device, the RHT 300 flag from the product name. The latter
// closes pages 6 and 7 during load, before any step is taken.
TEST(LevelVariants, RadarAndRht300Flags) {
    LevelRig radar(1);
    radar.defs.input_device = "ANTENNA";
    EXPECT_TRUE(radar.start().radar);
    LevelRig rht(1, "RHT 300");
    LevelWizard& w = rht.start();
    EXPECT_TRUE(w.rht300);
    EXPECT_FALSE(w.pages().enabled(6));
    EXPECT_FALSE(w.pages().enabled(7));
}
