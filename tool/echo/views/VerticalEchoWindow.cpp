/*
 * Drives a fixed-size window that requests echo profiles from an instrument and shows them as a
 * chart beside a tank gauge and a mA gauge. The constructor builds and fits the controls, connects
 * them, then loads the starting state and starts a one-second timer. Each tick may take a timed
 * measurement, sets the button states, polls the gauges when due and redraws when the counters ask
 * for it. Measurements and gauge polls share one link, so both look at the shared link state
 * before they use it. Closing and destruction end in the same unload step, which stops the timer.
 */
#include "views/VerticalEchoWindow.h"

#include "ChildWindow.h"
#include "views/EchoDisplayOptions.h"

#include <Windows1252.h>
#include <UserInteraction.h>
#include <ServiceLink.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace kv::echo {

namespace {

QFont ArialFont(double points) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    return f;
}

// Twips rectangle to pixels.
QRect R(int left, int top, int width, int height) { return QRect(Px(left), Px(top), Px(width), Px(height)); }

} // namespace

// The order of the calls matters. The timer must exist before connectControls() hooks its timeout,
// and the signals must be connected before Form_Load(), which toggles the gauge check boxes and
// relies on their handlers to place the gauges and set the window width.
VerticalEchoWindow::VerticalEchoWindow(EchoProfiles& echo, LinkState& st, Definitions& defs, ServiceLink* link,
                                       UserInteraction& ui, VerticalWindowHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      echo_(echo), st_(st), defs_(defs), link_(link), ui_(ui), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmVertEcho"));
    setWindowTitle(QString::fromLatin1(kVertCaption));
    setFixedSize(Px(7890), Px(6930));
    setFocusPolicy(Qt::StrongFocus);

    const std::array<QWidget*, 5> frameTopDown = buildShotFrame();
    buildButtonColumn();
    buildChartAndGauges();
    stackFrameControls(frameTopDown);
    fitLeftColumn();

    tmrRefresh = new QTimer(this);
    tmrRefresh->setInterval(1000);
    connectControls();

    Form_Load();
}

// Returns the controls from top to bottom, the order stackFrameControls() needs to push each one
// below its predecessor. The shot entries carry numbers as item data, but shotLetter() works from
// the entry's text, so changing a caption here affects what is requested.
std::array<QWidget*, 5> VerticalEchoWindow::buildShotFrame() {
    Frame1_ = new QFrame(this);
    Frame1_->setFrameShape(QFrame::Box);
    Frame1_->setGeometry(R(60, 15, 1185, 1965));
    auto* label1 = new QLabel(QStringLiteral("Shot Type"), Frame1_);
    label1->setFont(ArialFont(8.25));
    label1->setGeometry(R(150, 180, 765, 195));
    cmbShot = new QComboBox(Frame1_);
    cmbShot->setObjectName(QStringLiteral("cmbShot"));
    cmbShot->addItem(QStringLiteral("Short"), 1);
    cmbShot->addItem(QStringLiteral("Normal"), 2);
    cmbShot->addItem(QStringLiteral("Long"), 3);
    cmbShot->addItem(QStringLiteral("Noise"), 0);
    cmbShot->setGeometry(R(60, 420, 1065, 315));
    cmbShot->setToolTip(QStringLiteral("Selects shot type for 'Measure' request."));
    auto* label3 = new QLabel(QStringLiteral("Point No."), Frame1_);
    label3->setFont(ArialFont(8.25));
    label3->setGeometry(R(150, 780, 885, 195));
    cmbPoint = new QComboBox(Frame1_);
    cmbPoint->setObjectName(QStringLiteral("cmbPoint"));
    // Ten points are the default; Form_Load() replaces them when the definitions give a point
    // count.
    for (int i = 1; i <= 10; ++i) cmbPoint->addItem(QStringLiteral("Point %1").arg(i));
    cmbPoint->setGeometry(R(60, 990, 1065, 315));
    cmbPoint->setToolTip(QStringLiteral("Selects for which point (transducer) the shot is to be taken."));
    chkTimed = new QCheckBox(QStringLiteral("Timed Measure"), Frame1_);
    chkTimed->setObjectName(QStringLiteral("chkTimed"));
    chkTimed->setGeometry(R(120, 1440, 945, 345));
    chkTimed->setEnabled(false);
    chkTimed->setToolTip(QStringLiteral("Requests that 'Measure' is done automatically, on a timed cycle."));
    return {label1, cmbShot, label3, cmbPoint, chkTimed};
}

