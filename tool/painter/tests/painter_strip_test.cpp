// Properties with their write rules, creation and reset, the layout pass and
// the tab strip painting, on a fake host.
#include "PainterTestSupport.h"

#include "ErrorReporter.h"

using namespace kv::painter;
using A = PainterTestAccess;

TEST_F(PainterFixture, NewInstanceReadsBlank) {
    EXPECT_EQ(tab.BackColor(), 0u);
    EXPECT_EQ(tab.Height(), 0);
    EXPECT_EQ(tab.Width(), 0);
    EXPECT_EQ(tab.Index(), 0);
    EXPECT_EQ(tab.TabCount(), 0);
    EXPECT_EQ(tab.hWnd(), 0);
    EXPECT_EQ(tab.hDC(), nullptr);
    EXPECT_TRUE(tab.TabText().empty());
    EXPECT_EQ(tab.Visible(), 0);
    EXPECT_EQ(tab.UserColors(), 0);
}

TEST_F(PainterFixture, EnabledWriteRules) {
    struct Case {
        std::int16_t index, value, reads;
    };
    for (const Case& k : {Case{21, -1, 0}, Case{-1, -1, 0}, Case{0, 1, -1}, Case{3, 5, -1}, Case{3, 0, 0}})
        {
        tab.setEnabled(k.index, k.value);
        EXPECT_EQ(tab.Enabled(k.index), k.reads) << k.index << "=" << k.value;
    }
    // Written before Create, the flags are lost: Create enables 1..20.
    makeStrip("A|B|C");
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(tab.Enabled(static_cast<std::int16_t>(i)), -1) << i;

    // A same-value write paints nothing; a change paints once.
    dc->resetDrawCalls();
    tab.setEnabled(2, -1);
    tab.setEnabled(2, 7);
    EXPECT_EQ(dc->drawCalls(), 0);
    tab.setEnabled(2, 0);
    EXPECT_GT(dc->drawCalls(), 0);
    dc->resetDrawCalls();
    tab.setEnabled(2, 0);
    tab.setEnabled(25, 0);
    EXPECT_EQ(dc->drawCalls(), 0);
}

TEST_F(PainterFixture, VisibleWritesRepaintOrClearEveryTime) {
    makeStrip("A|B");
    EXPECT_EQ(tab.Visible(), -1);
    tab.setVisible(1);
    dc->resetDrawCalls();
    tab.setVisible(5);
    const long once = dc->drawCalls();
    EXPECT_GT(once, 0);
    EXPECT_EQ(tab.Visible(), -1);
    dc->resetDrawCalls();
    tab.setVisible(5);
    EXPECT_EQ(dc->drawCalls(), once);  // the second write paints again

    // Hiding parks every page and erases the strip.
    tab.setVisible(0);
    EXPECT_EQ(tab.Visible(), 0);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(ws.placement(pages[i]).Left, kParkPosition);
        EXPECT_FALSE(ws.window(pages[i])->enabled);
    }
    for (int x = 10; x <= 411; x += 40) EXPECT_EQ(px(x, 10 + data().TabHeight), kUserBack) << x;
    dc->resetDrawCalls();
    tab.TabDraw();
    EXPECT_EQ(dc->drawCalls(), 0);  // nothing while hidden
}

TEST_F(PainterFixture, TabCountAndIndexRefuseOutOfRange) {
    kv::ErrorReporter::clearHistory();
    tab.setTabCount(21);
    tab.setTabCount(-1);
    EXPECT_EQ(tab.TabCount(), 0);
    tab.setTabCount(20);
    EXPECT_EQ(tab.TabCount(), 20);
    tab.setTabCount(0);

    makeStrip("One|Two|Three");
    const tTab before = data();
    tab.setIndex(0);
    tab.setIndex(4);
    tab.setIndex(-3);
    EXPECT_EQ(data().StartTab, before.StartTab);
    EXPECT_EQ(data().EndTab, before.EndTab);
    EXPECT_EQ(data().Redraw, before.Redraw);
    EXPECT_EQ(tab.Index(), 1);
    EXPECT_TRUE(kv::ErrorReporter::history().size() >= 2u);
}

