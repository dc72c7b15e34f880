#pragma once
// The "Find Parameter" dialog (frmFindParam): the user types a parameter
// number and the parameter editor comes up on that parameter's page with
// the focus on its value control. F1 opens the model's help on the
// parameter. The dialog is not modal; FindParameter is also called without
// the dialog being shown.
#include <QDialog>

#include <string>

#include "Definitions.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::editor {

class frmParams;

// The name OK looks up: "P" and the number with at least three digits
// ("5" -> "P005", "1234" -> "P1234", a fraction rounded); "P" alone when
// the text is not a number.
std::string FindParamName(const std::string& text, const DecimalSeparator& decsep);
// The key filter of the number box: digits, Backspace, ",", "." and Enter.
bool FindParamKeyAllowed(int keyAscii);

class frmFindParam : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Find Parameter";
    static constexpr const char* kNotFound = "Parameter not found!";
    static constexpr const char* kNotFoundHelp = "Parameter not found !";
    static constexpr int kHelpContext = 101600;

    explicit frmFindParam(frmParams& params, QWidget* parent = nullptr);

    // Shows the parameter's page in the editor and puts the focus on its
    // value control; "Parameter not found!" when the model has none.
    void FindParameter(const std::string& spName);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    // F1 anywhere in the dialog.
    void helpOnParameter();

    QLineEdit* txtParamNum() const { return txtParamNum_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QPushButton* cmdHelp() const { return cmdHelp_; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmParams& params_;
    QLabel* lblEnterParamNum_ = nullptr;
    QLineEdit* txtParamNum_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
};

} // namespace kv::editor