void VerticalEchoWindow::buildButtonColumn() {
    auto button = [this](const char* text, const char* name, QRect r, const char* tip) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(ArialFont(9));
        b->setGeometry(r);
        if (tip) b->setToolTip(QString::fromLatin1(tip));
        return b;
    };
    cmdMeasure = button("Measure", "cmdMeasure", R(60, 2460, 1200, 435),
                        "Request product to take shot and send back echo profile.");
    // Stays disabled until a tick finds the instrument on-line and the link idle, or until
    // GetEcho() ends.
    cmdMeasure->setEnabled(false);
    cmdDisplay = button("Options ...", "cmdDisplay", R(60, 3030, 1200, 435), "Displays profile options dialog");
    chkTankMimic = new QCheckBox(QStringLiteral("TankMimic"), this);
    chkTankMimic->setObjectName(QStringLiteral("chkTankMimic"));
    chkTankMimic->setGeometry(R(60, 5130, 1185, 360));
    // No handler is connected yet, so this tick only sets the state. It lets Form_Load() untick
    // the box later with a real change, which does reach the handler.
    chkTankMimic->setChecked(true);
    chkMamp = new QCheckBox(QStringLiteral("mAmp"), this);
    chkMamp->setObjectName(QStringLiteral("chkMamp"));
    chkMamp->setGeometry(R(60, 5490, 1185, 330));
    chkMamp->setChecked(true);
    cmdHelp = button("Help", "cmdHelp", R(60, 5850, 1200, 435), "Get Help on using this form");
    cmdCloseVelmora = button("Close", "cmdCloseVelmora", R(60, 6420, 1200, 435), "Close this form.");
}

void VerticalEchoWindow::buildChartAndGauges() {
    Strip1 = new VerticalEchoView(this);
    Strip1->setGeometry(R(1320, 90, 3405, 6780));
    Strip1->setToolTip(QStringLiteral("Returned echo profile (from 'Measure') is displayed here."));
    LGTank = new LinearGauge(this);
    LGTank->setObjectName(QStringLiteral("LGTank"));
    LGTank->setGeometry(R(4770, 90, 1500, 6780));
    LGTank->setScale(0, 100);
    LGTank->setLabel("Tank Mimic");
    LGTank->setIndicatorKind(kIndicatorBar);
    LGTank->setToolTip(QStringLiteral("Level corresponding to returned echo profile is displayed here."));
    LGmaOut = new LinearGauge(this);
    LGmaOut->setObjectName(QStringLiteral("LGmaOut"));
    LGmaOut->setGeometry(R(6345, 90, 1500, 6780));
    LGmaOut->setScale(4, 20);
    LGmaOut->setLabel("mAmps");
    LGmaOut->setCaption(kNotInRun);
    LGmaOut->setToolTip(QStringLiteral("In Run Mode, the mAmp output value is indicated by pointer."));
}

void VerticalEchoWindow::stackFrameControls(const std::array<QWidget*, 5>& frameTopDown) {
    // The frame's captions are as tall as their font; what stands below a
    // taller caption moves down as far as it must.
    QWidget* previous = nullptr;
    for (QWidget* w : frameTopDown) {
        if (qobject_cast<QLabel*>(w)) w->resize(w->width(), std::max(w->height(), w->fontMetrics().height()));
        // bottom() is the last pixel row inside the control, so adding 2 leaves one free row. A
        // control at y 12 with height 20 ends at row 31, and the next starts at row 33 or lower.
        if (previous) w->move(w->x(), std::max(w->y(), previous->geometry().bottom() + 2));
        previous = w;
    }
}

