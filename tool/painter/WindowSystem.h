#pragma once
// What the painter needs of the window system: window geometry, enabling,
// focus, mouse capture, the cursor, the window's own drawing surface, system
// colours and a millisecond tick. QtWindowSystem serves real widgets,
// FakeWindowSystem serves tests.
#include "PainterTypes.h"

namespace kv::painter {

class PaintSurface;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual bool isWindow(WindowHandle h) const = 0;
    virtual bool isWindowVisible(WindowHandle h) const = 0;
    virtual void enableWindow(WindowHandle h, bool enable) = 0;
    // Outer rectangle in screen coordinates (Right/Bottom outside).
    virtual bool windowRect(WindowHandle h, TAB_RECT& r) const = 0;
    // Client rectangle: (0, 0, width, height).
    virtual bool clientRect(WindowHandle h, TAB_RECT& r) const = 0;
    // Position in the parent's client area (screen for a top-level window)
    // and outer size.
    virtual void moveWindow(WindowHandle h, int x, int y, int width, int height, bool repaint) = 0;
    // The host clips its children when it paints (a paint of the host does
    // not cover its child windows).
    virtual bool clipsChildren(WindowHandle h) const = 0;

    virtual WindowHandle focus() const = 0;
    virtual void setFocus(WindowHandle h) = 0;
    virtual void setCapture(WindowHandle h) = 0;
    virtual void releaseCapture() = 0;
    // The cursor now, in client coordinates of h.
    virtual bool cursorPos(WindowHandle h, int& x, int& y) const = 0;

    // The window's own drawing surface, or null.
    virtual PaintSurface* windowSurface(WindowHandle h) = 0;
    virtual ColorRef sysColor(int index) const = 0;
    // Milliseconds, wrapping at 32 bits.
    virtual std::uint32_t tickCount() const = 0;
    // One pass over pending window messages.
    virtual void pumpMessages() = 0;
    // Repaint the application's active top-level window / focused control.
    virtual void refreshActiveForm() = 0;
    virtual void refreshActiveControl() = 0;
};

} // namespace kv::painter
