// Keyboard and mouse input, the scroll buttons and the page registry.
#include "PainterTestSupport.h"

using namespace kv::painter;
using A = PainterTestAccess;

TEST_F(PainterFixture, AltAcceleratorsAndArrows) {
    makeStrip("&General|&Outputs|Dis&play");
    tab.TabDraw();
    struct Case {
        std::int16_t shift, key, result, index;
    };
    // Alt and Ctrl+Alt act; Ctrl alone or no modifier leaves the key alone.
    const Case cases[] = {{4, 'O', 2, 2}, {6, 'P', 3, 3}, {2, 'G', 0, 3}, {0, 'G', 0, 3},
                          {5, 'G', 1, 1}, {4, 'X', 0, 1}, {4, 39, 2, 2}, {4, 37, 1, 1}};
    for (const Case& k : cases) {
        std::int16_t shift = k.shift, key = k.key;
        EXPECT_EQ(tab.KeyDown(shift, key), k.result) << k.key;
        EXPECT_EQ(tab.Index(), k.index) << k.key;
        if (k.result) {
            EXPECT_EQ(shift, 0);
            EXPECT_EQ(key, 0);
            EXPECT_EQ(ws.focus(), host);
        } else {
            EXPECT_EQ(shift, k.shift);
            EXPECT_EQ(key, k.key);
        }
    }
}

TEST_F(PainterFixture, AltArrowsSkipDisabledTabs) {
    makeStrip("A|B|C|D");
    tab.setIndex(3);
    tab.setEnabled(2, 0);
    std::int16_t shift = 4, key = 37;
    EXPECT_EQ(tab.KeyDown(shift, key), 1);
    EXPECT_EQ(tab.Index(), 1);

    tab.setIndex(3);
    tab.setEnabled(1, 0);
    shift = 4;
    key = 37;
    EXPECT_EQ(tab.KeyDown(shift, key), 1);  // the walk's answer, not selectable
    EXPECT_EQ(tab.Index(), 3);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(shift, 0);

    tab.setEnabled(4, 0);
    shift = 4;
    key = 39;
    EXPECT_EQ(tab.KeyDown(shift, key), 4);
    EXPECT_EQ(tab.Index(), 3);
}

TEST_F(PainterFixture, MouseHitTest) {
    makeStrip("One|Two|Three");
    tab.TabDraw();
    const tTab& c = data();
    const int x2 = c.TabLeft[2];
    struct Case {
        int x, y, result;
    };
    const Case cases[] = {
        {x2 + 5, 15, 2},
        {x2 - 1, 15, 0},                        // the column between tabs 1 and 2
        {x2 - 2, 15, 1},                        // last column of tab 1
        {x2 + 5, 10 + c.TabHeight, 0},          // below the row
        {x2 + 5, 9, 0},                         // above it
        {c.Right - 20, 15, 0},                  // button square while all fit
    };
    for (const Case& k : cases) {
        ws.setCursorClient(host, k.x, k.y);
        EXPECT_EQ(tab.MouseDown(), k.result) << k.x << "," << k.y;
    }
    EXPECT_EQ(tab.Index(), 1);
    ws.setCursorClient(host, x2 + 5, 15);
    tab.MouseDown();
    EXPECT_EQ(tab.Index(), 2);
    EXPECT_EQ(ws.placement(pages[2]).Left, 11);
}

TEST_F(PainterFixture, ScrollButtonsPressAndRelease) {
    makeStrip("One|Two|Three|Four|Five|Six|Seven|Eight", 200);
    tab.TabDraw();
    const tTab& c = data();
    const int R = c.Right;
    // Left button at the start of the range: nothing, no capture.
    ws.setCursorClient(host, R - 25, 15);
    EXPECT_EQ(tab.MouseDown(), 0);
    EXPECT_EQ(ws.captureCalls, 0);

    // Right button: the run moves, the selection stays, the capture is taken.
    const int endBefore = c.EndTab;
    ws.setCursorClient(host, R - 5, 15);
    EXPECT_EQ(tab.MouseDown(), 1);
    EXPECT_EQ(tab.Index(), 1);
    EXPECT_GT(c.EndTab, endBefore);
    EXPECT_EQ(c.StartTab, 2);
    EXPECT_TRUE(tab.captured());
    EXPECT_EQ(ws.captured(), host);
    EXPECT_EQ(px(R - 15, 15), kUserShadow);  // drawn pressed
    tab.MouseUp();
    EXPECT_FALSE(tab.captured());
    EXPECT_EQ(ws.captured(), 0);
    EXPECT_EQ(px(R - 15, 15), kUserBack);    // raised again

    // Scroll to the end: the right button then does nothing.
    for (int k = 0; k < 10 && c.EndTab < c.TabCount; ++k) {
        tab.MouseDown();
        tab.MouseUp();
    }
    EXPECT_EQ(c.EndTab, 8);
    const int captures = ws.captureCalls;
    EXPECT_EQ(tab.MouseDown(), 0);
    EXPECT_EQ(ws.captureCalls, captures);
    // And the left button scrolls back.
    ws.setCursorClient(host, R - 25, 15);
    const int startBefore = c.StartTab;
    EXPECT_EQ(tab.MouseDown(), 1);
    EXPECT_EQ(c.StartTab, startBefore - 1);
    tab.MouseUp();
}

TEST_F(PainterFixture, PageRegistryAndSwap) {
    const WindowHandle h = ws.createChild(host, 5, 5, 50, 40);
    tab.TabPageSet(0, h);
    tab.TabPageSet(21, h);
    tab.TabPageSet(-1, h);
    EXPECT_EQ(data().PagehWnd[0], 0);
    tab.TabPageSet(20, h);  // every tab can have a page
    EXPECT_EQ(data().PagehWnd[20], h);
    tab.TabPageSet(19, h);
    EXPECT_EQ(data().PagehWnd[19], h);
    tab.TabPageSet(19, 0);
    EXPECT_EQ(data().PagehWnd[19], 0);

    // Same window old and new: enabled and put in place, nothing parked.
    tab.setLeft(12);
    tab.setTop(12);
    ws.enableWindow(h, false);
    A::children(tab).GetContainer(h, h);
    EXPECT_TRUE(ws.window(h)->enabled);
    EXPECT_EQ(ws.placement(h).Left, 13);
    EXPECT_EQ(ws.placement(h).Top, 13);
    EXPECT_EQ(ws.placement(h).Right - ws.placement(h).Left, 50);  // size kept
    EXPECT_EQ(ws.placement(h).Bottom - ws.placement(h).Top, 40);
}

TEST_F(PainterFixture, MouseUpOnAWizardDrawsNoScrollButtons) {
    const WindowHandle p1 = ws.createChild(host, 0, 0, 100, 60);  // narrower than 10 empty tabs
    tab.TabPageSet(1, p1);
    tab.sethWnd(host);
    tab.setTabCount(10);
    tab.Create();
    ASSERT_GT(data().TabsWidth, data().Width);
    dc->resetDrawCalls();
    tab.MouseUp();
    EXPECT_EQ(dc->drawCalls(), 0);
    ws.setCursorClient(host, 30, 5);
    EXPECT_EQ(tab.MouseDown(), 0);
}
