/*
 * Checks the quick-start wizard of the mass-integration instruments without widgets. One test
 * looks at the page walks alone; for the others a rig fills a parameter table in memory, and the
 * test sets the wizard's lists and texts and calls its button handlers. Values go from the table
 * into lists and boxes after the welcome step and return through Cancel, which commits on the last
 * step and discards before it. Table and host are prepared before start(); results are read from
 * the wizard's fields, the table, the recorded host calls and the shown messages.
 */
#include <gtest/gtest.h>

#include "QmiWizardModel.h"
#include "WizardTestSupport.h"

using namespace kv;
using namespace kv::wizards;
using namespace kv::wizards::test;

// Walks list page numbers in the order they are shown. The product name is matched with its case,
// so "ri500" falls back to the VA100 layout just as the unknown "XY" does.
TEST(QmiWalks, EachModelWalksItsOwnPages) {
    struct Case {
        const char* product;
        QmiLayout layout;
        std::vector<int> walk;
    } cases[] = {
        {"RI500", QmiLayout::RI500, {1, 9, 10, 11, 2, 3, 4, 5, 6, 7, 8}},
        {"ZA500", QmiLayout::ZA500, {1, 15, 14, 11, 2, 16, 17, 8}},
        {"VA100", QmiLayout::VA100, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"ri500", QmiLayout::VA100, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"XY", QmiLayout::VA100, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QmiLayoutFor(c.product), c.layout) << c.product;
        EXPECT_EQ(QmiWalk(c.layout), c.walk) << c.product;
    }
    // A step is the 1-based place of a page in the walk, and 0 means the model has no such step.
    // Page 11 stands fourth in the ZA500 walk, which gives stepRateSystem 4; the VA100 walk lacks
    // that page, which gives 0.
    const QmiSteps ri = QmiStepsFor(QmiLayout::RI500), za = QmiStepsFor(QmiLayout::ZA500),
                   va = QmiStepsFor(QmiLayout::VA100);
    EXPECT_EQ(ri.stepTestRef, 2);
    EXPECT_EQ(ri.stepTestLoad, 10);
    EXPECT_EQ(ri.stepTestRateZN, 0);
    EXPECT_EQ(za.stepRateSystem, 4);
    EXPECT_EQ(za.stepTestRateZN, 7);
    EXPECT_EQ(za.stepDesignSpeed, 0);
    EXPECT_EQ(va.stepUnits, 2);
    EXPECT_EQ(va.stepRateSystem, 0);
    EXPECT_EQ(va.stepCongrats, 8);
}

namespace {

// Construction and start() are separate so that a test can still change defs or host before the
// wizard reads them. wiz is declared after pages and is therefore destroyed first, while the pages
// it was given still exist.
struct QmiRig : Rig {
    std::unique_ptr<SimpleWizardPages> pages;
    std::unique_ptr<QmiWizard> wiz;

    explicit QmiRig(const std::string& product) {
        defs.product_name = product;
        defs.product_type = "QMI";
        defs.nr_of_points = 1;
        // The number beside each option is the code stored in the table, not its place in the
        // list. P002 counts from 0, so index and code agree; P005 counts from 1, so code 2 is
        // index 1; P003 skips 3, so code 4 is index 2.
        addParam(defs, "P002", "", {{"E-cal", 0}, {"Test weight", 1}, {"Chain", 2}});
        addParam(defs, "P003", "", {{"One", 1}, {"Two", 2}, {"Four", 4}});
        addParam(defs, "P004", "", {{"Imperial", 1}, {"Metric", 2}});
        addParam(defs, "P005", "", {{"Code 1", 1}, {"Code 2", 2}, {"Code 3", 3}, {"Code 4", 4}});
        for (const char* p : {"P008", "P009", "P011", "P014", "P015", "P016", "P017"}) addParam(defs, p);
        setValue(defs, "P002", "1");
        setValue(defs, "P003", "2");
        setValue(defs, "P004", "2");
        setValue(defs, "P005", "2");
        setValue(defs, "P008", "12-17-2026");
        setValue(defs, "P009", "01-02-03");
        setValue(defs, "P011", "100");
        setValue(defs, "P014", "1.5");
        setValue(defs, "P015", "40");
        setValue(defs, "P016", "30");
        setValue(defs, "P017", "25");
    }
    // The page walk starts with no pages because its length depends on the product. It is reset to
    // the size of the wizard's walk after InitWizard and before load, so that load meets the right
    // number of pages.
    QmiWizard& start() {
        pages = std::make_unique<SimpleWizardPages>(0);
        wiz = std::make_unique<QmiWizard>(context(), *pages);
        wiz->InitWizard();
        pages->reset(static_cast<int>(wiz->walk.size()));
        wiz->load();
        return *wiz;
    }
    // Moves forward through the Next handler, so the checks of each step passed on the way apply;
    // a step already reached or behind is left as it is. The assertion ends the loop when a check
    // refuses to move on, which would otherwise repeat forever. It leaves this helper, not the
    // calling test.
    void walkToStep(int step) {
        while (wiz->pages().index() < step) {
            const int before = wiz->pages().index();
            wiz->btnNext_Click();
            ASSERT_NE(wiz->pages().index(), before) << "stuck on step " << before;
        }
    }
};

} // namespace

