#pragma once
// The focus and keys of the parameter editor's page controls: what a value
// control does when it takes and loses the focus (the commit of a typed
// value on its focus loss), the value boxes' key filter, and the events of
// the page controls and of the tab strip that lead there. It is the event
// filter of every page control.
//
// Whenever a value box takes the focus its whole text is selected, so typing
// replaces the value. The focus coming back to the control that held it
// (from another window, a message box or a list's popup) is no focus change
// of the page.
#include <QObject>
#include <QPointer>

#include <string>

#include "Definitions.h"
#include "EditorHost.h"
#include "EditorState.h"
#include "UserInteraction.h"
#include "views/EditorPartsFwd.h"
#include "views/ValueBox.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QTabBar;
class QWidget;

namespace kv::editor {

class FocusAndKeys final : public QObject {
public:
    // What the focus and key handling works with; the window wires them.
    struct Neighbours {
        Definitions& defs;
        EditorFlags& flags;
        EditorHost& host;
        UserInteraction& ui;
        PageControls& controls;
        PageBuilder& pages;
        ValueDisplay& values;
        ParamCommit& commit;
        // The model's help file, the help while a page control has the focus.
        const std::string& productHelpFile;
    };
    explicit FocusAndKeys(Neighbours neighbours);
    // The window's tab strip, watched once it is made.
    void watchTabs(QTabBar* tabs);

    // Starts filtering a page control (and an option list's text part).
    void watch(QWidget* control);
    // The page's controls are going away: nothing of them is remembered.
    void forget();

    // Key filter of value box Index: false discards the key; KeyAscii may be
    // changed ("p" -> "P"). Enter commits by moving the focus on (a Tab).
    bool txtValue_KeyPress(int Index, int& KeyAscii);
    // The focus loss of value box Index: a typed or changed text is committed
    // (ParamCommit::ProcessTextChange).
    void TxtValue_LostFocus(int Index);
    // A point or mark list or an auto-refresh box took the focus while a
    // value is on its way: the focus goes back to the value control. True
    // when the program moved it there.
    bool AutoFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The events of each kind of watched object.
    bool tabStripEvent(QEvent* event);
    bool optionTextEvent(QWidget* text, QEvent* event);
    void focusIn(QWidget* w, int kind, int number, const QFocusEvent* event);
    // True when the event is not passed on (the commit rebuilt the page, or
    // a refused commit gave the focus back).
    bool focusOut(QPointer<QWidget> w, int kind, int number, const QFocusEvent* event);
    bool keyPress(QWidget* w, int kind, int number, QKeyEvent* key);
    bool mouseRelease(int kind, int number, const QMouseEvent* event);

    void txtValueGotFocus(int Index);
    void cmbValueGotFocus(int Index);
    bool settleFocusWhileSending(bool afterEnter, const char* userMessage);
    void queueTab();
    // A packet transfer runs: the busy state is the transfer's, not a commit's.
    bool transferRunning() const;

    Neighbours n_;
    QTabBar* tabs_ = nullptr;
    // The page control that last took the focus as a page focus change.
    QPointer<QWidget> pageFocus_;
    // A value box whose commit on its focus loss was just refused (it has
    // the focus back); the mouse press on a tab that caused the focus loss
    // then changes no page.
    QPointer<QWidget> refusedBox_;
    // The commit of the focus loss being handled was refused or not answered.
    bool commitRefused_ = false;
    // A value box selects its whole text when it takes the focus (a mouse
    // press that gives it the focus leaves it so).
    SelectOnFocus boxFocus_;
};

} // namespace kv::editor
