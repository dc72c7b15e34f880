// The parameter editor's focus and key handling: what a value control does
// when it takes and loses the focus (the commit of a typed value), the key
// filter, and the routing of the page controls' events.
#include "views/Params.h"
#include "views/ParamsSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLineEdit>
#include <QTimer>

#include "Windows1252.h"
#include "ParamCommit.h"
#include "views/ValueBox.h"
#include "ValueEntry.h"
#include "UserInteraction.h"

namespace kv::editor {

using namespace params_detail;

// ---------------------------------------------------------------------------
// Focus and keys

void frmParams::valueGotFocus(int kind, int number) {
    if (kind == kTxtValue) txtValueGotFocus(number);
    else cmbValueGotFocus(number);
}

// A value is on its way to the instrument and a page control took the
// focus: a move made by the program (after Enter, when afterEnter counts,
// or by Get Page) is marked as returning and passes quietly (true); a move
// made by the user is told userMessage (false).
bool frmParams::settleFocusWhileSending(bool afterEnter, const char* userMessage) {
    auto& f = ctx_.flags;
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
    ctx_.host.UpdateStatusMsg(userMessage);
    return false;
}

void frmParams::txtValueGotFocus(int Index) {
    auto& f = ctx_.flags;
    EditorHost& host = ctx_.host;
    if (f.focus_returning) {
        // The focus came back by the program's own doing.
        f.focus_returning = false;
        host.setHelpFile(ctx_.product_help_file);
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
            focusValueControl(kCmbValue, f.focus_index);
            return;
        }
    } else if (Index != f.focus_index) {
        if (inFlight) {
            settleFocusWhileSending(true, ParamCommit::kSent);
            if (f.focus_index != 0) host.setHelpFile(ctx_.product_help_file);
            return;
        }
    }
    if (QLineEdit* t = txtValue(Index)) t->setProperty(kTagProperty, t->text());
    host.setHelpFile(ctx_.product_help_file);
}

void frmParams::cmbValueGotFocus(int Index) {
    auto& f = ctx_.flags;
    EditorHost& host = ctx_.host;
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
            focusValueControl(kTxtValue, f.focus_index);
            return;
        }
    } else if (Index != f.focus_index) {
        if (inFlight) {
            if (f.getpage_focus_pending) {
                f.getpage_focus_pending = false;
                f.focus_returning = true;
            } else {
                ctx_.ui.beep();
                host.UpdateStatusMsg(kBeingTransferred);
            }
            if (f.focus_index != 0) focusValueControl(kCmbValue, f.focus_index);
            return;
        }
    }
    if (QComboBox* c = cmbValue(Index)) c->setProperty(kTagProperty, QString::number(c->currentIndex()));
    host.setHelpFile(ctx_.product_help_file);
}

void frmParams::valueLostFocus(int kind, int number) {
    if (kind == kTxtValue && hooks_.txtValueLostFocus) {
        hooks_.txtValueLostFocus(number);
        return;
    }
    ctx_.host.setHelpFile(kGeneralHelpFile);
}

std::string frmParams::tag(int kind, int number) const {
    QWidget* w = control(kind, number);
    return w ? toAnsi(w->property(kTagProperty).toString()) : std::string();
}

void frmParams::setTag(int kind, int number, const std::string& text) {
    if (QWidget* w = control(kind, number)) w->setProperty(kTagProperty, fromAnsi(text));
}

bool frmParams::txtValue_KeyPress(int Index, int& KeyAscii) {
    if (Index < 1) return true;
    const int i = FindDynaStruct(Index, kTxtValue, ctx_.defs.dc);
    if (i < 1) return true;
    auto& f = ctx_.flags;
    EditorHost& host = ctx_.host;
    const KeyVerdict v = FilterKey(ctx_.defs.dc[i].validation_type, KeyAscii);
    if (!v.accepted) {
        ctx_.ui.beep();
        host.UpdateStatusMsg(v.message);
        return false;
    }
    if (host.online() && host.paramXfrInProgress()) {
        const std::string remembered = tag(kTxtValue, Index);
        if (remembered.empty()) return true;
        setBoxText(Index, remembered);
        ctx_.ui.beep();
        host.UpdateStatusMsg(kBeingTransferred);
        return false;
    }
    f.edit_pending = true;
    if (KeyAscii != kKeyEnter) return true;
    host.setParamXfrInProgress(false);
    setCurUnits(curUnits());
    f.enter_focus_pending = true;
    queueTab();
    f.edit_pending = false;
    return false;
}

