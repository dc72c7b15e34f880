// Progress of a report: nothing for a short run, a dialog once a run has
// taken longer than a second, refreshed at most every 100 ms; a click and
// the preview's pages report through it. The clock is a counter the test
// moves.
#include "DbfFixtures.h"
#include "views/ReportPreviewDialog.h"
#include "ReportProgress.h"
#include "TempFolder.h"
#include "UserInteraction.h"
#include "views/ReportsWindow.h"

#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kv::rpt;
using namespace kv::rpt::test;

namespace {

// Drives ReportProgress with a clock moved by hand and checks which steps reach its view: first as
// recorded calls, then as a real dialog, during a click in frmReports and while
// ReportPreviewDialog draws its pages. The function from clock() keeps a pointer to its FakeClock,
// which therefore must stay in place and outlive the progress that reads it. A test either sets
// now before each step or lets stepPerCall advance it at each reading, so a slow run needs no
// waiting.
struct FakeClock {
    std::int64_t now = 0;
    std::int64_t stepPerCall = 0;  // added at every reading
    ReportProgress::Clock clock() {
        return [this] {
            // The step is added before the value is returned: with 1200 the first reading gives
            // 1200 and the second 2400.
            now += stepPerCall;
            return now;
        };
    }
};

struct Shown {
    QString text;
    int done, total;
    // Lets EXPECT_EQ compare whole lists of shown steps.
    bool operator==(const Shown&) const = default;
};

QProgressDialog* progressDialogOf(QWidget* parent) {
    // The search goes by object name and gives null as long as no such dialog exists below the
    // parent.
    return parent->findChild<QProgressDialog*>("ReportProgress");
}

} // namespace

