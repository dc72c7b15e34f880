/*
 * Gives widgets integer handles and carries out window calls on them through Qt. handleOf
 * registers a widget, and widget() resolves a handle through a QPointer that becomes null when the
 * widget is destroyed; calls such as windowRect or moveWindow then fail or do nothing. Dead
 * entries stay in the map until handleOf next registers a new widget. Surfaces sit in a second map
 * as plain pointers that are not owned here, so they must outlive their use.
 */
#include "QtWindowSystem.h"

#include "PaintSurface.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>

namespace kv::painter {

QtWindowSystem::QtWindowSystem() = default;

WindowHandle QtWindowSystem::lookup(QWidget* w) const {
    // Since a QPointer clears itself, a new widget at a destroyed one's address does not match the
    // old handle.
    for (const auto& [h, p] : widgets_)
        if (p && p.data() == w) return h;
    return 0;
}

WindowHandle QtWindowSystem::handleOf(QWidget* w) {
    if (!w) return 0;
    if (WindowHandle h = lookup(w)) return h;
    // Forget handles of widgets that are gone (never reused).
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        if (!it->second) {
            // The surface entry goes first, while it->first can still be read.
            surfaces_.erase(it->first);
            it = widgets_.erase(it);
        } else {
            ++it;
        }
    }
    const WindowHandle h = next_++;
    widgets_[h] = w;
    return h;
}

QWidget* QtWindowSystem::widget(WindowHandle h) const {
    auto it = widgets_.find(h);
    return it == widgets_.end() ? nullptr : it->second.data();
}

void QtWindowSystem::setWindowSurface(WindowHandle h, PaintSurface* surface) { surfaces_[h] = surface; }

bool QtWindowSystem::isWindow(WindowHandle h) const { return widget(h) != nullptr; }

bool QtWindowSystem::isWindowVisible(WindowHandle h) const {
    QWidget* w = widget(h);
    return w && w->isVisible();
}

void QtWindowSystem::enableWindow(WindowHandle h, bool enable) {
    if (QWidget* w = widget(h)) w->setEnabled(enable);
}

bool QtWindowSystem::windowRect(WindowHandle h, TAB_RECT& r) const {
    QWidget* w = widget(h);
    if (!w) return false;
    QRect g;
    if (w->isWindow()) {
        g = w->frameGeometry();
    } else {
        g = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    // QRect::right() is the last pixel inside, so the edges are computed from the size: left 10
    // and width 100 give Right 110, not 109.
    r = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return true;
}

bool QtWindowSystem::clientRect(WindowHandle h, TAB_RECT& r) const {
    QWidget* w = widget(h);
    if (!w) return false;
    r = {0, 0, w->width(), w->height()};
    return true;
}

void QtWindowSystem::moveWindow(WindowHandle h, int x, int y, int width, int height, bool repaint) {
    QWidget* w = widget(h);
    if (!w) return;
    if (w->isWindow()) {
        // The size given is the outer size; Qt sizes the client area.
        const QRect frame = w->frameGeometry();
        // A frame 308 wide around a 300 wide widget leaves 8 extra, so an outer width of 400
        // resizes the widget to 392.
        const int extraW = frame.width() - w->width();
        const int extraH = frame.height() - w->height();
        w->move(x, y);
        w->resize(std::max(0, width - extraW), std::max(0, height - extraH));
    } else {
        w->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
    if (repaint) w->update();
}

bool QtWindowSystem::clipsChildren(WindowHandle h) const {
    // Qt never paints a parent over its children.
    return isWindow(h);
}

WindowHandle QtWindowSystem::focus() const {
    QWidget* f = QApplication::focusWidget();
    // Only looks the widget up: one that never got a handle answers 0, just like no focus at all.
    return f ? lookup(f) : 0;
}

void QtWindowSystem::setFocus(WindowHandle h) {
    if (QWidget* w = widget(h)) w->setFocus(Qt::OtherFocusReason);
}

void QtWindowSystem::setCapture(WindowHandle h) {
    QWidget* w = widget(h);
    // Qt lets only visible widgets grab the mouse; for others the earlier grabber_ is kept.
    if (!w || !w->isVisible()) return;
    w->grabMouse();
    grabber_ = w;
}

void QtWindowSystem::releaseCapture() {
    if (grabber_) grabber_->releaseMouse();
    grabber_ = nullptr;
}

bool QtWindowSystem::cursorPos(WindowHandle h, int& x, int& y) const {
    QWidget* w = widget(h);
    if (!w) return false;
    // Once noteCursor has been called its position takes precedence, so it must be noted again
    // with each mouse event to stay current.
    const QPoint global = noted_ ? *noted_ : QCursor::pos();
    const QPoint p = w->mapFromGlobal(global);
    x = p.x();
    y = p.y();
    return true;
}

PaintSurface* QtWindowSystem::windowSurface(WindowHandle h) {
    auto it = surfaces_.find(h);
    // The entry can outlast its widget, so the surface is handed out only while the window exists.
    return (it != surfaces_.end() && isWindow(h)) ? it->second : nullptr;
}

ColorRef QtWindowSystem::sysColor(int index) const {
    // Read on each call, so a changed application palette takes effect at the next drawing.
    const QPalette pal = QApplication::palette();
    switch (index) {
    case syscolor::BtnFace: return fromQColor(pal.color(QPalette::Button));
    case syscolor::BtnShadow: return fromQColor(pal.color(QPalette::Dark));
    case syscolor::GrayText: return fromQColor(pal.color(QPalette::Disabled, QPalette::WindowText));
    case syscolor::BtnText: return fromQColor(pal.color(QPalette::ButtonText));
    case syscolor::BtnHighlight: return fromQColor(pal.color(QPalette::Light));
    case syscolor::DkShadow3D: return fromQColor(pal.color(QPalette::Shadow));
    default: return fromQColor(pal.color(QPalette::Window));
    }
}

std::uint32_t QtWindowSystem::tickCount() const {
    // Starts at the first call and is shared by all instances. The 32-bit result wraps after about
    // 49.7 days, so compare differences, not absolute values.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that the count is never near 0 in a fresh process.
    return static_cast<std::uint32_t>(timer.elapsed() + 100000);
}

// Runs pending event handlers before returning, and these may destroy widgets or call back into
// the painter; check handles again afterwards.
void QtWindowSystem::pumpMessages() { QCoreApplication::processEvents(); }

void QtWindowSystem::refreshActiveForm() {
    // update() only schedules a repaint, which happens when events are next processed.
    if (QWidget* w = QApplication::activeWindow()) w->update();
}

void QtWindowSystem::refreshActiveControl() {
    if (QWidget* w = QApplication::focusWidget()) w->update();
}

} // namespace kv::painter