void frmParams::queueTab() {
    // The Tab goes to whatever has the focus once the key handling is over,
    // and moves the focus on as the user's own Tab would.
    QTimer::singleShot(0, this, [] {
        QWidget* fw = QApplication::focusWidget();
        if (!fw) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(fw, &press);
    });
}

void frmParams::TxtValue_LostFocus(int Index) {
    auto& f = ctx_.flags;
    QLineEdit* t = txtValue(Index);
    const std::string text = t ? toAnsi(t->text()) : std::string();
    ctx_.host.setHelpFile(kGeneralHelpFile);
    if (!f.edit_pending && trimBlanks(text) == trimBlanks(tag(kTxtValue, Index))) return;
    if (Index < 1) return;
    const int i = FindDynaStruct(Index, kTxtValue, ctx_.defs.dc);
    if (i < 1) return;
    if (ProcessTextChange(Index, i)) {
        ctx_.host.setParamXfrInProgress(false);
        f.edit_pending = false;
        setCurUnits(curUnits());
    } else {
        commitRefused_ = true;
    }
}

bool frmParams::ProcessTextChange(int Index, int idyna) { return commit_->ProcessTextChange(Index, idyna); }

void frmParams::txtValue_Change(int Index) { commit_->txtValue_Change(Index); }


// ---------------------------------------------------------------------------
// Event routing

namespace {

// The character a key press types, as the value boxes' key filter sees it:
// Backspace 8, Enter 13, a control letter its control code (Ctrl+V 22);
// 0 for keys that type nothing (arrows, Delete, Tab, F-keys ...).
int typedCharacter(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return 0;
    if (key->key() == Qt::Key_Backspace) return kKeyBackspace;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return kKeyEnter;
    if (key->matches(QKeySequence::Paste)) return 22;
    if (key->matches(QKeySequence::Cut)) return 24;
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return key->key() - Qt::Key_A + 1;
    const QString text = key->text();
    if (text.size() != 1) return 0;
    const int c = text.at(0).unicode();
    return c < 256 ? c : 0;
}

} // namespace