TEST(ReportProgressSteps, ShownAfterASecondThenAtMostEvery100Ms) {
    struct Step {
        std::int64_t at;
        ReportStage stage;
        int done, total;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Shown> shown;
    };
    // The limits are exact: a step at 1000 ms is not shown, one at 1001 is. In the last case 1200
    // is shown, 1250 and 1299 come 50 and 99 ms later and are dropped, and 1300 passes at exactly
    // 100. The new stage at 1310 passes after only 10 ms, while 1320 is dropped again. A dropped
    // step is not made up for later: the count 768 never appears.
    const std::vector<Case> cases = {
        {"a short run shows nothing",
         {{10, ReportStage::Reading, 256, 0},
          {900, ReportStage::Layout, 1440, 1440},
          {1000, ReportStage::Drawing, 31, 31}},
         {}},
        {"past one second it shows",
         {{500, ReportStage::Reading, 256, 0}, {1001, ReportStage::Reading, 512, 0}},
         {{"Reading the parameters...", 512, 0}}},
        {"then throttled within a stage, at once on a new stage",
         {{1200, ReportStage::Layout, 256, 1440},
          {1250, ReportStage::Layout, 512, 1440},
          {1299, ReportStage::Layout, 768, 1440},
          {1300, ReportStage::Layout, 1024, 1440},
          {1310, ReportStage::Drawing, 1, 31},
          {1320, ReportStage::Drawing, 2, 31}},
         {{"Laying out the pages...", 256, 1440},
          {"Laying out the pages...", 1024, 1440},
          {"Drawing page 1 of 31...", 1, 31}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        ReportProgress progress(clock.clock());
        std::vector<Shown> shown;
        progress.view = [&](const QString& text, int done, int total) { shown.push_back({text, done, total}); };
        for (const Step& s : c.steps) {
            // The clock is set first because step() judges by the time it reads. Each case has a
            // new clock and progress, so its run starts at 0.
            clock.now = s.at;
            progress.step(s.stage, s.done, s.total);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(progress.shown(), !c.shown.empty());
    }
}

TEST(ReportProgressSteps, RestartCountsFromNow) {
    FakeClock clock;
    ReportProgress progress(clock.clock());
    int shown = 0;
    progress.view = [&](const QString&, int, int) { ++shown; };
    clock.now = 5000;
    // Measured from construction, the next step would come after 5000 ms and be shown. After the
    // restart it comes at 0 ms, and the one at 6001 comes 1001 ms into the run.
    progress.restart();
    progress.step(ReportStage::Drawing, 1, 2);
    EXPECT_EQ(shown, 0);
    clock.now = 6001;
    progress.step(ReportStage::Drawing, 2, 2);
    EXPECT_EQ(shown, 1);
}

TEST(ReportProgressView, ADialogWithTheProgramTitleThatClosesWithTheRun) {
    QWidget parent;
    FakeClock clock;
    {
        // The inner block ends the view and the progress while the parent lives on, so the last
        // check sees the dialog removed by them and not by its parent.
        ReportProgress progress(clock.clock());
        ReportProgressDialog view(progress, &parent);
        progress.step(ReportStage::Reading, 256, 0);
        EXPECT_EQ(progressDialogOf(&parent), nullptr);
        clock.now = 1500;
        progress.step(ReportStage::Drawing, 3, 31);
        QProgressDialog* dialog = progressDialogOf(&parent);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Kavelin Plus Reports");
        EXPECT_EQ(dialog->labelText(), "Drawing page 3 of 31...");
        EXPECT_EQ(dialog->maximum(), 31);
        EXPECT_EQ(dialog->value(), 3);
        EXPECT_TRUE(dialog->findChildren<QPushButton*>().isEmpty());  // nothing to cancel
    }
    EXPECT_EQ(progressDialogOf(&parent), nullptr);
}

TEST(ReportProgressView, ASlowClickShowsProgressUntilThePreviewIsReady) {
    const kvtest::TempFolder folder;
    const std::filesystem::path& dir = folder.path();
    CopyTemplates(dir);
    WriteSampleTables(dir);
    kv::ScriptedUserInteraction ui;
    {
        frmReports form(dir, "KV_RPT", ui);
        ASSERT_EQ(form.FormLoad({"-x "}, [] { return true; }), frmReports::LoadResult::Show);
        FakeClock clock;
        clock.stepPerCall = 1200;  // every reading of the clock: 1.2 s later
        form.setProgressClock(clock.clock());
        QString whileShown;
        // This stands in for the preview and runs inside the click, the one moment at which the
        // test can see whether the dialog is still up.
        form.setPreviewer([&](const RenderedReport&) {
            if (QProgressDialog* d = progressDialogOf(&form); d && d->isVisible()) whileShown = d->labelText();
        });
        form.reportButton(ReportKind::Memory)->click();
        EXPECT_EQ(whileShown, "Reading the parameters...");
        EXPECT_EQ(progressDialogOf(&form), nullptr);

        // A quick click shows none.
        clock.stepPerCall = 1;
        // Without this the text of the slow click would remain and fail the check. The clock
        // itself runs on from its high value, so the quick click stays silent only because its
        // time counts from its own start.
        whileShown.clear();
        form.reportButton(ReportKind::Memory)->click();
        EXPECT_TRUE(whileShown.isEmpty());
        form.close();
    }
}

TEST(ReportProgressView, PreviewPagesReportTheirDrawing) {
    QWidget parent;
    RenderedReport report;
    report.title = "Kavelin Plus Parameter Report: Memory";
    report.columnHeadings = {"Parameter"};
    report.rows = {{"P001"}, {"P002"}};
    kv::ScriptedUserInteraction ui;
    ReportPreviewDialog preview(report, "palvexmem.pdf", ui, &parent);
    FakeClock clock;
    // At 1.2 s a reading, each step is past both the first second and the 100 ms interval, so the
    // list below holds the steps without gaps.
    clock.stepPerCall = 1200;
    ReportProgress progress(clock.clock());
    std::vector<QString> texts;
    progress.view = [&](const QString& text, int, int) { texts.push_back(text); };
    preview.generatePages(&progress);
    EXPECT_EQ(preview.previewWidget()->pageCount(), 1);
    EXPECT_EQ(texts, (std::vector<QString>{"Laying out the pages...", "Drawing page 1 of 1..."}));
}
