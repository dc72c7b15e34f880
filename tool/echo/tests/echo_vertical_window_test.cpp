// The vertical echo window against a service link on a fake port: load,
// Measure (button and key M), the refresh tick driven by the test (button
// states, gauge poll, first redraw), the timed cycle and its stop question,
// the gauges' show and hide, and a picture of a decoded profile.
#include "EchoStreams.h"
#include "LinkFixture.h"
#include "Screenshots.h"

#include "views/VerticalEchoWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace kv;
using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Runs the real window on a simulated instrument, with the clock, the message boxes and the setup
// dialog replaced by the fixture. A measurement writes a request to the port, the fixture injects
// the prepared stream, and the decoded profile travels through the registered views into chart and
// gauges. Refresh ticks are called directly, so button states, polling and timed measurements
// advance one step at a time. Tests change definitions before open(), because loading the window
// reads them.
int CountColour(const QImage& img, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return n;
}

// A profile of 400 samples 100 us apart: noise, a ring-down near the
// transducer and one echo at sample 200 (3.44 m at 344 m/s), with its
// threshold curve.
std::string ProfileStream() {
    std::string rawData, tvtData;
    for (int i = 0; i < 400; ++i) {
        // At sample 0 the ring-down gives 20+150 = 170, below the threshold's 200. At sample 200
        // the echo reaches about 165 against a threshold of 60, so it is the echo that stands out.
        double a = 20 + 6 * std::sin(i * 0.7) + 150 * std::exp(-i / 12.0) + 140 * std::exp(-(i - 200) * (i - 200) / 60.0);
        // Clamped before the cast so that a sum outside 0 to 255 cannot wrap around in its byte.
        rawData += static_cast<char>(std::clamp(static_cast<int>(a), 0, 255));
        double t = 60 + 140 * std::exp(-i / 30.0);
        tvtData += static_cast<char>(std::clamp(static_cast<int>(t), 0, 255));
    }
    // The tags agree with the curve: sample 200 at 100 us is AV 20000, and 20000 us at 344 m/s out
    // and back is the 3.44 m in BC.
    return Stream(Entry("AA", "XPL") + Entry("AM", "2.03") + Entry("AV", "20000") + Entry("AH", "344") +
                  Entry("BC", "3.44") + Entry("BD", "62.5") +
                  Block("P0", Header(12, 400, 100, 0, 200), rawData) +
                  Block("P2", Header(12, 400, 100, 0, 200), tvtData));
}

// Holds everything the window works with and records what it does through the hooks. Members are
// destroyed in reverse order, so the window goes before the hooks, views and profiles it was built
// on.
class EchoVerticalWindow : public kv::test::LinkFixture {
protected:
    std::unique_ptr<EchoProfiles> echo;
    WindowEchoViews views;
    VerticalWindowHooks hooks;
    std::unique_ptr<VerticalEchoWindow> win;
    // An empty reply makes the instrument silent. Both strings are read at the time of the write,
    // so a test can set the reply after SetUp.
    std::string reply, request;
    std::vector<bool> tabs;
    std::vector<std::string> found;
    int setups = 0, infoLoads = 0;
    TIMEDMEASUREINFO setup;  // what the setup dialog's OK stores
    // The time in seconds that the window sees. Tests advance it instead of waiting.
    double now = 1000;

