#pragma once
// "Choose Instrument": the modal dialog in which the user picks the model
// from products.dat. OK takes the model's definition script (language 1);
// the close box leaves without a choice; Cancel ends the program.
#include "ProductList.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace kv::shell {

struct ShellState;

class ChooseInstrumentDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTooltipProduct =
        "Select from list of Tolvane' Level or Mass Integration instruments.";

    // datFile: programDirectory/products.dat. onLoad runs at the dialog's
    // load (closes the splash, hides the Modbus server's window, sets the
    // help file, reads the decimal separator); onCancel asks the Modbus server
    // to close before the program ends.
    ChooseInstrumentDialog(std::string datFile, IniKeyReader reader, ShellState& state,
                           std::function<void()> onLoad, std::function<void()> onCancel,
                           QWidget* parent = nullptr);

    // Reads both lists of the product list file.
    void ReadDat(const std::string& datfile);
    void InitControls();

    // Handlers (also driven by tests).
    void cmdOK_Click();
    void cmdCancel_Click();
    void chkRunQSWonStartup_Click();
    void optLanguage_Click(int index);

    // Cancel was clicked: the program ends.
    bool cancelled() const { return cancelled_; }

    QComboBox* cmbProduct() const { return cmbProduct_; }
    QCheckBox* chkRunQSWonStartup() const { return chk_; }
    QPushButton* cmdOK() const { return ok_; }
    QPushButton* cmdCancel() const { return cancel_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::string datFile_;
    IniKeyReader reader_;
    ShellState& state_;
    std::function<void()> onLoad_;
    std::function<void()> onCancel_;
    ProductList list_;
    int language_index_ = 1;
    bool cancelled_ = false;
    bool loaded_ = false;

    QComboBox* cmbProduct_;
    QCheckBox* chk_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QGroupBox* languageFrame_;
    std::vector<QRadioButton*> optLanguage_;
};

// How the dialog is run: the program shows it modally; a test drives it.
using DialogRunner = std::function<void(ChooseInstrumentDialog&)>;

enum class ChoiceResult { Chosen, NoChoice, Cancelled };

// GetConfigFileName: shows the dialog once; Chosen when cfg_file_name is not
// empty afterwards.
ChoiceResult GetConfigFileName(ChooseInstrumentDialog& dialog, const DialogRunner& run, const ShellState& state);

} // namespace kv::shell
