/*
 * Carries out the painter's public operations on one shared state record: calls update TabData,
 * then leave painting to row_ or canvas_ and the moving of child windows to children_. Create
 * prepares the record and runs the first layout. After that, a key or mouse press is turned into a
 * tab number by an accelerator lookup or a hit test, and a non-zero number goes on to DrawTab, or
 * to DrawWizard when wizard pages are turned. Operations that paint or move windows run inside
 * guarded, so a failure ends that operation only.
 */
#include "TabStrip.h"

#include "ErrorReporter.h"
#include <LogCategories.h>

#include <utility>

namespace kv::painter {

// The parts are built by their initialisers in the class, in declaration order, so ws_ and TabData
// must stay declared ahead of the members that take them.
clsYourBasicTab::clsYourBasicTab(WindowSystem& windows) : ws_(windows) {}

// Bodies are lambdas that capture by reference. A caller with a result declares it outside the
// lambda with its failure value, so an error reported midway still leaves something valid to
// return.
template <typename F>
void clsYourBasicTab::guarded(const char* signature, F&& body) {
    kv::ErrorReporter::guard({"Tab32cls", signature, {}}, std::forward<F>(body));
}

// ===== properties ==========================================================

std::int16_t clsYourBasicTab::Enabled(std::int16_t Index) const {
    if (Index < 0 || Index > kMaxTabs) return 0;
    return TabData.Enabled[static_cast<std::size_t>(Index)];
}

void clsYourBasicTab::setEnabled(std::int16_t Index, std::int16_t Value) {
    guarded("Property (Let) Enabled", [&] {
        // Any non-zero value becomes -1 before the comparison, so setting 1 on a tab that already
        // holds -1 is no change and repaints nothing.
        const std::int16_t flag = Value != 0 ? -1 : 0;
        if (Index < 0 || Index > kMaxTabs) return;
        const bool differed = TabData.Enabled.at(Index) != flag;
        TabData.Enabled.at(Index) = flag;
        if (differed) {
            std::int16_t captionsOnly = -2;
            row_.DrawTab(captionsOnly);
        }
    });
}

void clsYourBasicTab::setIndex(std::int16_t nIndex) {
    guarded("Property (Let) Index", [&] {
        // The run adjustment below addresses the per-tab tables by nIndex, so
        // a tab that does not exist is refused before anything moves.
        if (nIndex < 1 || nIndex > TabData.TabCount) return;
        tTab& c = TabData;
        if (nIndex > c.EndTab) {
            // The new end must be in the record before GetNewStartTab runs, since the record is
            // all it is given. With tabs 1..4 showing and nIndex 6, the run ends at 6 and its
            // start is recomputed to match.
            c.EndTab = nIndex;
            c.StartTab = GetNewStartTab(c);
            c.Redraw = -1;
        }
        if (nIndex < c.StartTab) {
            c.StartTab = nIndex;
            c.EndTab = GetNewEndTab(c);
            c.Redraw = -1;
        }
        std::int16_t n = nIndex;
        row_.DrawTab(n);
    });
}

void clsYourBasicTab::setTabCount(std::int16_t nValue) {
    // The bound keeps loops over 1..TabCount inside the 21-slot arrays. A refused value leaves the
    // old count in place.
    if (nValue < 0 || nValue > kMaxTabs) {
        kv::ErrorReporter::log(kv::lcPainter(), "Tab32cls: TabCount " + std::to_string(nValue) + " refused (0..20)");
        return;
    }
    TabData.TabCount = nValue;
}

void clsYourBasicTab::setVisible(std::int16_t nValue) {
    guarded("Property (Let) Visible", [&] {
        if (nValue == 0) {
            TabData.Visible = 0;
            row_.TabClear();
        } else {
            TabData.Visible = -1;
            std::int16_t whole = -1;
            row_.DrawTab(whole);
        }
    });
}

// ===== creation and reset =====================================================

void clsYourBasicTab::Create() {
    guarded("Sub Create", [&] { TabCreate(); });
}

void clsYourBasicTab::TabCreate() {
    tTab& c = TabData;
    if (!ws_.isWindow(c.hWnd)) return;
    c.StartTab = 1;
    c.Index = c.StartTab;
    children_.parkPages(kMaxTabs);
    // Sets the flag of all 20 tabs, whatever TabCount is, so a tab disabled before Create comes
    // back enabled; disable tabs afterwards.
    for (int i = 1; i <= kMaxTabs; ++i) c.Enabled.at(i) = -1;
    ws_.pumpMessages();
    // A surface the host has already set is kept; the window's own is fetched only when there is
    // none.
    if (c.hDC == nullptr) c.hDC = ws_.windowSurface(c.hWnd);
    std::int16_t all = -1;
    UpdateTabState(all, c);
    c.Visible = -1;
    Refresh();
    c.Created = -1;
}

void clsYourBasicTab::Reset() {
    guarded("Sub Reset", [&] {
        tTab& c = TabData;
        // Clearing comes first, while the window, surface and page handles are still in the
        // record.
        row_.TabClear();
        for (int i = 1; i <= kMaxTabs; ++i) c.PagehWnd.at(i) = 0;
        c.TabText.clear();
        c.hWnd = 0;
        c.hDC = nullptr;
        c.Left = c.Top = c.Right = c.Bottom = c.Width = c.Height = 0;
        c.TabsWidth = 0;
        // TabCount bounds this loop, so it may be zeroed only afterwards.
        for (int i = 1; i <= c.TabCount; ++i) {
            c.Captions.at(i).clear();
            c.TabWidth.at(i) = 0;
            c.TabLeft.at(i) = 0;
            c.Enabled.at(i) = 0;
        }
        c.TabCount = 0;
        c.Created = 0;
    });
}

// ===== painting ===============================================================

void clsYourBasicTab::Refresh() {
    guarded("Sub Refresh", [&] { row_.layoutPass(); });
}

void clsYourBasicTab::TabDraw() {
    guarded("Sub TabDraw", [&] {
        std::int16_t whole = -1;
        row_.DrawTab(whole);
    });
}

// ===== input, scrolling, page switching =====================================

std::int16_t clsYourBasicTab::KeyDown(std::int16_t& Shift, std::int16_t& KeyCode) {
    std::int16_t result = 0;
    guarded("Function KeyDown", [&] {
        // Without Alt, or when no tab matches, both arguments keep their values and the host can
        // still handle the key.
        if (!(Shift & 4)) return;
        std::int16_t n = GetTabAccelIndex(TabData, KeyCode);
        if (n == 0) return;
        ws_.setFocus(TabData.hWnd);
        row_.DrawTab(n);
        KeyCode = 0;
        Shift = 0;
        result = n;
    });
    return result;
}

std::int16_t clsYourBasicTab::MouseDown() {
    std::int16_t result = 0;
    guarded("Function MouseDown", [&] {
        std::int16_t n = GetTabIndex();
        if (n != 0) row_.DrawTab(n);
        result = n;
    });
    return result;
}

void clsYourBasicTab::MouseUp() {
    guarded("Sub MouseUp", [&] {
        tTab& c = TabData;
        canvas_.releaseCapture();
        // Only a created tab strip has scroll buttons; a wizard frame has none.
        if (c.TabHeight != 0 && c.Created && c.TabsWidth > c.Width) {
            // Left before right: the buttons share the column at Right - 15, which has to end up
            // showing the right button's edge.
            canvas_.DrawBtnLft(0);
            canvas_.DrawBtnRt(0);
        }
    });
}

std::int16_t clsYourBasicTab::GetTabIndex() {
    tTab& c = TabData;
    int x = 0, y = 0;
    if (!ws_.cursorPos(c.hWnd, x, y)) return 0;
    // The buttons are tested before the tabs, so a press on one never selects a tab lying beneath
    // it. With Right 60 and Top 0 the left button takes x 29..44 and the right one x 45..60, both
    // for y 5..20.
    if (c.TabsWidth > c.Width) {
        const long long R = c.Right, T = c.Top;
        const bool inRow = y >= T + 5 && y < T + 21;
        if (inRow && x >= R - 31 && x < R - 15) {
            if (c.StartTab <= 1) return 0;
            canvas_.DrawBtnLft(1);
            TabScrollLeft(c);
            // The unchanged selection is returned, not the tab scrolled into view; being non-zero,
            // it makes MouseDown repaint the moved row.
            return c.Index;
        }
        if (inRow && x >= R - 15 && x < R + 1) {
            if (c.EndTab < c.TabCount) {
                canvas_.DrawBtnRt(1);
                TabScrollRight(c);
                return c.Index;
            }
            return 0;
        }
    }
    long long x0 = c.Left;
    for (int i = c.StartTab; i <= c.EndTab; ++i) {
        const long long w = c.TabWidth.at(i);
        // A tab covers its width plus one pixel. With Left 10 and a width of 50 it takes x 10..60,
        // x 61 hits nothing, and the next tab starts at 62.
        if (x >= x0 && x < x0 + w + 1 && y >= c.Top && y < static_cast<long long>(c.Top) + c.TabHeight)
            return to16(i);
        x0 += w + kTabGap;
    }
    return 0;
}

void clsYourBasicTab::TabPageSet(std::int16_t Index, WindowHandle hwnd) {
    // Every tab 1..20 can have a page.
    if (Index < 1 || Index > kMaxTabs) return;
    TabData.PagehWnd[static_cast<std::size_t>(Index)] = hwnd;
}

// ===== wizard mode ===========================================================

void clsYourBasicTab::WizardDraw() {
    guarded("Sub WizardDraw", [&] { row_.DrawWizard(TabData.Index); });
}

// An empty result means not visible or failed, while 0 means there is no page to go to, so callers
// test the optional before the number.
std::optional<std::int16_t> clsYourBasicTab::TabWizPageBack() {
    std::optional<std::int16_t> result;
    guarded("Function TabWizPageBack", [&] {
        if (!TabData.Visible) return;
        std::int16_t n = GetTabAccelIndex(TabData, kKeyLeft);
        if (n != 0) row_.DrawWizard(n);
        result = n;
    });
    return result;
}

std::optional<std::int16_t> clsYourBasicTab::TabWizPageNext() {
    std::optional<std::int16_t> result;
    guarded("Function TabWizPageNext", [&] {
        if (!TabData.Visible) return;
        std::int16_t n = GetTabAccelIndex(TabData, kKeyRight);
        if (n != 0) row_.DrawWizard(n);
        result = n;
    });
    return result;
}

void clsYourBasicTab::TabSizeWindow(WindowHandle hwnd, std::int16_t nButtons) {
    guarded("Sub TabSizeWindow", [&] {
        const tTab& c = TabData;
        const long long border = c.Left;
        TAB_RECT C, W;
        if (!ws_.clientRect(hwnd, C) || !ws_.windowRect(hwnd, W)) return;
        // Outer size minus client size gives the window frame, which is added back below because
        // moveWindow takes outer sizes. With Left 12, Width 400 and 8 pixels of frame, the new
        // width is 12 + 400 + 12 + 2 + 8 = 434.
        const std::int16_t frameW = to16((static_cast<long long>(W.Right) - W.Left) - (C.Right - C.Left));
        const std::int16_t frameH = to16((static_cast<long long>(W.Bottom) - W.Top) - (C.Bottom - C.Top));
        const std::int16_t newW = to16(static_cast<long long>(c.Left) + c.Width + border + 2 + frameW);
        const std::int16_t newH =
            to16(static_cast<long long>(c.Top) + c.Height + border + (nButtons != 0 ? 12 + 22 + 2 : 2) + frameH);
        ws_.moveWindow(hwnd, W.Left, W.Top, newW, newH, true);
    });
}

void clsYourBasicTab::TabButtonSet(WindowHandle hwnd, std::int16_t Index) {
    guarded("Sub TabButtonSet", [&] {
        const tTab& c = TabData;
        TAB_RECT W;
        ws_.windowRect(hwnd, W);
        const long long w = static_cast<long long>(W.Right) - W.Left;
        const long long y = static_cast<long long>(c.Top) + (static_cast<long long>(c.Height) + 1) + 12;
        long long x;
        // Only position 1 is computed from the frame; any other number continues from the button
        // placed last, so calls must run from right to left. With Right 412 and buttons 75 wide,
        // the first lands at 339 and the second at 339 - 7 - 75 = 257.
        if (Index == 1)
            x = static_cast<long long>(c.Right) - w + 2;
        else
            x = to16(to16(static_cast<long long>(NextButtonLeft) - 7) - w);
        children_.WinMove(hwnd, x, y);
        NextButtonLeft = to16(x);
    });
}

} // namespace kv::painter
