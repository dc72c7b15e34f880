#pragma once
// The window-system layer over Qt widgets. Widgets get opaque handles on
// first use; a handle of a destroyed widget is no window any more.
#include "WindowSystem.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

namespace kv::painter {

class QtWindowSystem final : public WindowSystem {
public:
    QtWindowSystem();

    // The handle of a widget (registered on first use); 0 for null.
    WindowHandle handleOf(QWidget* w);
    QWidget* widget(WindowHandle h) const;
    // The drawing surface that is the window's own (its backing store).
    void setWindowSurface(WindowHandle h, PaintSurface* surface);
    // The cursor as the latest mouse event saw it (global coordinates). Until
    // one is noted, and on real screens after it, QCursor::pos() is used.
    void noteCursor(const QPoint& global) { noted_ = global; }

    bool isWindow(WindowHandle h) const override;
    bool isWindowVisible(WindowHandle h) const override;
    void enableWindow(WindowHandle h, bool enable) override;
    bool windowRect(WindowHandle h, TAB_RECT& r) const override;
    bool clientRect(WindowHandle h, TAB_RECT& r) const override;
    void moveWindow(WindowHandle h, int x, int y, int width, int height, bool repaint) override;
    bool clipsChildren(WindowHandle h) const override;
    WindowHandle focus() const override;
    void setFocus(WindowHandle h) override;
    void setCapture(WindowHandle h) override;
    void releaseCapture() override;
    bool cursorPos(WindowHandle h, int& x, int& y) const override;
    PaintSurface* windowSurface(WindowHandle h) override;
    ColorRef sysColor(int index) const override;
    std::uint32_t tickCount() const override;
    void pumpMessages() override;
    void refreshActiveForm() override;
    void refreshActiveControl() override;

private:
    WindowHandle lookup(QWidget* w) const;

    std::map<WindowHandle, QPointer<QWidget>> widgets_;
    std::map<WindowHandle, PaintSurface*> surfaces_;
    WindowHandle next_ = 1;
    std::optional<QPoint> noted_;
    QPointer<QWidget> grabber_;
};

} // namespace kv::painter
