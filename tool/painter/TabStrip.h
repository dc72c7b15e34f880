#pragma once
// clsYourBasicTab: paints a row of tabs, or the frame of a wizard page, on a
// host window's drawing surface and uses child windows of the host as its
// pages. The page of the selected tab is enabled and placed in the page area;
// every other page is disabled and parked at (-25000, -25000).
//
// Set-up order: register the pages (TabPageSet), set hWnd (and hDC), Left,
// Top, and TabCount (wizard) or TabText (tab strip), then Create. Wizard
// hosts then call TabSizeWindow and TabButtonSet, paint with WizardDraw and
// turn pages with TabWizPageNext / TabWizPageBack.
//
// Flags follow the -1/0 convention. Failures inside an operation (a tab
// number outside 0..20, a coordinate beyond 16 bits) are reported through
// kv::ErrorReporter and end that operation; nothing is thrown to callers.
//
// The work is done by parts it owns over its one state record: TabCanvas (the
// drawing primitives and the paint pass), TabRowPainter (the layout and the
// painting of the tab row or wizard frame) and ChildWindows (moving pages
// and wizard buttons).
#include "ChildWindows.h"
#include "PaintSurface.h"
#include "TabCanvas.h"
#include "TabRowPainter.h"
#include "TabState.h"
#include "WindowSystem.h"

#include <optional>
#include <string>

namespace kv::painter {

class clsYourBasicTab {
public:
    explicit clsYourBasicTab(WindowSystem& windows);

    // --- properties (reads, then writes) -----------------------------------
    ColorRef BackColor() const { return TabData.BackColor; }
    void setBackColor(ColorRef lColor) { TabData.BackColor = lColor; }
    ColorRef DarkShadowColor() const { return TabData.DarkShadowColor; }
    void setDarkShadowColor(ColorRef lColor) { TabData.DarkShadowColor = lColor; }
    // 0 for an index outside 0..20.
    std::int16_t Enabled(std::int16_t Index) const;
    // Stores -1 for any non-zero value; repaints the captions when the flag
    // changed; an index outside 0..20 is ignored.
    void setEnabled(std::int16_t Index, std::int16_t Value);
    PaintSurface* hDC() const { return TabData.hDC; }
    void sethDC(PaintSurface* lhDC) { TabData.hDC = lhDC; }
    std::int32_t Height() const { return TabData.Height; }
    void setHeight(std::int32_t lHeight) { TabData.Height = lHeight; }
    ColorRef HiLightColor() const { return TabData.HiLightColor; }
    void setHiLightColor(ColorRef lColor) { TabData.HiLightColor = lColor; }
    WindowHandle hWnd() const { return TabData.hWnd; }
    void sethWnd(WindowHandle lhWnd) { TabData.hWnd = lhWnd; }
    std::int16_t Index() const { return TabData.Index; }
    // Selects tab nIndex (1..TabCount; other values are ignored), scrolling
    // it into view. Moves no page in wizard mode.
    void setIndex(std::int16_t nIndex);
    std::int32_t Left() const { return TabData.Left; }
    void setLeft(std::int32_t lLeft) { TabData.Left = lLeft; }
    ColorRef ShadowColor() const { return TabData.ShadowColor; }
    void setShadowColor(ColorRef lColor) { TabData.ShadowColor = lColor; }
    std::int16_t TabCount() const { return TabData.TabCount; }
    // Refused (ignored) outside 0..20.
    void setTabCount(std::int16_t nValue);
    // Captions joined by "|", "&" before an accelerator character (8-bit text).
    std::string TabText() const { return TabData.TabText; }
    void setTabText(const std::string& szText) { TabData.TabText = szText; }
    std::int32_t Top() const { return TabData.Top; }
    void setTop(std::int32_t lTop) { TabData.Top = lTop; }
    // Exactly -1 paints with the four colour properties; otherwise system colours.
    std::int16_t UserColors() const { return TabData.UserColors; }
    void setUserColors(std::int16_t nFlag) { TabData.UserColors = nFlag; }
    std::int16_t Visible() const { return TabData.Visible != 0 ? -1 : 0; }
    // 0 parks the pages and erases the frame; any other value repaints it all.
    void setVisible(std::int16_t nValue);
    std::int32_t Width() const { return TabData.Width; }
    void setWidth(std::int32_t lWidth) { TabData.Width = lWidth; }

    // --- operations ----------------------------------------------------------
    void Create();
    // Shift: 1 Shift, 2 Ctrl, 4 Alt. KeyCode: virtual-key code. Returns the tab
    // the key chose and clears both arguments then; 0 when not for the painter.
    std::int16_t KeyDown(std::int16_t& Shift, std::int16_t& KeyCode);
    // Reads the cursor itself. The tab hit, the selection after a scroll, or 0.
    std::int16_t MouseDown();
    void MouseUp();
    void Refresh();
    void Reset();
    // Places a wizard button: position 1 rightmost, each later one 7 px left
    // of the one placed before.
    void TabButtonSet(WindowHandle hwnd, std::int16_t Index);
    void TabDraw();
    // Page window of tab Index (1..20); 0 clears it.
    void TabPageSet(std::int16_t Index, WindowHandle hwnd);
    // Sizes the host so its client area holds the page area (and a button row
    // when nButtons is not 0), keeping its screen position.
    void TabSizeWindow(WindowHandle hwnd, std::int16_t nButtons);
    // Previous / next enabled page; empty while the painter is not visible.
    std::optional<std::int16_t> TabWizPageBack();
    std::optional<std::int16_t> TabWizPageNext();
    void WizardDraw();

    // Read-only view of the state, for hosts' diagnostics and tests.
    const tTab& state() const { return TabData; }
    bool captured() const { return canvas_.captured() != 0; }

private:
    friend struct PainterTestAccess;

    template <typename F>
    void guarded(const char* signature, F&& body);

    void TabCreate();
    // The tab under the cursor, or after a click on a scroll button the
    // selection in the scrolled row; 0 for anything else.
    std::int16_t GetTabIndex();

    WindowSystem& ws_;
    tTab TabData;
    TabCanvas canvas_{ws_, TabData};
    ChildWindows children_{ws_, TabData};
    TabRowPainter row_{ws_, TabData, canvas_, children_};
    std::int16_t NextButtonLeft = 0;
};

} // namespace kv::painter