void VerticalEchoWindow::connectControls() {
    connect(cmdMeasure, &QPushButton::clicked, this, [this] { cmdMeasure_Click(); });
    connect(cmdDisplay, &QPushButton::clicked, this, [this] { cmdDisplay_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        if (hooks_.showHelp) hooks_.showHelp(kVertEchoHelpId);
    });
    connect(cmdCloseVelmora, &QPushButton::clicked, this, [this] { close(); });
    connect(chkMamp, &QCheckBox::toggled, this, [this](bool on) { chkMamp_Click(on); });
    connect(chkTankMimic, &QCheckBox::toggled, this, [this](bool on) { chkTankMimic_Click(on); });
    connect(chkTimed, &QCheckBox::toggled, this, [this](bool on) { chkTimed_Click(on); });
    // A click on the chart or a gauge gives the focus back to the window, so that keyPressEvent()
    // receives the M key again.
    connect(Strip1, &VerticalEchoView::clicked, this, [this] { setFocus(); });
    connect(LGTank, &LinearGauge::clicked, this, [this] { setFocus(); });
    connect(LGmaOut, &LinearGauge::clicked, this, [this] { setFocus(); });
    connect(tmrRefresh, &QTimer::timeout, this, [this] { tmrRefresh_Timer(); });
    // The lists take letters for their own search; M must reach Measure there too.
    cmbShot->installEventFilter(this);
    cmbPoint->installEventFilter(this);
}

// Covers a window destroyed without being closed. After a close, the unloaded_ flag makes this
// second call do nothing.
VerticalEchoWindow::~VerticalEchoWindow() { Form_Unload(); }

// Finds the widest need of the column first and then applies one common increase to everything, so
// the controls keep their alignment. It must run before the first widen(), which takes the current
// width as its starting point.
void VerticalEchoWindow::fitLeftColumn() {
    // The controls left of the chart keep the design's places; where a
    // caption needs more room in this system's fonts, the column widens
    // and the chart, the gauges and the window's right edge move along.
    const int frameInset = Frame1_->frameWidth() + 2;
    auto wants = [](QWidget* w) {
        // A button needs its caption and its margins, not the style's
        // preferred button width.
        if (auto* b = qobject_cast<QPushButton*>(w))
            return b->fontMetrics().horizontalAdvance(b->text()) +
                   2 * (b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                        b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b));
        return w->sizeHint().width();
    };
    // The column's controls below the frame, and what stands right of it.
    QWidget* const belowFrame[] = {cmdMeasure, cmdDisplay, cmdHelp, cmdCloseVelmora, chkTankMimic, chkMamp};
    QWidget* const rightOfColumn[] = {Strip1, LGTank, LGmaOut};
    const QList<QWidget*> inFrame = Frame1_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int need = Frame1_->width();
    // A control in the frame needs its left offset, its own width and the frame's inset. With a
    // frame 80 wide, a box at x 8 that wants 90 and an inset of 3, need becomes 101 and extra 21.
    for (QWidget* w : inFrame) need = std::max(need, w->x() + wants(w) + frameInset);
    for (QWidget* w : belowFrame) need = std::max(need, wants(w) + (w->x() - Frame1_->x()));
    const int extra = need - Frame1_->width();
    if (extra <= 0) return;
    Frame1_->resize(Frame1_->width() + extra, Frame1_->height());
    // A label narrower than the frame may want more than its old width plus extra; the larger
    // value lets it use the free space to its right.
    auto grow = [&](QWidget* w) { w->resize(std::max(w->width() + extra, wants(w)), w->height()); };
    for (QWidget* w : inFrame) grow(w);
    for (QWidget* w : belowFrame) grow(w);
    for (QWidget* w : rightOfColumn) w->move(w->x() + extra, w->y());
    setFixedWidth(width() + extra);
}

