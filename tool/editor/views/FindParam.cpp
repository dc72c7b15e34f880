/*
 * Turns a typed parameter number into a name such as "P005", then either brings the parameter
 * editor to that parameter or opens its help. OK and F1 both build the name with FindParamName
 * before looking it up; OK goes on through FindParameter, which can also be called with a name
 * directly. The number box is guarded in more than one place, because typed, pasted and dropped
 * text arrive by different ways. The editor is held by reference and must outlive the dialog.
 */
#include "views/FindParam.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

#include "Windows1252.h"
#include "ChildWindow.h"
#include "views/EditorWindow.h"
#include "views/ValueDisplay.h"
#include "UserInteraction.h"
#include "ScriptNumbers.h"

namespace kv::editor {

std::string FindParamName(const std::string& text, const DecimalSeparator& decsep) {
    const std::string outside = decsep.CDecSepExt(text);
    if (!IsNumericText(outside)) return "P";
    // The "000" number pattern rounds a fraction half away from zero.
    const double v = std::round(NumericTextValue(outside));
    // Whole numbers up to 1e15 are exact in a double and have at most 16 digits, so with a sign
    // they fit buf; anything larger or not finite gives the bare "P".
    if (!std::isfinite(v) || std::fabs(v) > 1e15) return "P";
    char buf[40];
    // The format alone would round a half to the even neighbour, so the value is made whole before
    // it: 12.5 becomes 13 and gives "P013", and 7 is padded to "P007".
    std::snprintf(buf, sizeof buf, "%03.0f", v);
    return std::string("P") + buf;
}

bool FindParamKeyAllowed(int c) { return (c >= '0' && c <= '9') || c == 8 || c == ',' || c == '.' || c == 13; }

frmFindParam::frmFindParam(frmParams& params, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      params_(params) {
    setObjectName(QStringLiteral("frmFindParam"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(false);
    lblEnterParamNum_ = new QLabel(QStringLiteral("Desired PARAMETER #"), this);
    lblEnterParamNum_->setObjectName(QStringLiteral("lblEnterParamNum_0"));
    lblEnterParamNum_->setGeometry(12, 12, 150, 20);
    txtParamNum_ = new QLineEdit(this);
    txtParamNum_->setObjectName(QStringLiteral("txtParamNum"));
    txtParamNum_->setAlignment(Qt::AlignCenter);
    txtParamNum_->setToolTip(QStringLiteral(
        "Press [Enter] or click [OK] to have Parameter Display/Edit form show selected param; press [F1] for Help on "
        "param."));
    txtParamNum_->setGeometry(165, 10, 70, 24);
    // A drop, or Paste from the context menu, would put text into the box without a key press and
    // so past the key filter in eventFilter.
    txtParamNum_->setAcceptDrops(false);
    txtParamNum_->setContextMenuPolicy(Qt::NoContextMenu);
    txtParamNum_->installEventFilter(this);
    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setToolTip(QStringLiteral(
        "Exit, and show Instrument Parameter Display/Edit form, with focus on the requested parameter"));
    cmdOK_->setDefault(true);
    cmdOK_->setGeometry(12, 46, 70, 26);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setToolTip(QStringLiteral("Exit this form, with no action"));
    cmdCancel_->setGeometry(88, 46, 70, 26);
    cmdHelp_ = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp_->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp_->setToolTip(QStringLiteral("Gives Help on using this form"));
    cmdHelp_->setGeometry(164, 46, 70, 26);
    for (QPushButton* b : {cmdOK_, cmdCancel_, cmdHelp_}) b->installEventFilter(this);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdHelp_, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    setFixedSize(247, 84);
    makeFixedDialog(this);
    // Needs the size set above: for 247 x 84 on a 1920 x 1080 screen at the origin the centres are
    // (123, 41) and (959, 539), so the dialog goes to (836, 498).
    if (QScreen* s = QApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

bool frmFindParam::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // Each time the dialog becomes active: focus the box, then empty it.
        txtParamNum_->setFocus(Qt::ActiveWindowFocusReason);
        txtParamNum_->clear();
    }
    return QDialog::event(e);
}

bool frmFindParam::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // The dialog sees every key first: F1 is its own, whatever has the focus.
        if (key->key() == Qt::Key_F1) {
            helpOnParameter();
            return true;
        }
        if (watched == txtParamNum_) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return false;  // default button
            // A paste can bring many characters in one key press, which the single-character test
            // below cannot check.
            if (key->matches(QKeySequence::Paste)) return true;
            const QString text = key->text();
            int c = 0;
            if (key->key() == Qt::Key_Backspace) c = 8;
            else if (text.size() == 1) c = text.at(0).unicode();
            if (c != 0 && (c < 32 || c >= 127) && c != 8) return false;  // Tab and other control keys
            // A c of 0 means the key typed no single character, as with the arrows, and goes
            // through; a letter such as "a" is swallowed here and does not reach the box.
            if (c != 0 && !FindParamKeyAllowed(c)) return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frmFindParam::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        helpOnParameter();
        return;
    }
    QDialog::keyPressEvent(e);  // Enter: OK, Esc: Cancel
}

void frmFindParam::FindParameter(const std::string& spName) {
    Definitions& defs = params_.defs();
    const int i = getdynactlbyname(trimBlanks(spName), defs.dc);
    if (i == 0) {
        params_.ui().message(kNotFound, frmParams::kProgramTitle, MsgButtons::Ok);
        return;
    }
    // The page is brought up first, because the tests below look for the parameter's control, and
    // it has one only once its page is shown.
    params_.ShowFrame(defs.dc[i].tabname);
    // When the page could not be shown (a transfer or an uncommitted value
    // holds the page), the parameter has no control: no focus moves.
    const DynaControl& d = defs.dc[i];
    if (d.type == PARAM_TEXT_BOX && d.txtValue > 0) params_.values().bringToValueControl(kTxtValue, d.txtValue);
    else if (d.type == PARAM_OPTION_LIST && d.cmbValue > 0) params_.values().bringToValueControl(kCmbValue, d.cmbValue);
}

void frmFindParam::cmdOK_Click() {
    // An unknown or unreadable number brings the message from FindParameter, and the dialog closes
    // all the same.
    FindParameter(FindParamName(toAnsi(txtParamNum_->text()), params_.defs().decsep));
    close();
    // The editor's window takes over as the active one, so that the focus
    // put on the parameter shows.
    params_.window()->activateWindow();
}

void frmFindParam::cmdCancel_Click() { close(); }

void frmFindParam::cmdHelp_Click() { params_.host().showHelpContext(kHelpContext); }

// Unlike OK, this leaves the dialog open and the editor's page as it is.
void frmFindParam::helpOnParameter() {
    const std::string text = toAnsi(txtParamNum_->text());
    const std::string name = FindParamName(std::string(trimBlanks(text)), params_.defs().decsep);
    if (getdynactlbyname(name, params_.defs().dc) == 0) {
        params_.ui().message(kNotFoundHelp, frmParams::kProgramTitle, MsgButtons::Ok);
        return;
    }
    const std::string outside = params_.defs().decsep.CDecSepExt(trimBlanks(text));
    const int number = static_cast<int>(std::nearbyint(NumericTextValue(outside)));
    // The help file is a setting of the host that outlasts the call: the model's file is set for
    // this one topic and the general one put back after it, as cmdHelp_Click relies on the file
    // already set.
    params_.host().setHelpFile(params_.productHelpFile());
    // A parameter's topic is its number plus 1000, so 25 opens topic 1025.
    params_.host().showHelpContext(number + 1000);
    params_.host().setHelpFile(frmParams::kGeneralHelpFile);
}

} // namespace kv::editor