TEST_F(PainterFixture, CaptionsAndLayout) {
    makeStrip("A|B|");
    EXPECT_EQ(tab.TabCount(), 2);
    EXPECT_EQ(tab.TabText(), "A|B");
    EXPECT_EQ(data().Captions[1], "A");

    // Two trailing separators: one more tab, empty caption, 22 wide.
    clsYourBasicTab other{ws};
    other.sethWnd(host);
    other.setWidth(300);
    other.setHeight(100);
    other.setTabText("A|B||");
    other.Create();
    EXPECT_EQ(other.TabCount(), 3);
    EXPECT_EQ(other.state().TabWidth[3], 22);

    // A count set before the layout stays; missing captions are empty.
    clsYourBasicTab third{ws};
    third.sethWnd(host);
    third.setWidth(300);
    third.setHeight(100);
    third.setTabText("A");
    third.setTabCount(3);
    third.Create();
    EXPECT_EQ(third.TabCount(), 3);
    EXPECT_EQ(third.state().TabWidth[2], 22);
    EXPECT_EQ(third.state().TabWidth[3], 22);

    // Widths, positions and the total.
    const tTab& c = data();
    const int h = dc->textExtent("|").height;
    EXPECT_EQ(c.TabHeight, h + 11);
    EXPECT_EQ(c.TabWidth[1], dc->textExtent("A").width + 22);
    EXPECT_EQ(c.TabLeft[1], 10);
    EXPECT_EQ(c.TabLeft[2], 10 + c.TabWidth[1] + 2);
    EXPECT_EQ(c.TabsWidth, c.TabWidth[1] + c.TabWidth[2] + 12);
    EXPECT_EQ(c.Right, 410);
    EXPECT_EQ(c.Bottom, 210);

    // "&File" is measured as "File".
    clsYourBasicTab amp{ws};
    amp.sethWnd(host);
    amp.setWidth(300);
    amp.setHeight(100);
    amp.setTabText("&File");
    amp.Create();
    EXPECT_EQ(amp.state().TabWidth[1], dc->textExtent("File").width + 22);
    EXPECT_EQ(amp.state().Captions[1], "&File");
}

TEST_F(PainterFixture, CreateAndReset) {
    // Create on something that is no window does nothing.
    tab.setTabText("A|B");
    tab.Create();
    EXPECT_EQ(tab.Visible(), 0);
    EXPECT_EQ(data().Created, 0);

    makeStrip("A|B|C");
    EXPECT_EQ(tab.Index(), 1);
    EXPECT_EQ(data().Created, -1);
    EXPECT_EQ(tab.hDC(), dc);  // taken from the host
    EXPECT_EQ(ws.pumpCalls, 1);
    // Pages parked and disabled until the first paint shows page 1.
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(ws.placement(pages[i]).Left, kParkPosition) << i;
    tab.TabDraw();
    EXPECT_EQ(ws.placement(pages[1]).Left, 11);
    EXPECT_EQ(ws.placement(pages[1]).Top, 10 + data().TabHeight + 1);
    EXPECT_TRUE(ws.window(pages[1])->enabled);
    EXPECT_EQ(ws.placement(pages[2]).Left, kParkPosition);

    tab.Reset();
    EXPECT_EQ(tab.TabCount(), 0);
    EXPECT_EQ(tab.hWnd(), 0);
    EXPECT_EQ(tab.hDC(), nullptr);
    EXPECT_TRUE(tab.TabText().empty());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(tab.Enabled(static_cast<std::int16_t>(i)), 0);
    for (int i = 4; i <= 20; ++i) EXPECT_EQ(tab.Enabled(static_cast<std::int16_t>(i)), -1);
    EXPECT_EQ(ws.placement(pages[1]).Left, kParkPosition);
    EXPECT_EQ(data().PagehWnd[1], 0);
    // Until hWnd is set again, Create does nothing.
    tab.Create();
    EXPECT_EQ(data().Created, 0);
}

