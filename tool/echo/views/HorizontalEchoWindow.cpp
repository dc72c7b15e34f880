/*
 * Plots the echo traces on a horizontal axis and lets the user change the bias of a TVT breakpoint
 * from the chart. The free function DisplayAllProfiles fills the chart data, and render paints it
 * into a given rectangle, so that screen and paper share one drawing. A left click moves the
 * cursor and selects the nearest breakpoint the logic finds there; a right click opens the slider
 * for the selected one. When the slider closes it emits its value once, and the window stores it
 * and sends it over the link. The window flag is up from construction until Form_Unload.
 */
#include "views/HorizontalEchoWindow.h"

#include "ChildWindow.h"
#include "VerticalEchoLogic.h"
#include "views/VerticalEchoView.h"

#include <Windows1252.h>
#include <UserInteraction.h>
#include <ServiceLink.h>

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace kv::echo {

namespace {

// Splits a colour packed as red, green, blue from the high byte down: 0xFF8000 gives 255, 128, 0.
QColor Rgb(std::uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

} // namespace

// ---- Chart ----

HorizontalEchoView::HorizontalEchoView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Strip1"));
    setMinimumSize(200, 150);
}

// Both limits are in the units of the trace points. An upper limit not above the lower one is
// accepted; render then uses a span of 1.
void HorizontalEchoView::setAmplitudeRange(std::int16_t lower, std::int16_t upper) {
    lower_ = lower;
    upper_ = upper;
    update();
}

// A chart with its own axis span decides its left end. Otherwise it is the smallest origin of the
// traces that have points, but not above 0: origins 5 and -3 give -3, an origin of 5 alone gives
// 0.
double HorizontalEchoView::axisLeft() const {
    if (chart_.axisSpan > 0) return chart_.axisLeft();
    double left = 0;
    for (const auto& t : chart_.traces)
        if (!t.points.empty()) left = std::min(left, t.origin);
    return left;
}

// Without a span of its own the axis reaches the last point of the longest trace: origin 0, step
// 0.5 and 201 points end at 100. With no points at all the axis runs from 0 to 1, so this branch
// keeps the right end above the left.
double HorizontalEchoView::axisRight() const {
    if (chart_.axisSpan > 0) return chart_.axisRightEnd;
    double right = 0;
    for (const auto& t : chart_.traces)
        if (!t.points.empty()) right = std::max(right, t.origin + t.increment * static_cast<double>(t.points.size() - 1));
    return right > axisLeft() ? right : axisLeft() + 1;
}

// The margins leave room for the axis numbers and title below, and for the first number, centred
// on the left edge. positionAt and render both use this area, which keeps clicks in line with the
// drawing.
QRectF HorizontalEchoView::plotArea(const QRectF& r) const { return r.adjusted(40, 10, -10, -30); }

// The inverse of the horizontal mapping in render. In a widget 250 wide the plot runs from 40 to
// 240, so on an axis from 0 to 10 a click at 140 gives 5. A click in the margin is not limited: 20
// gives -1.
double HorizontalEchoView::positionAt(double px) const {
    const QRectF area = plotArea(QRectF(rect()));
    if (area.width() <= 0) return axisLeft();
    return axisLeft() + (px - area.left()) / area.width() * (axisRight() - axisLeft());
}

// The mask comes from all buttons held, so it can be 3. The cursor is moved before the signal goes
// out, because the window's handler reads cursorX to find the breakpoint.
void HorizontalEchoView::mousePressEvent(QMouseEvent* event) {
    const int button = (event->buttons() & Qt::LeftButton ? 1 : 0) | (event->buttons() & Qt::RightButton ? 2 : 0);
    chart_.cursorX = positionAt(event->position().x());
    update();
    emit mouseDown(button, event->position().x(), event->position().y());
}

void HorizontalEchoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    render(painter, QRectF(rect()));
}

// Centres a number on its tick, but shifts the first and last inwards so they stay inside the
// target. With a right edge at 250, a tick at 240 and a width of 30, the box starts at 220 instead
// of 225.
QRectF HorizontalEchoView::axisNumberBox(int which, double x, double top, const QString& number, const QFontMetrics& fm,
                                         const QRectF& target) {
    const double w = fm.horizontalAdvance(number) + 2;
    double left = x - w / 2;
    if (which == 0) left = std::max(target.left(), left);
    if (which == 2) left = std::min(target.right() - w, left);
    return QRectF(left, top, w, fm.height());
}

