// The horizontal detail view: chart content and caption lines, the deferred
// redraw, the key M, breakpoint picking, the bias slider and the "P832"
// write, and a picture of a decoded profile.
#include "EchoStreams.h"
#include "LinkFixture.h"
#include "Screenshots.h"

#include "views/HorizontalEchoWindow.h"
#include <VerticalEchoLogic.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QScreen>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include <cmath>

using namespace kv;
using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Sets up the definitions, a profile store and recording hooks, but no window. Tests that only
// need chart content pass chart and in to the free DisplayAllProfiles. The others call open() once
// the state the window reads on loading is in place.
class EchoHorizontal : public kv::test::LinkFixture {
protected:
    std::unique_ptr<EchoProfiles> echo;
    HorizontalWindowHooks hooks;
    // Declared after echo and hooks, so it is destroyed before them.
    std::unique_ptr<HorizontalEchoWindow> win;
    HorizontalChart chart;
    HorizontalInputs in;
    int measures = 0;
    // The verticalPoint hook returns this at the time of the call, so a test can change it before
    // open().
    std::int16_t point = 1;
    // The arguments of each beginTvtWrite call: the point first, then the breakpoint.
    std::vector<std::pair<int, int>> tvtWrites;

    void SetUp() override {
        LinkFixture::SetUp();
        defs.redimParams(2);
        defs.dc[1].name = "P006";
        defs.dc[2].name = "P832";
        for (int i = 1; i <= 2; ++i) {
            defs.dc[i].nr_of_points = 10;
            defs.dc[i].nr_of_marks = 40;
        }
        defs.dc[1].values.set(1, 1, "8");
        // Point 1 gets the bias n - 20 at breakpoint n, so every breakpoint has its own value: -19
        // at 1 and 20 at 40. A mix-up of indexes then shows in the checks.
        for (int n = 1; n <= 40; ++n) defs.dc[2].values.set(1, n, std::to_string(n - 20));
        defs.dc[2].values.set(1, 3, "x");
        // Point 10 differs from point 1 at breakpoint 1, which shows whose biases a window loaded.
        defs.dc[2].values.set(10, 1, "33");
        defs.tvt_adjust = 1;
        echo = std::make_unique<EchoProfiles>(st, defs);
        echo->attachLink(*link);
        // Entry 6 is the current profile. With it off, the chart has neither traces nor marks.
        echo->refs.profile_shown[6] = true;
        echo->refs.tvt_shown[0] = true;
        hooks.unitsCaption = [] { return std::string("m"); };
        hooks.measure = [this] { ++measures; };
        hooks.verticalPoint = [this] { return point; };
        hooks.beginTvtWrite = [this](std::int16_t p, std::int16_t b) { tvtWrites.emplace_back(p, b); };
        // A fixed time keeps the "Current Time" caption predictable.
        hooks.now = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)); };
        in.unitsCaption = "m";
        in.now = hooks.now();
        goOnline();
    }

    // A decoded profile: 400 samples 100 us apart, target at 20000 us.
    void decode() {
        std::string rawData, tvtData;
        // The curve falls from a strong start and has echoes at samples 200 and 320. At 100 us a
        // sample these lie at 20000 and 32000 us, matching the AV and AY entries below. The values
        // are limited to 0..255 before the cast, because each sample is stored as one byte.
        for (int i = 0; i < 400; ++i) {
            const double a = 20 + 6 * std::sin(i * 0.7) + 150 * std::exp(-i / 12.0) +
                             140 * std::exp(-(i - 200) * (i - 200) / 60.0) + 60 * std::exp(-(i - 320) * (i - 320) / 40.0);
            rawData += static_cast<char>(std::clamp(static_cast<int>(a), 0, 255));
            tvtData += static_cast<char>(std::clamp(static_cast<int>(60 + 140 * std::exp(-i / 30.0)), 0, 255));
        }
        TVelmoraFile& v = echo->cur_profile;
        // Starting from an empty profile keeps entries of an earlier decode() from piling up.
        v = TVelmoraFile{};
        AddEntry(v, "AA", "XPL");
        AddEntry(v, "AM", "XPL 2.03");
        AddEntry(v, "AD", "XRS-5");
        AddEntry(v, "AH", "344");
        AddEntry(v, "AI", "2");
        // Times and distances agree with the velocity of 344 m/s in AH: 20000 us there and back is
        // 3.44 m, the BC value, and the 2000 us of AW is 0.344 m.
        for (auto [tag, value] : std::vector<std::pair<const char*, const char*>>{
                 {"AV", "20000"}, {"BC", "3.44"}, {"BD", "62.5"}, {"AX", "20000"}, {"BI", "62.5"}, {"AY", "32000"},
                 {"BJ", "41"}, {"AW", "2000"}, {"BH", "70"}, {"AO", "1"}, {"AP", "2.5"}, {"AQ", "3"},
                 {"AZ", "20000"}, {"BA", "4000"}, {"BB", "30"}})
            AddEntry(v, tag, value);
        MakeBlock(v.P0, Header(12, 400, 100, 0, 200), rawData);
        MakeBlock(v.P2, Header(12, 400, 100, 0, 200), tvtData);
        v.valid = true;
        // The chart draws from raw and tvt, not from the blocks, so the blocks have to be
        // extracted before anything is drawn.
        echo->ExtractRawAndTvt();
        ASSERT_TRUE(echo->raw.valid);
    }

    // The assignment builds the new window before it destroys an old one, and closing a window
    // clears WF_HORIZ_ECHO. A test that opens twice therefore resets win first, or the flag would
    // end up cleared.
    void open() { win = std::make_unique<HorizontalEchoWindow>(*echo, st, defs, link.get(), ui, hooks); }
};

} // namespace