TEST(QmiLoad, TextsOfTheWalk) {
    QmiRig va("VA100");
    QmiWizard& v = va.start();
    EXPECT_FALSE(v.lblSpeedCons2Visible);
    EXPECT_FALSE(v.lblTestLoadNoteVisible);
    EXPECT_NE(v.lblSpeedCons1.find("terminals 5/6"), std::string::npos);
    QmiRig ri("RI500");
    QmiWizard& r = ri.start();
    EXPECT_TRUE(r.lblSpeedCons2Visible);
    EXPECT_TRUE(r.lblTestLoadNoteVisible);
    EXPECT_NE(r.lblSpeedCons1.find("terminals 17/18"), std::string::npos);
    EXPECT_TRUE(ri.host.window_flags[9]);
}

TEST(QmiLoad, ListsAndBoxesFromTheTable) {
    QmiRig rig("ZA500");
    QmiWizard& w = rig.start();
    w.btnNext_Click();
    EXPECT_EQ(w.cmbUnits.selected, 1);
    EXPECT_EQ(w.lblDRUnitsZN, "kg/hr");  // preset: code 2, metric labels
    EXPECT_EQ(w.lblDSUnits, "m/sec");
    // The ZA500 has its own design-rate box for P011, so the box of the belt scales stays empty.
    // P017, in contrast, shows in both txtTestLoad and txtTestRateZN.
    EXPECT_EQ(w.txtDesignRateZN, "100");
    EXPECT_EQ(w.txtDesignRate, "");
    EXPECT_EQ(w.txtTestLoad, "25");
    EXPECT_EQ(w.txtTestRateZN, "25");
    EXPECT_EQ(w.cmbTstRefSelZN.text(), "Test weight");
    EXPECT_EQ(w.cmbNRLoadCellsZN.text(), "Two");
    EXPECT_EQ(w.cmbTstRefSel.count(), 0);
    EXPECT_EQ(w.txtDate, "12-17-2026");
    // Back to the welcome step and on again: each option once, from the table.
    w.cmbTstRefSelZN.selected = 2;
    w.btnBack_Click();
    w.btnNext_Click();
    EXPECT_EQ(w.cmbTstRefSelZN.count(), 3);
    // The uncommitted choice of index 2 is gone: passing the welcome step again takes the table's
    // code 1, which is index 1.
    EXPECT_EQ(w.cmbTstRefSelZN.selected, 1);
    EXPECT_FALSE(rig.host.building_page);
}

TEST(QmiLoad, NonNumericUnitsSelectsTheFirstEntry) {
    QmiRig rig("RI500");
    setValue(rig.defs, "P005", "x");
    setValue(rig.defs, "P002", "y");
    QmiWizard& w = rig.start();
    w.btnNext_Click();
    // An unreadable code is treated differently by list: units fall back to index 0, while the
    // test reference stays unselected at -1. The remaining boxes are still filled, as the date
    // below shows.
    EXPECT_EQ(w.cmbUnits.selected, 0);
    EXPECT_EQ(w.lblDSUnits, "");  // nothing preset
    EXPECT_EQ(w.cmbTstRefSel.selected, -1);
    EXPECT_EQ(w.txtDate, "12-17-2026");
}