// A missing link counts as off-line, so callers need no null check of their own for this question.
bool VerticalEchoWindow::online() const { return link_ && link_->isOnline(); }

// Without a link the text goes to the profiles' own status callback, and it is dropped when that
// is unset too.
void VerticalEchoWindow::status(const std::string& message) {
    if (link_)
        link_->indicators().UpdateStatusMsg(message);
    else if (echo_.statusMsg)
        echo_.statusMsg(message);
}

// The number comes from the text of the selected entry, not from its index, so the "Point N"
// wording of the list has to stay readable for PointFromListText().
std::int16_t VerticalEchoWindow::point() const {
    return EchoProfiles::PointFromListText(cmbPoint->currentText().toStdString());
}

std::string VerticalEchoWindow::shotLetter() const {
    return EchoProfiles::ShotLetter(cmbShot->currentText().toStdString());
}

// Sets the starting state and starts the timer last, when lists, gauges and axis are ready. It
// also marks the window as open in the shared flags, which Form_Unload() takes back.
void VerticalEchoWindow::Form_Load() {
    st_.window_flags[WF_VERT_ECHO] = true;
    echo_.refs.profile_shown[6] = true;
    echo_.refs.tvt_shown[0] = true;
    move(Px(50), Px(300));
    if (echo_.raw.valid) {
        std::int16_t lower, upper;
        const AmplitudeState& a = echo_.amp;
        if (ComputeAmplitudeRange(a.amp_offset, a.amp_scale, a.amp_min, a.amp_max, lower, upper))
            Strip1->setAmplitudeRange(lower, upper);
    }
    recheck_flag = false;
    LGmaOut->setIndicatorKind(kIndicatorPointer);
    LGmaOut->setPointerShown(1);
    applyMaState();
    const std::string units = hooks_.unitsCaption ? hooks_.unitsCaption() : std::string();
    Strip1->plot().axisCaption = echo_.refs.time_x_axis ? "Time [ms]" : "Distance [" + units + "]";
    // Index 1 is "Normal". A product whose shot list is disabled just below therefore always
    // measures with that type.
    cmbShot->setCurrentIndex(1);
    cmbPoint->setCurrentIndex(0);
    if (defs_.product_name == "Lumarc 160") cmbShot->setEnabled(false);
    if (defs_.decsep.screen_height > 0 && defs_.decsep.screen_height < 600) ShrinkForm();
    // Both boxes were built ticked, so unticking and ticking them again sends every change through
    // the handlers. From a fitted width W and a step P, the design width goes to W - 2P, then back
    // to W with both gauges, or to W - P when there is no mA output. The mA gauge shifts left and
    // right again by the same amount.
    chkMamp->setChecked(false);
    chkTankMimic->setChecked(false);
    if (defs_.nr_of_mA_outs == 0)
        chkMamp->setEnabled(false);
    else
        chkMamp->setChecked(true);
    chkTankMimic->setChecked(true);
    if (defs_.nr_of_points > 0) {
        cmbPoint->clear();
        for (int i = 1; i <= defs_.nr_of_points; ++i) cmbPoint->addItem(QStringLiteral("Point %1").arg(i));
        cmbPoint->setCurrentIndex(0);
    }
    // Takes the chart's axis range from the parameter's first value. An empty value is read as
    // 5.0, and without the parameter the range is left alone.
    if (const int i = defs_.getdynactlbyname("P006"); i > 0) {
        std::string text = defs_.dc[i].values.get(1, 1);
        if (text.empty()) text = "5.0";
        const std::string sep = defs_.decsep.win_dec_separator.empty() ? "." : defs_.decsep.win_dec_separator;
        double empty = 0;
        // A text that is no number leaves the axis as it is.
        if (ReadTagNumber(text, sep, empty)) Strip1->plot().axisRange = empty;
    }
    if (online()) chkTimed->setEnabled(true);
    counters.redraw_countdown = 1;
    counters.gauge_ticks = 0;
    unloaded_ = false;
    tmrRefresh->start();
}