TEST(EchoHorizontalFormats, Numbers) {
    struct Case {
        // Up to three decimals are kept and trailing zeros dropped, but one decimal stays:
        // 5.659725 rounds to 5.660 and shows as "5.66". A tiny negative value must not show as
        // "-0.0".
        double x;
        const char* three;
    } cases[] = {{0, "0.0"}, {3.44, "3.44"}, {5.659725, "5.66"}, {12.3456, "12.346"}, {-0.0001, "0.0"}, {100, "100.0"}};
    for (const auto& c : cases) EXPECT_EQ(FormatDistance3(c.x), c.three) << c.x;
    EXPECT_EQ(GeneralNumber(2.5, ","), "2,5");
    EXPECT_EQ(GeneralNumber(62, "."), "62");
    // Two digits at least, with the minus sign not counted among them.
    EXPECT_EQ(FormatLevel(-7), "-07");
    EXPECT_EQ(FormatLevel(5), "05");
    EXPECT_EQ(FormatLevel(0), "00");
    EXPECT_EQ(FormatLevel(50), "50");
    // The position is scaled to 40 breakpoints over the extent: 1 / 4 * 40 is 10. An extent of 0
    // has no breakpoint, hence the empty result.
    EXPECT_EQ(BreakpointAt(1, 4), 10);
    EXPECT_EQ(BreakpointAt(0.0625, 1), 2);  // 2.5 to even
    EXPECT_EQ(BreakpointAt(1, 0), std::nullopt);
}

