/*
 * Shows text boxes from their first character and selects the whole text on focus. Events arrive
 * through eventFilter or through direct calls to the same steps. A mouse press gives the focus
 * before it reaches the box, so gotFocus notes the box in pressed_ and mousePressed swallows that
 * press, which would otherwise drop the selection. A key, a lost focus or the press itself clears
 * the note.
 */
#include "views/ValueBox.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace kv::editor {

void selectFromStart(QLineEdit* box) {
    const int n = static_cast<int>(box->text().size());
    // The negative length selects backwards and leaves the cursor at 0: five characters give
    // setSelection(5, -5).
    if (n > 0) box->setSelection(n, -n);
    else box->setCursorPosition(0);
}

void showBoxText(QLineEdit* box, const QString& text) {
    box->setText(text);
    if (box->hasFocus()) selectFromStart(box);
    else box->setCursorPosition(0);
}

void SelectOnFocus::watch(QLineEdit* box) { box->installEventFilter(this); }

void SelectOnFocus::gotFocus(QLineEdit* box, Qt::FocusReason reason) {
    if (!box->hasFocus()) return;
    selectFromStart(box);
    pressed_ = reason == Qt::MouseFocusReason ? box : nullptr;
}

void SelectOnFocus::lostFocus(QLineEdit* box) {
    released(box);
    box->setCursorPosition(0);
}

bool SelectOnFocus::mousePressed(QLineEdit* box, QEvent* event) {
    // Other buttons are passed on, but they clear the note too.
    const bool gaveFocus = box == pressed_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    pressed_ = nullptr;
    return gaveFocus;
}

bool SelectOnFocus::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return false;
    switch (event->type()) {
    case QEvent::FocusIn: gotFocus(box, static_cast<QFocusEvent*>(event)->reason()); break;
    case QEvent::FocusOut: lostFocus(box); break;
    case QEvent::MouseButtonPress: return mousePressed(box, event);
    case QEvent::KeyPress: keyPressed(); break;
    default: break;
    }
    return false;
}

} // namespace kv::editor