// May be called repeatedly: closeEvent() and the destructor both come here, and only the first
// call after loading has an effect.
void VerticalEchoWindow::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    tmrRefresh->stop();
    st_.window_flags[WF_VERT_ECHO] = false;
}

void VerticalEchoWindow::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

// Reduces the heights for low screens. A window 600 high becomes 467, and a chart or gauge 600
// high becomes 458, as fractions are cut off. The four lower controls move up by 110 plain pixels,
// not twips, while Measure and Options keep their places.
void VerticalEchoWindow::ShrinkForm() {
    setFixedHeight(static_cast<int>(height() * 0.779));
    for (QWidget* w : {static_cast<QWidget*>(Strip1), static_cast<QWidget*>(LGTank), static_cast<QWidget*>(LGmaOut)})
        w->resize(w->width(), static_cast<int>(w->height() * 0.98 * 0.779));
    for (QWidget* w : {static_cast<QWidget*>(cmdCloseVelmora), static_cast<QWidget*>(cmdHelp),
                       static_cast<QWidget*>(chkTankMimic), static_cast<QWidget*>(chkMamp)})
        w->move(w->x(), w->y() - 110);
}

// Keeps the summed design width apart from the real width, because the real one may be held wider
// by a visible control. With a step of 107, a design width of 520 falls to 306 with both gauges
// off. If the chart ends at 315 the window is 315 wide, yet turning one gauge on gives a design
// width of 413, not 422.
void VerticalEchoWindow::widen(int twips) {
    // The window follows the gauges by the design's steps, but never cuts
    // off a control that stays visible (the chart when both gauges are off).
    if (designWidth_ == 0) designWidth_ = width();
    // Px() is given the positive amount in both directions, so a step out and a step back cancel
    // exactly, however it rounds.
    designWidth_ += twips < 0 ? -Px(-twips) : Px(twips);
    int rightmost = 0;
    // isHidden() is asked instead of isVisible(), because this also runs before the window is
    // first shown, when isVisible() is false for every child. Child dialogs are windows of their
    // own and do not count.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->isWindow()) rightmost = std::max(rightmost, w->geometry().right() + 1);
    setFixedWidth(std::max(designWidth_, rightmost));
}

// The visibility has to change before widen(), which measures the controls that remain.
void VerticalEchoWindow::chkMamp_Click(bool checked) {
    LGmaOut->setVisible(checked);
    widen(checked ? 1600 : -1600);
}

// The mA gauge slides into the tank gauge's place and back, by the same shift both ways. Both
// gauges are built equally wide, so its own width serves as the distance. Hiding and moving come
// before widen(), which reads the new positions.
void VerticalEchoWindow::chkTankMimic_Click(bool checked) {
    const int shift = LGmaOut->width() + 5;
    LGTank->setVisible(checked);
    LGmaOut->move(LGmaOut->x() + (checked ? shift : -shift), LGmaOut->y());
    widen(checked ? 1600 : -1600);
}

// Green without a caption means on-line in run mode (run_cal_mode 0). Otherwise the gauge is red,
// and being off-line takes precedence over the mode in the caption.
void VerticalEchoWindow::applyMaState() {
    const bool live = online();
    if (live && st_.status.run_cal_mode == 0) {
        LGmaOut->setIndicatorColour(kGaugeGreen);
        LGmaOut->setCaption("");
    } else {
        LGmaOut->setIndicatorColour(kGaugeRed);
        LGmaOut->setCaption(live ? kNotInRun : kOffLine);
    }
}

