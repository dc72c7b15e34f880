#pragma once
// The Quinmark "Product Options" dialog: dual-point operation either taken
// from the instrument when going on-line, or stated here for off-line work.
// Shown once, at start-up. Closing it with the title-bar close box (or
// Escape) instead of OK leaves the flags as they were.
#include <QDialog>
#include <QPointer>

#include "ProductOptions.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace kv {

class QuinmarkOptionsDialog final : public QDialog, public QuinmarkDialogRunner {
    Q_OBJECT
public:
    explicit QuinmarkOptionsDialog(QWidget* parent = nullptr);

    // Shows the dialog modally; only OK writes options_known and
    // dual_point_operation.
    void runQuinmarkDialog(ProductOptionFlags& flags) override;

    // Event handlers (public so that a test can drive them directly).
    void optQuinOffline_Click();
    void optQuinOnline_Click();
    void cmdQuinOK_Click();

private:
    ProductOptionFlags* target_ = nullptr;
    QRadioButton* optQuinOnline_ = nullptr;
    QRadioButton* optQuinOffline_ = nullptr;
    QCheckBox* chkQuinDual_ = nullptr;
    QPushButton* cmdQuinOK_ = nullptr;
};

// The application's runner: creates the dialog at its first showing and
// keeps it hidden afterwards.
class QuinmarkDialogHolder final : public QuinmarkDialogRunner {
public:
    explicit QuinmarkDialogHolder(QWidget* parent) : parent_(parent) {}
    ~QuinmarkDialogHolder() override;
    void runQuinmarkDialog(ProductOptionFlags& flags) override;
    QuinmarkOptionsDialog* dialog() const { return dialog_; }

private:
    QPointer<QWidget> parent_;
    QPointer<QuinmarkOptionsDialog> dialog_;
};

} // namespace kv
