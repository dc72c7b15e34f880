/*
 * Swaps pages by moving windows instead of hiding them: both parking and showing go through
 * WinMove, and the tab data is held by reference, so each call sees its current values.
 */
#include "ChildWindows.h"

namespace kv::painter {

ChildWindows::ChildWindows(WindowSystem& windows, const tTab& data) : ws_(windows), TabData(data) {}

void ChildWindows::WinMove(WindowHandle hwnd, long long nLeft, long long nTop) {
    TAB_RECT r;
    if (!ws_.windowRect(hwnd, r)) return;  // no such window: the move could not happen either
    // Widened before subtracting so that the difference cannot overflow 32 bits; to16 then throws
    // for a size above 32767, before the window is moved.
    const std::int16_t w = to16(static_cast<long long>(r.Right) - r.Left);
    const std::int16_t h = to16(static_cast<long long>(r.Bottom) - r.Top);
    ws_.moveWindow(hwnd, to32(nLeft), to32(nTop), w, h, true);
}

void ChildWindows::park(WindowHandle hwnd) {
    ws_.enableWindow(hwnd, false);
    WinMove(hwnd, kParkPosition, kParkPosition);
}

void ChildWindows::parkPages(int lastTab) {
    for (int i = 1; i <= lastTab; ++i) {
        const WindowHandle h = TabData.PagehWnd.at(i);
        if (h != 0 && ws_.isWindow(h)) park(h);
    }
}

void ChildWindows::GetContainer(WindowHandle OldhWnd, WindowHandle NewhWnd) {
    const tTab& c = TabData;
    // With Left 10, Top 20 and TabHeight 24 the page lands at (11, 45).
    const long long x = static_cast<long long>(c.Left) + 1;
    const long long y = static_cast<long long>(c.Top) + c.TabHeight + 1;
    if (OldhWnd != NewhWnd && OldhWnd != 0) park(OldhWnd);
    ws_.enableWindow(NewhWnd, true);
    WinMove(NewhWnd, x, y);
}

} // namespace kv::painter