TEST_F(EchoHorizontal, ChartOfADecodedProfile) {
    decode();
    // This flag requests the Empty mark. Drawing on the distance axis uses it up, as the check
    // further down shows.
    echo->new_profile = true;
    DisplayAllProfiles(chart, *echo, defs, in);
    // Metres per microsecond of echo time, halved because the sound travels to the target and
    // back. One sample of 100 us is thus 0.0172 m, and 400 of them make a span of 6.88 m.
    const double f = 344e-6 / 2;
    EXPECT_EQ(chart.traces[1].points.size(), 400u);
    EXPECT_EQ(chart.traces[2].points.size(), 400u);
    EXPECT_DOUBLE_EQ(chart.traces[1].increment, 100 * f);
    EXPECT_DOUBLE_EQ(chart.axisSpan, f * 100 * 400);
    EXPECT_DOUBLE_EQ(chart.axisRightEnd, chart.axisSpan);
    EXPECT_DOUBLE_EQ(chart.cursorX, 20000 * f);
    ASSERT_EQ(chart.marks.size(), 6u);  // target, Empty, first, large, two window marks
    EXPECT_EQ(chart.marks[0].colour, kChartRed);
    // The Empty mark stands at the distance in P006, which is 8 in this fixture.
    EXPECT_DOUBLE_EQ(chart.marks[1].x, 8);
    EXPECT_EQ(chart.texts[0].text, "Empty");
    EXPECT_FALSE(echo->new_profile);
    EXPECT_EQ(chart.texts[1].text, "F: 2.5");
    EXPECT_EQ(chart.texts[2].text, "L: 3");
    // The last two marks bound the window, whose width comes from the 4000 us of BA, about 0.688
    // m.
    EXPECT_DOUBLE_EQ(chart.marks[5].x - chart.marks[4].x, 4000 * f);
    EXPECT_EQ(chart.marks[5].colour, kChartBlue);
    EXPECT_EQ(chart.captions[1].text, "Dist.[m]");
    EXPECT_EQ(chart.captions[3].text, "S: 1   F: 2.5   L: 3");
    EXPECT_EQ(chart.captions[4].text, "Short Echo: 70 [dB]; 0.344 [m]");
    EXPECT_EQ(chart.captions[5].text, "First Echo: 62.5 [dB]; 3.44 [m]");
    EXPECT_EQ(chart.captions[7].text, "Target: 62.5 [dB]; 3.44 [m]");
    EXPECT_EQ(chart.captions[7].colour, kChartRed);
    EXPECT_EQ(chart.captions[8].text, "Current Time: 12/17/2026 10:00:00 AM");
    EXPECT_EQ(chart.captions[10].text, "Device: XPL 2.03");
    EXPECT_EQ(chart.captions[11].text, "Point #: 2");
    EXPECT_EQ(chart.captions[12].text, "Transducer: XRS-5");
    // The Empty mark only once.
    DisplayAllProfiles(chart, *echo, defs, in);
    // The first drawing cleared new_profile, so the Empty mark drops out and five of the six
    // remain.
    EXPECT_EQ(chart.marks.size(), 5u);
}

// The stages share one chart and one profile store, so each starts from what the one before left
// behind. This also shows that a drawing clears the old traces, marks and captions from the chart.
TEST_F(EchoHorizontal, ChartVariants) {
    // No samples: span from P006, "5.0" when empty.
    DisplayAllProfiles(chart, *echo, defs, in);
    EXPECT_TRUE(chart.traces[1].points.empty());
    EXPECT_DOUBLE_EQ(chart.axisSpan, 8);
    EXPECT_EQ(chart.captions[11].text, "Point #: 1");
    EXPECT_EQ(chart.captions[7].text, "Target: 0 [dB]; 0.0 [m]");
    defs.dc[1].values.set(1, 1, "");
    DisplayAllProfiles(chart, *echo, defs, in);
    EXPECT_DOUBLE_EQ(chart.axisSpan, 5);

    // Time axis: milliseconds, no Empty mark, captions still in distance.
    decode();
    echo->new_profile = true;
    echo->refs.time_x_axis = true;
    DisplayAllProfiles(chart, *echo, defs, in);
    // 100 us a sample is 0.1 ms.
    EXPECT_DOUBLE_EQ(chart.traces[1].increment, 0.1);
    EXPECT_EQ(chart.captions[1].text, "Time[ms]");
    EXPECT_EQ(chart.captions[5].text, "First Echo: 62.5 [dB]; 3.44 [m]");
    // No Empty mark was drawn on the time axis, so the request is still pending.
    EXPECT_TRUE(echo->new_profile);

    // Current profile hidden: no traces, marks or line 3; axis and captions stay.
    echo->refs.time_x_axis = false;
    echo->refs.profile_shown[6] = false;
    DisplayAllProfiles(chart, *echo, defs, in);
    EXPECT_TRUE(chart.traces[1].points.empty());
    EXPECT_TRUE(chart.marks.empty());
    EXPECT_EQ(chart.captions.count(3), 0u);
    EXPECT_GT(chart.axisSpan, 0);
    EXPECT_EQ(chart.captions.count(12), 1u);

    // Feet at 345 m/s: an echo at 10000 us lies at 5.659725 ft.
    echo->refs.profile_shown[6] = true;
    // raw is changed directly, without a new extraction, since the chart takes velocity and target
    // time from it. 10000 us at 345 m/s is 1.725 m one way, and 1.725 * 3.281 is 5.659725.
    // Dividing by 0.3048 would give about 5.65945 and miss the tolerance.
    echo->raw.velocity = 345;
    echo->raw.tagAV = 10000;
    in.unitsCaption = "ft";
    DisplayAllProfiles(chart, *echo, defs, in);
    EXPECT_NEAR(chart.cursorX, 5.659725, 1e-9);
}

