#pragma once
// The modal "Features and Hardware Options" dialog of the VQK 500 Phase II
// model (caption "VQK 500 Phase II"): the options are either taken from the
// instrument when going on-line, or stated here for off-line work.
//
// The application creates it once and only hides it afterwards, so every
// later showing presents the controls as the user left them. It has no close
// box and ignores Escape and close requests: OK is the only way out.
#include <functional>

#include <QDialog>
#include <QPointer>

#include "ProductOptions.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace kv {

class FeaturesDialog final : public QDialog, public FeaturesDialogRunner {
    Q_OBJECT
public:
    // help(contextId): opens the application's current help file there.
    explicit FeaturesDialog(QWidget* parent = nullptr, std::function<void(int)> help = {});

    static constexpr int kHelpContextId = 31;

    // Shows the dialog modally; OK writes flags, hides it and returns.
    void runFeaturesDialog(ProductOptionFlags& flags) override;

    // The controls' state as OK would read it.
    FeaturesChoice choice() const;

    // Event handlers (public so that a test can drive them directly).
    void OnlineRB_Click();
    void OfflineRB_Click();
    void AuxiliaryHardwareCB_Click();
    void cmdOK_Click();
    void cmdHelp_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void applyEnabling();
    void setBoardsEnabled(bool on);

    std::function<void(int)> help_;
    ProductOptionFlags* target_ = nullptr;
    bool closingByOk_ = false;

    QRadioButton* OnlineRB_ = nullptr;
    QRadioButton* OfflineRB_ = nullptr;
    QCheckBox* DualPointOperationCB_ = nullptr;
    QCheckBox* DataLoggingCB_ = nullptr;
    QCheckBox* AuxiliaryHardwareCB_ = nullptr;
    QRadioButton* boards_[5] = {};
    QPushButton* cmdHelp_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

// The application's runner: creates the dialog at its first showing (with
// the main window as parent) and keeps it, hidden, for the rest of the run.
class FeaturesDialogHolder final : public FeaturesDialogRunner {
public:
    FeaturesDialogHolder(QWidget* parent, std::function<void(int)> help);
    ~FeaturesDialogHolder() override;
    void runFeaturesDialog(ProductOptionFlags& flags) override;
    // Null until the first showing.
    FeaturesDialog* dialog() const { return dialog_; }

private:
    QPointer<QWidget> parent_;
    std::function<void(int)> help_;
    QPointer<FeaturesDialog> dialog_;
};

} // namespace kv
