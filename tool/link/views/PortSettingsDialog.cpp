/*
 * Lets the user edit the serial port settings in a window that does not block the rest of the
 * program. The constructor builds the widgets and fills them from the port record. Edits stay in
 * the widgets until OK, when form() gathers them and ApplyPortSettings checks and applies them.
 * ShowCommProps is the way in and keeps to one open dialog through the caller's pointer.
 */
#include "views/PortSettingsDialog.h"

#include "Windows1252.h"
#include "ChildWindow.h"
#include "UserInteraction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv {

namespace {
// Returns the pointer with its own type, so a widget can be created, named and stored in one
// expression. Without a tip the widget's tool tip is left alone.
template <typename W>
W* named(W* w, const char* name, const char* tip = nullptr)
{
    w->setObjectName(QString::fromLatin1(name));
    if (tip) w->setToolTip(QString::fromLatin1(tip));
    return w;
}
QString q(const std::string& s) { return fromAnsi(s); }
} // namespace

// The port record, link and user interaction are kept as references. They must outlive the dialog,
// which stays open after the call that created it has returned.
PortSettingsDialog::PortSettingsDialog(COMMPORTINFO& comport, PortDialogLink& link, UserInteraction& ui,
                                       std::filesystem::path iniFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      comport_(comport), link_(link), ui_(ui), ini_(std::move(iniFile))
{
    setObjectName(QStringLiteral("frmCommProps"));
    setWindowTitle(QStringLiteral("CommPort Properties"));
    // close() therefore also destroys the dialog, so outside code should hold it through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* tabs = named(new QTabWidget(this), "tabSettings");
    auto* fra = named(new QWidget, "fraSettings");
    tabs->addTab(fra, QStringLiteral("Serial communication parameters"));

    // Baud Rate
    auto* speedBox = new QGroupBox(QStringLiteral("Baud Rate"), fra);
    cboSpeed_ = named(new QComboBox(speedBox), "cboSpeed", "match Baud Rate to that of instrument");
    cboSpeed_->setEditable(true);
    // Rates outside the list can be typed, but they are not added to it, so its rows keep matching
    // SpeedListItems.
    cboSpeed_->setInsertPolicy(QComboBox::NoInsert);
    (new QVBoxLayout(speedBox))->addWidget(cboSpeed_);

    // Connection Preferences
    auto* prefBox = new QGroupBox(QStringLiteral("Connection Preferences"), fra);
    cboDataBits_ = named(new QComboBox(prefBox), "cboDataBits", "Select # of bits per data character");
    cboParity_ = named(new QComboBox(prefBox), "cboParity", "match Parity to that of instrument");
    cboStopBits_ = named(new QComboBox(prefBox), "cboStopBits", "match Stop Bits with that of instrument");
    // The 2000 is only a first text; LoadPropertySettings replaces it before the dialog is shown.
    txtTimeout_ = named(new QLineEdit(QStringLiteral("2000"), prefBox), "txtTimeout",
                        "max. time in msec to wait for instrument modbus response");
    auto* pref = new QFormLayout(prefBox);
    pref->addRow(QStringLiteral("Data Bits:"), cboDataBits_);
    pref->addRow(QStringLiteral("Parity:"), cboParity_);
    pref->addRow(QStringLiteral("Stop Bits:"), cboStopBits_);
    pref->addRow(QStringLiteral("Timeout:"), txtTimeout_);

    // Port
    auto* portBox = new QGroupBox(QStringLiteral("&Port"), fra);
    cboPort_ = named(new QComboBox(portBox), "cboPort", "PC's serial comm. port connected to instrument");
    (new QVBoxLayout(portBox))->addWidget(cboPort_);

    // Flow Control
    auto* flowBox = new QGroupBox(QStringLiteral("&Flow Control"), fra);
    static const char* const kFlow[3] = {"None", "Xon/Xoff", "RTS"};
    auto* flow = new QGridLayout(flowBox);
    // The button's position is the flow value itself: 0 none, 1 Xon/Xoff, 2 RTS. The three share
    // one parent, so Qt lets only one be checked at a time.
    for (int i = 0; i < 3; ++i) {
        optFlow_[i] = new QRadioButton(QString::fromLatin1(kFlow[i]), flowBox);
        optFlow_[i]->setObjectName(QStringLiteral("optFlow%1").arg(i));
        flow->addWidget(optFlow_[i], i, 0);
        // The index is captured by value, as the loop variable is gone when the click comes. The
        // clicked signal is not sent by setChecked, only by the user's action.
        connect(optFlow_[i], &QRadioButton::clicked, this, [this, i] { optFlow_Click(i); });
    }
    optFlow_[0]->setToolTip(QStringLiteral("Select hardware (RTS), software or no flow control."));
    lblRtsKeyup_ = named(new QLabel(QStringLiteral("RTS Keyup:"), flowBox), "lblRtsKeyup");
    lblRtsKeydown_ = named(new QLabel(QStringLiteral("RTS Keydown:"), flowBox), "lblRtsKeydown");
    txtRtsKeyup_ = named(new QLineEdit(flowBox), "txtRtsKeyup", "time in msec after RTS is asserted before data is sent");
    txtRtsKeydown_ =
        named(new QLineEdit(flowBox), "txtRtsKeydown", "time in msec after last data before RTS de-assertion");
    flow->addWidget(lblRtsKeyup_, 0, 1);
    flow->addWidget(txtRtsKeyup_, 0, 2);
    flow->addWidget(lblRtsKeydown_, 1, 1);
    flow->addWidget(txtRtsKeydown_, 1, 2);

    auto* grid = new QGridLayout(fra);
    grid->addWidget(speedBox, 0, 0);
    grid->addWidget(portBox, 0, 1);
    grid->addWidget(prefBox, 1, 0);
    grid->addWidget(flowBox, 1, 1);

    cmdOK_ = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK", "Close dialog and save changes.");
    cmdOK_->setDefault(true);
    cmdCancel_ =
        named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel", "Close dialog and discard changes.");
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);

    auto* top = new QVBoxLayout(this);
    top->addWidget(tabs);
    top->addLayout(buttons);
    makeFixedDialog(this);

    // Must follow the building of all the widgets, since it writes to nearly every one of them.
    LoadPropertySettings();
}