TEST(QmiUnitLabels, SystemAndCodeChooseTheTexts) {
    struct Case {
        const char* product;
        int code;
        int system;
        const char* rate;
        const char* speed;
        const char* length;
    } cases[] = {
        {"RI500", 1, kImperialLabels, "tons/hr", "ft/min", "ft"}, {"RI500", 4, kImperialLabels, "lb/min", "ft/min", "ft"},
        {"ZA500", 2, kMetricLabels, "kg/hr", "m/sec", "m"},       {"ZA500", 4, kMetricLabels, "", "m/sec", "m"},
        {"VA100", 3, kImperialLabels, "LT/h", "ft/min", "ft"},    {"VA100", 2, kMetricLabels, "kg/h", "m/sec", "m"},
    };
    // Each case gets a fresh rig, so no label carries over. P005 codes run from 1 without gaps,
    // hence index = code - 1. The same code can read differently by model: code 2 in metric is
    // "kg/hr" on the ZA500 but "kg/h" on the VA100.
    for (const Case& c : cases) {
        QmiRig rig(c.product);
        QmiWizard& w = rig.start();
        w.btnNext_Click();
        w.cmbUnits.selected = c.code - 1;
        w.SetUnitLabels(c.system);
        EXPECT_EQ(w.lblDRUnits, c.rate) << c.product << c.code;
        EXPECT_EQ(w.lblDSUnits, c.speed) << c.product << c.code;
        EXPECT_EQ(w.lblBLUnits, c.length) << c.product << c.code;
        if (std::string(c.product) != "VA100") {
            EXPECT_EQ(w.lblTRUnitsZN, c.rate) << c.product;
        }
    }
}

TEST(QmiChecks, MetricSystemRefusesCodeFour) {
    QmiRig rig("RI500");
    QmiWizard& w = rig.start();
    // Step 5 of the RI500 is the units page. The rig's P004 is 2, so the metric system is in force
    // when index 3, code 4, is chosen.
    rig.walkToStep(5);
    w.cmbUnits.selected = 3;
    w.btnNext_Click();
    EXPECT_EQ(w.pages().index(), 5);
    EXPECT_EQ(rig.ui.beeps, 1);
    ASSERT_EQ(rig.ui.shown.size(), 1u);
    EXPECT_EQ(rig.ui.shown[0].text, QmiWizard::kImperialOnly);
    EXPECT_EQ(rig.ui.shown[0].title, "Kavelin Plus");
    w.btnBack_Click();
    w.cmbRateMsmSys.selected = 0;  // imperial
    // The first Next returns to the units step and the second runs its check again. The choice of
    // code 4 survives this detour, since the walk does not go back to the welcome step, and with
    // imperial labels it gives "lb/min".
    w.btnNext_Click();
    w.btnNext_Click();
    EXPECT_EQ(w.pages().index(), 6);
    EXPECT_EQ(w.lblDRUnits, "lb/min");
}

TEST(QmiChecks, EmptyOrUnchosenListsKeepTheUnitsPage) {
    QmiRig rig("VA100");
    // Renaming the entry makes the lookup of P005 miss, which leaves the units list without
    // options. The second Next then stays on step 2, with no message.
    rig.defs.dc[rig.defs.getdynactlbyname("P005")].name = "P905";
    QmiWizard& w = rig.start();
    w.btnNext_Click();
    w.btnNext_Click();
    EXPECT_EQ(w.pages().index(), 2);
    EXPECT_TRUE(rig.ui.shown.empty());
    QmiRig ri("RI500");
    QmiWizard& r = ri.start();
    ri.walkToStep(5);
    // Here the units list does have a choice; the missing measuring system alone is enough to hold
    // the page.
    r.cmbRateMsmSys.selected = -1;
    r.btnNext_Click();
    EXPECT_EQ(r.pages().index(), 5);
}

TEST(QmiChecks, LastDataStepSetsFinish) {
    for (const char* product : {"VA100", "RI500", "ZA500"}) {
        QmiRig rig(product);
        QmiWizard& w = rig.start();
        // The size of the walk is also the number of its last step: 8 for the VA100 and ZA500, 11
        // for the RI500.
        const int last = static_cast<int>(w.walk.size());
        rig.walkToStep(last);
        EXPECT_EQ(w.progress, last) << product;
        EXPECT_EQ(w.cancelCaption, "&Finish") << product;
        EXPECT_FALSE(w.nextEnabled) << product;
        EXPECT_TRUE(w.focusCancel) << product;
        w.btnBack_Click();
        EXPECT_EQ(w.cancelCaption, "&Cancel");
        EXPECT_TRUE(w.nextEnabled);
    }
}

