/*
 * Asks the user through Qt dialogs, or answers from prepared queues without showing anything. The
 * Qt side converts byte strings to Unicode on the way in and chosen paths back on the way out. The
 * scripted side records what was asked and runs a hook from whileOpen in place of the time a box
 * would stand open.
 */
#include "UserInteraction.h"

#include "Windows1252.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>

namespace kv {
namespace {

// "Desc (*.a)|*.a|All (*.*)|*.*" -> "Desc (*.a);;All (*.*)"
QString toQtFilter(const std::string& filter) {
    const QStringList parts = fromAnsi(filter).split('|');
    QStringList out;
    // Takes description and patterns in pairs; a description left without patterns at the end is
    // dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& desc = parts[i];
        const QString patterns = parts[i + 1];
        if (desc.contains('('))
            out << desc;
        else
            out << QStringLiteral("%1 (%2)").arg(desc, QString(patterns).replace(';', ' '));
    }
    // A filter without any "|" yields no pair and is passed on as it stands.
    if (out.isEmpty() && !parts.isEmpty() && !parts[0].isEmpty()) out << parts[0];
    return out.join(QStringLiteral(";;"));
}

} // namespace

QWidget* QtUserInteraction::owner() const {
    // A box asked for while a modal window is up (a wizard, a dialog) belongs
    // to that window and stands over its middle.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    // A window that is not shown (the reports window before its load has
    // decided to show it) has no place on the screen for the box to stand
    // over: the box then stands on its own, in the middle of the screen.
    if (parent_ && !parent_->window()->isVisible()) return nullptr;
    return parent_;
}

MsgResult QtUserInteraction::message(const std::string& text, const std::string& title,
                                     MsgButtons buttons, MsgIcon icon) {
    // The owner is looked up for each box, since the modal window may have changed since the last
    // one.
    QMessageBox box(owner());
    box.setText(fromAnsi(text));
    box.setWindowTitle(fromAnsi(title));
    switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::None: break;
    }
    switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MsgButtons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    }
    // A busy pointer must not hide the box's own pointer.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    // Override cursors form a stack: the arrow lies over the busy pointer while exec blocks, and
    // the restore brings the busy one back. The flag is read once, before exec, so push and pop
    // stay paired.
    if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    if (busy) QGuiApplication::restoreOverrideCursor();
    switch (r) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: return MsgResult::Ok;
    }
}

std::optional<std::string> QtUserInteraction::openFile(const FileDialogRequest& r) {
    QString dir = fromAnsi(r.initialDir);
    // Qt takes folder and suggested name as one path. With no folder the name stands alone,
    // because a leading "/" would point to the root.
    if (!r.initialName.empty()) dir = dir.isEmpty() ? fromAnsi(r.initialName) : dir + '/' + fromAnsi(r.initialName);
    const QString f = QFileDialog::getOpenFileName(parent_, fromAnsi(r.title), dir, toQtFilter(r.filter));
    if (f.isEmpty()) return std::nullopt;
    return toAnsi(f);
}

std::optional<std::string> QtUserInteraction::saveFile(const FileDialogRequest& r) {
    QString dir = fromAnsi(r.initialDir);
    if (!r.initialName.empty()) dir = dir.isEmpty() ? fromAnsi(r.initialName) : dir + '/' + fromAnsi(r.initialName);
    // A dialog object rather than the static call, which has no way to set a default suffix.
    QFileDialog dlg(parent_, fromAnsi(r.title), dir, toQtFilter(r.filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // An existing file (after the default suffix is added) is replaced only
    // when the user says so in the dialog.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!r.defaultExt.empty()) dlg.setDefaultSuffix(fromAnsi(r.defaultExt));
    // Cancelling gives nullopt, as in openFile.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return toAnsi(dlg.selectedFiles().first());
}

void QtUserInteraction::beep() { QApplication::beep(); }

void QtUserInteraction::setMousePointer(int pointer) {
    // Asking twice for the hourglass must not push twice, or one return to the default would leave
    // it showing. 0 to 11 pushes, 11 again does nothing, 11 to 0 pops. Other values are remembered
    // without changing the cursor.
    if (pointer == pointer_) return;
    if (pointer_ == POINTER_HOURGLASS) QGuiApplication::restoreOverrideCursor();
    if (pointer == POINTER_HOURGLASS) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    pointer_ = pointer;
}

MsgResult ScriptedUserInteraction::message(const std::string& text, const std::string& title,
                                           MsgButtons buttons, MsgIcon icon) {
    // Runs before the message is recorded and answered, so the hook can still queue the answer to
    // this very box, and boxes it raises itself come earlier in shown.
    if (auto it = whileOpen.find(text); it != whileOpen.end()) it->second();
    shown.push_back({text, title, buttons, icon});
    if (!answers.empty()) {
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    // With no answer queued, Yes or Ok lets the caller go on; a retry box gets Cancel, since Retry
    // could keep a caller's loop asking forever.
    switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Cancel;
    default: return MsgResult::Ok;
    }
}

std::optional<std::string> ScriptedUserInteraction::openFile(const FileDialogRequest& r) {
    // Hooks for file dialogs are found by title, in the same map that messages search by text.
    if (auto it = whileOpen.find(r.title); it != whileOpen.end()) it->second();
    fileRequests.push_back(r);
    // An empty queue acts as a user who cancels.
    if (fileAnswers.empty()) return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

std::optional<std::string> ScriptedUserInteraction::saveFile(const FileDialogRequest& r) {
    // Opening and saving share one queue, so the answers must be queued in the order the dialogs
    // come.
    return openFile(r);
}

bool ScriptedUserInteraction::sawText(const std::string& text) const {
    for (const auto& s : shown)
        if (s.text == text) return true;
    return false;
}

} // namespace kv
