#include "ChildWindow.h"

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
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return sub;
    return w;
}

void showChildWindow(QWidget* w) {
    if (!w) return;
    QWidget* frame = windowFrame(w);
    frame->show();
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
    if (w) w->resize(w->size().expandedTo(w->minimumSizeHint()));
}

void centreOnScreen(QWidget* dialog) {
    if (!dialog) return;
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : dialog;
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QSize size = dialog->frameGeometry().size().expandedTo(dialog->size());
    const int x = room.left() + std::max(0, (room.width() - size.width()) / 2);
    const int y = room.top() + std::max(0, (room.height() - size.height()) / 2);
    dialog->move(x, y);
}

void makeFixedDialog(QWidget* dialog, bool closeBox) {
    if (!dialog) return;
    const Qt::WindowFlags kept = dialog->windowFlags() & (Qt::WindowType_Mask | Qt::WindowStaysOnTopHint);
    Qt::WindowFlags flags = kept | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (closeBox) flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
    if (QLayout* layout = dialog->layout()) layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace kv
