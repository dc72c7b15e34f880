// The echo info editor, the timed-measurement setup and the reading values
// monitor, with their text rules.
#include "views/EchoDialogs.h"
#include <VerticalEchoLogic.h>
#include <UserInteraction.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::echo;

namespace {

// Holds what the dialogs share: link state, parameter table and echo data. The order of the
// members matters, because echo is built from st and defs and so must come after them. The
// scripted ui answers file requests and records the messages shown, and toggles counts calls of
// the callback given to the timed setup.
class EchoDialogs : public ::testing::Test {
protected:
    LinkState st;
    Definitions defs;
    EchoProfiles echo{st, defs};
    ScriptedUserInteraction ui;
    int toggles = 0;
    // Each call builds a new dialog on the same echo, so values kept there survive from one
    // opening to the next.
    std::unique_ptr<TimedMeasureSetup> setup() {
        return std::make_unique<TimedMeasureSetup>(echo, st, ui, [this] { ++toggles; });
    }
};

} // namespace

TEST(EchoTimeTexts, FormatAndParse) {
    EXPECT_EQ(IntervalText(75), "01:15");
    // Minutes are not carried into hours: 3660 seconds are 61 minutes.
    EXPECT_EQ(IntervalText(3660), "61:00");
    EXPECT_EQ(TotalTimeText(600), "00:10");
    // 4000 seconds are 66 minutes and 40 seconds; the text shows 1 hour and 6 minutes and drops
    // the rest.
    EXPECT_EQ(TotalTimeText(4000), "01:06");
    struct Case {
        const char* text;
        TimeEntry interval;
        std::int32_t iseconds;
        TimeEntry total;
        std::int32_t tseconds;
    } cases[] = {
        {"", TimeEntry::Empty, -1, TimeEntry::Empty, -1},
        {"mm:ss", TimeEntry::FormatError, -1, TimeEntry::FormatError, -1},
        {"00:30", TimeEntry::Ok, 30, TimeEntry::Ok, 1800},
        {"00:29", TimeEntry::BelowMinimum, 29, TimeEntry::Ok, 1740},
        {"1:61", TimeEntry::FormatError, -1, TimeEntry::FormatError, -1},
        {"61:00", TimeEntry::FormatError, -1, TimeEntry::Ok, 219600},
        {"60:60", TimeEntry::Ok, 3660, TimeEntry::Ok, 219600},
        {"00:05", TimeEntry::BelowMinimum, 5, TimeEntry::Ok, 300},
        {"00:04", TimeEntry::BelowMinimum, 4, TimeEntry::BelowMinimum, 240},
        {" 1 : 2.5 ", TimeEntry::Ok, 62, TimeEntry::Ok, 3720},
        {"130", TimeEntry::FormatError, -1, TimeEntry::FormatError, -1},
        {"100:00", TimeEntry::FormatError, -1, TimeEntry::Ok, 360000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The -1 shows whether the parser wrote a result: empty and malformed texts leave it
        // alone, while a value below the minimum is still stored.
        std::int32_t s = -1;
        EXPECT_EQ(ParseIntervalText(c.text, s), c.interval);
        EXPECT_EQ(s, c.iseconds);
        s = -1;
        EXPECT_EQ(ParseTotalTimeText(c.text, s), c.total);
        EXPECT_EQ(s, c.tseconds);
    }
    // A reading of 0 stands for no reading. The unit is appended as given, so a caller who wants a
    // space must pass it with the unit.
    EXPECT_EQ(ReadingText(0, "mA"), "----");
    EXPECT_EQ(ReadingText(4.567, "mA"), "4.567mA");
    EXPECT_EQ(ReadingText(10.8, " ft"), "10.800 ft");
    EXPECT_EQ(ReadingText(-1.25, " m"), "-1.250 m");
}

TEST_F(EchoDialogs, InfoEditor) {
    echo.user_info.Personnel = "JB";
    echo.user_info.Comment = "dusty";
    EchoInfoEditor ed(echo.user_info, st);
    EXPECT_TRUE(st.window_flags[WF_ECHO_INFO]);
    EXPECT_EQ(ed.windowTitle(), "Echo Info Editor");
    EXPECT_EQ(ed.txtPersonnel->text(), "JB");
    // Cancel keeps the information.
    ed.txtPersonnel->setText("XX");
    ed.cmdCancel_Click();
    EXPECT_FALSE(st.window_flags[WF_ECHO_INFO]);
    EXPECT_EQ(echo.user_info.Personnel, "JB");
    // Loaded hidden, then the information changes: showing presents the new one.
    ed.Form_Load();
    echo.user_info.Location = "Silo 4";
    ed.show();
    EXPECT_EQ(ed.txtLocation->text(), "Silo 4");
    // The box is changed after show, because showing reloads the boxes and would overwrite an
    // earlier edit.
    ed.txtBin->setText(QString(40, 'x'));  // no length limit here
    ed.cmdOK_Click();
    EXPECT_EQ(echo.user_info.Bin, std::string(40, 'x'));
    EXPECT_EQ(echo.user_info.Personnel, "JB");
    EXPECT_EQ(echo.user_info.Location, "Silo 4");
    EXPECT_EQ(echo.user_info.Comment, "dusty");
}

TEST_F(EchoDialogs, TimedSetupFirstOpeningAndOk) {
    auto d = setup();
    EXPECT_TRUE(st.window_flags[WF_TIMED_MEASURE]);
    EXPECT_EQ(d->txtInterval->text(), "mm:ss");
    EXPECT_EQ(d->txtTotalTime->text(), "hh:mm");
    EXPECT_EQ(d->txtSamples->text(), "999");
    // The placeholder "mm:ss" is not a time, so leaving the box untouched gives the format message
    // and empties it.
    d->txtInterval_LostFocus();
    EXPECT_EQ(ui.shown.back().text, kIntervalFormat);
    EXPECT_EQ(d->txtInterval->text(), "");

    d->txtInterval->setText("01:00");
    d->txtInterval_LostFocus();
    d->txtTotalTime->setText("00:10");
    d->txtTotalTime_LostFocus();
    // 600 seconds at one sample every 60 give 10, filled in once both times are known.
    EXPECT_EQ(d->txtSamples->text(), "10");
    const auto shown = ui.shown.size();
    d->cmdOK_Click();  // samples not yet taken from the box
    EXPECT_EQ(ui.shown.size(), shown + 1);
    EXPECT_EQ(ui.shown.back().text, kTimedMissing);
    // Leaving the samples box is what takes its number over. The total time stays as it was, since
    // 10 samples of 60 seconds are again 600.
    d->txtSamples_LostFocus();
    EXPECT_EQ(d->txtTotalTime->text(), "00:10");

    ui.fileAnswers = {std::string("/data/tank1.raw")};
    d->chkSaveFile->setChecked(true);
    d->chkSaveFile_Click();
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Choose auto saved file location & name ...");
    d->optFileOption[0]->setChecked(true);
    // With mode 1 OK calls the toggle callback once; the second OK below runs with mode 0 and
    // leaves the count at 1.
    st.status.run_cal_mode = 1;
    // Values left from an earlier run are planted to prove that OK resets them. A lasttime of 0
    // matters to TimedMeasurementDue, which measures the interval from it.
    echo.tminfo.count = 4;
    echo.tminfo.lasttime = 5;
    d->cmdOK_Click();
    // The chosen path is split into file name and directory, and the directory keeps no trailing
    // slash.
    EXPECT_EQ(echo.tminfo.title, "tank1.raw");
    EXPECT_EQ(echo.tminfo.dir, "/data");
    EXPECT_EQ(echo.tminfo.samples, 10);
    EXPECT_EQ(echo.tminfo.interval, 60);
    EXPECT_EQ(echo.tminfo.totaltime, 600);
    EXPECT_EQ(echo.tminfo.savemode, 1);
    EXPECT_EQ(echo.tminfo.count, 0);
    EXPECT_FLOAT_EQ(echo.tminfo.lasttime, 0);
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(st.window_flags[WF_TIMED_MEASURE]);

    // Reopened: the boxes from tminfo, the working values kept, time-stamped by default.
    d = setup();
    EXPECT_EQ(d->txtInterval->text(), "01:00");
    EXPECT_EQ(d->txtTotalTime->text(), "00:10");
    EXPECT_EQ(d->txtSamples->text(), "10");
    EXPECT_FALSE(d->chkSaveFile->isChecked());
    d->chkSaveFile->setChecked(true);
    ui.fileAnswers = {std::nullopt};  // cancelled: the earlier choice stays
    d->chkSaveFile_Click();
    st.status.run_cal_mode = 0;
    d->cmdOK_Click();
    // No file option was picked in this second dialog, so the default gives 2 where the first
    // option gave 1.
    EXPECT_EQ(echo.tminfo.savemode, 2);
    EXPECT_EQ(echo.tminfo.title, "tank1.raw");
    EXPECT_EQ(toggles, 1);
}

TEST_F(EchoDialogs, TimedSetupWarningsAndCancel) {
    auto d = setup();
    d->txtInterval->setText("00:29");
    d->txtInterval_LostFocus();
    EXPECT_EQ(ui.shown.back().text, kIntervalMinimum);
    // The warning does not discard the entry: 29 seconds stay as the working value and are used
    // for the sample count below.
    EXPECT_EQ(echo.timed_setup.entered_interval, 29);
    d->txtTotalTime->setText("0:61");
    d->txtTotalTime_LostFocus();
    EXPECT_EQ(ui.shown.back().text, kTotalFormat);
    d->txtTotalTime->setText("00:04");
    d->txtTotalTime_LostFocus();
    EXPECT_EQ(ui.shown.back().text, kTotalMinimum);
    EXPECT_EQ(echo.timed_setup.entered_totaltime, 240);
    // 240 seconds at 29 per sample make 8.27, cut to 8 whole samples.
    EXPECT_EQ(d->txtSamples->text(), "8");
    d->txtSamples->setText("abc");
    d->txtSamples_LostFocus();  // quietly nothing
    EXPECT_EQ(echo.timed_setup.entered_samples, 0);
    d->cmdOK_Click();
    // With no samples OK is refused, so savemode is still 0; Cancel then sets it to -1 and closes
    // the window.
    EXPECT_EQ(echo.tminfo.savemode, 0);
    d->cmdCancel_Click();
    EXPECT_EQ(echo.tminfo.savemode, -1);
    EXPECT_FALSE(st.window_flags[WF_TIMED_MEASURE]);
}

TEST_F(EchoDialogs, ReadingMonitor) {
    defs.redimParams(3);
    const char* names[] = {"P923", "P911", "P203"};
    for (int i = 1; i <= 3; ++i) {
        defs.dc[i].name = names[i - 1];
        defs.dc[i].nr_of_points = 3;
        defs.dc[i].nr_of_marks = 1;
    }
    // Point 1 has readable values. Point 2 has "0" and "Err", which must both show as dashes, one
    // for no reading and one for no number.
    defs.dc[1].values.set(1, 1, "10.8");
    defs.dc[2].values.set(1, 1, "4.567");
    defs.dc[3].values.set(1, 1, "9");
    defs.dc[1].values.set(2, 1, "0");
    defs.dc[2].values.set(2, 1, "Err");
    defs.nr_of_points = 3;
    defs.nr_of_mA_outs = 1;
    {
        // The inner scope destroys the monitor, and the check after it relies on that to clear the
        // window flag.
        ReadingMonitor m(echo, st, defs, [] { return std::string("ft"); }, "Other");
        EXPECT_TRUE(st.window_flags[WF_READING_MONITOR]);
        EXPECT_EQ(m.windowTitle(), "Reading Values Monitor");
        EXPECT_EQ(m.cmbPoint->count(), 3);
        EXPECT_EQ(m.lblDistance->text(), "10.800 ft");
        EXPECT_EQ(m.lblOutput->text(), "4.567mA");
        // The list counts from 0, so index 1 is point 2.
        m.cmbPoint->setCurrentIndex(1);
        m.RefreshDisplay();
        EXPECT_EQ(m.lblDistance->text(), "----");
        EXPECT_EQ(m.lblOutput->text(), "----");
    }
    EXPECT_FALSE(st.window_flags[WF_READING_MONITOR]);
    defs.nr_of_mA_outs = 0;
    // The Phase II name switches the output from P911 to P203, whose value is 9. Without mA
    // outputs the text is still filled in, but the label is hidden and the window takes half the
    // height: 4830 twips are 322 pixels, so 161.
    ReadingMonitor m(echo, st, defs, [] { return std::string("m"); }, "Sabrevane VQK500 Phase II");
    EXPECT_EQ(m.lblOutput->text(), "9.000mA");
    EXPECT_TRUE(m.lblOutput->isHidden());
    EXPECT_EQ(m.height(), Px(4830) / 2);
}

// The monitor's layout by the design's proportions: the worked examples of
// the design, and window sizes far beyond a 16-bit count of twips (a
// maximised window on a 2560 or a 4K screen) still lay every control out
// inside the window with a readable font.
TEST(EchoReadingLayout, ProportionsAtEverySize) {
    // 7200 x 4830 twips with mA output: h 4430, w 7200, s 4430.
    ReadingLayout l = LayoutReadingMonitor(QSize(480, 322), QSize(480, 322), 21, true);
    EXPECT_NEAR(l.titlePoints, 4430 / 300.0, 1e-9);
    EXPECT_NEAR(l.readoutPoints, 4430 / 75.0, 1e-9);
    // In twips the left edge is 7200 x 0.1 = 720, or 48 pixels, and the height 4430 / 8 = 553,
    // which Px rounds to 37.
    EXPECT_EQ(l.Label1, QRect(48, 9, 336, 37));  // w x 0.1, h x 0.03, w x 0.7, h / 8
    EXPECT_EQ(l.lblDistance, QRect(24, 37, 432, 89));
    EXPECT_EQ(l.Label2, QRect(48, 148, 336, 37));
    EXPECT_EQ(l.lblOutput, QRect(24, 207, 432, 74));
    EXPECT_EQ(l.cmbPoint, QPoint(336, 14));
    // Without mA output the layout works on twice the height: 7200 x 2415
    // gives h 4830, s 4830 and the distance in the upper part.
    l = LayoutReadingMonitor(QSize(480, 161), QSize(480, 161), 21, false);
    EXPECT_NEAR(l.titlePoints, 4830 / 300.0, 1e-9);
    EXPECT_EQ(l.lblDistance.top(), 40);
    // QRect counts the bottom row as part of the rectangle, so bottom is top plus height minus 1.
    EXPECT_EQ(l.lblDistance.bottom(), 40 + 97 - 1);

    struct Size {
        QSize outer;
        bool mA;
    };
    // At 15 twips a pixel, 2200 pixels are 33000 twips, just past the 16-bit limit of 32767, and
    // 3840 are 57600. The last two sizes test the small end.
    for (const Size& s : {Size{{2200, 1100}, true}, Size{{2560, 1440}, true}, Size{{2560, 1440}, false},
                          Size{{3840, 2160}, true}, Size{{3840, 2160}, false}, Size{{248, 148}, true},
                          Size{{248, 148}, false}}) {
        // The client area is smaller than the outer size by the window frame, and the controls
        // must fit the client area.
        const QSize client = s.outer - QSize(8, 28);
        const ReadingLayout r = LayoutReadingMonitor(s.outer, client, 21, s.mA);
        const QRect inside(QPoint(0, 0), client);
        // Without mA output only the title and the distance show.
        std::vector<QRect> shown = {r.Label1, r.lblDistance};
        if (s.mA) shown.insert(shown.end(), {r.Label2, r.lblOutput});
        for (const QRect& rect : shown) {
            EXPECT_FALSE(rect.isEmpty()) << s.outer.width() << "x" << s.outer.height();
            EXPECT_TRUE(inside.contains(rect)) << s.outer.width() << "x" << s.outer.height();
        }
        EXPECT_TRUE(inside.contains(r.cmbPoint));
        EXPECT_GT(r.titlePoints, 0);
        EXPECT_GT(r.readoutPoints, r.titlePoints);
    }
}

// On a 4K screen the read-outs show in large type, whole in their places.
TEST_F(EchoDialogs, ReadingMonitorMaximisedOn4K) {
    defs.redimParams(2);
    defs.dc[1].name = "P923";
    defs.dc[2].name = "P911";
    // A sign, four digits and three decimals make a wide text, so a font chosen by height alone
    // could overrun the label.
    defs.dc[1].values.set(1, 1, "-1234.5");
    defs.dc[2].values.set(1, 1, "12.25");
    defs.nr_of_mA_outs = 1;
    ReadingMonitor m(echo, st, defs, [] { return std::string("ft"); }, "Other");
    m.resize(3840, 2100);
    m.show();
    // Events must run before geometry and fonts are read, since showing and resizing are handled
    // through them.
    QApplication::processEvents();
    for (QLabel* l : {m.Label1, m.lblDistance, m.Label2, m.lblOutput}) {
        EXPECT_TRUE(m.rect().contains(l->geometry())) << l->text().toStdString();
        const QFontMetrics fm(l->font());
        // Being inside the window is not enough; the text itself must fit its label in both
        // directions or it would be cut off.
        EXPECT_LE(fm.horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
        EXPECT_LE(fm.height(), l->height()) << l->text().toStdString();
    }
    EXPECT_EQ(m.lblDistance->text(), "-1234.500 ft");
    EXPECT_GT(QFontInfo(m.lblDistance->font()).pointSizeF(), 72);
    // The title stops before the point list beside it.
    EXPECT_LT(m.Label1->x() + QFontMetrics(m.Label1->font()).horizontalAdvance(m.Label1->text()), m.cmbPoint->x());
    // The smallest window keeps everything inside too.
    m.resize(m.minimumSize());
    QApplication::processEvents();
    for (QLabel* l : {m.Label1, m.lblDistance, m.Label2, m.lblOutput})
        EXPECT_TRUE(m.rect().contains(l->geometry())) << l->text().toStdString();
}
