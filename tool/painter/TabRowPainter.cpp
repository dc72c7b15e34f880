/*
 * Places the tabs from their captions and repaints the strip when the selection, the visible run
 * or the layout changes. layoutPass derives sizes, positions and the run StartTab..EndTab, then
 * calls DrawTab with -1. DrawTab settles which tab is meant, has UpdateTabState set states and
 * dirty flags, paints through paintStrip, swaps the pages and then stores the new Index, because
 * the steps before it compare with the previous selection. A tab part is drawn only while its
 * dirty flag is set, and drawing clears the flag. With a TabHeight of 0 DrawWizard takes over and
 * no tab is drawn.
 */
#include "TabRowPainter.h"

#include "ErrorReporter.h"
#include <LogCategories.h>

namespace kv::painter {

namespace {
constexpr std::uint32_t kQuickRepaintMs = 150;
constexpr int kCaptionMargin = 11;
} // namespace

TabRowPainter::TabRowPainter(WindowSystem& windows, tTab& data, TabCanvas& canvas, ChildWindows& children)
    : ws_(windows), TabData(data), canvas_(canvas), children_(children) {}

void TabRowPainter::TabClear() {
    const tTab& c = TabData;
    children_.parkPages(c.TabCount);
    const TabCanvas::PaintPass pass(canvas_);
    // Right and Bottom must still hold the previous layout, so layoutPass calls this before
    // recomputing them. The extra pixel covers the dark frame lines at Right + 1 and Bottom + 1.
    canvas_.Fill(c.LastLeft, c.LastTop, static_cast<long long>(c.Right) + 1,
                 static_cast<long long>(c.Bottom) + 1, kBackgroundCode);
}

void TabRowPainter::layoutPass() {
    tTab& c = TabData;
    if (!c.TabText.empty()) {
        // The row is the height of "|" plus 11, so a 13 pixel font gives 24. Without a surface the
        // text height counts as 0. Empty TabText leaves TabHeight alone, which is how a wizard
        // keeps 0.
        const int h = c.hDC ? c.hDC->textExtent("|").height : 0;
        if (c.TabHeight != h + 11) {
            if (c.Created) TabClear();
            c.TabHeight = to16(h + 11);
        }
    }
    // The stored sum describes the last layout. A changed position, size or colour makes the old
    // picture stale, so it is erased and the run starts again at tab 1.
    if (c.Created && c.CheckSum != tab_GetCheckSum(c)) {
        TabClear();
        c.StartTab = 1;
    }
    // Height 0 asks for a size that fits page 1: a page of 300 by 200 with a TabHeight of 24 gives
    // Width 301 and Height 225.
    if (c.Height == 0) {
        TAB_RECT pr;  // a page 1 that is no window gives an empty rectangle
        ws_.windowRect(c.PagehWnd.at(1), pr);
        c.Height = to32(static_cast<long long>(pr.Bottom) - pr.Top + c.TabHeight + 1);
        c.Width = to32(static_cast<long long>(pr.Right) - pr.Left + 1);
    }
    c.Right = to32(static_cast<long long>(c.Left) + c.Width);
    c.Bottom = to32(static_cast<long long>(c.Top) + c.Height);

    // One trailing separator is dropped.
    {
        // Without this, "One|Two|" would count as three tabs. Surrounding spaces are ignored in
        // the test, and TabText is rewritten only when a separator is removed.
        const auto first = c.TabText.find_first_not_of(' ');
        if (first != std::string::npos) {
            const auto last = c.TabText.find_last_not_of(' ');
            std::string trimmed = c.TabText.substr(first, last - first + 1);
            if (!trimmed.empty() && trimmed.back() == '|') {
                trimmed.pop_back();
                c.TabText = trimmed;
            }
        }
    }
    // A count set by the host is kept. Otherwise it is the separators plus one, so "A|B|C" gives 3
    // and empty text gives 1.
    if (c.TabCount == 0) {
        int n = GetNumSubstrings(c.TabText, "|") + 1;
        if (n > kMaxTabs) {
            kv::ErrorReporter::log(kv::lcPainter(), "Tab32cls: " + std::to_string(n) + " captions, only the first 20 are used");
            n = kMaxTabs;
        }
        c.TabCount = static_cast<std::int16_t>(n);
    }

    long long x = to16(c.Left);
    long long total = 0;
    std::string rest = c.TabText;
    for (int i = 1; i <= c.TabCount; ++i) {
        // tab_Parse takes one caption off rest per turn; once rest is empty, the remaining tabs
        // get empty captions.
        std::string caption = tab_Parse(rest, "|");
        c.Captions.at(i) = caption;
        std::string plain = caption;
        // The & markers are left out of the measurement but stay in Captions. A text 40 pixels
        // wide gives a tab of 62, with a margin of 11 on both sides.
        tab_TranStr(plain, "&", "");
        const int textWidth = c.hDC ? c.hDC->textExtent(plain).width : 0;
        c.TabWidth.at(i) = to16(textWidth + 2 * kCaptionMargin);
        c.TabLeft.at(i) = to16(x);
        x = to16(x + c.TabWidth.at(i) + kTabGap);
        total = to16(total + c.TabWidth.at(i));
    }
    c.TabsWidth = to16(total + 12);
    // GetNewEndTab reads StartTab, Right, Width, TabsWidth and the tab widths, so it has to follow
    // all of them.
    c.EndTab = GetNewEndTab(c);
    if (c.EndTab < c.StartTab) c.StartTab = c.EndTab;
    // Makes the next pass that uses system colours sample the background again, since the strip
    // may have moved.
    c.BackPixel = -1;
    // Taken after Height and Width may have been derived; an earlier sum would differ on the next
    // layout and force a needless clear.
    c.CheckSum = tab_GetCheckSum(c);
    c.LastLeft = to16(c.Left);
    c.LastTop = to16(c.Top);
    // DrawTab overwrites its argument with the current selection, so -1 is passed in a variable.
    std::int16_t whole = -1;
    DrawTab(whole);
}

void TabRowPainter::DrawTab(std::int16_t& Index) {
    tTab& c = TabData;
    const std::int16_t H = c.TabHeight;
    if (H == 0) {
        DrawWizard(c.Index);
        return;
    }
    if (!c.Created || !c.Visible) return;
    if (Index == -1) {
        // A full repaint right after a selection paint is the host's own
        // repaint of what was just drawn; skip it when the host clips its
        // children (DrawTicks is 0 after a full repaint: nothing to skip).
        const std::uint32_t now = ws_.tickCount();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (c.DrawTicks != 0 && now - c.DrawTicks < kQuickRepaintMs && ws_.clipsChildren(c.hWnd)) return;
    }
    const bool captionsOnly = Index == -2;
    if (Index > c.TabCount) Index = c.TabCount;
    // The lower clamp comes second, so a TabCount of 0 still gives 1. An Index of 0 also selects
    // tab 1, so callers must filter out a 0 that means no tab.
    if (Index < 1 && Index != -1 && Index != -2) Index = 1;
    if (Index == c.Index && c.Redraw == 0) return;
    const bool full = Index == -1;
    if (Index != -1 && Index != -2) {
        // A disabled tab is refused before any state changes, so the old selection and its page
        // stay.
        if (!c.Enabled.at(Index)) return;
    } else {
        Index = c.Index;
    }
    updateTabStates(Index);
    paintStrip(Index, full, captionsOnly);

    if (c.hDC != ws_.windowSurface(c.hWnd) && ws_.isWindowVisible(c.hWnd)) {
        if (ws_.focus() == c.hWnd)
            ws_.refreshActiveControl();
        else
            ws_.refreshActiveForm();
    }
    // c.Index still names the page shown so far, so this has to come before the assignment below.
    children_.GetContainer(c.PagehWnd.at(c.Index), c.PagehWnd.at(Index));
    c.Index = Index;
    // A selection or captions-only paint leaves its time for the quick repaint test above; a full
    // repaint leaves 0 to switch that test off.
    c.DrawTicks = full ? 0 : ws_.tickCount();
}

void TabRowPainter::updateTabStates(std::int16_t& Index) {
    // The first call flags all tabs around the old selection, and the second moves the selection
    // to Index. The local takes the -1 because UpdateTabState overwrites its argument.
    if (TabData.Redraw == -1) {
        std::int16_t all = -1;
        UpdateTabState(all, TabData);
    }
    UpdateTabState(Index, TabData);
}

void TabRowPainter::paintStrip(std::int16_t Index, bool full, bool captionsOnly) {
    tTab& c = TabData;
    const std::int16_t H = c.TabHeight;
    const TabCanvas::PaintPass pass(canvas_);
    const long long L = c.Left, T = c.Top, R = c.Right;
    // A pending redraw erases up to kScrollRoom before the right edge. A full repaint also erases
    // that room when the tabs and the scroll room don't both fit.
    if (c.Redraw == -1) {
        canvas_.Fill(L, T, R - kScrollRoom, T + H, kBackgroundCode);
        c.Redraw = 0;
    } else if (full) {
        if (c.Width < c.TabsWidth + kScrollRoom)
            canvas_.Fill(L, T, R + 1, T + H, kBackgroundCode);
        else
            canvas_.Fill(L, T, R - kScrollRoom, T + H, kBackgroundCode);
    }
    // c.Index is still the old selection, so the page frame is redrawn when the selection stays
    // and skipped when it changes.
    if (Index == c.Index) DrawTabBody(H);
    c.NewIndex = Index;
    auto paintTab = [&](int i) {
        // With captions only, the edge flags stay set, and the next ordinary paint draws those
        // edges.
        if (!captionsOnly) {
            DrawTabLeft(i);
            DrawTabTop(i);
            DrawTabBottom(i);
        }
        DrawTabText(i);
        if (!captionsOnly) DrawTabRight(i);
    };
    // The selected tab goes last because its edges reach two pixels left of its start and three
    // past its end, where painting a neighbour could erase them. The others run left to right, so
    // a tab's left edge is drawn after the erase to the right of the tab before it.
    for (int i = c.StartTab; i <= c.EndTab; ++i)
        if (i != Index) paintTab(i);
    if (c.StartTab <= Index && Index <= c.EndTab) paintTab(Index);
    if (c.Width < c.TabsWidth) {
        DrawTabContinue();
        // Redrawing a held button as raised would release the mouse, so both are left alone while
        // one is pressed.
        if (canvas_.captured() != -1) {
            canvas_.DrawBtnLft(0);
            canvas_.DrawBtnRt(0);
        }
    }
}

void TabRowPainter::DrawTabBody(std::int16_t TabHeight) {
    const tTab& c = TabData;
    const long long L = c.Left, R = c.Right, B = c.Bottom, T = c.Top, H = TabHeight, W = c.TabsWidth;
    // The frame's top edge starts near the end of the tabs: with L 0, W 200 and R 300 it runs from
    // 194 to 300. The test avoids a backward line when the tabs reach past the frame.
    if (L + W - 6 < R + 1) canvas_.Draw(L + W - 6, T + H, R + 1, T + H, kHighlightCode);
    canvas_.Draw(R, T + H + 1, R, B + 1, kShadowCode);
    canvas_.Draw(R + 1, T + H, R + 1, B + 2, kDarkShadowCode);
    canvas_.Draw(L, B + 1, R + 1, B + 1, kDarkShadowCode);
    canvas_.Draw(L + 1, B, R, B, kShadowCode);
    canvas_.Draw(L, T + H, L, B + 1, kHighlightCode);
}

int TabRowPainter::tabX(int i) const {
    const tTab& c = TabData;
    // TabLeft holds positions for a run that starts at tab 1; once scrolled, the position is
    // summed from StartTab.
    return c.StartTab == 1 ? c.TabLeft.at(i) : GetCurLeft(c, to16(i));
}

void TabRowPainter::DrawTabLeft(int i) {
    tTab& c = TabData;
    if (!c.LeftDirty.at(i)) return;
    const long long x = tabX(i), T = c.Top, H = c.TabHeight;
    canvas_.Fill(x, T, x + 4, T + H, kBackgroundCode);
    const ColorRef hi = kHighlightCode;
    // The codes come from UpdateTabState: 1 and 3 are the selected tab, 14 and 2 an unselected
    // one, with 1 and 14 for the first tab of the run. State 3 first widens the tab by two pixels
    // to the left, then shares the lines of state 1. Unselected tabs have their top at T + 2
    // instead of T.
    switch (c.LeftState.at(i)) {
    case 3:
        canvas_.Fill(x - 2, T + 3, x - 1, T + H, kBackgroundCode);
        canvas_.Draw(x - 2, T + 2, x, T + 3, hi);
        canvas_.Draw(x - 2, T + H, x, T + H, hi);
        [[fallthrough]];
    case 1:
        canvas_.Draw(x, T + 2, x, T + H + 1, hi);
        canvas_.Draw(x + 1, T + 1, x + 1, T + 2, hi);
        canvas_.Draw(x + 2, T, x + 4, T, hi);
        break;
    case 14:
        canvas_.Draw(x + 1, T + H, x + 5, T + H, hi);
        canvas_.Draw(x + 2, T + 4, x + 2, T + H, hi);
        canvas_.Draw(x + 2, T + H, x + 2, T + H + 1, hi);
        canvas_.Draw(x + 3, T + 3, x + 3, T + 4, hi);
        canvas_.Draw(x + 3, T + H, x + 3, T + H + 1, hi);
        canvas_.Draw(x + 4, T + 2, x + 4, T + 3, hi);
        break;
    case 2:
        canvas_.Draw(x, T + 4, x, T + H + 1, hi);
        canvas_.Draw(x + 1, T + 3, x + 1, T + 4, hi);
        canvas_.Draw(x + 2, T + 2, x + 5, T + 2, hi);
        canvas_.Draw(x + 1, T + H, x + 5, T + H, hi);
        break;
    default: break;
    }
    c.LeftDirty.at(i) = 0;
}

void TabRowPainter::DrawTabTop(int i) {
    tTab& c = TabData;
    if (!c.TopDirty.at(i)) return;
    const long long x = tabX(i), w = c.TabWidth.at(i), T = c.Top;
    // Both possible top rows are erased, since a change of selection moves the line between T and
    // T + 2.
    canvas_.Fill(x + 4, T + 2, x + w, T + 2, kBackgroundCode);
    canvas_.Fill(x + 4, T, x + w, T, kBackgroundCode);
    const int s = c.TopState.at(i);
    if (s == 6 || s == 9)
        canvas_.Draw(x + 4, T + 2, x + w - 4, T + 2, kHighlightCode);
    else if (s == 7 || s == 8)
        canvas_.Draw(x + 4, T, x + w - 4, T, kHighlightCode);
    c.TopDirty.at(i) = 0;
}

void TabRowPainter::DrawTabBottom(int i) {
    tTab& c = TabData;
    if (!c.BottomDirty.at(i)) return;
    const long long x = tabX(i), w = c.TabWidth.at(i), T = c.Top, H = c.TabHeight;
    canvas_.Fill(x + 4, T + H, x + w, T + H, kBackgroundCode);
    // TopState decides the bottom too: an unselected tab is closed by a highlight line, while the
    // selected one gets background so that it opens onto the page.
    const int s = c.TopState.at(i);
    if (s == 6 || s == 9)
        canvas_.Draw(x + 4, T + H, x + w - 4, T + H, kHighlightCode);
    else if (s == 7 || s == 8)
        canvas_.Fill(x + 4, T + H, x + w - 4, T + H, kBackgroundCode);
    c.BottomDirty.at(i) = 0;
}

void TabRowPainter::DrawTabRight(int i) {
    tTab& c = TabData;
    if (!c.RightDirty.at(i)) return;
    const long long r = static_cast<long long>(tabX(i)) + c.TabWidth.at(i), T = c.Top, H = c.TabHeight;
    canvas_.Fill(r - 3, T, r + 3, T + H, kBackgroundCode);
    // State 4, the selected tab, puts its dark line at r + 3; state 5 puts it at r + 1 and carries
    // the page's top line past the tab towards the next one.
    switch (c.RightState.at(i)) {
    case 4:
        canvas_.Draw(r + 3, T + 2, r + 3, T + H + 1, kDarkShadowCode);
        canvas_.Draw(r + 2, T + 1, r + 2, T + 2, kDarkShadowCode);
        canvas_.Draw(r + 2, T + 2, r + 2, T + H + 1, kShadowCode);
        canvas_.Draw(r - 4, T, r + 2, T, kHighlightCode);
        break;
    case 5:
        canvas_.Draw(r + 1, T + 4, r + 1, T + H, kDarkShadowCode);
        canvas_.Draw(r, T + 3, r, T + 4, kDarkShadowCode);
        canvas_.Draw(r, T + 4, r, T + H, kShadowCode);
        canvas_.Draw(r - 4, T + 2, r, T + 2, kHighlightCode);
        canvas_.Draw(r - 4, T + H, r + 4, T + H, kHighlightCode);
        break;
    default: break;
    }
    c.RightDirty.at(i) = 0;
}

void TabRowPainter::DrawTabText(int i) {
    tTab& c = TabData;
    if (!c.TextDirty.at(i)) return;
    const long long x = tabX(i), w = c.TabWidth.at(i), T = c.Top, H = c.TabHeight, p = kCaptionMargin;
    long long t, cl;
    // The selected caption sits two pixels higher. With T 0 and H 24 its erased rows are 2 to 20
    // and its text rectangle 3 to 19; otherwise they are 4 to 22 and 5 to 21.
    if (i == c.NewIndex) {
        t = T + 3;
        cl = T + 2;
    } else {
        t = T + 5;
        cl = T + 4;
    }
    canvas_.Fill(x + p, cl, x + w - p, cl + H - 6, kBackgroundCode);
    const TAB_RECT rect{to32(x + p), to32(t), to32(x + w - p - 1), to32(cl + H - 7)};
    PaintSurface* const dc = canvas_.paintDC();
    if (c.Enabled.at(i)) {
        if (dc) dc->drawText(rect, c.Captions.at(i), dt::NoClip);
    } else {
        canvas_.DrawDisabledText(dc, rect, c.Captions.at(i), dt::NoClip);
    }
    c.TextDirty.at(i) = 0;
}

void TabRowPainter::DrawTabContinue() {
    const tTab& c = TabData;
    // Continues the page's top line after the last visible tab. With a TabsWidth of 500 in a Width
    // of 300, DrawTabBody's start lies beyond the frame and it draws no such line.
    const long long xe = static_cast<long long>(GetCurLeft(c, c.EndTab)) + c.TabWidth.at(c.EndTab) + kTabGap;
    const long long y = static_cast<long long>(c.Top) + c.TabHeight;
    canvas_.Draw(xe + 2, y, static_cast<long long>(c.Right) + 1, y, kHighlightCode);
}

void TabRowPainter::DrawWizard(std::int16_t& Index) {
    tTab& c = TabData;
    if (!c.Created || !c.Visible) return;
    if (Index > c.TabCount) Index = c.TabCount;
    if (Index < 1) Index = 1;
    if (!c.Enabled.at(Index)) return;
    updateTabStates(Index);
    {
        // The inner scope closes the pass, restoring the surface, before the pages are swapped.
        const TabCanvas::PaintPass pass(canvas_);
        const long long L = c.Left, R = c.Right, B = c.Bottom;
        canvas_.Draw(L + 1, B, R, B, kShadowCode);
        canvas_.Draw(L + 1, B + 1, R, B + 1, kHighlightCode);
        c.NewIndex = Index;
    }
    const std::int16_t target = Index;  // Index may be the selection field itself
    children_.GetContainer(c.PagehWnd.at(c.Index), c.PagehWnd.at(target));
    c.Index = target;
}

} // namespace kv::painter
