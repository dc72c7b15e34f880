/*
 * Keeps windows as rectangles in a map keyed by handle, a child's rectangle being relative to its
 * parent's client area. clientOrigin climbs the parent chain to turn these into screen positions,
 * and windowRect, cursorPos and setCursorClient build on it. The cursor is stored in screen
 * coordinates, so one position reads differently from each window. Nothing here removes a window,
 * and std::map keeps its elements in place, so pointers from window() stay valid while more
 * windows are created.
 */
#include "FakeWindowSystem.h"

namespace kv::painter {

FakeWindowSystem::FakeWindowSystem() {
    // The classic 3-D scheme.
    sys_[syscolor::BtnFace] = rgb(192, 192, 192);
    sys_[syscolor::BtnShadow] = rgb(128, 128, 128);
    sys_[syscolor::GrayText] = rgb(128, 128, 128);
    sys_[syscolor::BtnText] = rgb(0, 0, 0);
    sys_[syscolor::BtnHighlight] = rgb(255, 255, 255);
    sys_[syscolor::DkShadow3D] = rgb(0, 0, 0);
}

WindowHandle FakeWindowSystem::createTopLevel(int x, int y, int width, int height, TAB_RECT frame,
                                              ColorRef background) {
    // Handles count up from 100, so 0 stays free to mean no window.
    WindowHandle h = next_++;
    Window& w = windows_[h];
    w.frame = frame;
    // The frame is added around the client area: x 10, side frames of 4 and width 100 give Right
    // 118, from which clientRect gets back 100.
    w.rect = {x, y, x + frame.Left + width + frame.Right, y + frame.Top + height + frame.Bottom};
    w.surface = std::make_unique<ImageSurface>(width, height, background);
    return h;
}

WindowHandle FakeWindowSystem::createChild(WindowHandle parent, int x, int y, int width, int height) {
    WindowHandle h = next_++;
    Window& w = windows_[h];
    w.parent = parent;
    w.rect = {x, y, x + width, y + height};
    return h;
}

FakeWindowSystem::Window* FakeWindowSystem::window(WindowHandle h) {
    auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : &it->second;
}

const FakeWindowSystem::Window* FakeWindowSystem::find(WindowHandle h) const {
    auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : &it->second;
}

ImageSurface* FakeWindowSystem::surfaceOf(WindowHandle h) {
    Window* w = window(h);
    return w ? w->surface.get() : nullptr;
}

TAB_RECT FakeWindowSystem::placement(WindowHandle h) const {
    const Window* w = find(h);
    return w ? w->rect : TAB_RECT{};
}

bool FakeWindowSystem::clientOrigin(WindowHandle h, int& x, int& y) const {
    const Window* w = find(h);
    if (!w) return false;
    int px = 0, py = 0;
    // The recursion ends at a window with parent 0. An unknown ancestor makes the whole call fail,
    // with x and y left untouched.
    if (w->parent && !clientOrigin(w->parent, px, py)) return false;
    x = px + w->rect.Left + w->frame.Left;
    y = py + w->rect.Top + w->frame.Top;
    return true;
}

void FakeWindowSystem::setCursorClient(WindowHandle h, int x, int y) {
    int ox = 0, oy = 0;
    // For an unknown handle the origin stays (0, 0), so x and y are then taken as screen
    // coordinates.
    clientOrigin(h, ox, oy);
    cursorX_ = ox + x;
    cursorY_ = oy + y;
}

bool FakeWindowSystem::isWindow(WindowHandle h) const { return find(h) != nullptr; }

bool FakeWindowSystem::isWindowVisible(WindowHandle h) const {
    const Window* w = find(h);
    return w && w->visible;
}

void FakeWindowSystem::enableWindow(WindowHandle h, bool enable) {
    if (Window* w = window(h)) w->enabled = enable;
}

bool FakeWindowSystem::windowRect(WindowHandle h, TAB_RECT& r) const {
    const Window* w = find(h);
    if (!w) return false;
    int px = 0, py = 0;
    // The result is in screen coordinates, while moveWindow takes a child's position relative to
    // its parent; only the size carries over unchanged.
    if (w->parent) clientOrigin(w->parent, px, py);
    r = {px + w->rect.Left, py + w->rect.Top, px + w->rect.Right, py + w->rect.Bottom};
    return true;
}

bool FakeWindowSystem::clientRect(WindowHandle h, TAB_RECT& r) const {
    const Window* w = find(h);
    if (!w) return false;
    r = {0, 0, w->rect.Right - w->rect.Left - w->frame.Left - w->frame.Right,
         w->rect.Bottom - w->rect.Top - w->frame.Top - w->frame.Bottom};
    return true;
}

void FakeWindowSystem::moveWindow(WindowHandle h, int x, int y, int width, int height, bool) {
    Window* w = window(h);
    if (!w) return;
    w->rect = {x, y, x + width, y + height};
    ++w->moves;
    if (w->surface) {
        TAB_RECT c;
        // Works only after rect has been stored above, since clientRect derives the new client
        // size from it.
        clientRect(h, c);
        w->surface->resize(c.Right, c.Bottom, sysColor(syscolor::BtnFace));
    }
}

bool FakeWindowSystem::clipsChildren(WindowHandle h) const {
    const Window* w = find(h);
    return w && w->clipChildren;
}

void FakeWindowSystem::setFocus(WindowHandle h) {
    // An unknown handle leaves the focus where it was.
    if (isWindow(h)) focus_ = h;
}

void FakeWindowSystem::setCapture(WindowHandle h) {
    ++captureCalls;
    capture_ = h;
}

void FakeWindowSystem::releaseCapture() {
    ++releaseCalls;
    capture_ = 0;
}

bool FakeWindowSystem::cursorPos(WindowHandle h, int& x, int& y) const {
    int ox = 0, oy = 0;
    if (!clientOrigin(h, ox, oy)) return false;
    x = cursorX_ - ox;
    y = cursorY_ - oy;
    return true;
}

PaintSurface* FakeWindowSystem::windowSurface(WindowHandle h) {
    Window* w = window(h);
    return w ? w->surface.get() : nullptr;
}

ColorRef FakeWindowSystem::sysColor(int index) const {
    auto it = sys_.find(index);
    return it == sys_.end() ? rgb(192, 192, 192) : it->second;
}

} // namespace kv::painter
