// The echo windows together: the file commands of the main window, opening
// and closing the views, Measure loading the vertical view, redraws reaching
// the open views, the mode gauge and the printed horizontal chart.
#include "EchoStreams.h"
#include "TempFolder.h"

#include "views/EchoSuite.h"
#include <UserInteraction.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "EchoTestApp.h"

using namespace kv;
using namespace kv::echo;
using namespace kv::echo::test;

namespace {

class EchoSuiteTest : public ::testing::Test {
protected:
    LinkState st;
    Definitions defs;
    EchoProfiles echo{st, defs};
    ScriptedUserInteraction ui;
    std::vector<std::string> messages;
    std::unique_ptr<EchoSuite> suite;
    kvtest::TempFolder dir;

    void SetUp() override {
        App();
        echo.statusMsg = [this](const std::string& m) { messages.push_back(m); };
        EchoEnvironment env;
        env.unitsCaption = [] { return std::string("m"); };
        suite = std::make_unique<EchoSuite>(echo, st, defs, nullptr, ui, env);
    }

    void makeProfile() {
        TVelmoraFile& v = echo.cur_profile;
        AddEntry(v, "AA", "XPL");
        AddEntry(v, "AH", "344");
        AddEntry(v, "AV", "1000");
        MakeBlock(v.P0, Header(12, 6), Bytes({10, 100, 200, 50, 20, 10}));
        MakeBlock(v.P2, Header(12, 6), Bytes({90, 80, 70, 60, 50, 40}));
        v.valid = true;
        echo.CreateVelmoraText();
        echo.ExtractRawAndTvt();
        ASSERT_TRUE(echo.raw.valid && echo.tvt.valid);
    }
    std::string path(const char* name) { return dir.file(name); }
};

} // namespace

TEST_F(EchoSuiteTest, SaveAndLoadTheTrio) {
    // Nothing valid yet: refused, no dialog.
    suite->mnuSvVelmora_Click();
    EXPECT_EQ(ui.shown.back().text, "There is no valid Echo Profile loaded!");
    EXPECT_TRUE(ui.fileRequests.empty());

    makeProfile();
    ui.fileAnswers = {path("tank.prf")};
    suite->mnuSvVelmora_Click();
    EXPECT_EQ(ui.fileRequests.back().title, "Save Echo Profile...");
    EXPECT_EQ(messages.back(), "Saving Echo Profile to file...");
    for (const char* f : {"tank.raw", "tank.msc", "tank.txt"}) EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file(f)))) << f;

    const TVelmoraFile saved = echo.cur_profile;
    echo.cur_profile = TVelmoraFile{};
    echo.ExtractRawAndTvt();
    ui.fileAnswers = {path("tank.raw")};
    suite->mnuLdVelmora_Click();
    EXPECT_EQ(ui.fileRequests.back().title, "Open Echo Profile File");
    EXPECT_EQ(messages.front(), "Saving Echo Profile to file...");
    EXPECT_EQ(messages.back(), "Echo Profile file read successful.");
    EXPECT_EQ(echo.cur_profile.P0, saved.P0);
    ASSERT_TRUE(suite->verticalViewOpen());
    EXPECT_TRUE(st.window_flags[WF_VERT_ECHO]);
    suite->vertical()->tmrRefresh_Timer();
    EXPECT_EQ(suite->vertical()->Strip1->plot().traces[1].points.size(), 6u);

    // Cancelled: nothing; a broken file: FAILED and no view touched.
    ui.fileAnswers = {std::nullopt};
    suite->mnuLdVelmora_Click();
    EXPECT_EQ(messages.back(), "Reading Echo Profile from file...");
    QFile bad(QString::fromStdString(dir.file("bad.raw")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("xx");
    bad.close();
    ui.fileAnswers = {path("bad.raw")};
    suite->mnuLdVelmora_Click();
    EXPECT_EQ(messages.back(), "Echo Profile file read FAILED!");
}

TEST_F(EchoSuiteTest, ViewsOpenCloseAndRedraw) {
    makeProfile();
    suite->measure();  // loads the vertical view; off-line nothing is sent
    ASSERT_TRUE(suite->verticalViewOpen());
    suite->showHorizontalView();
    ASSERT_TRUE(suite->horizontalViewOpen());
    EXPECT_TRUE(st.window_flags[WF_HORIZ_ECHO]);
    suite->updateGraphs();
    EXPECT_EQ(suite->vertical()->Strip1->plot().traces[1].points.size(), 6u);
    EXPECT_EQ(suite->horizontal()->Strip1->chart().traces[1].points.size(), 6u);

    echo.SetProfileAmplitudeRange(0, 0.5, 0, 200);
    EXPECT_EQ(suite->vertical()->Strip1->amplitudeLower(), -10);
    EXPECT_EQ(suite->horizontal()->Strip1->amplitudeUpper(), 100);

    suite->setModeGauge(kGaugeGreen, "");
    EXPECT_EQ(suite->vertical()->LGmaOut->model().indicatorColour, kGaugeGreen);
    suite->showGaugeOffline();
    EXPECT_EQ(suite->vertical()->LGmaOut->model().caption, " (off-line)");
    suite->setTimedMeasureEnabled(true);
    EXPECT_TRUE(suite->vertical()->chkTimed->isEnabled());

    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        suite->printHorizontalChart(p, QRectF(0.5, 0.5, 3, 2));
    }
    int navy = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            navy += c.blue() > c.red() + 40 && c.blue() > c.green() + 40;  // the echo's trace
        }
    EXPECT_GT(navy, 20);

    suite->unloadHorizontalView();
    EXPECT_FALSE(suite->horizontalViewOpen());
    EXPECT_FALSE(st.window_flags[WF_HORIZ_ECHO]);
    suite->mnuVelmora_Click();  // a fresh view
    EXPECT_TRUE(st.window_flags[WF_VERT_ECHO]);
    // Closed by the user: no longer open, a new one at the next command.
    suite->vertical()->close();
    EXPECT_FALSE(suite->verticalViewOpen());
    suite->showVerticalView();
    EXPECT_TRUE(suite->verticalViewOpen());
    suite->unloadVerticalView();
    EXPECT_FALSE(suite->verticalViewOpen());
    EXPECT_FALSE(st.window_flags[WF_VERT_ECHO]);
}