TEST_F(EchoHorizontal, LoadTimerAndKey) {
    decode();
    open();
    EXPECT_TRUE(st.window_flags[WF_HORIZ_ECHO]);
    EXPECT_EQ(win->windowTitle(), "Echo Profile - Details");
    EXPECT_EQ(win->selected_breakpoint, 1);
    // The window copies the biases of the current point from P832 when it loads, so bias_points
    // can be read before anything is drawn.
    EXPECT_EQ(win->bias_points[1], -19);
    EXPECT_EQ(win->bias_points[3], 0);  // not a number
    EXPECT_EQ(win->bias_points[40], 20);
    // The vertical view closed: the second tick stops without drawing.
    win->Timer1_Timer();
    win->Timer1_Timer();
    EXPECT_FALSE(win->Timer1->isActive());
    EXPECT_TRUE(win->Strip1->chart().traces[1].points.empty());
    // The window has to go before the second open(), as its destruction clears the flag checked
    // next.
    win.reset();
    EXPECT_FALSE(st.window_flags[WF_HORIZ_ECHO]);

    st.window_flags[WF_VERT_ECHO] = true;
    open();
    // The first tick only lets time pass, and the drawing comes with the second.
    win->Timer1_Timer();
    EXPECT_TRUE(win->Strip1->chart().traces[1].points.empty());
    win->Timer1_Timer();
    EXPECT_EQ(win->Strip1->chart().traces[1].points.size(), 400u);

    QTest::keyClick(win.get(), Qt::Key_M, Qt::NoModifier, 0);
    EXPECT_EQ(measures, 1);

    win->show();
    win->resize(600, 400);
    // The resize takes effect on the layout through events, so these must run before the chart is
    // measured.
    QApplication::processEvents();
    // Px(200) is 13 and Px(500) is 33, so a window of 600 by 400 leaves a chart of 587 by 367.
    EXPECT_EQ(win->Strip1->width(), 600 - Px(200));
    EXPECT_EQ(win->Strip1->height(), 400 - Px(500));

    win->resize(Px(8535), Px(5145));
    QApplication::processEvents();
    win->DisplayAllProfiles();
    const QImage img = win->grab().toImage();
    img.save(kvtest::screenshotPath("echo_horizontal_window.png"));
    EXPECT_FALSE(img.isNull());
}

