#pragma once
// How a value box (a one-line text box holding a parameter's value) shows
// its text: from its first character, never scrolled to its end; and
// whenever it takes the focus, by Tab, by the mouse or by the program, its
// whole text is selected, so that typing replaces the value.
#include <QLineEdit>
#include <QObject>
#include <QPointer>

class QEvent;
class QString;

namespace kv::editor {

// Selects a box's whole text with the cursor at its start.
void selectFromStart(QLineEdit* box);

// Puts a text into a box as the program does: shown from its first
// character, the whole text selected while the box has the focus.
void showBoxText(QLineEdit* box, const QString& text);

// The focus behaviour above for a set of boxes. watch() installs it as the
// boxes' event filter; a window that filters the boxes' events itself calls
// the steps from its own filter instead.
class SelectOnFocus final : public QObject {
public:
    explicit SelectOnFocus(QObject* parent = nullptr) : QObject(parent) {}

    void watch(QLineEdit* box);

    // The box took the focus: its whole text is selected; a mouse press
    // that gave it the focus leaves it so.
    void gotFocus(QLineEdit* box, Qt::FocusReason reason);
    // The box lost the focus: it shows its text from the first character.
    void lostFocus(QLineEdit* box);
    // The box lost the focus, its text still to be shown (a window that
    // first commits the value).
    void released(QLineEdit* box) {
        if (pressed_ == box) pressed_ = nullptr;
    }
    // A mouse press on a box; true when the press only gave it the focus
    // (and is to be swallowed, so that the selection stays).
    bool mousePressed(QLineEdit* box, QEvent* event);
    // A key was pressed: the next mouse press places the cursor.
    void keyPressed() { pressed_ = nullptr; }
    // The boxes are going away.
    void forget() { pressed_ = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> pressed_;  // the box a mouse press has just given the focus
};

} // namespace kv::editor