// Works from target alone, not from the widget's size, which is what lets printing use it. Each
// return must restore the painter that was saved at the top.
void HorizontalEchoView::render(QPainter& painter, const QRectF& target) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = plotArea(target);
    if (area.width() <= 0 || area.height() <= 0) {
        painter.restore();
        return;
    }
    const double left = axisLeft(), right = axisRight();
    // A span of 1 stands in for an empty or reversed range, so that the mapping below never
    // divides by zero.
    const double span = right > left ? right - left : 1;
    const double ampSpan = upper_ > lower_ ? upper_ - lower_ : 1;
    // Screen y grows downwards, so the level is taken off the bottom edge. With limits -100 and
    // 100 and a height of 200, level 0 lies 100 above the bottom.
    auto at = [&](double x, double level) {
        return QPointF(area.left() + (x - left) / span * area.width(),
                       area.bottom() - (level - lower_) / ampSpan * area.height());
    };
    painter.setPen(Qt::black);
    painter.drawRect(area);
    const QFontMetrics fm = painter.fontMetrics();
    // Axis numbers at both ends and the middle; the axis title under them.
    for (int i = 0; i <= 2; ++i) {
        const double x = left + span * i / 2;
        const double px = at(x, lower_).x();
        const QString number = QString::number(x, 'g', 4);
        const QRectF box = axisNumberBox(i, px, area.bottom() + 2, number, fm, target);
        painter.drawText(box, Qt::AlignHCenter, number);
    }
    if (auto it = chart_.captions.find(1); it != chart_.captions.end())
        painter.drawText(QRectF(area.left(), area.bottom() + fm.height() + 2, area.width(), fm.height()), Qt::AlignCenter,
                         fromAnsi(it->second.text));

    // Set only after the axis numbers and title, which lie outside the plot area. From here on,
    // whatever goes beyond the frame is cut off there.
    painter.setClipRect(area);
    // Starts at trace 1, so trace 0 is never drawn here. The colours come from the vertical view,
    // so a trace number has the same colour in both.
    for (int t = 1; t < HorizontalChart::kTraces; ++t) {
        const PlotTrace& trace = chart_.traces[static_cast<std::size_t>(t)];
        if (trace.points.empty()) continue;
        painter.setPen(QPen(Rgb(VerticalEchoView::traceColour(t)), 1.2));
        QPainterPath path;
        for (std::size_t i = 0; i < trace.points.size(); ++i) {
            const QPointF p = at(trace.origin + trace.increment * static_cast<double>(i), trace.points[i]);
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        painter.drawPath(path);
    }
    // Each mark is a vertical line from the lower limit up to the mark's own level.
    for (const ChartMark& m : chart_.marks) {
        painter.setPen(QPen(Rgb(m.colour), 2));
        painter.drawLine(at(m.x, lower_), at(m.x, m.level));
    }
    for (const ChartText& t : chart_.texts) {
        painter.setPen(Rgb(t.colour));
        painter.drawText(at(t.x, t.level), fromAnsi(t.text));
    }
    painter.setPen(QPen(Rgb(chart_.cursorColour), 1));
    painter.drawLine(at(chart_.cursorX, lower_), at(chart_.cursorX, upper_));
    // Caption lines 3..12 in the upper right corner.
    double y = area.top() + fm.ascent() + 2;
    // y advances only for captions actually drawn, so an absent line number leaves no gap.
    for (const auto& [line, c] : chart_.captions) {
        if (line < 3) continue;
        painter.setPen(Rgb(c.colour));
        const QString text = fromAnsi(c.text);
        painter.drawText(QPointF(area.right() - fm.horizontalAdvance(text) - 4, y), text);
        y += fm.height();
    }
    painter.restore();
}

// ---- Slider ----