TEST_F(EchoHorizontal, BreakpointPickAndSliderWrite) {
    decode();
    // The point must be set before open(), because the biases are loaded then. The 33 below exists
    // only at point 10.
    point = 10;
    open();
    EXPECT_EQ(win->bias_points[1], 33);
    // The length of the threshold curve on the distance axis. The 40 breakpoints spread over it,
    // so T / 4 is breakpoint 10 and T * 2 would be 80.
    const double T = ThresholdExtent(*echo, "m", 0);
    // A left click at a quarter of the curve picks breakpoint 10.
    win->Strip1->chart().cursorX = T / 4;
    win->Strip1_MouseDown(1, 10, 10);
    EXPECT_EQ(win->selected_breakpoint, 10);
    // Right click opens the slider with that breakpoint's bias.
    win->bias_points[10] = 12;
    win->Strip1_MouseDown(2, 10, 10);
    ASSERT_NE(win->slider(), nullptr);
    EXPECT_EQ(win->slider()->lblPoint->text(), "10");
    EXPECT_EQ(win->slider()->lblLevel->text(), "12");
    // The value is rounded to a whole number, so -7.4 is shown as "-07" and later stored as -7.
    win->slider()->Slider1_Change(-7.4);
    EXPECT_EQ(win->slider()->lblLevel->text(), "-07");
    // Losing the focus commits the value: the copy is updated, the hook is told the point and
    // breakpoint, and P832 goes out on the port.
    win->slider()->Slider1_LostFocus();
    EXPECT_EQ(win->bias_points[10], -7);
    EXPECT_EQ(tvtWrites, (std::vector<std::pair<int, int>>{{10, 10}}));
    EXPECT_NE(port.written.find("P832"), std::string::npos);
    EXPECT_NE(port.written.find("-7"), std::string::npos);

    // A pick beyond 40 keeps the slider shut; tvt_adjust 0 as well.
    win->Strip1->chart().cursorX = T * 2;
    win->Strip1_MouseDown(3, 10, 10);
    // The selection still moves to 80, though no bias exists there. Only the slider is withheld.
    EXPECT_EQ(win->selected_breakpoint, 80);
    EXPECT_FALSE(win->slider()->isVisible());
    // No threshold samples: the selection stays.
    echo->tvt.npoints = 0;
    win->Strip1->chart().cursorX = T / 2;
    win->Strip1_MouseDown(1, 10, 10);
    EXPECT_EQ(win->selected_breakpoint, 80);

    // P832 missing: the message, nothing sent.
    defs.dc[2].name = "P833";
    port.written.clear();
    win->tvt_breakpoint = 5;
    win->UpdateTvtBias(3);
    EXPECT_EQ(ui.shown.back().text, "Parameter P832 is not defined - TVT adjustment not possible!");
    EXPECT_TRUE(port.written.empty());
}

namespace {

// Opens the slider on breakpoint 10 (bias 12) as a right click does.
TvtSlider* openSlider(HorizontalEchoWindow& win, double T) {
    win.Strip1->chart().cursorX = T / 4;
    win.Strip1_MouseDown(1, 10, 10);
    // Set between the two clicks, since the right click hands this bias to the slider. Setting it
    // on each call also undoes the -7 that an earlier close left behind.
    win.bias_points[10] = 12;
    win.Strip1_MouseDown(2, 10, 10);
    return win.slider();
}

} // namespace