    void SetUp() override {
        LinkFixture::SetUp();
        defs.measure = 1;
        defs.redimParams(4);
        // The position in this list fixes the index used by the tests: dc[1] is P006, dc[2] P923,
        // dc[3] P911 and dc[4] P740.
        const char* names[] = {"P006", "P923", "P911", "P740"};
        for (int i = 1; i <= 4; ++i) {
            defs.dc[i].name = names[i - 1];
            defs.dc[i].nr_of_points = 10;
            defs.dc[i].nr_of_marks = 1;
        }
        defs.dc[1].values.set(1, 1, "6.0");
        defs.nr_of_mA_outs = 1;
        echo = std::make_unique<EchoProfiles>(st, defs);
        echo->attachLink(*link);
        echo->setViews(&views);
        // The exact bytes of a measurement for point 1 with shot N, used both to recognise the
        // request and to check what was sent.
        BuildMeasureCommandString(request, 1, "N", 1);
        // Compares only the end of everything written so far, so a request arriving in pieces is
        // answered once it is complete, and earlier traffic does not matter. The size check keeps
        // the subtraction from wrapping below zero.
        port.onWrite = [this](const std::string&) {
            if (!reply.empty() && port.written.size() >= request.size() &&
                port.written.compare(port.written.size() - request.size(), request.size(), request) == 0)
                port.inject(reply);
        };
        goOnline();
        // Not Run mode, so a tick sends no gauge poll and the port holds nothing but measurement
        // requests.
        st.status.run_cal_mode = 1;
        hooks.unitsCaption = [] { return std::string("m"); };
        hooks.enableEditorTabs = [this](bool on) { tabs.push_back(on); };
        hooks.findParameter = [this](const std::string& p) { found.push_back(p); };
        hooks.loadEchoInfoEditor = [this] { ++infoLoads; };
        // Stands in for the dialog: it counts the call and stores the prepared settings, as OK
        // would. A savemode of -1 plays the cancelled dialog.
        hooks.showTimedMeasureSetup = [this] {
            ++setups;
            echo->tminfo = setup;
        };
        setup.interval = 30;
        setup.samples = 2;
        setup.savemode = 0;
    }

    void open() {
        // The new window is complete before the assignment destroys an old one, so a test that
        // opens twice resets win first.
        win = std::make_unique<VerticalEchoWindow>(*echo, st, defs, link.get(), ui, hooks);
        win->timeOfDay = [this] { return now; };
        // Only from here on do redraws from the profiles reach the window. A profile decoded
        // earlier has to wait for the first tick.
        views.vertical = win.get();
    }

    // How much wider than the design the left column had to be for its
    // captions in this system's fonts (the chart moved right by as much).
    int designExtra() const { return win->Strip1->x() - Px(1320); }
};

} // namespace

TEST_F(EchoVerticalWindow, LoadSetsFlagsListsGaugesAndAxis) {
    defs.nr_of_points = 3;
    // Cleared first, so that the check below shows loading switches the current profile on.
    echo->refs.profile_shown[6] = false;
    open();
    EXPECT_TRUE(st.window_flags[WF_VERT_ECHO]);
    EXPECT_TRUE(echo->refs.profile_shown[6]);
    EXPECT_TRUE(echo->refs.tvt_shown[0]);
    EXPECT_EQ(win->windowTitle(), "Echo Profile/Tank Mimic/mAmp Meter Displays");
    EXPECT_EQ(win->cmbShot->currentText(), "Normal");
    EXPECT_EQ(win->cmbPoint->count(), 3);
    EXPECT_EQ(win->cmbPoint->currentText(), "Point 1");
    EXPECT_TRUE(win->chkMamp->isChecked());
    EXPECT_TRUE(win->chkTankMimic->isChecked());
    EXPECT_EQ(win->width(), Px(7890) + designExtra());
    // The button stays off until a tick has looked at the link.
    EXPECT_FALSE(win->cmdMeasure->isEnabled());
    EXPECT_TRUE(win->chkTimed->isEnabled());  // on-line
    EXPECT_EQ(win->Strip1->plot().axisCaption, "Distance [m]");
    // Without a profile the range comes from the P006 text of point 1.
    EXPECT_DOUBLE_EQ(win->Strip1->plot().axisRange, 6.0);
    EXPECT_EQ(win->LGmaOut->model().caption, "(not in Run)");
    EXPECT_EQ(win->LGmaOut->model().indicatorColour, kGaugeRed);
    EXPECT_EQ(win->LGmaOut->model().indicatorKind, kIndicatorPointer);
    win->close();
    EXPECT_FALSE(st.window_flags[WF_VERT_ECHO]);
}

