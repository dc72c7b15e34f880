/*
 * Lets the user store the current profile in one of six reference slots and choose what the echo
 * views draw, working directly on echo_.refs. Slot k appears twice, at index k on the storage page
 * and k + 6 on the display page, and the two copies are kept alike. The TVT, time-axis and
 * processed boxes write to the store as they are toggled, and a description does so when its field
 * loses focus; the save slot and the shown profiles wait for Apply or OK. Widgets must be built,
 * then loaded, then connected, or the loading itself would count as user input.
 */
#include "views/EchoDisplayOptions.h"

#include "ChildWindow.h"
#include "StoredProfiles.h"
#include "VelmoraText.h"

#include <Windows1252.h>

#include <QCheckBox>
#include <QCursor>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace kv::echo {

namespace {

// Strips spaces only; tabs stay. Once a first non-blank is found, the search for the last one
// cannot fail. For "  ab " the first is at 2 and the last at 3, so two characters are taken from
// 2.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Zero-based index into a slot's lines. Form_Load tests the same line with a literal 6, so the two
// have to change together.
constexpr int kCommentLine = 6;

} // namespace

// The length test guarantees that offset 31 exists, as substr throws when its start lies past the
// end. The count of 20 is an upper limit: a line of 40 characters yields the last 9, before
// trimming.
std::string SlotTimeText(const TVelmoraFile& slot) {
    const std::string& line = slot.lines[1];
    if (line.size() < 32) return {};
    return Trim(line.substr(31, 20));
}

// The size test also keeps 30 - s.size() from wrapping round, since it is unsigned. "Tank A" has 6
// characters and gets 24 blanks. A description read back and written again keeps its length,
// because the padding is already in it.
std::string DescriptionLine(const std::string& text) {
    std::string s = text;
    if (s.size() < 30) s.append(30 - s.size(), ' ');
    return label_comment + s;
}

// The padding blanks added by DescriptionLine come back with the text, so the edit fields show
// them too. A line holding nothing after its first eight characters gives an empty string.
std::string SlotDescription(const TVelmoraFile& slot) {
    const std::string& line = slot.lines[kCommentLine];
    return line.size() > 8 ? line.substr(8) : std::string();
}

bool WriteSlotDescription(TVelmoraFile& slot, const std::string& text) {
    if (slot.lines[kCommentLine].empty()) return false;
    slot.lines[kCommentLine] = DescriptionLine(text);
    return true;
}