TEST_F(PainterFixture, StripGeometryAndColours) {
    makeStrip("&General|&Outputs|Dis&play");
    tab.TabDraw();
    const tTab& c = data();
    const int T = 10, H = c.TabHeight, L = 10, R = 410, B = 210;
    const int x1 = c.TabLeft[1], w1 = c.TabWidth[1], x2 = c.TabLeft[2], w2 = c.TabWidth[2];
    // Selected first tab: top line on row T, open at the bottom.
    EXPECT_EQ(px(x1 + 10, T), kUserHi);
    EXPECT_EQ(px(x1, T + 5), kUserHi);          // left edge
    EXPECT_EQ(px(x1 + 10, T + H), kUserBack);   // open towards the page
    EXPECT_EQ(px(x1 + w1 + 3, T + 5), kUserDark);
    EXPECT_EQ(px(x1 + w1 + 2, T + 5), kUserShadow);
    // Unselected second tab: top line two rows lower, closed at the bottom.
    EXPECT_EQ(px(x2 + 10, T + 2), kUserHi);
    EXPECT_EQ(px(x2 + 10, T), kUserBack);
    EXPECT_EQ(px(x2 + 10, T + H), kUserHi);
    EXPECT_EQ(px(x2 + w2 + 1, T + 6), kUserDark);
    EXPECT_EQ(px(x2 + w2, T + 6), kUserShadow);
    // Page frame.
    EXPECT_EQ(px(L, B), kUserHi);
    EXPECT_EQ(px(L, B + 1), kUserDark);
    EXPECT_EQ(px(R + 1, B + 1), kUserDark);
    EXPECT_EQ(px(R, B - 5), kUserShadow);
    EXPECT_EQ(px(L + 5, B), kUserShadow);
    EXPECT_EQ(px(R - 5, T + H), kUserHi);      // top line right of the tabs
    EXPECT_EQ(px(R + 2, B + 2), kSentinel);     // nothing outside
    // All tabs fit: no scroll buttons, and the last 36 px of the row are
    // left to the host.
    EXPECT_EQ(px(R - 20, T + 5), kSentinel);
    EXPECT_EQ(px(R - 36, T + 5), kUserBack);

    // Selecting tab 2 swaps the raised tab and the pages.
    tab.setIndex(2);
    EXPECT_EQ(tab.Index(), 2);
    EXPECT_EQ(px(x2 + 10, T), kUserHi);
    EXPECT_EQ(px(x2 + 10, T + H), kUserBack);
    EXPECT_EQ(px(x1 + 10, T), kUserBack);
    EXPECT_EQ(px(x1 + 10, T + 2), kUserHi);
    EXPECT_EQ(px(x1 + 10, T + H), kUserHi);
    EXPECT_EQ(ws.placement(pages[2]).Left, 11);
    EXPECT_EQ(ws.placement(pages[1]).Left, kParkPosition);
    EXPECT_FALSE(ws.window(pages[1])->enabled);
    // Selecting it again paints nothing.
    dc->resetDrawCalls();
    tab.setIndex(2);
    EXPECT_EQ(dc->drawCalls(), 0);
    // A disabled tab cannot be selected.
    tab.setEnabled(3, 0);
    tab.setIndex(3);
    EXPECT_EQ(tab.Index(), 2);
}

TEST_F(PainterFixture, SystemColoursUnlessExactlyMinusOne) {
    makeStrip("A|B");
    tab.setUserColors(1);
    tab.Refresh();
    tab.TabDraw();
    // Background sampled at (Left, Top) of the host surface: the sentinel
    // the host was filled with; highlight from the system palette.
    EXPECT_EQ(data().BackPixel, static_cast<std::int32_t>(kSentinel));
    EXPECT_EQ(px(10, 210), rgb(255, 255, 255));
    EXPECT_EQ(px(10, 211), rgb(0, 0, 0));
    EXPECT_EQ(px(410, 150), rgb(128, 128, 128));
}