// However the slider closes, the breakpoint is written once, at the value
// it stands at; it comes up in front, holding the keyboard, whole on the
// screen even when opened at the screen's corner.
TEST_F(EchoHorizontal, SliderWritesOnEveryWayItCloses) {
    decode();
    const double T = ThresholdExtent(*echo, "m", 0);
    open();
    win->show();
    // The window must really be on the screen before a popup can take the keyboard or a click can
    // arrive through the window system.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    struct Way {
        const char* name;
        // Each way receives the open slider and does only what closes it. The value has been set
        // before, so the ways differ in nothing else.
        std::function<void(TvtSlider&)> close;
    };
    const Way ways[] = {
        {"Enter", [](TvtSlider& s) { QTest::keyClick(s.Slider1, Qt::Key_Return); }},
        {"keypad Enter", [](TvtSlider& s) { QTest::keyClick(s.Slider1, Qt::Key_Enter); }},
        {"focus elsewhere", [](TvtSlider& s) { s.Slider1_LostFocus(); }},
        // Through the window system, as a real click arrives.
        {"a click elsewhere",
         [this](TvtSlider&) { QTest::mouseClick(win->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5)); }},
    };
    for (const Way& way : ways) {
        // Cleared on each pass, or the single write of an earlier way would satisfy or spoil the
        // checks of this one.
        port.written.clear();
        tvtWrites.clear();
        TvtSlider* s = openSlider(*win, T);
        ASSERT_NE(s, nullptr) << way.name;
        EXPECT_TRUE(s->isVisible()) << way.name;
        EXPECT_TRUE(s->windowFlags() & Qt::Popup) << way.name;  // in front of every window
        EXPECT_EQ(QApplication::activePopupWidget(), s) << way.name;
        s->Slider1_Change(-7.4);
        way.close(*s);
        // Lets closing that is handled through events finish before the results are read.
        QApplication::processEvents();
        EXPECT_FALSE(s->isVisible()) << way.name;
        // Exactly one entry: point 1, the fixture's default, and breakpoint 10.
        EXPECT_EQ(tvtWrites, (std::vector<std::pair<int, int>>{{1, 10}})) << way.name;
        EXPECT_EQ(win->bias_points[10], -7) << way.name;
        const auto at = port.written.find("P832");
        EXPECT_NE(at, std::string::npos) << way.name;
        // Searching on from just after the first hit finds a second write, as would happen if both
        // the key and the loss of focus committed the value.
        EXPECT_EQ(port.written.find("P832", at + 1), std::string::npos) << way.name << ": written twice";
    }

    // Opened at the screen's bottom right corner it moves in to be whole.
    TvtSlider* s = openSlider(*win, T);
    // The available area leaves out task bars and the like. Opened at its last pixel, the slider
    // would lie almost wholly outside if it were not moved.
    const QRect screen = s->screen()->availableGeometry();
    s->popUp(screen.bottomRight());
    EXPECT_TRUE(screen.contains(s->frameGeometry()));
    s->close();
}