void VerticalEchoWindow::cmdDisplay_Click() {
    if (hooks_.showDisplayOptions) {
        hooks_.showDisplayOptions();
        return;
    }
    EchoDisplayOptions dialog(
        echo_, st_, [this] { DisplayProfile(); }, [this] { echo_.DisplayAllProfiles(); }, this);
    dialog.exec();
}

// The M key calls this directly, whatever state the button is in, so the checks that protect a
// running request belong in GetEcho(). During a timed cycle a manual request is refused with a
// beep, and a later tick enables the button again.
void VerticalEchoWindow::cmdMeasure_Click() {
    cmdMeasure->setEnabled(false);
    if (chkTimed->isChecked()) {
        ui_.beep();
        status(kTimedInProgress);
        return;
    }
    GetEcho();
}

// The button, pointer and editor tabs are restored whether the request succeeded, failed or was
// not possible at all. A dropped repeat returns before that, so it cannot release the tabs while
// the first request is still waiting.
void VerticalEchoWindow::GetEcho() {
    // A request that arrives while one waits would restart the reception
    // under it; it is dropped.
    if (measuring_) return;
    if (link_ && st_.comport.enabled) {
        measuring_ = true;
        if (hooks_.enableEditorTabs) hooks_.enableEditorTabs(false);
        const bool ok = echo_.GetEcho(point(), shotLetter());
        measuring_ = false;
        if (ok) {
            if (st_.window_flags[WF_READING_MONITOR] && hooks_.refreshReadingMonitor) hooks_.refreshReadingMonitor();
            // In a timed cycle the info editor is not reloaded after each shot.
            if (!chkTimed->isChecked() && hooks_.loadEchoInfoEditor) hooks_.loadEchoInfoEditor();
        }
    }
    cmdMeasure->setEnabled(true);
    ui_.setMousePointer(kv::POINTER_DEFAULT);
    if (hooks_.enableEditorTabs) hooks_.enableEditorTabs(true);
}

// SetGauges() runs first because it may set the tank bar from parameter values; a level found in
// the profile then replaces it. When the chart returns no level, the bar from SetGauges() stays.
void VerticalEchoWindow::DisplayProfile() {
    SetGauges();
    VerticalPlotInputs in;
    in.unitsCaption = hooks_.unitsCaption ? hooks_.unitsCaption() : std::string();
    in.units_per_usec = hooks_.unitsPerUsec ? hooks_.unitsPerUsec() : 0.0;
    in.point = point();
    // This is the enabled state of the port, not the result of online().
    in.online = st_.comport.enabled;
    if (const auto level = Strip1->DisplayProfile(echo_, defs_, in)) {
        profile_level = *level;
        LGTank->setIndicatorKind(kIndicatorBar);
        LGTank->setBarValue(profile_level);
    }
}

// Shows what ComputeGauges() derives from the definitions and requests nothing itself. A missing
// pointer or bar value leaves the last one standing, while colour and caption are set every time.
void VerticalEchoWindow::SetGauges() {
    const std::string display = hooks_.productDisplayName ? hooks_.productDisplayName() : std::string();
    const GaugeUpdate g = ComputeGauges(defs_, point(), display, online(), st_.status.run_cal_mode);
    if (g.maExists) {
        LGmaOut->setDisplayFlag(0);
        if (g.maPointer) LGmaOut->setPointerValue(*g.maPointer);
    }
    LGmaOut->setIndicatorKind(kIndicatorPointer);
    LGmaOut->setPointerShown(1);
    LGmaOut->setIndicatorColour(g.maColour);
    LGmaOut->setCaption(g.maCaption);
    LGTank->setIndicatorKind(kIndicatorBar);
    if (g.tankBar) LGTank->setBarValue(*g.tankBar);
    if (st_.window_flags[WF_READING_MONITOR] && hooks_.refreshReadingMonitor) hooks_.refreshReadingMonitor();
}

