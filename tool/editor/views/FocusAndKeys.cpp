// The parameter editor's focus and key handling: what a value control does
// when it takes and loses the focus (the commit of a typed value), the key
// filter, and the routing of the page controls' events.
#include "views/FocusAndKeys.h"

#include "views/EditorWindow.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/ValueDisplay.h"
#include "views/ViewSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTimer>

#include "Windows1252.h"
#include "ParamCommit.h"
#include "ValueEntry.h"
#include "UserInteraction.h"

namespace kv::editor {

using namespace view_support;

namespace {

// The character a key press types, as the value boxes' key filter sees it:
// Backspace 8, Enter 13, a control letter its control code (Ctrl+V 22);
// 0 for keys that type nothing (arrows, Delete, Tab, F-keys ...).
int typedCharacter(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return 0;
    if (key->key() == Qt::Key_Backspace) return kKeyBackspace;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return kKeyEnter;
    // Selecting the whole text changes nothing: the box does it.
    if (key->matches(QKeySequence::SelectAll)) return 0;
    if (key->matches(QKeySequence::Paste)) return 22;
    if (key->matches(QKeySequence::Cut)) return 24;
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return key->key() - Qt::Key_A + 1;
    const QString text = key->text();
    if (text.size() != 1) return 0;
    const int c = text.at(0).unicode();
    return c < 256 ? c : 0;
}

// Formats 0..8 filter what is typed, so nothing may enter past the filter.
bool filtered(int format) { return format >= 0 && format <= 8; }

} // namespace

FocusAndKeys::FocusAndKeys(Neighbours neighbours) : n_(neighbours) {}

void FocusAndKeys::watchTabs(QTabBar* tabs) {
    // A press on a tab whose focus change was refused by a commit changes no page.
    tabs_ = tabs;
    tabs->installEventFilter(this);
}

void FocusAndKeys::watch(QWidget* control) { control->installEventFilter(this); }

void FocusAndKeys::forget() {
    pageFocus_ = nullptr;
    boxFocus_.forget();
}

// ---------------------------------------------------------------------------
// Event routing

bool FocusAndKeys::eventFilter(QObject* watched, QEvent* event) {
    if (tabs_ && watched == tabs_) return tabStripEvent(event);
    if (n_.pages.unloading()) return false;
    QPointer<QWidget> w = qobject_cast<QWidget*>(watched);
    if (!w || !w->property(kKindProperty).isValid()) return false;
    const int kind = w->property(kKindProperty).toInt();
    const int number = w->property(kNumberProperty).toInt();
    if (w->property(kInnerProperty).toBool()) return optionTextEvent(w, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        focusIn(w, kind, number, static_cast<QFocusEvent*>(event));
        return false;
    case QEvent::FocusOut:
        return focusOut(w, kind, number, static_cast<QFocusEvent*>(event));
    case QEvent::MouseButtonPress:
        // The press that gave the box the focus keeps the whole text
        // selected instead of placing the cursor.
        if (auto* t = qobject_cast<QLineEdit*>(w); t && boxFocus_.mousePressed(t, event)) return true;
        boxFocus_.keyPressed();  // any other press is an ordinary one
        return false;
    case QEvent::MouseButtonRelease:
        return mouseRelease(kind, number, static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
        return keyPress(w, kind, number, static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

bool FocusAndKeys::tabStripEvent(QEvent* event) {
    // The press whose focus change a commit refused: the page stays, and
    // the refused box keeps the focus with its value back, selected (its
    // window may only now be active again, after the refusal's box).
    if (event->type() != QEvent::MouseButtonPress || !refusedBox_) return false;
    const QPointer<QWidget> box = refusedBox_;
    refusedBox_ = nullptr;
    if (box->isVisible()) {
        box->setFocus(Qt::OtherFocusReason);
        if (auto* t = qobject_cast<QLineEdit*>(box.data())) selectFromStart(t);
    }
    return true;
}

bool FocusAndKeys::optionTextEvent(QWidget* text, QEvent* event) {
    // The text part of an option list: a click opens the list as a click on
    // its arrow does (once the click's focus handling has kept the focus
    // there); typed characters are refused.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* list = qobject_cast<QComboBox*>(text->parentWidget());
        if (list && list->isEnabled() && (list->hasFocus() || text->hasFocus())) {
            // The press goes to the list as one on its arrow, so that the
            // list opens the way it always does (the release of the same
            // click leaves it open).
            QStyleOptionComboBox opt;
            opt.initFrom(list);
            opt.editable = list->isEditable();
            opt.subControls = QStyle::SC_All;
            const QPoint arrow =
                list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, list).center();
            QMouseEvent press(QEvent::MouseButtonPress, arrow, list->mapToGlobal(arrow), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list, &press);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) return false;
        if (typedCharacter(key) != 0) {
            n_.ui.beep();
            return true;
        }
    }
    return false;
}

void FocusAndKeys::focusIn(QWidget* w, int kind, int number, const QFocusEvent* event) {
    // The focus coming back from another window (a message box, another
    // program) or from a list's popup to the control that held it is no
    // focus change of the page. Coming that way to another control (the
    // program moved the focus while the window was not active, or the
    // popup's list was opened from another control) it is one.
    const auto reason = event->reason();
    const bool back = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
    if (back && w == pageFocus_) return;
    pageFocus_ = w;
    if (kind == kCmbPoint || kind == kCmbMark) {
        if (!AutoFocus()) n_.host.setHelpFile(n_.productHelpFile);
    } else if (kind == kChkAuto) {
        AutoFocus();
    } else if (kind == kTxtValue) {
        txtValueGotFocus(number);
    } else if (kind == kCmbValue) {
        cmbValueGotFocus(number);
    }
    // Typing replaces the value, however the box took the focus.
    if (auto* t = qobject_cast<QLineEdit*>(w)) boxFocus_.gotFocus(t, reason);
}

bool FocusAndKeys::focusOut(QPointer<QWidget> w, int kind, int number, const QFocusEvent* event) {
    // Leaving for another window or a list's popup is no focus change of
    // the page: the control gets the focus back.
    const auto reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return false;
    if (pageFocus_ == w) pageFocus_ = nullptr;
    if (auto* t = qobject_cast<QLineEdit*>(w)) boxFocus_.released(t);
    refusedBox_ = nullptr;
    commitRefused_ = false;
    // A value box commits what was typed; every other control puts the
    // general help file back.
    if (kind == kTxtValue) TxtValue_LostFocus(number);
    else if (kind == kCmbPoint || kind == kCmbMark || kind == kCmbValue)
        n_.host.setHelpFile(frmParams::kGeneralHelpFile);
    if (!w) return true;  // the commit rebuilt the page
    // A refused commit: a mouse press that moved the focus away is not
    // passed on (see the tab strip above); the note lasts until the events
    // of the moment are handled.
    if (commitRefused_) {
        refusedBox_ = w;
        QTimer::singleShot(0, this, [this, box = QPointer<QWidget>(w)] {
            if (refusedBox_ == box) refusedBox_ = nullptr;
        });
    }
    // A refused commit gave the focus back: the control keeps it, and the
    // focus loss it no longer has is not passed on (a box would drop its
    // selection and stop showing its cursor).
    if (w->hasFocus()) return true;
    // A box without the focus shows its value from the first character.
    if (auto* t = qobject_cast<QLineEdit*>(w.data())) boxFocus_.lostFocus(t);
    return false;
}

bool FocusAndKeys::mouseRelease(int kind, int number, const QMouseEvent* event) {
    // No middle-button paste past the key filter.
    return kind == kTxtValue && event->button() == Qt::MiddleButton && filtered(n_.pages.entryFormat(number));
}

bool FocusAndKeys::keyPress(QWidget* w, int kind, int number, QKeyEvent* key) {
    boxFocus_.keyPressed();
    if (key->key() == Qt::Key_F1) {
        const int id = w->property(kHelpProperty).toInt();
        if (id == 0) return false;
        n_.host.showHelpContext(id);
        return true;
    }
    if (kind == kCmbValue && typedCharacter(key) != 0) {
        // Typing into an option list: refused; entries are chosen.
        n_.ui.beep();
        return true;
    }
    if (kind != kTxtValue) return false;
    const int typed = typedCharacter(key);
    if (typed == 0) return false;
    int ascii = typed;
    if (!txtValue_KeyPress(number, ascii)) return true;
    if (ascii == typed) return false;
    // The filter changed the character ("p" -> "P"): type that one.
    if (auto* t = qobject_cast<QLineEdit*>(w)) t->insert(QString(QChar(ascii)));
    return true;
}

// ---------------------------------------------------------------------------
// Focus

// A value is on its way to the instrument and a page control took the
// focus: a move made by the program (after Enter, when afterEnter counts,
// or by Get Page) is marked as returning and passes quietly (true); a move
// made by the user is told userMessage (false).
bool FocusAndKeys::settleFocusWhileSending(bool afterEnter, const char* userMessage) {
    auto& f = n_.flags;
    if (afterEnter && f.enter_focus_pending) {
        f.enter_focus_pending = false;
        f.focus_returning = true;
        return true;
    }
    if (f.getpage_focus_pending) {
        f.getpage_focus_pending = false;
        f.focus_returning = true;
        return true;
    }
    n_.host.UpdateStatusMsg(userMessage);
    return false;
}

void FocusAndKeys::txtValueGotFocus(int Index) {
    auto& f = n_.flags;
    EditorHost& host = n_.host;
    if (f.focus_returning) {
        // The focus came back by the program's own doing.
        f.focus_returning = false;
        host.setHelpFile(n_.productHelpFile);
        return;
    }
    if (!host.paramXfrInProgress()) {
        f.focus_kind = 1;
        f.focus_index = static_cast<int16_t>(Index);
    }
    const bool inFlight = host.online() && host.paramXfrInProgress();
    if (f.focus_kind == 2) {
        if (inFlight) {
            settleFocusWhileSending(false, ParamCommit::kSent);
            n_.values.focusValueControl(kCmbValue, f.focus_index);
            return;
        }
    } else if (Index != f.focus_index) {
        if (inFlight) {
            settleFocusWhileSending(true, ParamCommit::kSent);
            if (f.focus_index != 0) host.setHelpFile(n_.productHelpFile);
            return;
        }
    }
    if (QLineEdit* t = n_.controls.txtValue(Index)) t->setProperty(kTagProperty, t->text());
    host.setHelpFile(n_.productHelpFile);
}

void FocusAndKeys::cmbValueGotFocus(int Index) {
    auto& f = n_.flags;
    EditorHost& host = n_.host;
    f.ignore_value_click = false;
    if (f.focus_returning) {
        f.focus_returning = false;
        return;
    }
    if (!host.paramXfrInProgress()) {
        f.focus_kind = 2;
        f.focus_index = static_cast<int16_t>(Index);
    }
    const bool inFlight = host.online() && host.paramXfrInProgress();
    if (f.focus_kind == 1) {
        if (inFlight) {
            settleFocusWhileSending(true, ParamCommit::kSent);
            n_.values.focusValueControl(kTxtValue, f.focus_index);
            return;
        }
    } else if (Index != f.focus_index) {
        if (inFlight) {
            if (f.getpage_focus_pending) {
                f.getpage_focus_pending = false;
                f.focus_returning = true;
            } else {
                n_.ui.beep();
                host.UpdateStatusMsg(ParamCommit::kBeingTransferred);
            }
            if (f.focus_index != 0) n_.values.focusValueControl(kCmbValue, f.focus_index);
            return;
        }
    }
    if (QComboBox* c = n_.controls.cmbValue(Index)) c->setProperty(kTagProperty, QString::number(c->currentIndex()));
    host.setHelpFile(n_.productHelpFile);
}

bool FocusAndKeys::AutoFocus() {
    auto& f = n_.flags;
    if (!n_.host.online() || !n_.host.paramXfrInProgress()) return false;
    bool result = false;
    if (f.focus_kind == 2) {
        result = settleFocusWhileSending(false, ParamCommit::kBeingTransferred);
        n_.values.focusValueControl(kCmbValue, f.focus_index);
    } else if (f.focus_kind == 1) {
        result = settleFocusWhileSending(true, ParamCommit::kBeingTransferred);
        if (f.focus_index != 0) n_.values.focusValueControl(kTxtValue, f.focus_index);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Keys and the commit on focus loss

bool FocusAndKeys::txtValue_KeyPress(int Index, int& KeyAscii) {
    if (Index < 1) return true;
    const int i = FindDynaStruct(Index, kTxtValue, n_.defs.dc);
    if (i < 1) return true;
    auto& f = n_.flags;
    EditorHost& host = n_.host;
    const KeyVerdict v = FilterKey(n_.defs.dc[i].validation_type, KeyAscii);
    if (!v.accepted) {
        n_.ui.beep();
        host.UpdateStatusMsg(v.message);
        return false;
    }
    if (host.online() && host.paramXfrInProgress()) {
        const std::string remembered = n_.values.tag(kTxtValue, Index);
        if (remembered.empty()) return true;
        n_.values.setBoxText(Index, remembered);
        n_.ui.beep();
        host.UpdateStatusMsg(ParamCommit::kBeingTransferred);
        return false;
    }
    f.edit_pending = true;
    if (KeyAscii != kKeyEnter) return true;
    if (!transferRunning()) host.setParamXfrInProgress(false);
    n_.values.setCurUnits(n_.values.curUnits());
    f.enter_focus_pending = true;
    queueTab();
    f.edit_pending = false;
    return false;
}

bool FocusAndKeys::transferRunning() const {
    // A packet transfer (not an echo profile, state 7) or its window flag (2).
    const int x = n_.host.xferState();
    return (x != 0 && x != 7) || n_.host.windowFlag(2);
}

void FocusAndKeys::queueTab() {
    // The Tab goes to whatever has the focus once the key handling is over,
    // and moves the focus on as the user's own Tab would.
    QTimer::singleShot(0, this, [] {
        QWidget* fw = QApplication::focusWidget();
        if (!fw) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(fw, &press);
    });
}

void FocusAndKeys::TxtValue_LostFocus(int Index) {
    auto& f = n_.flags;
    ValueDisplay& values = n_.values;
    const std::string text = values.boxText(Index).value_or(std::string());
    n_.host.setHelpFile(frmParams::kGeneralHelpFile);
    if (!f.edit_pending && trimBlanks(text) == trimBlanks(values.tag(kTxtValue, Index))) return;
    if (Index < 1) return;
    const int i = FindDynaStruct(Index, kTxtValue, n_.defs.dc);
    if (i < 1) return;
    if (n_.commit.ProcessTextChange(Index, i)) {
        // The commit may have started a transfer (the master reset's full
        // upload): the program stays busy until that ends.
        if (!transferRunning()) n_.host.setParamXfrInProgress(false);
        f.edit_pending = false;
        values.setCurUnits(values.curUnits());
    } else {
        commitRefused_ = true;
    }
}

} // namespace kv::editor