TvtSlider::TvtSlider(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSlider"));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    Label1 = new QLabel(QStringLiteral(" Point"), frame);
    Label1->setAlignment(Qt::AlignCenter);
    lblPoint = new QLabel(QStringLiteral("01"), frame);
    lblPoint->setAlignment(Qt::AlignCenter);
    Slider1 = new LinearGauge(frame);
    // The slider covers biases from -50 to 50; the width measurements below use "-50" as the
    // widest text.
    Slider1->setScale(-50, 50);
    Slider1->setIndicatorKind(kIndicatorPointer);
    Slider1->setPointerShown(1);
    Slider1->setInteractive(true);
    lblLevel = new QLabel(QStringLiteral("100"), frame);
    lblLevel->setAlignment(Qt::AlignCenter);
    lblLevel->setFrameShape(QFrame::Box);

    // The design's places, widened where a text or the scale numbers need
    // more room than the design gives them; everything stays centred.
    const QFontMetrics fm = fontMetrics();
    const int slider = std::max(Px(585), Slider1->minimumSizeHint().width());
    // The widest of four candidates: the design width, the slider, the title and the level text.
    // The same margin is then added on both sides.
    const int inner = std::max({Px(675) - 2 * Px(60), slider, fm.horizontalAdvance(Label1->text()) + 4,
                                fm.horizontalAdvance(QStringLiteral("-50")) + 8});
    const int frameWidth = inner + 2 * Px(60);
    // From the top down, each below the one above it.
    int below = 0;
    // Moves a widget down when the one above has grown into its place, so the calls must run from
    // top to bottom. If one ends up at 12 with height 20, below is 33, and a widget designed for
    // 24 is placed at 33.
    auto centred = [&](QWidget* w, int width, int top, int height) {
        top = std::max(top, below);
        w->setGeometry((frameWidth - width) / 2, top, width, height);
        below = top + height + 1;
    };
    centred(Label1, std::max(Px(435), fm.horizontalAdvance(Label1->text()) + 4), Px(180),
            std::max(Px(195), fm.height()));
    centred(lblPoint, std::max(Px(255), fm.horizontalAdvance(QStringLiteral("40")) + 4), Px(360),
            std::max(Px(225), fm.height()));
    centred(Slider1, slider, Px(690), Px(2955));
    centred(lblLevel, std::max(Px(405), fm.horizontalAdvance(QStringLiteral("-50")) + 8), Px(3630),
            std::max(Px(255), fm.height() + 4));
    const QSize size(frameWidth, std::max(Px(3930), below + 3));
    frame->setGeometry(QRect(QPoint(0, 0), size));
    setFixedSize(size);

    // Both signals lead to the same handler, so label and value follow the pointer whichever of
    // them the gauge emits.
    connect(Slider1, &LinearGauge::slid, this, [this](double v) { Slider1_Change(v); });
    connect(Slider1, &LinearGauge::changed, this, [this](double v) { Slider1_Change(v); });
    connect(Slider1, &LinearGauge::lostFocus, this, [this] { Slider1_LostFocus(); });
}

// Must run before each popUp, since one slider object serves all breakpoints. Clearing written_
// allows the next close to emit a value again.
void TvtSlider::InitSlider(int slidevalue, int breakpointnr) {
    slider_value = static_cast<std::int16_t>(slidevalue);
    Slider1->setPointerValue(slider_value);
    lblPoint->setText(QString::number(breakpointnr));
    lblLevel->setText(QString::fromStdString(FormatLevel(slider_value)));
    written_ = false;
}

void TvtSlider::popUp(QPoint screenPos) {
    QRect r(screenPos, size());
    if (const QScreen* screen = QGuiApplication::screenAt(screenPos)) {
        const QRect room = screen->availableGeometry();
        // The + 1 is there because QRect::right() is left + width - 1. On a screen from 0 to 1919
        // a slider 60 wide starts at 1860 at most. The inner max keeps the upper bound from
        // falling below the lower, which std::clamp does not allow, when the slider is larger than
        // the screen.
        r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() + 1 - r.width())));
        r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() + 1 - r.height())));
    }
    move(r.topLeft());
    show();
    raise();
    activateWindow();
    // The gauge needs the focus for its keys, and because losing it is what closes the slider.
    Slider1->setFocus(Qt::PopupFocusReason);
}

