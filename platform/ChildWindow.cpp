/*
 * Shows, places and sizes windows that may stand alone or sit inside an MDI frame. The
 * child-window calls first go through windowFrame to find the widget to act on, and do nothing for
 * null. The dialog calls work out positions from the owner's or screen's geometry: fitOnScreen
 * settles the size and then hands over to centreOnOwner, which falls back to centreOnScreen when
 * no visible owner exists. makeFixedDialog relies on a layout or on an event filter to hold the
 * size.
 */
#include "ChildWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kv {

QWidget* windowFrame(QWidget* w) {
    if (!w) return nullptr;
    // Only the direct parent counts: a widget nested deeper inside a subwindow's content is
    // returned as itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return sub;
    return w;
}

void showChildWindow(QWidget* w) {
    if (!w) return;
    QWidget* frame = windowFrame(w);
    frame->show();
    // Showing a frame does not show a child that was hidden explicitly, so w gets its own call.
    // Raising comes last because a subwindow is activated only once it is visible.
    w->show();
    raiseChildWindow(w);
}

void raiseChildWindow(QWidget* w) {
    if (!w) return;
    QWidget* frame = windowFrame(w);
    frame->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
        if (QMdiArea* area = sub->mdiArea(); area && sub->isVisible()) area->setActiveSubWindow(sub);
    } else {
        frame->activateWindow();
    }
}

void moveChildWindow(QWidget* w, QPoint topLeft) {
    if (w) windowFrame(w)->move(topLeft);
}

void closeChildWindow(QWidget* w) {
    if (w) windowFrame(w)->close();
}

void growToCaption(QWidget* w) {
    // Each dimension grows separately: 80x20 with a hint of 95x17 becomes 95x20.
    if (w) w->resize(w->size().expandedTo(w->minimumSizeHint()));
}

void centreOnScreen(QWidget* dialog) {
    if (!dialog) return;
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : dialog;
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QSize size = dialog->frameGeometry().size().expandedTo(dialog->size());
    // A dialog larger than the room starts at its left or top edge: 1000 wide in 800 gives an
    // offset of 0, not -100.
    const int x = room.left() + std::max(0, (room.width() - size.width()) / 2);
    const int y = room.top() + std::max(0, (room.height() - size.height()) / 2);
    dialog->move(x, y);
}

namespace {

// Holds a dialog without a layout at the size it has when first shown.
class FixAtShow final : public QObject {
public:
    static constexpr const char* kName = "kv_fix_at_show";
    // The dialog is the filter's parent, so Qt deletes the two together.
    explicit FixAtShow(QWidget* dialog) : QObject(dialog) {
        setObjectName(kName);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Once fixed, the least and largest sizes are equal, so later shows change nothing.
            // The layout is tested here too, as one may have been added since the filter was
            // installed.
            if (auto* w = qobject_cast<QWidget*>(watched); w && !w->layout() && w->minimumSize() != w->maximumSize())
                w->setFixedSize(w->size());
        }
        return false;
    }
};

} // namespace

namespace {

// All four margins are zero while no frame is known, and callers take isNull as that sign. A frame
// starting at 100 around an inside starting at 108 gives a left margin of 8.
QMargins frameMarginsOf(const QWidget* w) {
    const QRect frame = w->frameGeometry(), client = w->geometry();
    return {std::max(0, client.left() - frame.left()), std::max(0, client.top() - frame.top()),
            std::max(0, frame.right() - client.right()), std::max(0, frame.bottom() - client.bottom())};
}

} // namespace

void centreOnOwner(QWidget* dialog) {
    if (!dialog) return;
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) {
        centreOnScreen(dialog);
        return;
    }
    const QRect outer = owner->frameGeometry();
    // The dialog's frame as the window system knows it, else as wide as
    // the owner's.
    const QMargins own = frameMarginsOf(dialog);
    const QMargins frame = own.isNull() ? frameMarginsOf(owner) : own;
    const QSize size = dialog->size().grownBy(frame);
    int x = outer.left() + (outer.width() - size.width()) / 2;
    int y = outer.top() + (outer.height() - size.height()) / 2;
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: in a room from 0 to 1919, a
        // window 400 wide gets x of at most 1520. The left and top limits are applied last, so
        // they win when the window is larger than the room.
        x = std::max(room.left(), std::min(x, room.right() + 1 - size.width()));
        y = std::max(room.top(), std::min(y, room.bottom() + 1 - size.height()));
    }
    // A window not yet framed is placed by its inside (an X window manager
    // puts the frame around the position asked for): its inside goes where
    // it will stand within the frame.
    if (own.isNull()) dialog->move(x + frame.left(), y + frame.top());
    else dialog->move(x, y);
}

void fitOnScreen(QWidget* window, QSize preferred) {
    if (!window) return;
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen* screen = owner && owner->screen() ? owner->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QMargins frame = frameMarginsOf(window);
    if (frame.isNull() && owner && owner->isVisible()) frame = frameMarginsOf(owner);
    const QSize room = area.size().shrunkBy(frame);
    // The minimum is itself cut to the room, so the size asked for never exceeds it: 1200x900
    // preferred in a room of 1000x700 gives 1000x700. Resizing must precede centring, which reads
    // the new size.
    window->resize(preferred.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room)));
    centreOnOwner(window);
}

void makeFixedDialog(QWidget* dialog, bool closeBox) {
    if (!dialog) return;
    // Keeps the window type and stay-on-top; other earlier hints are dropped so that the title bar
    // is built from the flags below.
    const Qt::WindowFlags kept = dialog->windowFlags() & (Qt::WindowType_Mask | Qt::WindowStaysOnTopHint);
    Qt::WindowFlags flags = kept | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (closeBox) flags |= Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinMaxButtonsHint);
    dialog->setWindowFlags(flags);
    // SetFixedSize makes the layout hold the dialog at its size hint, following later changes of
    // content.
    if (QLayout* layout = dialog->layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
    // FixAtShow has no meta-object of its own, so it is found by its name:
    // findChild<FixAtShow*> would take any child for one.
    else if (!dialog->findChild<QObject*>(FixAtShow::kName, Qt::FindDirectChildrenOnly)) new FixAtShow(dialog);
}

} // namespace kv