TEST_F(PainterFixture, DrawTabClampsAndTheQuickRepaintRule) {
    makeStrip("A|B|C|D");
    std::int16_t n = 9;
    A::row(tab).DrawTab(n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(tab.Index(), 4);
    n = 0;
    A::row(tab).DrawTab(n);
    EXPECT_EQ(n, 1);
    n = -5;
    tab.setEnabled(1, 0);
    A::row(tab).DrawTab(n);
    EXPECT_EQ(n, 1);          // corrected even though the paint returned early
    EXPECT_EQ(tab.Index(), 1);
    tab.setEnabled(1, -1);

    // A full repaint within 150 ms of a selection paint is dropped on a
    // host that clips its children.
    tab.setIndex(2);
    ws.advanceTicks(100);
    dc->resetDrawCalls();
    tab.TabDraw();
    EXPECT_EQ(dc->drawCalls(), 0);
    ws.window(host)->clipChildren = false;
    tab.TabDraw();
    EXPECT_GT(dc->drawCalls(), 0);
    ws.window(host)->clipChildren = true;
    tab.setIndex(3);
    ws.advanceTicks(150);
    dc->resetDrawCalls();
    tab.TabDraw();
    EXPECT_GT(dc->drawCalls(), 0);
    // Captions-only paints record the tick.
    tab.setEnabled(4, 0);
    EXPECT_EQ(data().DrawTicks, ws.tickCount());
    // The host's own surface: no refresh of the active form or control.
    EXPECT_EQ(ws.refreshFormCalls + ws.refreshControlCalls, 0);
}

TEST_F(PainterFixture, ForeignSurfaceRefreshesTheActiveWindow) {
    ImageSurface other(500, 400);
    tab.sethDC(&other);
    makeStrip("A|B");
    tab.TabDraw();
    EXPECT_EQ(ws.refreshFormCalls, 1);
    ws.setFocus(host);
    tab.setIndex(2);
    EXPECT_EQ(ws.refreshControlCalls, 1);
    ws.window(host)->visible = false;
    tab.setIndex(1);
    EXPECT_EQ(ws.refreshFormCalls + ws.refreshControlCalls, 2);
}

TEST_F(PainterFixture, ScrollingStrip) {
    // Eight tabs in 200 px: the run is short and the scroll buttons show.
    makeStrip("One|Two|Three|Four|Five|Six|Seven|Eight", 200);
    tab.TabDraw();
    const tTab& c = data();
    ASSERT_LT(c.Width, c.TabsWidth);
    EXPECT_EQ(c.StartTab, 1);
    EXPECT_LT(c.EndTab, 8);
    const int R = c.Right;
    EXPECT_EQ(px(R - 31, 15), kUserBack);       // left button outer ring
    EXPECT_EQ(px(R - 30, 16), kUserHi);         // inner ring
    EXPECT_EQ(px(R + 1, 21), kUserShadow);      // right button bottom-right
    // Continuation line from the last visible tab to the right edge.
    const int xe = GetCurLeft(c, c.EndTab) + c.TabWidth[c.EndTab] + 2;
    EXPECT_EQ(px(xe + 3, 10 + c.TabHeight), kUserHi);
    EXPECT_EQ(px(R, 10 + c.TabHeight), kUserHi);

    // Selecting a tab beyond the run scrolls it in as the last visible tab.
    tab.setIndex(8);
    EXPECT_EQ(tab.Index(), 8);
    EXPECT_EQ(c.EndTab, 8);
    EXPECT_GT(c.StartTab, 1);
    EXPECT_EQ(c.Redraw, 0);
    // The first visible tab is drawn at Left with the first-tab codes.
    EXPECT_EQ(GetCurLeft(c, c.StartTab), 10);
    EXPECT_EQ(c.LeftState[c.StartTab], c.StartTab == 8 ? 1 : 14);
}

TEST_F(PainterFixture, WizardModeSizesFromPageOne) {
    const WindowHandle p1 = ws.createChild(host, 0, 0, 400, 300);
    tab.TabPageSet(1, p1);
    tab.sethWnd(host);
    tab.setLeft(12);
    tab.setTop(12);
    tab.setTabCount(3);
    tab.Create();
    EXPECT_EQ(tab.Height(), 301);
    EXPECT_EQ(tab.Width(), 401);
    EXPECT_EQ(data().TabHeight, 0);
    // Writing Index moves no page in wizard mode.
    tab.WizardDraw();
    tab.setIndex(2);
    EXPECT_EQ(tab.Index(), 1);
}

TEST_F(PainterFixture, RelayoutAfterAMoveErasesTheOldStrip) {
    makeStrip("One|Two|Three|Four|Five|Six|Seven|Eight", 200);
    tab.TabDraw();
    tab.setIndex(8);
    ASSERT_GT(data().StartTab, 1);
    const int oldTabRow = 10 + 2;
    ws.advanceTicks(1000);  // past the quick-repaint window of that selection
    tab.setLeft(30);
    tab.setTop(40);
    tab.Refresh();
    EXPECT_EQ(data().StartTab, 1);
    EXPECT_EQ(data().LastLeft, 30);
    // The old row is background now (the new strip starts further down).
    for (int x = 10; x < 30; ++x) EXPECT_EQ(px(x, oldTabRow), kUserBack) << x;
    tab.TabDraw();
    EXPECT_EQ(px(30, 40 + data().TabHeight + 5), kUserHi);  // new frame's left edge
    // Unchanged geometry: a relayout keeps the scroll position.
    tab.setIndex(8);
    const int start = data().StartTab;
    tab.Refresh();
    EXPECT_EQ(data().StartTab, start);
}

TEST_F(PainterFixture, FailedBackgroundSampleUsesButtonFace) {
    tab.sethWnd(host);
    tab.setLeft(600);  // outside the 500-pixel surface
    tab.setTop(10);
    tab.setWidth(100);
    tab.setHeight(50);
    tab.setTabText("A");
    tab.Create();
    tab.TabDraw();
    EXPECT_EQ(data().BackPixel, -1);  // sampled again next time
}

TEST_F(PainterFixture, OverflowIsReportedNotThrown) {
    kv::ErrorReporter::clearHistory();
    tab.sethWnd(host);
    tab.setLeft(40000);
    tab.setWidth(100);
    tab.setHeight(50);
    tab.setTabText("A|B");
    EXPECT_NO_THROW(tab.Create());
    EXPECT_FALSE(kv::ErrorReporter::history().empty());
    EXPECT_NE(kv::ErrorReporter::history().back().find("Tab32cls"), std::string::npos);
}