TEST_F(EchoVerticalWindow, LoadVariants) {
    defs.nr_of_mA_outs = 0;
    defs.product_name = "Lumarc 160";
    // One pixel below the limit of 600, which selects the reduced layout: the height is multiplied
    // by 0.779 and cut to whole pixels, and the close button moves up by 110.
    defs.decsep.screen_height = 599;
    defs.dc[1].values.set(1, 1, "");
    open();
    EXPECT_FALSE(win->cmbShot->isEnabled());
    // A disabled shot list must still yield a usable letter for the request.
    EXPECT_EQ(win->shotLetter(), "N");
    EXPECT_FALSE(win->chkMamp->isEnabled());
    EXPECT_FALSE(win->chkMamp->isChecked());
    EXPECT_TRUE(win->LGmaOut->isHidden());
    // Without mA outputs the gauge is hidden and the window gives up the width it took.
    EXPECT_EQ(win->width(), Px(7890) - Px(1600) + designExtra());
    EXPECT_EQ(win->height(), static_cast<int>(Px(6930) * 0.779));
    EXPECT_EQ(win->cmdCloseVelmora->y(), Px(6420) - 110);
    EXPECT_DOUBLE_EQ(win->Strip1->plot().axisRange, 5.0);  // empty text counts as 5.0

    // 600 pixels does not shrink.
    win.reset();
    defs.decsep.screen_height = 600;
    open();
    EXPECT_EQ(win->height(), Px(6930));
}

TEST_F(EchoVerticalWindow, TankMimicBoxMovesTheMaGauge) {
    open();
    const int x = win->LGmaOut->x();
    win->chkTankMimic->setChecked(false);
    EXPECT_TRUE(win->LGTank->isHidden());
    // The mA gauge moves into the freed place, by its own width plus a gap of 5, and the window
    // gets narrower. Checking the box again must restore both exactly.
    EXPECT_EQ(win->LGmaOut->x(), x - win->LGmaOut->width() - 5);
    EXPECT_EQ(win->width(), Px(7890) - Px(1600) + designExtra());
    win->chkTankMimic->setChecked(true);
    EXPECT_EQ(win->LGmaOut->x(), x);
    EXPECT_EQ(win->width(), Px(7890) + designExtra());
}