// By keyboard: the arrow keys move the pointer one step, Page Up and Page
// Down ten, never past the scale's ends; Enter writes the value it stands
// at once; Escape closes without writing, the breakpoint keeping its bias.
TEST_F(EchoHorizontal, SliderKeys) {
    decode();
    const double T = ThresholdExtent(*echo, "m", 0);
    open();
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    struct Step {
        Qt::Key key;
        int presses;
        const char* shown;  // lblLevel after the presses
    };
    // The steps add up from the bias 12: three up is 15, and two pages from 13 is 33. Three more
    // pages would be 63 and stop at 50. Twelve pages down from 40 stop at -50, four pages up give
    // -10, and three steps more give -7.
    const Step steps[] = {
        {Qt::Key_Up, 3, "15"},       {Qt::Key_Down, 1, "14"},     {Qt::Key_Right, 1, "15"},
        {Qt::Key_Left, 2, "13"},     {Qt::Key_PageUp, 2, "33"},   {Qt::Key_PageUp, 3, "50"},
        {Qt::Key_Up, 1, "50"},       {Qt::Key_PageDown, 1, "40"}, {Qt::Key_PageDown, 12, "-50"},
        {Qt::Key_Down, 1, "-50"},    {Qt::Key_PageUp, 4, "-10"},  {Qt::Key_Up, 3, "-07"},
    };
    TvtSlider* s = openSlider(*win, T);
    ASSERT_NE(s, nullptr);
    // The slider has to take the keyboard by itself on opening, without a click on the scale.
    ASSERT_EQ(QApplication::focusWidget(), s->Slider1);
    for (const Step& step : steps) {
        for (int k = 0; k < step.presses; ++k) QTest::keyClick(s->Slider1, step.key);
        EXPECT_EQ(s->lblLevel->text().toStdString(), step.shown) << step.key;
        // The drawn pointer and the value to be written must not drift apart, not even at the ends
        // of the scale.
        EXPECT_EQ(s->Slider1->model().pointerValue, s->slider_value) << step.key;
        EXPECT_TRUE(s->isVisible()) << step.key;
    }
    EXPECT_TRUE(port.written.empty());  // moving writes nothing
    QTest::keyClick(s->Slider1, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(tvtWrites, (std::vector<std::pair<int, int>>{{1, 10}}));
    EXPECT_EQ(win->bias_points[10], -7);
    const auto at = port.written.find("P832");
    ASSERT_NE(at, std::string::npos);
    // The backslashes around the number make this match the whole value, so that -70 or -17 would
    // not pass. The search starts at P832, so the number belongs to that write.
    EXPECT_NE(port.written.find("\\-7\\", at), std::string::npos) << port.written;
    EXPECT_EQ(port.written.find("P832", at + 1), std::string::npos) << "written twice";

    // Escape after a move made by mistake: closed, nothing written.
    for (bool moved : {true, false}) {
        port.written.clear();
        tvtWrites.clear();
        s = openSlider(*win, T);
        if (moved) QTest::keyClick(s->Slider1, Qt::Key_PageDown);
        QTest::keyClick(s->Slider1, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(s->isVisible()) << moved;
        EXPECT_TRUE(tvtWrites.empty()) << moved;
        EXPECT_TRUE(port.written.empty()) << moved << ": " << port.written;
        // 12 is the bias that openSlider set, so the move to 2 in the first run has left no trace.
        EXPECT_EQ(win->bias_points[10], 12) << moved;
    }
}

// The slider's texts fit: its scale numbers 50, 0 and -50 whole beside the
// scale, " Point" whole, each part below the one above it.
TEST_F(EchoHorizontal, SliderScaleAndCaptionsFit) {
    TvtSlider s;
    // -50 and 40 are the lowest level and the last breakpoint, so the labels hold long texts.
    s.InitSlider(-50, 40);
    const QFontMetrics fm = s.Slider1->fontMetrics();
    // The numbers stand to the left of this rectangle, so its left edge limits their width. The 10
    // is kept free beside them.
    const QRectF scale = s.Slider1->scaleRect();
    for (const char* number : {"50", "0", "-50"})
        EXPECT_LE(fm.horizontalAdvance(QString::fromLatin1(number)) + 10, scale.left()) << number;
    EXPECT_GT(scale.width(), 0);
    EXPECT_LE(scale.right() + 6, s.Slider1->width());  // the pointer's arrow
    EXPECT_GE(s.Slider1->width(), s.Slider1->minimumSizeHint().width());
    EXPECT_GE(s.Label1->width(), s.Label1->fontMetrics().horizontalAdvance(QStringLiteral(" Point")));
    EXPECT_GE(s.lblLevel->width(), s.lblLevel->fontMetrics().horizontalAdvance(QStringLiteral("-50")));
    QWidget* parts[] = {s.Label1, s.lblPoint, s.Slider1, s.lblLevel};
    // Each part is compared with its predecessor, so the array must list them from top to bottom.
    for (std::size_t i = 1; i < std::size(parts); ++i) EXPECT_GT(parts[i]->y(), parts[i - 1]->geometry().bottom());
    // The label's lower edge is converted to the slider's coordinates, so the check holds however
    // deeply the label is nested.
    EXPECT_LE(s.lblLevel->mapTo(&s, QPoint(0, s.lblLevel->height())).y(), s.height());
}

// The axis numbers at both ends stay inside the chart.
TEST(EchoHorizontalAxis, EndNumbersStayInsideTheChart) {
    const QFontMetrics fm(QApplication::font());
    const QRectF chart(0, 0, 400, 300);
    // The number belongs to a position 10 pixels from the right edge. Centred there, a text wider
    // than 20 pixels would stick out, so the box has to move inwards and still keep the full text
    // width.
    const QRectF right = HorizontalEchoView::axisNumberBox(2, chart.right() - 10, 270, QStringLiteral("12.35"), fm, chart);
    EXPECT_LE(right.right(), chart.right());
    EXPECT_GE(right.width(), fm.horizontalAdvance(QStringLiteral("12.35")));
    const QRectF left = HorizontalEchoView::axisNumberBox(0, chart.left() + 40, 270, QStringLiteral("-0.3449"), fm, chart);
    EXPECT_GE(left.left(), chart.left());
    // Away from the ends the box stays centred on its position, and half a pixel is allowed for
    // rounding.
    const QRectF middle = HorizontalEchoView::axisNumberBox(1, 200, 270, QStringLiteral("6"), fm, chart);
    EXPECT_NEAR(middle.center().x(), 200, 0.5);
}