// Needs a non-null link_, which RequestGaugesData() has checked. Only a missing reply is reported;
// other outcomes pass silently, and the gauges are updated afterwards by SetGauges().
void VerticalEchoWindow::requestGauge(const std::string& name) {
    PARAMVALUE pv;
    pv.name = name;
    pv.point = point();
    pv.mark = 1;
    // A periodic read: the link skips it while another request holds the
    // wire; paced in run mode, the reply waited for up to 3 s.
    if (link_->wire().readAndWait(pv, 3, LinkWire::Asker::Periodic) == ReplyOutcome::NoReply) {
        ui_.beep();
        status(kNoInstrumentResponse);
    }
}

void VerticalEchoWindow::RequestGaugesData() {
    if (!link_ || st_.transfer.xfer_state != XFER_IDLE || !st_.comport.enabled || st_.transfer.link_busy) return;
    // The link is claimed before the wait, because events handled during the wait can start other
    // work. Each path from here must reach releaseLink(), so an early return must not be added in
    // between.
    link_->transferFlags().claimLink();
    status(kRequestingGauges);
    link_->WaitAndAllowEvents(1.5, 0);
    // The boxes are read after the wait, so a change made during it is respected.
    if (chkTankMimic->isChecked()) requestGauge("P923");
    if (chkMamp->isChecked()) {
        const std::string display = hooks_.productDisplayName ? hooks_.productDisplayName() : std::string();
        requestGauge(MaParameterName(display));
    }
    link_->transferFlags().releaseLink();
}

// The timed measurement comes first, then the button states, so these reflect the link as the
// measurement left it. When only one of the two conditions, transfer state or busy flag, shows
// activity, the buttons stay as they are.
void VerticalEchoWindow::tmrRefresh_Timer() {
    ProcessRefreshTick();
    const bool live = online();
    if (live && st_.transfer.xfer_state == XFER_IDLE && !st_.transfer.link_busy) {
        cmdMeasure->setEnabled(true);
        chkTimed->setEnabled(true);
    }
    if (!live || (st_.transfer.xfer_state != XFER_IDLE && st_.transfer.link_busy)) {
        cmdMeasure->setEnabled(false);
        // When the box was ticked, this runs chkTimed_Click(), which asks the user if samples are
        // still outstanding.
        chkTimed->setChecked(false);
        chkTimed->setEnabled(false);
    }
    // A due poll counts as done even if both gauges are off or the instrument is not in run mode.
    // SetGauges() also runs when RequestGaugesData() found the link occupied and returned.
    if (counters.gaugeDue()) {
        if ((chkMamp->isChecked() || chkTankMimic->isChecked()) && st_.status.run_cal_mode == 0) {
            RequestGaugesData();
            SetGauges();
        }
        counters.gaugeDone();
    } else {
        counters.gaugeSkip();
    }
    // redrawStep() stands first so that it is called on each pass, even while there is no valid
    // profile to draw.
    if (counters.redrawStep() && echo_.raw.valid) DisplayProfile();
}

// Takes at most one timed sample per tick and ends the cycle after the last one. The count rises
// after each attempt, whatever its result: with 3 samples and a count of 2, the third request
// makes the count 3, and the completion step follows in the same tick.
void VerticalEchoWindow::ProcessRefreshTick() {
    if (!chkTimed->isChecked() || st_.window_flags[WF_TIMED_MEASURE]) return;
    // While a gauge poll (or a measurement) holds the link, the measurement
    // waits for the first tick at which the link is free again.
    if (st_.transfer.link_busy) return;
    const double now = timeOfDay ? timeOfDay() : QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    TIMEDMEASUREINFO& tm = echo_.tminfo;
    if (!TimedMeasurementDue(now, tm)) return;
    if (tm.count < tm.samples) {
        GetEcho();
        ++tm.count;
    }
    // The test against 0 keeps a stopped cycle, where samples and count are both 0, from being
    // announced as complete. Unticking here raises no question, since the count is no longer below
    // the samples.
    if (tm.count == tm.samples && tm.count != 0) {
        chkTimed->setChecked(false);
        cmdMeasure->setEnabled(true);
        tm.savemode = 0;
        ui_.message(TimedCompleteMessage(tm.count), kProgramTitle);
    }
}