void TvtSlider::Slider1_Change(double value) {
    std::int16_t r = 0;
    RoundToInt16(value, r);
    // The label shows the pointer as a whole number, like the value written.
    lblLevel->setText(QString::fromStdString(FormatLevel(r)));
    slider_value = r;
}

// Closing leads to closeEvent, so leaving the slider writes the value just as Enter does.
void TvtSlider::Slider1_LostFocus() { close(); }

void TvtSlider::closeEvent(QCloseEvent* event) {
    // The value is written also when the slider was not moved.
    if (!written_) {
        // Set before the signal, because the receiver may open a message box, which can take the
        // focus and close the slider a second time. The value then still goes out once.
        written_ = true;
        emit writeBias(lblPoint->text().toInt(), slider_value);
    }
    QWidget::closeEvent(event);
}

// Enter writes through closeEvent. Escape has to be caught before the base class, which closes a
// popup on that key without setting written_, so the value would be sent.
void TvtSlider::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Backing out of a move made by mistake: the breakpoint keeps its bias.
        written_ = true;
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Window ----

HorizontalEchoWindow::HorizontalEchoWindow(EchoProfiles& echo, LinkState& st, Definitions& defs, ServiceLink* link,
                                           UserInteraction& ui, HorizontalWindowHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), echo_(echo), st_(st), defs_(defs), link_(link), ui_(ui), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmHorizEcho"));
    setWindowTitle(QString::fromLatin1(kHorizCaption));
    resize(Px(8535), Px(5145));
    // Lets the window take the keyboard focus, without which the M key would not arrive.
    setFocusPolicy(Qt::StrongFocus);
    Strip1 = new HorizontalEchoView(this);
    Strip1->setGeometry(Px(45), Px(90), Px(8235), Px(4770));
    // Smaller than this the chart (which keeps its place) would leave the window.
    setMinimumSize(Strip1->minimumWidth() + Px(200), Strip1->minimumHeight() + Px(500));
    Timer1 = new QTimer(this);
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(Strip1, &HorizontalEchoView::mouseDown, this,
            [this](int button, double x, double y) { Strip1_MouseDown(button, x, y); });

    // Load.
    st_.window_flags[WF_HORIZ_ECHO] = true;
    move(Px(10), Px(10));
    if (echo_.raw.valid) {
        // Left unset here and used only when ComputeAmplitudeRange returns true; otherwise the
        // chart keeps the range it has.
        std::int16_t lower, upper;
        const AmplitudeState& a = echo_.amp;
        if (ComputeAmplitudeRange(a.amp_offset, a.amp_scale, a.amp_min, a.amp_max, lower, upper))
            Strip1->setAmplitudeRange(lower, upper);
    }
    selected_breakpoint = 1;
    // Calls the verticalPoint hook, which may load another window, so this constructor can open
    // more than itself.
    InitBiasPointsArray();
    // Delays the first drawing by two ticks: the first, at about 300 ms, counts down to 0, and the
    // second, at about 600 ms, draws and stops the timer.
    redraw_countdown = 1;
    Timer1->start();
}

// Covers a window deleted without having been closed; after a normal close Form_Unload returns at
// once.
HorizontalEchoWindow::~HorizontalEchoWindow() {
    Form_Unload();
    delete slider_;
}

// Runs its body once. A closed window lives on until its deletion, and by then a new one may have
// raised the flag; without the guard the old destructor would lower it for the new window.
void HorizontalEchoWindow::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    Timer1->stop();
    st_.window_flags[WF_HORIZ_ECHO] = false;
}

void HorizontalEchoWindow::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

std::string HorizontalEchoWindow::units() const { return hooks_.unitsCaption ? hooks_.unitsCaption() : std::string(); }
double HorizontalEchoWindow::unitsPerUsec() const { return hooks_.unitsPerUsec ? hooks_.unitsPerUsec() : 0.0; }
// Point 1 is the fallback when no hook is set.
std::int16_t HorizontalEchoWindow::verticalPoint() const { return hooks_.verticalPoint ? hooks_.verticalPoint() : 1; }

