/*
 * Shows a modal dialog in which the user picks online or offline operation and, for offline, the
 * hardware options, and turns the choice into product option flags. A caller goes through the
 * holder, which creates the dialog on first use and shows the same one again later, so earlier
 * choices are still set. Clicks only change which controls are enabled. OK converts the state of
 * the controls and stores it through target_, which points to the caller's flags while exec()
 * runs. Escape and close requests are refused, so the user has to answer with OK.
 */
#include "views/FeaturesDialog.h"

#include "ChildWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

namespace {
QRadioButton* radio(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QRadioButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
QCheckBox* check(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QCheckBox(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

// CustomizeWindowHint drops the default window decorations and WindowTitleHint brings back just
// the title bar, so no close button is requested.
FeaturesDialog::FeaturesDialog(QWidget* parent, std::function<void(int)> help)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), help_(std::move(help))
{
    setObjectName(QStringLiteral("frmFeaturesForRaradiz"));
    setWindowTitle(QStringLiteral("VQK 500 Phase II"));
    setModal(true);

    auto* frame1 = new QGroupBox(QStringLiteral("Features and Hardware Options"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    OnlineRB_ = radio("OnlineRB", "Values will be obtained from instrument when you request Online operation", frame1);
    OfflineRB_ = radio("OfflineRB", "Set values below for Offline operation", frame1);
    // Two separate groups, this one and boardGroup below, keep the choice of operation and the
    // choice of board independent: selecting a board does not clear the online or offline button.
    auto* choiceGroup = new QButtonGroup(this);
    choiceGroup->addButton(OnlineRB_);
    choiceGroup->addButton(OfflineRB_);
    DualPointOperationCB_ = check("DualPointOperationCB", "Dual Point Operation", frame1);
    DataLoggingCB_ = check("DataLoggingCB", "Data Logging (requires Expansion Memory in VQK500)", frame1);
    AuxiliaryHardwareCB_ = check("AuxiliaryHardwareCB", "Auxiliary Hardware Options", frame1);

    auto* frame2 = new QGroupBox(frame1);
    frame2->setObjectName(QStringLiteral("Frame2"));
    // Names and texts belong together by position, and that position is also the board number that
    // choice() returns. Changing the order in one list alone would label a board with another
    // one's text.
    static const char* const kBoardNames[5] = {"DigitalInputBoardRB", "AnalogInputOutputBoardRB",
                                               "AnalogInputBoardRB", "AnalogOutputBoardRB",
                                               "SuperInputOutputBoardRB"};
    static const char* const kBoardTexts[5] = {"8 Digital Inputs", "2 Analog Inputs / 2 Analog Outputs",
                                               "4 Analog Inputs", "4 Analog Outputs",
                                               "8 Digital Inputs / 2 Analog Inputs / 2 Analog Outputs"};
    auto* boardGroup = new QButtonGroup(this);
    auto* f2 = new QVBoxLayout(frame2);
    for (int i = 0; i < 5; ++i) {
        boards_[i] = radio(kBoardNames[i], kBoardTexts[i], frame2);
        boardGroup->addButton(boards_[i], i);
        f2->addWidget(boards_[i]);
    }

    auto* f1 = new QVBoxLayout(frame1);
    f1->addWidget(OnlineRB_);
    f1->addWidget(OfflineRB_);
    // Puts a widget in a row of its own behind a gap. The steps of 24 and 48 show that the options
    // belong to offline operation and the boards to the auxiliary hardware box.
    auto indented = [&](QWidget* w, int indent) {
        auto* row = new QHBoxLayout;
        row->addSpacing(indent);
        row->addWidget(w);
        f1->addLayout(row);
    };
    indented(DualPointOperationCB_, 24);
    indented(DataLoggingCB_, 24);
    indented(AuxiliaryHardwareCB_, 24);
    indented(frame2, 48);

    cmdHelp_ = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp_->setObjectName(QStringLiteral("cmdHelp"));
    // A button in a QDialog is an automatic default unless told otherwise. Switching that off for
    // Help leaves the Enter key to OK.
    cmdHelp_->setAutoDefault(false);
    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdHelp_);
    buttons->addWidget(cmdOK_);

    auto* top = new QVBoxLayout(this);
    top->addWidget(frame1);
    top->addLayout(buttons);
    makeFixedDialog(this, false);  // fixed border, no close box

    // clicked is sent for user clicks and not for setChecked(), so code that changes a button must
    // set the enabled states itself.
    connect(OnlineRB_, &QRadioButton::clicked, this, [this] { OnlineRB_Click(); });
    connect(OfflineRB_, &QRadioButton::clicked, this, [this] { OfflineRB_Click(); });
    connect(AuxiliaryHardwareCB_, &QCheckBox::clicked, this, [this] { AuxiliaryHardwareCB_Click(); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdHelp_, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });

    // The state of a new dialog: the off-line choice, the boxes clear and
    // enabled, no board selected and the boards disabled.
    OfflineRB_->setChecked(true);
    // Called directly because the setChecked() above does not run the click handler.
    setBoardsEnabled(false);
}

// Reads the check marks whether or not the controls are enabled. With online chosen, boxes ticked
// earlier are still reported as ticked. If no board is selected, board keeps the initial value
// from FeaturesChoice.
FeaturesChoice FeaturesDialog::choice() const
{
    FeaturesChoice c;
    c.online = OnlineRB_->isChecked();
    c.dualPoint = DualPointOperationCB_->isChecked();
    c.dataLogging = DataLoggingCB_->isChecked();
    c.auxiliary = AuxiliaryHardwareCB_->isChecked();
    for (int i = 0; i < 5; ++i)
        if (boards_[i]->isChecked()) c.board = i;
    return c;
}

void FeaturesDialog::setBoardsEnabled(bool on)
{
    for (QRadioButton* b : boards_) b->setEnabled(on);
}

// Changes only what can be used and leaves every check mark alone. With offline and auxiliary
// hardware chosen the boards are enabled; a click on online disables all of them, and going back
// to offline brings the same selection back.
void FeaturesDialog::applyEnabling()
{
    const bool offline = OfflineRB_->isChecked();
    DualPointOperationCB_->setEnabled(offline);
    DataLoggingCB_->setEnabled(offline);
    AuxiliaryHardwareCB_->setEnabled(offline);
    setBoardsEnabled(offline && AuxiliaryHardwareCB_->isChecked());
}

void FeaturesDialog::OnlineRB_Click() { applyEnabling(); }
void FeaturesDialog::OfflineRB_Click() { applyEnabling(); }

// Need not look at the offline button: this box is disabled while online is chosen, so a user can
// click it only in offline operation.
void FeaturesDialog::AuxiliaryHardwareCB_Click() { setBoardsEnabled(AuxiliaryHardwareCB_->isChecked()); }

void FeaturesDialog::cmdOK_Click()
{
    // The flags are stored before done() ends exec(), so the caller finds them filled in on
    // return. target_ is null if the dialog was not opened through runFeaturesDialog.
    if (target_) *target_ = FlagsFromFeaturesChoice(choice());
    // Raised only around done(), so that a close event caused by it passes closeEvent, while later
    // ones are refused again.
    closingByOk_ = true;
    done(QDialog::Accepted);  // hidden, not destroyed: the next showing keeps the state
    closingByOk_ = false;
    // Handles waiting events, such as repainting what the dialog had covered, before the click
    // handler returns and exec() can end.
    QApplication::processEvents();
}

void FeaturesDialog::cmdHelp_Click()
{
    // The help function may be left empty; calling an empty std::function would throw.
    if (help_) help_(kHelpContextId);
}

// exec() blocks until the dialog is done, so the pointer to the caller's flags is valid for as
// long as it is set. The flags are output only: their old value is not loaded into the controls,
// which show the state of the last showing.
void FeaturesDialog::runFeaturesDialog(ProductOptionFlags& flags)
{
    target_ = &flags;
    exec();
    target_ = nullptr;
}

void FeaturesDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // OK is the only way out
        return;
    }
    // Other keys keep their usual effect in a QDialog, such as Enter pressing the default button.
    QDialog::keyPressEvent(event);
}

// An ignored close event leaves the window open. The only one let through is the one that comes
// while OK is ending the dialog.
void FeaturesDialog::closeEvent(QCloseEvent* event)
{
    if (closingByOk_) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

// QDialog would end exec() here with a rejected result. OK is not affected, since it calls done()
// directly.
void FeaturesDialog::reject()
{
    // Neither Escape nor a close request leaves the dialog.
}

FeaturesDialogHolder::FeaturesDialogHolder(QWidget* parent, std::function<void(int)> help)
    : parent_(parent), help_(std::move(help))
{
}

FeaturesDialogHolder::~FeaturesDialogHolder()
{
    // A dialog with a parent goes with its parent.
    if (dialog_ && !dialog_->parent()) delete dialog_.data();
}

// The dialog is created on the first call, and again if it has gone since. Otherwise the existing
// one is shown with the choices made last time.
void FeaturesDialogHolder::runFeaturesDialog(ProductOptionFlags& flags)
{
    if (!dialog_) dialog_ = new FeaturesDialog(parent_, help_);
    dialog_->runFeaturesDialog(flags);
}

} // namespace kv