// Each setChecked() in here that changes the box calls this handler again before it returns, so
// flags and counts that the nested call reads must be set beforehand.
void VerticalEchoWindow::chkTimed_Click(bool checked) {
    TIMEDMEASUREINFO& tm = echo_.tminfo;
    if (checked) {
        // Set when the user declined to stop a cycle: the box was ticked again by code, so warning
        // and setup are skipped and the cycle goes on with its counts.
        if (recheck_flag) {
            recheck_flag = false;
        } else {
            if (WarnsAboutP740(st_.status.inst_product_name)) {
                // A model of the four without a readable P740 is warned as well.
                const auto p740 = ParameterNumber(defs_, "P740", 1);
                if (!p740 || *p740 > 0) {
                    const MsgResult r =
                        ui_.message(P740Warning(st_.status.inst_product_name), "Warning", MsgButtons::YesNoCancel);
                    // "No" unticks the box and leads to the parameter, moving this window aside;
                    // any other answer but "Yes" only unticks it. "Yes" continues with the setup.
                    if (r == MsgResult::No) {
                        if (hooks_.findParameter) hooks_.findParameter("P740");
                        chkTimed->setChecked(false);
                        moveChildWindow(this, QPoint(Px(10), Px(10)));
                        return;
                    }
                    if (r != MsgResult::Yes) {
                        chkTimed->setChecked(false);
                        return;
                    }
                }
            }
            if (hooks_.showEchoInfoEditor) hooks_.showEchoInfoEditor();
            if (hooks_.showTimedMeasureSetup)
                hooks_.showTimedMeasureSetup();
            else
                tm.savemode = -1;
        }
        // A savemode of -1 stands for a cancelled setup, so the box does not stay ticked.
        if (tm.savemode == -1) chkTimed->setChecked(false);
        return;
    }
    // Asks only while samples remain. At 2 of 5, declining ticks the box again, with recheck_flag
    // set first because the nested call reads it. Agreeing sets both numbers to 0, so a later
    // untick finds 0 < 0 false and asks nothing.
    if (tm.count < tm.samples) {
        if (!ui_.askYesNo(TimedStopQuestion(tm.samples, tm.count), "Warning")) {
            recheck_flag = true;
            chkTimed->setChecked(true);
            return;
        }
        tm.samples = 0;
        tm.count = 0;
        cmdMeasure->setEnabled(true);
    }
}

// Compares the upper-case text, so m and M both measure. The event still goes on to the base
// class.
void VerticalEchoWindow::keyPressEvent(QKeyEvent* event) {
    if (event->text().toUpper() == QStringLiteral("M")) cmdMeasure_Click();
    QWidget::keyPressEvent(event);
}

// Handles M for the two lists and returns true, so that they do not also use the letter to search
// their entries. Other events pass through unchanged.
bool VerticalEchoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->text().toUpper() == QStringLiteral("M")) {
        cmdMeasure_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void VerticalEchoWindow::mouseDoubleClickEvent(QMouseEvent*) {
    if (hooks_.showReadingMonitor) hooks_.showReadingMonitor();
}

// A range for a view that is not connected is dropped. The vertical pointer does not own its
// window and must be reset to null before that window is destroyed.
void WindowEchoViews::setAmplitudeRange(int view, std::int16_t lower, std::int16_t upper) {
    if (view == WF_VERT_ECHO && vertical) vertical->Strip1->setAmplitudeRange(lower, upper);
    if (view == WF_HORIZ_ECHO && horizontalRange) horizontalRange(lower, upper);
}

void WindowEchoViews::DisplayProfile() {
    if (vertical) vertical->DisplayProfile();
}

void WindowEchoViews::DisplayAllProfiles() {
    if (displayAll) displayAll();
}

} // namespace kv::echo