TEST_F(EchoVerticalWindow, MeasureByKeyDrawsTheProfile) {
    reply = ProfileStream();
    open();
    win->show();
    QTest::keyClick(win.get(), Qt::Key_M, Qt::NoModifier, 0);
    EXPECT_TRUE(echo->raw.valid);
    EXPECT_TRUE(echo->new_profile);
    EXPECT_EQ(port.written, request);
    EXPECT_EQ(win->Strip1->plot().traces[1].points.size(), 400u);
    EXPECT_EQ(win->Strip1->plot().traces[2].points.size(), 400u);
    EXPECT_EQ(win->Strip1->plot().label, "3.44m , 62.5 dB");
    // On-line the range stays at P006. The threshold curve would reach 400 samples of 100 us, or
    // 6.88 m.
    EXPECT_DOUBLE_EQ(win->Strip1->plot().axisRange, 6.0);
    // (6.0 - 3.44) / 6.0 is about 42.7 percent, and the tank gauge must show the same number.
    EXPECT_NEAR(win->profile_level, (6.0 - 3.44) / 6.0 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(win->LGTank->model().barValue, win->profile_level);
    EXPECT_TRUE(win->cmdMeasure->isEnabled());
    // The editor tabs are locked while the measurement runs and released afterwards. A missing
    // second entry would leave them locked.
    EXPECT_EQ(tabs, (std::vector<bool>{false, true}));
    EXPECT_EQ(infoLoads, 1);
    EXPECT_EQ(ui.pointer, 0);

    // The key works in the lists as well ("m" too).
    port.written.clear();
    // A combo box uses letter keys to search its own items, so the window has to catch M before
    // the list does.
    QTest::keyClick(win->cmbPoint, Qt::Key_M, Qt::NoModifier, 0);
    EXPECT_EQ(port.written, request);

    const QImage img = win->grab().toImage();
    img.save(kvtest::screenshotPath("echo_vertical_window.png"));
    EXPECT_GT(CountColour(img, qRgb(0, 0, 0x80)), 100);  // raw echo
    EXPECT_GT(CountColour(img, qRgb(0xFF, 0, 0)), 50);   // threshold curve and the red mA pointer
}

TEST_F(EchoVerticalWindow, MeasureRefusals) {
    open();
    // Off-line: nothing sent, the button comes back.
    st.comport.enabled = false;
    win->cmdMeasure_Click();
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(win->cmdMeasure->isEnabled());
    // A timed measurement runs: beep and the message, the button stays off.
    st.comport.enabled = true;
    // Checking the box sends nothing by itself. The first sample waits for a tick, which is why
    // the port is still empty at the end.
    win->chkTimed->setChecked(true);
    win->cmdMeasure_Click();
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(status.messages.back(), "Timed Measure in progress...");
    EXPECT_FALSE(win->cmdMeasure->isEnabled());
    EXPECT_TRUE(port.written.empty());
}

TEST_F(EchoVerticalWindow, TickEnablesByLinkStateAndRedrawsOnce) {
    reply = ProfileStream();
    // Measured before the window exists, so the profile is valid but has not been drawn anywhere.
    echo->GetEcho(1, "N");
    ASSERT_TRUE(echo->raw.valid);
    open();
    EXPECT_TRUE(win->Strip1->plot().traces[1].points.empty());
    win->tmrRefresh_Timer();
    EXPECT_TRUE(win->cmdMeasure->isEnabled());
    EXPECT_EQ(win->Strip1->plot().traces[1].points.size(), 400u);  // deferred first redraw
    // Emptied by hand, so a repeated redraw on the next tick would show up as new points.
    win->Strip1->plot().clearAll();
    win->tmrRefresh_Timer();
    EXPECT_TRUE(win->Strip1->plot().traces[1].points.empty());  // only once

    // Busy with a transfer: both keep their state; off-line: both off.
    st.transfer.link_busy = true;
    win->tmrRefresh_Timer();
    EXPECT_TRUE(win->cmdMeasure->isEnabled());
    st.transfer.link_busy = false;
    link->setConnection(ConnectionState::Offline);
    win->tmrRefresh_Timer();
    EXPECT_FALSE(win->cmdMeasure->isEnabled());
    EXPECT_FALSE(win->chkTimed->isEnabled());
}

TEST_F(EchoVerticalWindow, GaugePollInRunModeEverySixthTick) {
    st.status.run_cal_mode = 0;
    defs.dc[2].values.set(2, 1, "1.5");
    defs.dc[1].values.set(2, 1, "6");
    defs.dc[3].values.set(2, 1, "12");
    open();
    // The list counts from 0, so index 1 selects point 2, for which the values above were stored.
    win->cmbPoint->setCurrentIndex(1);
    win->tmrRefresh_Timer();
    // Both values asked for point 2 (no answer: the table's values shown).
    EXPECT_NE(port.written.find("P923"), std::string::npos);
    EXPECT_NE(port.written.find("P911"), std::string::npos);
    // One beep for each of the two unanswered requests.
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_TRUE(ui.sawText("No response from instrument!") || !status.messages.empty());
    EXPECT_NE(std::find(status.messages.begin(), status.messages.end(), "Requesting instrument real-time data..."),
              status.messages.end());
    // The flag must be released after a failed poll, or later ticks would take the link as still
    // busy.
    EXPECT_FALSE(st.transfer.link_busy);
    // P923 is the distance, so the level is (6 - 1.5) / 6 = 75 percent.
    EXPECT_DOUBLE_EQ(win->LGTank->model().barValue, 75);
    EXPECT_DOUBLE_EQ(win->LGmaOut->model().pointerValue, 12);
    EXPECT_EQ(win->LGmaOut->model().indicatorColour, kGaugeGreen);
    EXPECT_EQ(win->LGmaOut->model().caption, "");
    port.written.clear();
    // The first tick polled at once. The next five stay silent and the sixth after it polls again.
    for (int i = 0; i < 5; ++i) win->tmrRefresh_Timer();
    EXPECT_TRUE(port.written.empty());
    win->tmrRefresh_Timer();
    EXPECT_FALSE(port.written.empty());

    // Program mode: nothing sent.
    win.reset();
    st.status.run_cal_mode = 1;
    port.written.clear();
    open();
    win->tmrRefresh_Timer();
    EXPECT_TRUE(port.written.empty());
}

TEST_F(EchoVerticalWindow, TimedCycleTakesTheSamplesAndEnds) {
    reply = ProfileStream();
    open();
    // Runs the setup hook, which stores 2 samples at an interval of 30 seconds. The box stays
    // checked because the setup was not cancelled.
    win->chkTimed->setChecked(true);
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(win->chkTimed->isChecked());
    win->tmrRefresh_Timer();  // lasttime 0: the first measurement at once
    EXPECT_EQ(echo->tminfo.count, 1);
    EXPECT_EQ(infoLoads, 0);  // not during a timed measurement
    // The elapsed time must exceed the interval: at 1030 it is exactly 30 and nothing happens, at
    // 1030.5 the second sample is taken.
    now += 30;
    win->tmrRefresh_Timer();  // exactly the interval: not yet
    EXPECT_EQ(echo->tminfo.count, 1);
    now += 0.5;
    win->tmrRefresh_Timer();
    EXPECT_EQ(echo->tminfo.count, 2);
    // Reaching the wanted number unchecks the box from the code. This must not bring up the stop
    // question, so the last message is the completion text.
    EXPECT_FALSE(win->chkTimed->isChecked());
    EXPECT_TRUE(win->cmdMeasure->isEnabled());
    EXPECT_EQ(echo->tminfo.savemode, 0);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown.back().text, "Timed 'Measure' operation complete - 2 samples were collected.");
    EXPECT_EQ(port.written, request + request);
}

