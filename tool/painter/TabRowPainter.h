#pragma once
// TabRowPainter: lays the row of tabs out from the captions and paints it on
// the canvas: the tabs' edges and captions, the page frame, the continuation
// line and the scroll buttons when the row is wider than the strip. A host
// without captions (a wizard) has a row of height 0: only the frame's bottom
// edge is painted. Every paint that changes the selection shows the selected
// tab's page and parks the one shown before.
#include "ChildWindows.h"
#include "TabCanvas.h"
#include "TabState.h"
#include "WindowSystem.h"

#include <cstdint>

namespace kv::painter {

class TabRowPainter {
public:
    TabRowPainter(WindowSystem& windows, tTab& data, TabCanvas& canvas, ChildWindows& children);
    TabRowPainter(const TabRowPainter&) = delete;
    TabRowPainter& operator=(const TabRowPainter&) = delete;

    // Measures the captions, places the tabs and the frame, then paints all.
    void layoutPass();
    // Parks the pages and erases the area last painted.
    void TabClear();
    // Index: a tab to select (clamped to 1..TabCount), -1 for a full repaint
    // of the current selection, -2 for its captions only. Index is clamped in
    // place; -1 and -2 become the current selection.
    void DrawTab(std::int16_t& Index);
    // The wizard frame with page Index (clamped to 1..TabCount) shown.
    void DrawWizard(std::int16_t& Index);

private:
    friend struct PainterTestAccess;

    // The states of every tab when a full redraw is pending, then of Index.
    void updateTabStates(std::int16_t& Index);
    // The strip's lines and captions for the selection Index, in one pass.
    void paintStrip(std::int16_t Index, bool full, bool captionsOnly);
    void DrawTabBody(std::int16_t TabHeight);
    int tabX(int i) const;
    void DrawTabLeft(int i);
    void DrawTabTop(int i);
    void DrawTabBottom(int i);
    void DrawTabRight(int i);
    void DrawTabText(int i);
    void DrawTabContinue();

    WindowSystem& ws_;
    tTab& TabData;
    TabCanvas& canvas_;
    ChildWindows& children_;
};

} // namespace kv::painter