void HorizontalEchoWindow::DisplayAllProfiles() {
    HorizontalInputs in;
    in.unitsCaption = units();
    in.units_per_usec = unitsPerUsec();
    in.now = hooks_.now ? hooks_.now() : QDateTime::currentDateTime();
    // The echo:: qualifier is needed, as the member of the same name hides the free function.
    // Passing the time in as an input lets a hook replace the clock.
    echo::DisplayAllProfiles(Strip1->chart(), echo_, defs_, in);
    Strip1->update();
}

// Draws at most once and only while the vertical view's flag is up; either way the timer then
// stops.
void HorizontalEchoWindow::Timer1_Timer() {
    if (redraw_countdown < 1) {
        if (st_.window_flags[WF_VERT_ECHO]) DisplayAllProfiles();
        Timer1->stop();
        return;
    }
    --redraw_countdown;
}

// toUpper makes m and M equal. The key goes on to the base class even when it was used.
void HorizontalEchoWindow::keyPressEvent(QKeyEvent* event) {
    if (event->text().toUpper() == QStringLiteral("M") && hooks_.measure) hooks_.measure();
    QWidget::keyPressEvent(event);
}

void HorizontalEchoWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A minimised window keeps the chart's last size. The subtracted amounts match those in the
    // minimum size set by the constructor.
    if (isMinimized()) return;
    Strip1->resize(std::max(0, width() - Px(200)), std::max(0, height() - Px(500)));
}

// Loads the biases for the point the vertical view is on. The array is indexed by breakpoint
// number, starting at 1.
void HorizontalEchoWindow::InitBiasPointsArray() { LoadBiasPoints(defs_, verticalPoint(), bias_points); }

// The two buttons are tested separately, so with both held one press selects and opens. A right
// click alone edits the breakpoint selected before, which is 1 at the start, although the chart's
// cursor has moved to the click.
void HorizontalEchoWindow::Strip1_MouseDown(int button, double x, double y) {
    raiseChildWindow(this);
    if (button & 1) {
        const double T = ThresholdExtent(echo_, units(), unitsPerUsec());
        // The chart's range for breakpoints is the threshold curve's length,
        // so equal steps along the curve give equal steps in number.
        if (T != 0)
            if (const auto bp = BreakpointAt(Strip1->chart().cursorX, T)) selected_breakpoint = *bp;
    }
    // The range test protects the index into bias_points, and the slider opens only with
    // tvt_adjust at 1 or more.
    if ((button & 2) && selected_breakpoint >= 1 && selected_breakpoint <= kBreakpoints && defs_.tvt_adjust >= 1) {
        // Built on first use and kept, so the signal is connected once; connecting at each click
        // would send one value several times.
        if (!slider_) {
            slider_ = new TvtSlider(this);
            connect(slider_, &TvtSlider::writeBias, this, [this](int bp, std::int16_t bias) {
                tvt_breakpoint = static_cast<std::int16_t>(bp);
                UpdateTvtBias(bias);
            });
        }
        slider_->InitSlider(bias_points[static_cast<std::size_t>(selected_breakpoint)], selected_breakpoint);
        slider_->popUp(Strip1->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y))));
    }
}

// Expects tvt_breakpoint to be set by the caller. When the lookup of P832 gives 0 or less, the
// user is told and nothing changes.
void HorizontalEchoWindow::UpdateTvtBias(std::int16_t iBiasValue) {
    if (defs_.getdynactlbyname("P832") <= 0) {
        ui_.message(kP832Missing, kProgramTitle);
        return;
    }
    if (tvt_breakpoint < 1 || tvt_breakpoint > kBreakpoints) return;
    const std::int16_t point = verticalPoint();
    if (hooks_.beginTvtWrite) hooks_.beginTvtWrite(point, tvt_breakpoint);
    // Stored even when nothing can be sent, so the slider opens with the new value next time.
    bias_points[static_cast<std::size_t>(tvt_breakpoint)] = iBiasValue;
    PARAMVALUE pv;
    pv.name = "P832";
    pv.point = point;
    pv.mark = tvt_breakpoint;
    // The value travels as text: a bias of -12 is sent as "-12".
    pv.value = std::to_string(iBiasValue);
    if (st_.comport.enabled && link_) link_->EnterNewValue(pv);
}

} // namespace kv::echo
