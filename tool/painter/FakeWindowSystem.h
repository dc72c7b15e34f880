#pragma once
// A window system in memory for tests: windows are rectangles with a parent,
// the host's surface is an ImageSurface, the cursor and the tick count are set
// by the test, and every call that matters is counted.
#include "PaintSurface.h"
#include "WindowSystem.h"

#include <map>
#include <memory>

namespace kv::painter {

class FakeWindowSystem final : public WindowSystem {
public:
    struct Window {
        WindowHandle parent = 0;
        TAB_RECT rect;          // outer rect: parent client coords (screen when top-level)
        TAB_RECT frame;         // non-client widths on each side (top-level windows)
        bool enabled = true;
        bool visible = true;
        bool clipChildren = true;
        int moves = 0;
        std::unique_ptr<ImageSurface> surface;
    };

    FakeWindowSystem();

    // A top-level window whose client area is width x height, at (x, y) on
    // the screen, with the given non-client frame. It gets its own surface.
    WindowHandle createTopLevel(int x, int y, int width, int height, TAB_RECT frame = {},
                                ColorRef background = rgb(192, 192, 192));
    // A child window at (x, y) in its parent's client area.
    WindowHandle createChild(WindowHandle parent, int x, int y, int width, int height);

    Window* window(WindowHandle h);
    ImageSurface* surfaceOf(WindowHandle h);
    // Client-area position of a window in its parent (or on the screen).
    TAB_RECT placement(WindowHandle h) const;

    void setCursorClient(WindowHandle h, int x, int y);
    void advanceTicks(std::uint32_t ms) { ticks_ += ms; }

    WindowHandle captured() const { return capture_; }
    int captureCalls = 0;
    int releaseCalls = 0;
    int pumpCalls = 0;
    int refreshFormCalls = 0;
    int refreshControlCalls = 0;

    bool isWindow(WindowHandle h) const override;
    bool isWindowVisible(WindowHandle h) const override;
    void enableWindow(WindowHandle h, bool enable) override;
    bool windowRect(WindowHandle h, TAB_RECT& r) const override;
    bool clientRect(WindowHandle h, TAB_RECT& r) const override;
    void moveWindow(WindowHandle h, int x, int y, int width, int height, bool repaint) override;
    bool clipsChildren(WindowHandle h) const override;
    WindowHandle focus() const override { return focus_; }
    void setFocus(WindowHandle h) override;
    void setCapture(WindowHandle h) override;
    void releaseCapture() override;
    bool cursorPos(WindowHandle h, int& x, int& y) const override;
    PaintSurface* windowSurface(WindowHandle h) override;
    ColorRef sysColor(int index) const override;
    std::uint32_t tickCount() const override { return ticks_; }
    void pumpMessages() override { ++pumpCalls; }
    void refreshActiveForm() override { ++refreshFormCalls; }
    void refreshActiveControl() override { ++refreshControlCalls; }

private:
    const Window* find(WindowHandle h) const;
    // Screen position of the client origin of h.
    bool clientOrigin(WindowHandle h, int& x, int& y) const;

    std::map<WindowHandle, Window> windows_;
    WindowHandle next_ = 100;
    WindowHandle focus_ = 0;
    WindowHandle capture_ = 0;
    int cursorX_ = 0;
    int cursorY_ = 0;
    std::uint32_t ticks_ = 1000000;  // well past start-up, as a real system's would be
    std::map<int, ColorRef> sys_;
};

} // namespace kv::painter
