#pragma once
// ChildWindows: moves the host's child windows for the painter. A page that
// is not shown is disabled and parked at (kParkPosition, kParkPosition); the
// shown page is enabled and placed just inside the page area. Every move
// keeps the window's size.
#include "TabState.h"
#include "WindowSystem.h"

#include <cstdint>

namespace kv::painter {

class ChildWindows {
public:
    // Reads the page table and the page area's corner from data.
    ChildWindows(WindowSystem& windows, const tTab& data);
    ChildWindows(const ChildWindows&) = delete;
    ChildWindows& operator=(const ChildWindows&) = delete;

    // Moves hwnd's top-left corner to (nLeft, nTop); nothing happens for a
    // handle that is no window.
    void WinMove(WindowHandle hwnd, long long nLeft, long long nTop);
    // Parks the registered pages of tabs 1..lastTab that are windows.
    void parkPages(int lastTab);
    // Shows NewhWnd in the page area and parks OldhWnd when it is another
    // page.
    void GetContainer(WindowHandle OldhWnd, WindowHandle NewhWnd);

private:
    void park(WindowHandle hwnd);

    WindowSystem& ws_;
    const tTab& TabData;
};

} // namespace kv::painter
