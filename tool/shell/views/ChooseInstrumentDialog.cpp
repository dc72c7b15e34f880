/*
 * Lets the user pick an instrument model and turns the choice into the name of a definition
 * script. The constructor only lays out the controls; the first show reads the product and
 * language lists from the DAT file and fills them in. OK looks up the script for the chosen
 * product and language and stores it in the shell state, and Cancel sets a flag. GetConfigFileName
 * runs the dialog and derives its result from that flag and the state, so both must be set before
 * the dialog closes.
 */
#include "views/ChooseInstrumentDialog.h"

#include "ChildWindow.h"

#include "ShellState.h"
#include "views/TwipsRect.h"

#include "Windows1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace kv::shell {
// The reader is kept because it is needed twice: for the lists on first show and for the script
// lookup on OK. Either callback may be empty, as both are tested before the call.
ChooseInstrumentDialog::ChooseInstrumentDialog(std::string datFile, IniKeyReader reader, ShellState& state,
                                               std::function<void()> onLoad, std::function<void()> onCancel,
                                               QWidget* parent)
    : QDialog(parent), datFile_(std::move(datFile)), reader_(std::move(reader)), state_(state),
      onLoad_(std::move(onLoad)), onCancel_(std::move(onCancel)) {
    setObjectName(QStringLiteral("frmStartUp"));
    setWindowTitle(QStringLiteral("Choose Instrument"));
    kv::makeFixedDialog(this);
    setFixedSize(twipsToPixels(5610), twipsToPixels(3105));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);

    auto* label1 = new QLabel(QStringLiteral("Instrument Type"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(twips(240, 120, 2500, 285));

    auto* modelFrame = new QGroupBox(QStringLiteral("Instrument Model"), this);
    modelFrame->setGeometry(twips(240, 420, 5085, 780));
    cmbProduct_ = new QComboBox(modelFrame);
    cmbProduct_->setObjectName(QStringLiteral("cmbProduct"));
    cmbProduct_->setGeometry(twips(150, 300, 4785, 360));
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(8.25);
    cmbProduct_->setFont(small);
    cmbProduct_->setEditable(false);
    cmbProduct_->setToolTip(QString::fromLatin1(kTooltipProduct));
    // Room for about seven entries when the list is open.
    cmbProduct_->setMaxVisibleItems(7);

    auto* optionsFrame = new QGroupBox(QStringLiteral("Options"), this);
    optionsFrame->setGeometry(twips(240, 1320, 5085, 660));
    chk_ = new QCheckBox(QStringLiteral("Run Quick Start Wizard on startup"), optionsFrame);
    chk_->setObjectName(QStringLiteral("chkRunQSWonStartup"));
    chk_->setGeometry(twips(150, 270, 4785, 300));
    connect(chk_, &QCheckBox::clicked, this, [this] { chkRunQSWonStartup_Click(); });

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setGeometry(twips(1440, 2280, 1215, 420));
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    ok_->setToolTip(QStringLiteral("Accept selections and continue..."));
    connect(ok_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });

    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cmdCancel"));
    cancel_->setGeometry(twips(2955, 2280, 1215, 420));
    // With auto-default off, Cancel does not become the default button when it gets the focus, so
    // Enter still presses OK.
    cancel_->setAutoDefault(false);
    cancel_->setToolTip(QStringLiteral("Close program."));
    connect(cancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // The language choice exists but is never shown: language 1 is used.
    languageFrame_ = new QGroupBox(QStringLiteral("Language"), this);
    languageFrame_->setGeometry(twips(5800, 120, 2000, 2500));
    languageFrame_->hide();
}

void ChooseInstrumentDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (loaded_) return;
    // Set before the callback and the loading, so a later show keeps the user's selection instead
    // of filling the lists again.
    loaded_ = true;
    if (onLoad_) onLoad_();
    ReadDat(datFile_);
    InitControls();
    language_index_ = 1;
    if (!optLanguage_.empty()) {
        optLanguage_.front()->setChecked(true);
        // Called directly because setChecked does not emit clicked, the only signal connected to
        // the radio buttons.
        optLanguage_Click(1);
    }
}

void ChooseInstrumentDialog::ReadDat(const std::string& datfile) { list_ = readProductList(datfile, reader_); }

void ChooseInstrumentDialog::InitControls() {
    cmbProduct_->clear();
    // Rows keep the order of the product list, and cmdOK_Click relies on this when it turns a row
    // into a product number. Sorting the box would select the wrong product.
    for (const auto& p : list_.products) cmbProduct_->addItem(kv::fromAnsi(p));
    // Adding the first item to an empty combo box selects it, so the selection is cleared to make
    // the user choose.
    cmbProduct_->setCurrentIndex(-1);
    // This does not emit clicked, so run_wizard_on_startup in the state stays as it was until the
    // user clicks the box.
    chk_->setChecked(false);
    // Deleting a button also removes it from its parent frame. The vector must be cleared straight
    // after, or it would hold dangling pointers.
    for (auto* b : optLanguage_) delete b;
    optLanguage_.clear();
    int i = 1;
    for (const auto& l : list_.languages) {
        auto* b = new QRadioButton(kv::fromAnsi(l), languageFrame_);
        b->setGeometry(twips(200, 300 * i + 200, 1600, 285));
        b->setToolTip(QStringLiteral("Only English is available at this time."));
        // The index is captured by value and counts from 1, so each button keeps its own language
        // number after the loop moves on.
        connect(b, &QRadioButton::clicked, this, [this, i] { optLanguage_Click(i); });
        optLanguage_.push_back(b);
        ++i;
    }
}

void ChooseInstrumentDialog::chkRunQSWonStartup_Click() { state_.run_wizard_on_startup = chk_->isChecked(); }

void ChooseInstrumentDialog::optLanguage_Click(int index) { language_index_ = index; }

void ChooseInstrumentDialog::cmdOK_Click() {
    // Product numbers count from 1 while combo rows count from 0: the first row gives 1, and no
    // selection (-1) gives 0.
    const int n = cmbProduct_->currentIndex() + 1;  // 0 when nothing is selected
    const std::string cfg = definitionScriptFor(datFile_, n, language_index_, reader_);
    // Without a script name the earlier cfg_file_name is kept and the dialog stays open for
    // another choice.
    if (!cfg.empty()) state_.cfg_file_name = cfg;
    state_.product_display_name = list_.productName(n);
    if (!cfg.empty()) accept();
}

void ChooseInstrumentDialog::cmdCancel_Click() {
    // Set before reject, because GetConfigFileName reads the flag once the dialog has finished
    // running.
    cancelled_ = true;
    if (onCancel_) onCancel_();
    reject();
}

ChoiceResult GetConfigFileName(ChooseInstrumentDialog& dialog, const DialogRunner& run, const ShellState& state) {
    run(dialog);
    // Cancel is tested first, so it wins even when the state already holds a script name.
    if (dialog.cancelled()) return ChoiceResult::Cancelled;
    return state.cfg_file_name.empty() ? ChoiceResult::NoChoice : ChoiceResult::Chosen;
}

} // namespace kv::shell