bool frmParams::eventFilter(QObject* watched, QEvent* event) {
    if (watched == workspace_) {
        if (event->type() == QEvent::Resize && loaded_ && workspaceRoom() != room_) layOutWindow();
        return false;
    }
    if (watched == cmbGlobal_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        int ascii = 0;
        if (key->key() == Qt::Key_Backspace) ascii = 8;
        else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ascii = 13;
        else if (text.size() == 1) ascii = text.at(0).unicode();
        // Keys without a character (arrows, Tab, F1 ...) are not typed keys.
        if (ascii == 0) return false;
        if (!GlobalIndexKeyAllowed(ascii)) {
            ctx_.ui.beep();
            return true;
        }
        return false;
    }
    if (watched == tabProps_) {
        // The press whose focus change a commit refused: the page stays, and
        // the refused box keeps the focus with its value back, selected (its
        // window may only now be active again, after the refusal's box).
        if (event->type() == QEvent::MouseButtonPress && refusedBox_) {
            const QPointer<QWidget> box = refusedBox_;
            refusedBox_ = nullptr;
            if (box->isVisible()) {
                box->setFocus(Qt::OtherFocusReason);
                if (auto* t = qobject_cast<QLineEdit*>(box.data())) selectFromStart(t);
            }
            return true;
        }
        return false;
    }
    if (tearingDown_) return QWidget::eventFilter(watched, event);
    QPointer<QWidget> w = qobject_cast<QWidget*>(watched);
    if (!w || !w->property(kKindProperty).isValid()) return QWidget::eventFilter(watched, event);
    const int kind = w->property(kKindProperty).toInt();
    const int number = w->property(kNumberProperty).toInt();
    const bool inner = w->property(kInnerProperty).toBool();
    if (inner) {
        // The text part of an option list: a click opens the list as a click
        // on its arrow does (once the click's focus handling has kept the
        // focus there); typed characters are refused.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* list = qobject_cast<QComboBox*>(w->parentWidget());
            if (list && list->isEnabled() && (list->hasFocus() || w->hasFocus())) {
                // The press goes to the list as one on its arrow, so that
                // the list opens the way it always does (the release of
                // the same click leaves it open).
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
                ctx_.ui.beep();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The focus coming back from another window (a message box, another
        // program) or from a list's popup to the control that held it is no
        // focus change of the page. Coming that way to another control (the
        // program moved the focus while the window was not active, or the
        // popup's list was opened from another control) it is one.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool back = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
        if (back && w == pageFocus_) break;
        pageFocus_ = w;
        if (kind == kCmbPoint || kind == kCmbMark) {
            if (!AutoFocus()) ctx_.host.setHelpFile(ctx_.product_help_file);
        } else if (kind == kChkAuto) {
            AutoFocus();
        } else if (kind == kTxtValue || kind == kCmbValue) {
            valueGotFocus(kind, number);
        }
        // Typing replaces the value, however the box took the focus.
        if (auto* t = qobject_cast<QLineEdit*>(w)) boxFocus_.gotFocus(t, reason);
        break;
    }
    case QEvent::FocusOut: {
        // Leaving for another window or a list's popup is no focus change
        // of the page: the control gets the focus back.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
        if (pageFocus_ == w) pageFocus_ = nullptr;
        if (auto* t = qobject_cast<QLineEdit*>(w)) boxFocus_.released(t);
        refusedBox_ = nullptr;
        commitRefused_ = false;
        if (kind == kCmbPoint || kind == kCmbMark) ctx_.host.setHelpFile(kGeneralHelpFile);
        else if (kind == kTxtValue || kind == kCmbValue) valueLostFocus(kind, number);
        if (!w) return true;  // the commit rebuilt the page
        // A refused commit: a mouse press that moved the focus away is not
        // passed on (see the tab strip above); the note lasts until the
        // events of the moment are handled.
        if (commitRefused_) {
            refusedBox_ = w;
            QTimer::singleShot(0, this, [this, box = QPointer<QWidget>(w)] {
                if (refusedBox_ == box) refusedBox_ = nullptr;
            });
        }
        // A refused commit gave the focus back: the control keeps it, and
        // the focus loss it no longer has is not passed on (a box would
        // drop its selection and stop showing its cursor).
        if (w->hasFocus()) return true;
        // A box without the focus shows its value from the first character.
        if (auto* t = qobject_cast<QLineEdit*>(w.data())) boxFocus_.lostFocus(t);
        break;
    }
    case QEvent::MouseButtonPress: {
        // The press that gave the box the focus keeps the whole text
        // selected instead of placing the cursor.
        if (auto* t = qobject_cast<QLineEdit*>(w); t && boxFocus_.mousePressed(t, event)) return true;
        boxFocus_.keyPressed();  // any other press is an ordinary one
        break;
    }
    case QEvent::MouseButtonRelease: {
        // No middle-button paste past the key filter.
        if (kind == kTxtValue && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            const int format = entryFormat(number);
            if (format >= 0 && format <= 8) return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        boxFocus_.keyPressed();
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            const int id = w->property(kHelpProperty).toInt();
            if (id != 0) {
                ctx_.host.showHelpContext(id);
                return true;
            }
            break;
        }
        if (kind == kCmbValue && typedCharacter(key) != 0) {
            // Typing into an option list: refused; entries are chosen.
            ctx_.ui.beep();
            return true;
        }
        if (kind == kTxtValue && hooks_.txtValueKeyPress) {
            const int typed = typedCharacter(key);
            if (typed == 0) break;
            int ascii = typed;
            if (!hooks_.txtValueKeyPress(number, ascii)) return true;
            if (ascii != typed) {
                // The filter changed the character ("p" -> "P"): type that one.
                if (auto* t = qobject_cast<QLineEdit*>(w)) t->insert(QString(QChar(ascii)));
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv::editor
