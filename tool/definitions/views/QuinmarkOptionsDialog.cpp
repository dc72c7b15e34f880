/*
 * Asks in a modal dialog whether dual-point operation comes from the instrument or from the check
 * box, and passes the answer to the caller's flags. The holder builds the dialog on first use and
 * forwards each run to it. A run stores the address of the flags, blocks in exec and clears the
 * address afterwards. The OK handler applies the choice through that address before it lets exec
 * return.
 */
#include "views/QuinmarkOptionsDialog.h"

#include "ChildWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

QuinmarkOptionsDialog::QuinmarkOptionsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmQuinFeaturesForRaradiz"));
    setWindowTitle(QStringLiteral("Product Options"));
    setModal(true);

    auto* frame = new QGroupBox(QStringLiteral("Options"), this);
    frame->setObjectName(QStringLiteral("frmQuinoptions"));
    optQuinOnline_ = new QRadioButton(
        QStringLiteral("Options will be obtained from instrument when you request Online operation"), frame);
    optQuinOnline_->setObjectName(QStringLiteral("optQuinOnline"));
    optQuinOffline_ = new QRadioButton(QStringLiteral("Set values below for Offline operation"), frame);
    optQuinOffline_->setObjectName(QStringLiteral("optQuinOffline"));
    auto* group = new QButtonGroup(this);
    group->addButton(optQuinOnline_);
    group->addButton(optQuinOffline_);
    chkQuinDual_ = new QCheckBox(QStringLiteral("Dual Point Operation"), frame);
    chkQuinDual_->setObjectName(QStringLiteral("chkQuinDual"));

    auto* f = new QVBoxLayout(frame);
    f->addWidget(optQuinOnline_);
    f->addWidget(optQuinOffline_);
    auto* row = new QHBoxLayout;
    row->addSpacing(40);
    row->addWidget(chkQuinDual_);
    f->addLayout(row);

    cmdQuinOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdQuinOK_->setObjectName(QStringLiteral("cmdQuinOK"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdQuinOK_);

    auto* top = new QVBoxLayout(this);
    top->addWidget(frame);
    top->addLayout(buttons);

    connect(optQuinOffline_, &QRadioButton::clicked, this, [this] { optQuinOffline_Click(); });
    connect(optQuinOnline_, &QRadioButton::clicked, this, [this] { optQuinOnline_Click(); });
    connect(cmdQuinOK_, &QPushButton::clicked, this, [this] { cmdQuinOK_Click(); });

    // setChecked does not emit clicked, so no handler runs here; the check box starts enabled,
    // which already matches the offline choice.
    optQuinOffline_->setChecked(true);
    makeFixedDialog(this);
}

void QuinmarkOptionsDialog::optQuinOffline_Click() { chkQuinDual_->setEnabled(true); }
void QuinmarkOptionsDialog::optQuinOnline_Click() { chkQuinDual_->setEnabled(false); }

void QuinmarkOptionsDialog::cmdQuinOK_Click()
{
    // The pointer is null outside runQuinmarkDialog, so a handler call with no run in progress
    // writes no flags.
    if (target_) ApplyQuinmarkChoice(*target_, optQuinOnline_->isChecked(), chkQuinDual_->isChecked());
    done(QDialog::Accepted);
    QApplication::processEvents();
}

void QuinmarkOptionsDialog::runQuinmarkDialog(ProductOptionFlags& flags)
{
    target_ = &flags;
    exec();
    target_ = nullptr;
}

QuinmarkDialogHolder::~QuinmarkDialogHolder()
{
    // A parent widget deletes the dialog itself and the QPointer then reads null; only a dialog
    // made without a parent is left to delete here.
    if (dialog_ && !dialog_->parent()) delete dialog_.data();
}

void QuinmarkDialogHolder::runQuinmarkDialog(ProductOptionFlags& flags)
{
    // The QPointer also turns null if the dialog was destroyed with its parent, not only before
    // the first showing.
    if (!dialog_) dialog_ = new QuinmarkOptionsDialog(parent_);
    dialog_->runQuinmarkDialog(flags);
}

} // namespace kv