TEST(QmiCommit, OfflineVA100WritesItsSixParameters) {
    QmiRig rig("VA100");
    QmiWizard& w = rig.start();
    rig.walkToStep(3);
    w.txtDesignRate = "250";
    w.cmbUnits.selected = 3;
    w.txtDate = "changed";  // not the VA100's
    rig.walkToStep(8);
    // Drops what was recorded while loading and walking, so the comparison below sees the commit's
    // calls alone.
    rig.host.calls.clear();
    w.btnCancel_Click();
    EXPECT_EQ(value(rig.defs, "P011"), "250");
    EXPECT_EQ(value(rig.defs, "P005"), "4");
    EXPECT_EQ(value(rig.defs, "P008"), "12-17-2026");
    EXPECT_EQ(value(rig.defs, "P002"), "1");
    ASSERT_EQ(rig.ui.shown.size(), 1u);
    EXPECT_EQ(rig.ui.shown[0].text, QmiWizard::kLocalText);
    // The first number after showPoint is the 1-based place of a parameter in the rig's table: 4
    // is P005, 7 is P011, and 8 to 11 are P014 to P017. Adding or reordering parameters in the rig
    // changes these numbers.
    const std::vector<std::string> expected{"params_changed 1", "showFrame Basic Setup", "showPoint 4 1",
                                            "showPoint 7 1",    "showPoint 8 1",         "showPoint 9 1",
                                            "showPoint 10 1",   "showPoint 11 1"};
    EXPECT_EQ(rig.host.calls, expected);
    EXPECT_TRUE(w.closed);
    EXPECT_FALSE(rig.host.window_flags[9]);
}

TEST(QmiCommit, ZA500TakesItsOwnBoxesAndLists) {
    QmiRig rig("ZA500");
    QmiWizard& w = rig.start();
    rig.walkToStep(2);
    w.cmbTstRefSelZN.selected = 2;
    w.txtDesignRateZN = "77";
    w.txtTestRateZN = "33";
    // This box belongs to the belt scales but is also loaded from P017. The different value proves
    // that the ZA500 stores 33 from its own box and not 99.
    w.txtTestLoad = "99";
    rig.walkToStep(8);
    w.btnCancel_Click();
    EXPECT_EQ(value(rig.defs, "P002"), "2");
    EXPECT_EQ(value(rig.defs, "P011"), "77");
    EXPECT_EQ(value(rig.defs, "P017"), "33");
    EXPECT_EQ(value(rig.defs, "P014"), "1.5");
    EXPECT_EQ(value(rig.defs, "P008"), "12-17-2026");
}

TEST(QmiCommit, OnlineRI500SendsAndReadsBack) {
    QmiRig rig("RI500");
    // Must be set before start(), because the wizard takes its online choice from the host while
    // loading.
    rig.host.isOnline = rig.host.port_enabled = true;
    QmiWizard& w = rig.start();
    EXPECT_TRUE(w.optOnline);
    rig.walkToStep(11);
    rig.host.calls.clear();
    w.btnCancel_Click();
    EXPECT_EQ(rig.host.calls.front(), "setRunCalMode 1");
    // The order matters: the editor's frame is shown before values are sent, and reading back
    // comes last.
    EXPECT_LT(rig.host.callIndex("showFrame Basic Setup"), rig.host.callIndex("refreshSendPage 1 0"));
    EXPECT_EQ(rig.host.calls.back(), "uploadAllParams");
    ASSERT_EQ(rig.ui.shown.size(), 1u);
    EXPECT_EQ(rig.ui.shown[0].text, QmiWizard::kSentText);
    EXPECT_TRUE(w.closed);
}

TEST(QmiCommit, PlainCancelWritesNothing) {
    QmiRig rig("RI500");
    QmiWizard& w = rig.start();
    // A copy of the whole table, so a change to any entry would show. The host calls are not
    // cleared in this test, so loading and walking must not record one either.
    const auto before = rig.defs.dc;
    rig.walkToStep(6);
    w.txtDesignRate = "1";
    w.btnCancel_Click();
    EXPECT_TRUE(w.closed);
    EXPECT_EQ(rig.defs.dc, before);
    EXPECT_TRUE(rig.host.calls.empty());
}

TEST(QmiCommit, UnitsChangeLeavesUnitsTextsAlone) {
    QmiRig rig("RI500");
    rig.defs.dc[rig.defs.getdynactlbyname("P011")].units = "kg/hr";
    QmiWizard& w = rig.start();
    rig.walkToStep(5);
    // Code 1 is valid with the rig's metric system, so the walk can go on to step 11. The commit
    // stores the new code but leaves the units text of P011 at "kg/hr" and does not ask the host
    // to update units.
    w.cmbUnits.selected = 0;
    rig.walkToStep(11);
    w.btnCancel_Click();
    EXPECT_EQ(value(rig.defs, "P005"), "1");
    EXPECT_EQ(rig.defs.dc[rig.defs.getdynactlbyname("P011")].units, "kg/hr");
    EXPECT_FALSE(rig.host.called("updateGlobalUnits 1"));
}
