/*
 * Builds and runs three small windows: an editor for user information, a setup dialog for timed
 * measurements, and a live monitor for distance and mA output. They work on program state held by
 * reference, so that state must outlive them, and each reports itself open through an entry in
 * window_flags. The editor writes its texts back only on OK. The setup dialog gathers numbers in
 * timed_setup as its boxes lose focus, then copies them to tminfo on OK. The monitor reads
 * parameters into the shared reading values, turns them into text, and fits layout and fonts to
 * its window size.
 */
#include "views/EchoDialogs.h"

#include "ChildWindow.h"
#include "VerticalEchoLogic.h"

#include <Windows1252.h>
#include <ProgramDirectory.h>
#include <UserInteraction.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kv::echo {

namespace {

// Every number passes through Px, so places given to R are design units and not pixels. Controls
// placed with R keep in step with window sizes that also go through Px.
QRect R(int left, int top, int width, int height) { return QRect(Px(left), Px(top), Px(width), Px(height)); }

QFont Font(const char* family, double points) {
    // The sizes used here include fractions such as 8.25 and 9.75, hence setPointSizeF; the
    // whole-number setter would lose them.
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    return f;
}

} // namespace

// ---- Echo info editor ----

EchoInfoEditor::EchoInfoEditor(USERINFO& user_info, LinkState& st, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      user_info_(user_info), st_(st) {
    setObjectName(QStringLiteral("frmEchoInfoEdit"));
    setWindowTitle(QStringLiteral("Echo Info Editor"));
    setFixedSize(Px(4890), Px(3855));
    makeFixedDialog(this);
    setFont(Font("Arial", 9.75));
    auto label = [this](const char* text, QRect r) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setFont(Font("Arial", 8.25));
        l->setGeometry(r);
        growToCaption(l);
    };
    auto box = [this](QRect r, const char* tip) {
        auto* b = new QLineEdit(this);
        b->setFont(Font("MS Sans Serif", 8.25));
        b->setGeometry(r);
        b->setToolTip(QString::fromLatin1(tip));
        return b;
    };
    label("Personnel", R(120, 60, 765, 195));
    txtPersonnel = box(R(120, 300, 2085, 315), "your name or initials");
    label("Roped Distance", R(2700, 60, 1155, 195));
    txtRoped = box(R(2670, 315, 2085, 315), "manually measured distance from transducer face to material");
    label("Location", R(120, 660, 765, 195));
    txtLocation = box(R(120, 900, 2085, 315), "location of bin/tank");
    label("Transducer to Wall", R(2670, 660, 1680, 195));
    txtXducer = box(R(2670, 900, 2085, 315), "horizontal distance from transducer to tank wall");
    label("Material", R(120, 1290, 765, 195));
    txtMaterial = box(R(120, 1530, 2085, 315), "description of measured material");
    label("Diameter", R(2670, 1290, 1065, 195));
    txtBin = box(R(2670, 1530, 2085, 315), "bin/tank diameter");
    label("Comment", R(120, 1935, 825, 195));
    txtComment = box(R(120, 2190, 4635, 1035), "comments on bin/tank conditions (foam/agitators/dust etc.)");
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setFont(Font("Arial", 9));
    cmdOK->setGeometry(R(960, 3360, 1155, 390));
    cmdOK->setToolTip(QStringLiteral("close dialog and accept changes"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text box
    // would then press one of them. Turning it off here and on Cancel keeps Enter from closing the
    // dialog.
    cmdOK->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setFont(Font("Arial", 9));
    cmdCancel->setGeometry(R(2760, 3375, 1185, 390));
    cmdCancel->setToolTip(QStringLiteral("close dialog and discard changes"));
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Escape rejects the dialog without going through cmdCancel_Click, so the flag is also cleared
    // from the signal.
    connect(this, &QDialog::rejected, this, [this] { st_.window_flags[WF_ECHO_INFO] = false; });
    Form_Load();
}

// Covers an editor destroyed without having been closed. Clearing the flag a second time changes
// nothing, but st_ must still exist at this point.
EchoInfoEditor::~EchoInfoEditor() { st_.window_flags[WF_ECHO_INFO] = false; }

// Marks the editor as open and replaces whatever the boxes hold with the stored texts, so unsaved
// typing is lost when this is called. The constructor and showEvent both rely on it.
void EchoInfoEditor::Form_Load() {
    st_.window_flags[WF_ECHO_INFO] = true;
    txtPersonnel->setText(fromAnsi(user_info_.Personnel));
    txtLocation->setText(fromAnsi(user_info_.Location));
    txtMaterial->setText(fromAnsi(user_info_.Material));
    txtRoped->setText(fromAnsi(user_info_.Roped));
    txtXducer->setText(fromAnsi(user_info_.Xducer));
    txtBin->setText(fromAnsi(user_info_.Bin));
    txtComment->setText(fromAnsi(user_info_.Comment));
}

void EchoInfoEditor::showEvent(QShowEvent* event) {
    // A form loaded earlier without being shown would otherwise present (and
    // on OK write back) the information of that earlier moment.
    Form_Load();
    centreOnScreen(this);
    QDialog::showEvent(event);
}

// The only place where typed text reaches user_info_. All seven texts are written together and
// unchecked, converted by toAnsi as the counterpart of fromAnsi in Form_Load; a new field needs a
// line in both methods.
void EchoInfoEditor::cmdOK_Click() {
    user_info_.Personnel = toAnsi(txtPersonnel->text());
    user_info_.Location = toAnsi(txtLocation->text());
    user_info_.Material = toAnsi(txtMaterial->text());
    user_info_.Roped = toAnsi(txtRoped->text());
    user_info_.Xducer = toAnsi(txtXducer->text());
    user_info_.Bin = toAnsi(txtBin->text());
    user_info_.Comment = toAnsi(txtComment->text());
    // accept() does not emit rejected, so the handler connected in the constructor would not clear
    // the flag on this path.
    st_.window_flags[WF_ECHO_INFO] = false;
    accept();
}

void EchoInfoEditor::cmdCancel_Click() {
    st_.window_flags[WF_ECHO_INFO] = false;
    reject();
}

void EchoInfoEditor::closeEvent(QCloseEvent* event) {
    st_.window_flags[WF_ECHO_INFO] = false;
    QDialog::closeEvent(event);
}

void EchoInfoEditor::changeEvent(QEvent* event) {
    // ActivationChange arrives both when the window gains and when it loses activation; the
    // isActiveWindow test picks out the loss. The visibility test leaves out changes that come
    // while the window is hidden. Within this class only Form_Load sets the flag again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        st_.window_flags[WF_ECHO_INFO] = false;
    QDialog::changeEvent(event);
}

// ---- Timed measurement setup ----

TimedMeasureSetup::TimedMeasureSetup(EchoProfiles& echo, LinkState& st, UserInteraction& ui,
                                     std::function<void()> runCalToggle, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      echo_(echo), st_(st), ui_(ui), runCalToggle_(std::move(runCalToggle)) {
    setObjectName(QStringLiteral("frmTimedMeasure"));
    setWindowTitle(QStringLiteral("Timed Measure Setup"));
    setFixedSize(Px(6315), Px(4005));
    makeFixedDialog(this);
    const QFont arial = Font("Arial", 9.75);
    auto label = [&](const char* text, QRect r) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setFont(arial);
        l->setGeometry(r);
        growToCaption(l);
    };
    label("Interval", R(270, 225, 825, 285));
    // The texts given to the three boxes here are format hints or a sample count. They stay in
    // place when no earlier setting above zero is found at the end of the constructor.
    txtInterval = new QLineEdit(QStringLiteral("mm:ss"), this);
    txtInterval->setGeometry(R(1620, 180, 825, 285));
    label("minutes:seconds (30 sec. minimum)", R(2565, 180, 3435, 285));
    label("Total Time", R(270, 675, 1140, 285));
    txtTotalTime = new QLineEdit(QStringLiteral("hh:mm"), this);
    txtTotalTime->setGeometry(R(1620, 630, 825, 285));
    label("hours:minutes (5 min. minimum)", R(2565, 675, 3075, 285));
    label("Total Samples", R(270, 1125, 1275, 285));
    txtSamples = new QLineEdit(QStringLiteral("999"), this);
    txtSamples->setGeometry(R(1620, 1080, 825, 285));
    txtSamples->setToolTip(QStringLiteral("number of echo profiles collected and saved to files"));
    auto* frame = new QGroupBox(QStringLiteral("File Setup"), this);
    frame->setFont(arial);
    frame->setGeometry(R(135, 1620, 6045, 1725));
    chkSaveFile = new QCheckBox(QStringLiteral("Save to file"), frame);
    chkSaveFile->setGeometry(R(405, 405, 2265, 285));
    chkSaveFile->setToolTip(QStringLiteral("check to request auto save of echo profile to file"));
    optFileOption[0] = new QRadioButton(QStringLiteral("overwrite same file"), frame);
    optFileOption[0]->setGeometry(R(900, 810, 2400, 330));
    optFileOption[1] = new QRadioButton(QStringLiteral("write date/time stamped files"), frame);
    optFileOption[1]->setGeometry(R(900, 1170, 3390, 330));
    optFileOption[1]->setChecked(true);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setFont(arial);
    cmdOK->setGeometry(R(1800, 3480, 915, 375));
    cmdOK->setToolTip(QStringLiteral("close dialog and accept changes"));
    cmdOK->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setGeometry(R(3600, 3480, 975, 375));
    cmdCancel->setToolTip(QStringLiteral("close dialog and discard changes"));
    cmdCancel->setAutoDefault(false);
    // Interval, total time and samples come in this order because each later box is worked out
    // with the earlier values. Enter follows the same chain through focusNextChild in eventFilter.
    setTabOrder(txtInterval, txtTotalTime);
    setTabOrder(txtTotalTime, txtSamples);
    setTabOrder(txtSamples, chkSaveFile);
    setTabOrder(chkSaveFile, optFileOption[0]);
    setTabOrder(optFileOption[0], optFileOption[1]);
    setTabOrder(optFileOption[1], cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    for (QLineEdit* b : {txtInterval, txtTotalTime, txtSamples}) b->installEventFilter(this);
    connect(chkSaveFile, &QCheckBox::clicked, this, [this] { chkSaveFile_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // The boxes show the settings last accepted, while OK takes its numbers from timed_setup.
    // Filling a box here does not change timed_setup; only the LostFocus handlers do that.
    const TIMEDMEASUREINFO& tm = echo_.tminfo;
    if (tm.interval > 0) txtInterval->setText(QString::fromStdString(IntervalText(tm.interval)));
    if (tm.totaltime > 0) txtTotalTime->setText(QString::fromStdString(TotalTimeText(tm.totaltime)));
    if (tm.samples > 0) txtSamples->setText(QString::number(tm.samples));
    st_.window_flags[WF_TIMED_MEASURE] = true;
    txtInterval->setFocus();
}

TimedMeasureSetup::~TimedMeasureSetup() { unload(); }

// Reached from OK, Cancel, the close event and the destructor, so it acts only once. Setting
// unloaded_ also switches off the focus handling in eventFilter, which keeps a closing dialog from
// parsing its boxes and raising messages.
void TimedMeasureSetup::unload() {
    if (unloaded_) return;
    unloaded_ = true;
    st_.window_flags[WF_TIMED_MEASURE] = false;
}

void TimedMeasureSetup::showEvent(QShowEvent* event) {
    centreOnScreen(this);
    QDialog::showEvent(event);
}

void TimedMeasureSetup::closeEvent(QCloseEvent* event) {
    unload();
    QDialog::closeEvent(event);
}

// Installed on the three text boxes. Enter moves to the next control and is swallowed, and the
// focus loss this causes then runs the check for the box just left.
bool TimedMeasureSetup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && !unloaded_) {
        if (watched == txtInterval) txtInterval_LostFocus();
        else if (watched == txtTotalTime) txtTotalTime_LostFocus();
        else if (watched == txtSamples) txtSamples_LostFocus();
    }
    // Focus events are passed on after the handler has run, so the line edit still does its own
    // focus work.
    return QDialog::eventFilter(watched, event);
}

// Parses the box and keeps the interval in seconds in timed_setup. An empty or badly formed entry
// leaves the earlier interval as it was; a bad one is also cleared and given the focus back.
void TimedMeasureSetup::txtInterval_LostFocus() {
    std::int32_t seconds = 0;
    switch (ParseIntervalText(txtInterval->text().toStdString(), seconds)) {
    case TimeEntry::Empty:
        return;
    case TimeEntry::FormatError:
        ui_.message(kIntervalFormat, kProgramTitle);
        txtInterval->clear();
        txtInterval->setFocus();
        return;
    case TimeEntry::BelowMinimum:
        echo_.timed_setup.entered_interval = seconds;
        ui_.message(kIntervalMinimum, kProgramTitle);
        return;
    case TimeEntry::Ok:
        echo_.timed_setup.entered_interval = seconds;
        return;
    }
}

// Stores the total in seconds and then proposes a sample count. A format error returns before that
// step, while an empty box goes on to it with the total entered earlier.
void TimedMeasureSetup::txtTotalTime_LostFocus() {
    TimedSetupValues& w = echo_.timed_setup;
    std::int32_t seconds = 0;
    switch (ParseTotalTimeText(txtTotalTime->text().toStdString(), seconds)) {
    case TimeEntry::FormatError:
        ui_.message(kTotalFormat, kProgramTitle);
        txtTotalTime->clear();
        txtTotalTime->setFocus();
        return;
    case TimeEntry::BelowMinimum:
        w.entered_totaltime = seconds;
        ui_.message(kTotalMinimum, kProgramTitle);
        break;
    case TimeEntry::Ok:
        w.entered_totaltime = seconds;
        break;
    case TimeEntry::Empty:
        break;
    }
    // The test prevents a division by zero when no interval has been entered. Whole-number
    // division drops the rest: 600 s at 45 s gives 13 samples. Only the box text changes here;
    // entered_samples follows when txtSamples loses the focus.
    if (w.entered_interval > 0) txtSamples->setText(QString::number(w.entered_totaltime / w.entered_interval));
}

// Works the other way round from txtTotalTime_LostFocus: the sample count and the interval decide
// the total. With 20 samples at 30 s the total becomes 600 s, and the total time box is rewritten
// to match. Text that is not a whole number changes nothing.
void TimedMeasureSetup::txtSamples_LostFocus() {
    TimedSetupValues& w = echo_.timed_setup;
    const auto n = ReadWholeNumber(txtSamples->text().toStdString());
    if (!n) return;
    // The cast widens the multiplication to 64 bits, so the range check below sees the real
    // product of two 32-bit values and not a wrapped one.
    const std::int64_t total = *n * static_cast<std::int64_t>(w.entered_interval);
    // A product beyond the stored range is refused as a whole.
    if (total < INT32_MIN || total > INT32_MAX) return;
    w.entered_samples = static_cast<std::int32_t>(*n);
    w.entered_totaltime = static_cast<std::int32_t>(total);
    txtTotalTime->setText(QString::fromStdString(TotalTimeText(w.entered_totaltime)));
}

void TimedMeasureSetup::chkSaveFile_Click() {
    // Unticking the box asks for nothing and keeps the file chosen before; savemode on OK decides
    // whether a file is wanted.
    if (!chkSaveFile->isChecked()) return;
    FileDialogRequest req;
    req.title = "Choose auto saved file location & name ...";
    req.initialDir = programDirectory().string();
    req.filter = "Velmora Raw Profiles (*.raw)|*.raw";
    const auto chosen = ui_.saveFile(req);
    if (!chosen) return;
    // Both kinds of slash count as separators. For "C:\data\run.raw" the title becomes "run.raw"
    // and the directory "C:\data", without the closing slash. A bare name leaves the directory
    // empty.
    const auto sep = chosen->find_last_of("/\\");
    TimedSetupValues& w = echo_.timed_setup;
    if (sep == std::string::npos) {
        w.chosen_title = *chosen;
        w.chosen_dir.clear();
    } else {
        w.chosen_title = chosen->substr(sep + 1);
        w.chosen_dir = chosen->substr(0, sep);
    }
}

void TimedMeasureSetup::cmdOK_Click() {
    TIMEDMEASUREINFO& tm = echo_.tminfo;
    const TimedSetupValues& w = echo_.timed_setup;
    tm.title = w.chosen_title;
    tm.dir = w.chosen_dir;
    // Each pair holds an entered value and the place it goes to. The first value that is zero or
    // less brings up the message and leaves the dialog open for correction.
    for (auto [from, to] : {std::pair{w.entered_samples, &tm.samples}, std::pair{w.entered_interval, &tm.interval},
                            std::pair{w.entered_totaltime, &tm.totaltime}}) {
        if (from <= 0) {
            ui_.message(kTimedMissing, kProgramTitle);
            return;
        }
        *to = from;
    }
    // 0 means no file, 1 overwrites the same file and 2 writes date/time stamped files. The radio
    // buttons count only while the check box is ticked.
    tm.savemode = chkSaveFile->isChecked() ? (optFileOption[1]->isChecked() ? 2 : 1) : 0;
    // Clears the progress of any earlier run, so the new settings start with no samples counted.
    tm.lasttime = 0;
    tm.count = 0;
    if (st_.status.run_cal_mode == 1 && runCalToggle_) runCalToggle_();
    // Must come before accept(): hiding the dialog can take the focus from a text box, and
    // unloaded_ has to be set by then.
    unload();
    accept();
}

void TimedMeasureSetup::cmdCancel_Click() {
    // A value outside the 0 to 2 range that OK stores, so a cancelled setup can be told from one
    // accepted without a file.
    echo_.tminfo.savemode = -1;
    unload();
    reject();
}

// ---- Reading values monitor ----

ReadingMonitor::ReadingMonitor(EchoProfiles& echo, LinkState& st, const Definitions& defs,
                               std::function<std::string()> unitsCaption, std::string productDisplayName,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), echo_(echo), st_(st), defs_(defs), units_(std::move(unitsCaption)),
      display_(std::move(productDisplayName)) {
    // The places and fonts set below are starting values. Once the window gets its first resize
    // event, layOut works them out afresh from the actual size.
    setObjectName(QStringLiteral("frmReading"));
    setWindowTitle(QStringLiteral("Reading Values Monitor"));
    setAutoFillBackground(true);
    Label1 = new QLabel(QStringLiteral("Reading Distance      Point:"), this);
    Label1->setFont(Font("Arial", 21.75));
    Label1->setGeometry(R(600, 90, 5295, 525));
    cmbPoint = new QComboBox(this);
    for (int i = 1; i <= 10; ++i) cmbPoint->addItem(QString::number(i));
    cmbPoint->setGeometry(R(6060, 210, 615, 315));
    // The read-outs are centred across; like the titles, their text starts at
    // the top of its place, so a title never runs into the reading below it.
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDistance = new QLabel(QStringLiteral("10.8 ft"), this);
    lblDistance->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblDistance->setFont(Font("Arial", 72));
    lblDistance->setGeometry(R(210, 660, 6855, 1575));
    Label2 = new QLabel(QStringLiteral("mA Output"), this);
    Label2->setFont(Font("Arial", 21.75));
    Label2->setGeometry(R(780, 2430, 2415, 525));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblOutput = new QLabel(QStringLiteral("4.567 mA"), this);
    lblOutput->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblOutput->setFont(Font("Arial", 72));
    lblOutput->setGeometry(R(210, 3030, 6855, 1575));
    move(Px(60), Px(345));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(Px(7200), Px(4830));

    st_.window_flags[WF_READING_MONITOR] = true;
    // The ten points added above are a fallback for definitions that give no count.
    if (defs_.nr_of_points > 0) {
        cmbPoint->clear();
        for (int i = 1; i <= defs_.nr_of_points; ++i) cmbPoint->addItem(QString::number(i));
    }
    // Without mA outputs the lower half has nothing to show, so it is hidden and the window
    // halved. LayoutReadingMonitor allows for this by doubling the height it reckons with.
    if (defs_.nr_of_mA_outs == 0) {
        lblOutput->hide();
        Label2->hide();
        resize(width(), height() / 2);
    }
    cmbPoint->setCurrentIndex(0);
    RefreshDisplay();
    // The activated signal comes only from a choice by the user, so filling the list or setting
    // its index in code does not trigger a refresh.
    connect(cmbPoint, &QComboBox::activated, this, [this] { RefreshDisplay(); });
}

ReadingMonitor::~ReadingMonitor() {
    // A closed monitor has already cleared its flag. Skipping it here keeps a late deletion from
    // clearing the flag of another monitor opened since.
    if (!unloaded_) st_.window_flags[WF_READING_MONITOR] = false;
}

void ReadingMonitor::closeEvent(QCloseEvent* event) {
    unloaded_ = true;
    st_.window_flags[WF_READING_MONITOR] = false;
    QWidget::closeEvent(event);
}

void ReadingMonitor::SetReadValues(const std::string& smAOutput, const std::string& sDistance) {
    lblDistance->setText(fromAnsi(sDistance));
    lblOutput->setText(fromAnsi(smAOutput));
    fitFonts();  // a longer reading may need a smaller font to stay whole
}

void ReadingMonitor::ReadDstAndmA() {
    // List rows count from 0 and points from 1, so the first row reads point 1.
    const int p = cmbPoint->currentIndex() + 1;
    auto read = [&](const std::string& name, double& into) {
        // A parameter the definitions do not know leaves the previous reading in place; one that
        // is known but yields no number is shown as 0.
        if (defs_.getdynactlbyname(name) <= 0) return;
        into = ParameterNumber(defs_, name, p).value_or(0);
    };
    read(MaParameterName(display_), echo_.reading.read_mA);
    read("P923", echo_.reading.read_distance);
}

// Reads first and then formats, since the texts are made from the values ReadDstAndmA has just
// stored. The units are asked for on each refresh, so a changed caption shows up the next time.
void ReadingMonitor::RefreshDisplay() {
    ReadDstAndmA();
    SetReadValues(ReadingText(echo_.reading.read_mA, "mA"),
                  ReadingText(echo_.reading.read_distance, " " + (units_ ? units_() : std::string())));
}

void ReadingMonitor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A minimised window has no useful size to lay out for, so the last layout is kept until it is
    // restored.
    if (isMinimized() || windowFrame(this)->isMinimized()) return;
    layOut();
}

void ReadingMonitor::layOut() {
    // The proportions go by the window's outer size (its frame in the
    // workspace, else the window with its border).
    // Taken from the window's own size and its border, which stay in step
    // (the frame follows the window a moment later).
    QWidget* frame = windowFrame(this);
    // A top-level window adds its border, the difference between frame and inner geometry. Inside
    // a workspace frame the frame's margins are added instead.
    const QSize outer = frame == this ? size() + (frameGeometry().size() - geometry().size())
                                      : size().grownBy(frame->contentsMargins());
    layout_ = LayoutReadingMonitor(outer, size(), cmbPoint->height(), defs_.nr_of_mA_outs != 0);
    Label1->setGeometry(layout_.Label1);
    cmbPoint->move(layout_.cmbPoint);
    Label2->setGeometry(layout_.Label2);
    lblDistance->setGeometry(layout_.lblDistance);
    lblOutput->setGeometry(layout_.lblOutput);
    // Comes last because fitFonts reads the positions and sizes just given to the controls.
    fitFonts();
}

void ReadingMonitor::fitFonts() {
    auto fit = [](QLabel* l, double points, int width, int height) {
        // Before the first layOut both point sizes are 0, as when the constructor refreshes the
        // display; the fonts set there then stay as they are.
        if (points <= 0) return;
        const QRect r = l->contentsRect();
        QFont f = l->font();
        // The smaller of the given space and the label's own contents is used, because the layout
        // may have cut the label off at the window's edge.
        f.setPointSizeF(FittingPointSize(*l, l->text(), std::min(width, r.width()), std::min(height, r.height()), points));
        l->setFont(f);
    };
    // The title ends before the point list that stands on its right part,
    // and above the distance read-out whose place begins inside its own.
    fit(Label1, layout_.titlePoints, cmbPoint->x() - Label1->x() - 4, lblDistance->y() - Label1->y() - 1);
    fit(Label2, layout_.titlePoints, Label2->width(), lblOutput->y() - Label2->y() - 1);
    fit(lblDistance, layout_.readoutPoints, lblDistance->width(), lblDistance->height());
    fit(lblOutput, layout_.readoutPoints, lblOutput->width(), lblOutput->height());
}

ReadingLayout LayoutReadingMonitor(QSize outerPx, QSize clientPx, int pointListHeightPx, bool hasMaOutput) {
    constexpr int kTwips = 15;
    // w, h and s in twips, as whole numbers.
    const int w = outerPx.width() * kTwips;
    // An outer size of 480 x 322 with mA output gives w = 7200 and h = 4830 - 400 = 4430. Without
    // it, a height of 161 is doubled to 4830, so the distance part fills a window half as high in
    // much the same proportions.
    const int h = hasMaOutput ? outerPx.height() * kTwips - 400 : outerPx.height() * kTwips * 2;
    // s sets the font sizes from the tighter direction. A window narrower than it is high goes by
    // 0.6 of its width: w = 3600 with h = 4430 gives s = 2160.
    const int s = w < h ? static_cast<int>(std::lround(w * 0.6)) : h;
    auto px = [](double twips) { return static_cast<int>(std::lround(twips / kTwips)); };
    // The proportions go by the outer size; a place that would reach past the
    // window's own area (in a small window the title bar takes a large
    // share) ends at its edge.
    const QRect client(QPoint(0, 0), clientPx);
    auto rect = [&](double height, double width, double left, double top) {
        // Negative sizes are raised to 0 before clipping, so a very low window cannot produce an
        // inverted rectangle.
        return QRect(px(left), px(top), std::max(0, px(width)), std::max(0, px(height))).intersected(client);
    };
    ReadingLayout l;
    l.Label1 = rect(h / 8.0, w * 0.7, w * 0.1, h * 0.03);
    // Only a position, so it is not clipped as the rectangles are. With h = 4430 and a list 21
    // pixels high, the top is (132.9 + 71.2) / 15, rounded to 14 pixels.
    l.cmbPoint = QPoint(px(w * 0.7), px(h * 0.03 + (h - pointListHeightPx * kTwips / 2.0) / 60));
    l.Label2 = rect(h / 8.0, w * 0.7, w * 0.1, h * 0.5);
    l.lblDistance = rect(h * 0.3, w * 0.9, w / 20.0, h / 8.0);
    l.lblOutput = rect(h / 4.0, w * 0.9, w / 20.0, h * 0.7);
    // Read-outs may be four times as large as titles: s = 4430 gives about 14.8 and 59.1 points.
    // These are upper limits that fitFonts lowers when a text needs more room.
    l.titlePoints = s / 300.0;
    l.readoutPoints = s / 75.0;
    return l;
}

double FittingPointSize(const QLabel& label, const QString& text, int width, int height, double maxPoints) {
    constexpr double kSmallest = 1.0;
    // An empty text has nothing to measure, and a limit of one point or less leaves nothing to
    // search; the result is never below one point.
    if (maxPoints <= kSmallest || text.isEmpty()) return std::max(kSmallest, maxPoints);
    QFont f = label.font();
    // Measures with the label's own alignment. It changes the shared font f, which is why the size
    // is set again before the metrics for the guess are taken.
    auto fits = [&](double points) {
        f.setPointSizeF(points);
        const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, width, height), label.alignment(), text);
        return need.width() <= width && need.height() <= height;
    };
    if (fits(maxPoints)) return maxPoints;
    // Text size grows about in step with the point size: start from the
    // proportional guess, then step down until it fits.
    f.setPointSizeF(maxPoints);
    const QFontMetrics fm(f);
    // The tighter direction decides. A text 600 x 90 pixels at 60 points, to fit 432 x 89, gives a
    // ratio of 0.72 and a first guess of 43.2 points. The lower bound of 1.0 avoids dividing by
    // zero.
    const double ratio = std::min(width / std::max(1.0, double(fm.horizontalAdvance(text))),
                                  height / std::max(1.0, double(fm.height())));
    // Each further step takes off 5 percent, so 43.2 is followed by about 41.0. The search ends at
    // one point even if the text still does not fit, so a space of zero or less cannot make it run
    // on.
    double points = std::max(kSmallest, maxPoints * ratio);
    while (points > kSmallest && !fits(points)) points = std::max(kSmallest, points * 0.95);
    return points;
}

} // namespace kv::echo