TEST_F(EchoVerticalWindow, StopQuestionAndCancelledSetup) {
    setup.samples = 5;
    open();
    win->chkTimed->setChecked(true);
    // Answers are queued before the click, because the question appears while the box is being
    // changed.
    ui.answers = {MsgResult::No};
    win->chkTimed->setChecked(false);
    // Answering No puts the check mark back, and that change must not open the setup a second
    // time.
    EXPECT_TRUE(win->chkTimed->isChecked());
    EXPECT_EQ(ui.shown.back().text, TimedStopQuestion(5, 0));
    EXPECT_EQ(ui.shown.back().title, "Warning");
    EXPECT_EQ(setups, 1);  // the re-check asks nothing
    ui.answers = {MsgResult::Yes};
    win->chkTimed->setChecked(false);
    EXPECT_FALSE(win->chkTimed->isChecked());
    // Stopping clears the number of samples, which ends the cycle for later ticks.
    EXPECT_EQ(echo->tminfo.samples, 0);

    setup.savemode = -1;
    win->chkTimed->setChecked(true);
    // A cancelled setup takes the check mark away again, so the box never shows a cycle that was
    // not set up.
    EXPECT_FALSE(win->chkTimed->isChecked());
}

TEST_F(EchoVerticalWindow, PeripheralWarningForFourModels) {
    st.status.inst_product_name = "NWB";
    // The warning needs both the model name and P740 switched on. The second half of the test
    // changes only P740.
    defs.dc[4].values.set(1, 1, "1");
    open();
    ui.answers = {MsgResult::No};
    win->chkTimed->setChecked(true);
    EXPECT_EQ(ui.shown.back().title, "Warning");
    EXPECT_EQ(ui.shown.back().buttons, MsgButtons::YesNoCancel);
    // Answering No leads the user to the parameter instead of the setup, and the timed measurement
    // does not start.
    EXPECT_EQ(found, (std::vector<std::string>{"P740"}));
    EXPECT_FALSE(win->chkTimed->isChecked());
    EXPECT_EQ(setups, 0);
    // P740 off: no warning.
    defs.dc[4].values.set(1, 1, "0");
    // Earlier messages stay in the list, so an unchanged count shows that no new one appeared.
    const auto shown = ui.shown.size();
    win->chkTimed->setChecked(true);
    EXPECT_EQ(ui.shown.size(), shown);
    EXPECT_EQ(setups, 1);
}