void PortSettingsDialog::LoadPropertySettings()
{
    // Emptying the box first means that loading again does not double its rows.
    auto fill = [](QComboBox* box, const std::vector<std::string>& items) {
        box->clear();
        for (const std::string& s : items) box->addItem(q(s));
    };
    // The lists are filled before any selection, because an index has no effect on an empty box.
    fill(cboPort_, PortListItems());
    fill(cboSpeed_, SpeedListItems());
    fill(cboDataBits_, DataBitsListItems());
    fill(cboParity_, ParityListItems());
    fill(cboStopBits_, StopBitsListItems());

    const PortSettingsForm f = FormFromComport(comport_);
    cboSpeed_->setCurrentIndex(f.speedIndex);
    // Set after the index, since choosing a row overwrites the edit text. This way a rate that is
    // not in the list still appears.
    cboSpeed_->setEditText(q(f.speedText));
    cboParity_->setCurrentIndex(f.parityIndex);
    cboDataBits_->setCurrentIndex(f.dataBitsIndex);
    cboStopBits_->setCurrentIndex(f.stopBitsIndex);
    // The port number is used as the row number, and form() reads it back the same way, so the
    // order of PortListItems must not change on its own.
    cboPort_->setCurrentIndex(f.port);
    optFlow_[f.flow]->setChecked(true);
    // Called directly because checking the button in code sends no click, and form() would
    // otherwise not know the flow that was loaded.
    optFlow_Click(f.flow);
    txtTimeout_->setText(q(f.timeoutText));
    txtRtsKeyup_->setText(q(f.rtsKeyupText));
    txtRtsKeydown_->setText(q(f.rtsKeydownText));
    setRtsEnabled(f.flow == 2);
}

// Takes the entries as they stand, without checking them; that is left to ApplyPortSettings.
PortSettingsForm PortSettingsDialog::form() const
{
    PortSettingsForm f;
    f.port = cboPort_->currentIndex();
    f.speedText = toAnsi(cboSpeed_->currentText());
    // Looked up from the text, because the box's own index need not agree with a rate that was
    // typed in.
    f.speedIndex = ListIndexOf(SpeedListItems(), f.speedText);
    f.dataBitsIndex = cboDataBits_->currentIndex();
    f.parityIndex = cboParity_->currentIndex();
    f.stopBitsIndex = cboStopBits_->currentIndex();
    // Comes from the last optFlow_Click, not from the buttons, so each change of flow has to go
    // through that method.
    f.flow = chosen_flow_;
    f.timeoutText = toAnsi(txtTimeout_->text());
    f.rtsKeyupText = toAnsi(txtRtsKeyup_->text());
    f.rtsKeydownText = toAnsi(txtRtsKeydown_->text());
    return f;
}

// Disabling only greys the fields. Their text stays, and form() still returns it when the flow is
// not RTS.
void PortSettingsDialog::setRtsEnabled(bool on)
{
    txtRtsKeyup_->setEnabled(on);
    txtRtsKeydown_->setEnabled(on);
    lblRtsKeyup_->setEnabled(on);
    lblRtsKeydown_->setEnabled(on);
}

void PortSettingsDialog::optFlow_Click(int Index)
{
    chosen_flow_ = Index;
    // Only choice 2, RTS, uses the two key times; choosing 0 or 1 greys them.
    setRtsEnabled(Index == 2);
}

void PortSettingsDialog::cmdOK_Click()
{
    // With invalid input the dialog stays open and keeps what was typed, so it can be corrected.
    // Any other result closes it.
    if (ApplyPortSettings(form(), comport_, link_, ui_, ini_) == PortOkResult::Invalid) return;
    close();
}

// Nothing has to be restored, as the edits were only in the widgets.
void PortSettingsDialog::cmdCancel_Click() { close(); }

// If a dialog is already visible it is brought to the front with its unsaved edits, and the other
// arguments go unused. The QPointer turns null by itself when the dialog is destroyed.
PortSettingsDialog* ShowCommProps(QPointer<PortSettingsDialog>& open, COMMPORTINFO& comport, PortDialogLink& link,
                                  UserInteraction& ui, QWidget* parent, std::filesystem::path iniFile)
{
    if (open && !open->isVisible()) {
        // Left by Escape without being destroyed: start afresh.
        open->deleteLater();
        // deleteLater acts only when control is back in the event loop, so the pointer is cleared
        // by hand. Otherwise the test below would find the old dialog and show it again just
        // before its deletion.
        open = nullptr;
    }
    if (!open) open = new PortSettingsDialog(comport, link, ui, std::move(iniFile), parent);
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

} // namespace kv