// The echo and link state are kept by reference and must outlive the dialog. Either redraw
// callback may be empty; each use tests for that.
EchoDisplayOptions::EchoDisplayOptions(EchoProfiles& echo, const LinkState& st, std::function<void()> redrawVertical,
                                       std::function<void()> redrawHorizontal, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      echo_(echo), st_(st), redrawVertical_(std::move(redrawVertical)),
      redrawHorizontal_(std::move(redrawHorizontal)) {
    setObjectName(QStringLiteral("frmEchoDispOpt"));
    setWindowTitle(QString::fromLatin1(kDisplayOptionsCaption));
    auto* top = new QVBoxLayout(this);
    top->addWidget(buildTabs());
    top->addWidget(buildStoragePage());
    top->addWidget(buildDisplayPage());
    top->addLayout(buildButtonsRow());

    // Installed on all twelve description fields, so that eventFilter sees them lose focus and can
    // write their text to the slot.
    for (auto* t : txtProfileRefSave) t->installEventFilter(this);
    // Has to run before connectControls: setChecked emits toggled when the state changes, which
    // would write to the store while it is still being read.
    Form_Load();

    connectControls();
    tbsOptions->setCurrentIndex(0);
    // Tab 0 is already current at this point, so setCurrentIndex(0) emits no change. This direct
    // call is what hides the second page.
    tbsOptions_Click();
}

// A QTabBar has no pages of its own. The two frames are ordinary widgets below it, shown and
// hidden by tbsOptions_Click, so the order of the tabs must match the order in Frame1.
QTabBar* EchoDisplayOptions::buildTabs() {
    tbsOptions = new QTabBar(this);
    tbsOptions->addTab(QStringLiteral("Profile Storage"));
    tbsOptions->setTabToolTip(0, QStringLiteral("Choose Reference Used for Storage of Current Profile"));
    tbsOptions->addTab(QStringLiteral("Profile Display"));
    tbsOptions->setTabToolTip(1, QStringLiteral("Choose How the Profiles Should Be Displayed"));
    return tbsOptions;
}

// Grid rows: heading 0, column titles 1, slots 2 to 7 (k + 2), Apply 8. The radio buttons share
// one parent, which makes them exclusive, so at most one slot can be chosen for saving.
QWidget* EchoDisplayOptions::buildStoragePage() {
    Frame1[0] = new QWidget(this);
    auto* g0 = new QGridLayout(Frame1[0]);
    auto* h0 = new QLabel(QStringLiteral("Select location to save most recent profile:"), Frame1[0]);
    QFont f0 = h0->font();
    f0.setItalic(true);
    f0.setPointSizeF(14.25);
    h0->setFont(f0);
    g0->addWidget(h0, 0, 0, 1, 3);
    g0->addWidget(new QLabel(QStringLiteral("Reference Number"), Frame1[0]), 1, 0);
    g0->addWidget(new QLabel(QStringLiteral("User Description"), Frame1[0]), 1, 1);
    g0->addWidget(new QLabel(QStringLiteral("Time/Date"), Frame1[0]), 1, 2);
    for (int k = 0; k < 6; ++k) {
        optProfileSave[k] = new QRadioButton(QStringLiteral("#%1").arg(k + 1), Frame1[0]);
        txtProfileRefSave[k] = new QLineEdit(QStringLiteral(" "), Frame1[0]);
        lblTime[k] = new QLabel(Frame1[0]);
        lblTime[k]->setMinimumWidth(150);
        g0->addWidget(optProfileSave[k], k + 2, 0);
        g0->addWidget(txtProfileRefSave[k], k + 2, 1);
        g0->addWidget(lblTime[k], k + 2, 2);
    }
    cmdApply = new QPushButton(QStringLiteral("Apply"), Frame1[0]);
    cmdApply->setToolTip(QStringLiteral("Apply changes for this page"));
    g0->addWidget(cmdApply, 8, 2);
    return Frame1[0];
}

// The two sets of check boxes number the most recent profile differently: it is chkTVT[0], with
// reference k at k + 1, but entry 6 of profile_shown, with reference k at k.
QWidget* EchoDisplayOptions::buildDisplayPage() {
    Frame1[1] = new QWidget(this);
    auto* g1 = new QGridLayout(Frame1[1]);
    auto* h1 = new QLabel(QStringLiteral("Select the profiles to be displayed:"), Frame1[1]);
    QFont f1 = h1->font();
    f1.setItalic(true);
    f1.setBold(true);
    f1.setPointSizeF(12);
    h1->setFont(f1);
    g1->addWidget(h1, 0, 0, 1, 4);
    g1->addWidget(new QLabel(QStringLiteral("User Description"), Frame1[1]), 1, 1);
    g1->addWidget(new QLabel(QStringLiteral("Time/Date"), Frame1[1]), 1, 2);
    g1->addWidget(new QLabel(QStringLiteral("Show TVT"), Frame1[1]), 1, 3);
    for (int k = 0; k < 6; ++k) {
        chkProfileDisplay[k] = new QCheckBox(QStringLiteral("Reference #%1").arg(k + 1), Frame1[1]);
        const std::uint32_t c = kReferenceEchoColours[static_cast<std::size_t>(k)];
        // Six hexadecimal digits with leading zeros, as a style sheet colour needs: 0x0000FF
        // becomes "#0000ff", where unpadded it would be "#ff".
        chkProfileDisplay[k]->setStyleSheet(QStringLiteral("color: #%1").arg(c, 6, 16, QLatin1Char('0')));
        txtProfileRefSave[k + 6] = new QLineEdit(QStringLiteral(" "), Frame1[1]);
        lblTime[k + 6] = new QLabel(Frame1[1]);
        lblTime[k + 6]->setMinimumWidth(150);
        lblTime[k + 6]->setToolTip(QStringLiteral("Right click to make this profile the current one"));
        // A QLabel has no signal for a mouse press, so the right click is caught in eventFilter.
        lblTime[k + 6]->installEventFilter(this);
        chkTVT[k + 1] = new QCheckBox(Frame1[1]);
        g1->addWidget(chkProfileDisplay[k], k + 2, 0);
        g1->addWidget(txtProfileRefSave[k + 6], k + 2, 1);
        g1->addWidget(lblTime[k + 6], k + 2, 2);
        g1->addWidget(chkTVT[k + 1], k + 2, 3);
    }
    chkProfileMostRecent = new QCheckBox(QStringLiteral("Most Recent"), Frame1[1]);
    chkTVT[0] = new QCheckBox(QStringLiteral("ShowTVT"), Frame1[1]);
    chkXTime = new QCheckBox(QStringLiteral("Time as X axis"), Frame1[1]);
    chkProcessed = new QCheckBox(QStringLiteral("Show Processed"), Frame1[1]);
    cmdDispApply = new QPushButton(QStringLiteral("Apply"), Frame1[1]);
    g1->addWidget(chkProfileMostRecent, 8, 0);
    g1->addWidget(chkTVT[0], 8, 3);
    g1->addWidget(chkXTime, 9, 0);
    g1->addWidget(chkProcessed, 9, 1);
    g1->addWidget(cmdDispApply, 9, 3);
    return Frame1[1];
}

QHBoxLayout* EchoDisplayOptions::buildButtonsRow() {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setToolTip(QStringLiteral("Close dialog and save changes"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setToolTip(QStringLiteral("Close dialog and discard changes"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    return buttons;
}

// Most of these handlers only forward to a method. The toggled handlers write straight into
// echo_.refs and fire for changes made by code as well as by the user.
void EchoDisplayOptions::connectControls() {
    connect(tbsOptions, &QTabBar::currentChanged, this, [this] { tbsOptions_Click(); });
    // The index is captured by value, since the handlers run long after the loop has ended.
    for (int i = 0; i < 7; ++i)
        connect(chkTVT[i], &QCheckBox::toggled, this,
                [this, i](bool on) { echo_.refs.tvt_shown[static_cast<std::size_t>(i)] = on; });
    connect(chkXTime, &QCheckBox::toggled, this, [this](bool on) { echo_.refs.time_x_axis = on; });
    connect(chkProcessed, &QCheckBox::toggled, this, [this](bool on) { echo_.refs.show_processed = on; });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdDispApply, &QPushButton::clicked, this, [this] { cmdDispApply_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Fills both pages from the store without changing it. If ref_save_slot is outside 0 to 5 no radio
// button is checked, and Apply and OK then leave the save slot as it is.
void EchoDisplayOptions::Form_Load() {
    const ReferenceStore& refs = echo_.refs;
    for (int k = 0; k < 6; ++k) {
        const TVelmoraFile& slot = refs.ref_profiles[static_cast<std::size_t>(k)];
        optProfileSave[k]->setChecked(k == refs.ref_save_slot);
        const QString time = fromAnsi(SlotTimeText(slot));
        lblTime[k]->setText(time);
        lblTime[k + 6]->setText(time);
        if (!slot.lines[6].empty()) {
            const QString d = fromAnsi(SlotDescription(slot));
            txtProfileRefSave[k]->setText(d);
            txtProfileRefSave[k + 6]->setText(d);
        }
        chkProfileDisplay[k]->setChecked(refs.profile_shown[static_cast<std::size_t>(k)]);
        chkTVT[k + 1]->setChecked(refs.tvt_shown[static_cast<std::size_t>(k + 1)]);
    }
    chkProfileMostRecent->setChecked(refs.profile_shown[6]);
    chkTVT[0]->setChecked(refs.tvt_shown[0]);
    chkXTime->setChecked(refs.time_x_axis);
    chkProcessed->setChecked(refs.show_processed);
    // The box still shows the stored setting when there is no valid processed echo; it just cannot
    // be changed.
    chkProcessed->setEnabled(echo_.pecho.valid);
}

void EchoDisplayOptions::tbsOptions_Click() {
    for (int i = 0; i < 2; ++i) Frame1[static_cast<std::size_t>(i)]->setVisible(tbsOptions->currentIndex() == i);
}

// Called before the redraw callbacks, so that the new choice is in the store by the time they run.
void EchoDisplayOptions::readShown() {
    for (int k = 0; k < 6; ++k) echo_.refs.profile_shown[static_cast<std::size_t>(k)] = chkProfileDisplay[k]->isChecked();
    echo_.refs.profile_shown[6] = chkProfileMostRecent->isChecked();
}

void EchoDisplayOptions::cmdApply_Click() {
    for (int k = 0; k < 6; ++k) {
        if (!optProfileSave[k]->isChecked()) continue;
        echo_.refs.ref_save_slot = static_cast<std::int16_t>(k);
        echo_.refs.SaveReference(static_cast<std::int16_t>(k), echo_.cur_profile);
        TVelmoraFile& slot = echo_.refs.ref_profiles[static_cast<std::size_t>(k)];
        lblTime[k]->setText(fromAnsi(SlotTimeText(slot)));
        lblTime[k + 6]->setText(lblTime[k]->text());
        WriteSlotDescription(slot, toAnsi(txtProfileRefSave[k]->text()));
    }
}

// The choice is stored even when there is nothing to draw; the redraws need both a valid threshold
// curve and a valid raw echo. The horizontal callback also needs its view's window flag.
void EchoDisplayOptions::cmdDispApply_Click() {
    readShown();
    if (!(echo_.tvt.valid && echo_.raw.valid)) return;
    if (redrawVertical_) redrawVertical_();
    if (st_.window_flags[WF_HORIZ_ECHO] && redrawHorizontal_) redrawHorizontal_();
}

// Records which slot is selected but does not copy the profile into it; only Apply does that.
void EchoDisplayOptions::cmdOK_Click() {
    for (int k = 0; k < 6; ++k)
        if (optProfileSave[k]->isChecked()) echo_.refs.ref_save_slot = static_cast<std::int16_t>(k);
    readShown();
    if (redrawVertical_) redrawVertical_();
    if (st_.window_flags[WF_HORIZ_ECHO] && redrawHorizontal_) redrawHorizontal_();
    accept();
}

// Labels 0 to 5, on the storage page, have no menu. Label 8 stands for slot 2, shown as "Reference
// #3". popup_label is set before anything opens because mnuMakeMostRecent_Click reads the slot
// from it.
void EchoDisplayOptions::lblTime_MouseDown(int index, int button) {
    if (button != 2 || index < 6 || index > 11) return;
    popup_label = static_cast<std::int16_t>(index);
    if (!echo_.refs.ref_profiles[static_cast<std::size_t>(index - 6)].valid) return;
    // A caller that sets popup takes over the menu entirely, and has to call
    // mnuMakeMostRecent_Click itself for the choice to take effect.
    if (popup) {
        popup();
        return;
    }
    QMenu menu(this);
    QAction* make = menu.addAction(QStringLiteral("Make this profile Most Recent"));
    // exec blocks until the menu closes and returns null when it is dismissed, which never equals
    // make.
    if (menu.exec(QCursor::pos()) == make) mnuMakeMostRecent_Click();
}

// Needs popup_label in 6 to 11, as lblTime_MouseDown leaves it. The reference is fetched into
// cur_profile first, then the curves are derived again from it, so that they belong to the same
// profile. No redraw is started here.
void EchoDisplayOptions::mnuMakeMostRecent_Click() {
    echo_.refs.GetReference(static_cast<std::int16_t>(popup_label - 6), echo_.cur_profile);
    echo_.ExtractRawAndTvt(echo_.cur_profile, echo_.tvt, echo_.raw, echo_.pecho);
}

// Index 2 and index 8 both mean slot 2: the text goes into that slot and then into the twin field
// on the other page. setText moves no focus, so this does not call itself again.
void EchoDisplayOptions::txtProfileRefSave_LostFocus(int index) {
    const int k = index < 6 ? index : index - 6;
    const std::string text = toAnsi(txtProfileRefSave[static_cast<std::size_t>(index)]->text());
    WriteSlotDescription(echo_.refs.ref_profiles[static_cast<std::size_t>(k)], text);
    const int twin = index < 6 ? index + 6 : index - 6;
    txtProfileRefSave[static_cast<std::size_t>(twin)]->setText(txtProfileRefSave[static_cast<std::size_t>(index)]->text());
}

void EchoDisplayOptions::showEvent(QShowEvent* event) {
    centreOnScreen(this);
    QDialog::showEvent(event);
}

// Ctrl+Tab steps through the tabs and wraps: (0 + 1) % 2 is 1, (1 + 1) % 2 is 0. Changing the
// index emits currentChanged, which swaps the page.
void EchoDisplayOptions::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + 1) % tbsOptions->count());
        return;
    }
    QDialog::keyPressEvent(event);
}

// Watches the events without consuming them: they go on to the base class, so the edit fields
// still do their own focus handling.
bool EchoDisplayOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 6; i < 12; ++i)
            if (watched == lblTime[static_cast<std::size_t>(i)]) {
                const auto* me = static_cast<QMouseEvent*>(event);
                // Button codes as lblTime_MouseDown takes them: 1 left, 2 right, 4 for the others.
                lblTime_MouseDown(i, me->button() == Qt::RightButton ? 2 : me->button() == Qt::LeftButton ? 1 : 4);
            }
    } else if (event->type() == QEvent::FocusOut) {
        // Focus is also lost when another window becomes active, so the same text can be written
        // several times; that gives the same line again.
        for (int i = 0; i < 12; ++i)
            if (watched == txtProfileRefSave[static_cast<std::size_t>(i)]) txtProfileRefSave_LostFocus(i);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv::echo
