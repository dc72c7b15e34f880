// Wizard mode: the frame, the button row, the host's size and the page walk.
#include "PainterTestSupport.h"

using namespace kv::painter;

namespace {

// Each test gets its own fake window system and painter. ws is declared before tab because tab is
// built from it, and members are constructed in declaration order.
class WizardTest : public ::testing::Test {
protected:
    // The wizards' set-up: pages first, then host, corner and count, Create.
    void setUp(int count) {
        host = ws.createTopLevel(200, 150, 300, 200, TAB_RECT{3, 22, 3, 3});
        // Pages count from 1, so pages[0] stays 0 and the array of 21 holds a wizard of at most 20
        // pages.
        for (int i = 1; i <= count; ++i) {
            pages[i] = ws.createChild(host, 0, 0, 400, 300);
            tab.TabPageSet(static_cast<std::int16_t>(i), pages[i]);
        }
        tab.sethWnd(host);
        tab.sethDC(ws.surfaceOf(host));
        tab.setLeft(12);
        tab.setTop(12);
        tab.setTabCount(static_cast<std::int16_t>(count));
        tab.Create();
    }
    ColorRef px(int x, int y) { return ws.surfaceOf(host)->pixel(x, y); }

    FakeWindowSystem ws;
    WindowHandle host = 0;
    WindowHandle pages[21] = {};
    clsYourBasicTab tab{ws};
};

} // namespace

TEST_F(WizardTest, WorkedExample) {
    setUp(10);
    // Nothing is drawn or moved until the host's first paint.
    EXPECT_EQ(ws.placement(pages[1]).Left, kParkPosition);
    // With -1 the host leaves room for a button row, with 0 it does not. The frame's lower edge is
    // at 313, so the client height is 313 + 14 = 327 without the row and 34 more, 361, with it.
    tab.TabSizeWindow(host, -1);
    TAB_RECT client;
    ws.clientRect(host, client);
    EXPECT_EQ(client.Right, 427);
    EXPECT_EQ(client.Bottom, 361);
    // The window kept its screen position.
    EXPECT_EQ(ws.placement(host).Left, 200);
    EXPECT_EQ(ws.placement(host).Top, 150);

    // The row is filled from the right. Button 1 ends 12 pixels inside the client edge (427 - 12 =
    // 415) and starts at 415 - 75 = 340. Each further button ends 7 pixels left of its neighbour,
    // so button 2 ends at 333 and starts at 258.
    const WindowHandle cancel = ws.createChild(host, 0, 0, 75, 23);
    const WindowHandle next = ws.createChild(host, 0, 0, 75, 23);
    const WindowHandle back = ws.createChild(host, 0, 0, 75, 23);
    const WindowHandle help = ws.createChild(host, 0, 0, 60, 23);
    tab.TabButtonSet(cancel, 1);
    tab.TabButtonSet(next, 2);
    tab.TabButtonSet(back, 3);
    tab.TabButtonSet(help, 4);
    EXPECT_EQ(ws.placement(cancel).Left, 340);
    EXPECT_EQ(ws.placement(cancel).Right, 415);
    EXPECT_EQ(ws.placement(cancel).Top, 326);
    EXPECT_EQ(ws.placement(next).Left, 258);
    EXPECT_EQ(ws.placement(next).Right, 333);
    EXPECT_EQ(ws.placement(back).Left, 176);
    // The narrower button keeps its own width of 60, so its left edge is 109.
    EXPECT_EQ(ws.placement(help).Left, 176 - 7 - 60);
    EXPECT_EQ(ws.placement(help).Bottom - ws.placement(help).Top, 23);

    tab.WizardDraw();
    // The frame is one pixel larger than the 400 x 300 page in each direction. From Left 12 it
    // reaches 12 + 401 = 413, and the page sits one pixel inside it, at 13.
    EXPECT_EQ(tab.Width(), 401);
    EXPECT_EQ(tab.Height(), 301);
    EXPECT_EQ(tab.state().Right, 413);
    EXPECT_EQ(tab.state().Bottom, 313);
    EXPECT_EQ(ws.placement(pages[1]).Left, 13);
    EXPECT_EQ(ws.placement(pages[1]).Top, 13);
    EXPECT_TRUE(ws.window(pages[1])->enabled);
    // The separator under the page is a grey line with a white one below it. It spans x 13 to 412
    // only; the checks that follow find plain face colour at 12 and 413 and in the rows above and
    // below.
    for (int x : {13, 200, 412}) {
        EXPECT_EQ(px(x, 313), rgb(128, 128, 128)) << x;
        EXPECT_EQ(px(x, 314), rgb(255, 255, 255)) << x;
    }
    const ColorRef face = rgb(192, 192, 192);
    EXPECT_EQ(px(12, 313), face);
    EXPECT_EQ(px(413, 313), face);
    EXPECT_EQ(px(200, 312), face);
    EXPECT_EQ(px(200, 315), face);

    // Without a button row.
    tab.TabSizeWindow(host, 0);
    ws.clientRect(host, client);
    EXPECT_EQ(client.Right, 427);
    EXPECT_EQ(client.Bottom, 327);

    // Button 1 placed twice lands in the same place.
    tab.TabButtonSet(cancel, 1);
    tab.TabButtonSet(cancel, 1);
    EXPECT_EQ(ws.placement(cancel).Left, 340);
}

TEST_F(WizardTest, NextAndBackSkipDisabledPages) {
    setUp(8);
    tab.WizardDraw();
    // On the first page Back has nowhere to go and answers 1.
    EXPECT_EQ(tab.TabWizPageBack(), std::optional<std::int16_t>(1));
    EXPECT_EQ(tab.TabWizPageNext(), std::optional<std::int16_t>(2));
    tab.setEnabled(3, 0);
    tab.setEnabled(4, 0);
    tab.setEnabled(5, 0);
    // From page 2 the walk passes over 3, 4 and 5 and selects 6; Back later takes the same jump in
    // reverse.
    EXPECT_EQ(tab.TabWizPageNext(), std::optional<std::int16_t>(6));
    EXPECT_EQ(tab.Index(), 6);
    EXPECT_EQ(ws.placement(pages[6]).Left, 13);
    EXPECT_EQ(ws.placement(pages[2]).Left, kParkPosition);
    EXPECT_FALSE(ws.window(pages[2])->enabled);
    EXPECT_EQ(tab.TabWizPageBack(), std::optional<std::int16_t>(2));
    EXPECT_EQ(tab.Index(), 2);
    // The last page: Next stays and shows the same page.
    EXPECT_EQ(tab.TabWizPageNext(), std::optional<std::int16_t>(6));
    EXPECT_EQ(tab.TabWizPageNext(), std::optional<std::int16_t>(7));
    EXPECT_EQ(tab.TabWizPageNext(), std::optional<std::int16_t>(8));
    EXPECT_EQ(tab.TabWizPageNext(), std::optional<std::int16_t>(8));
    EXPECT_EQ(tab.Index(), 8);
    EXPECT_EQ(ws.placement(pages[8]).Left, 13);
    // Everything after the selection disabled, the last page included: the
    // walk names the last page, the selection stays.
    tab.TabWizPageBack();
    tab.TabWizPageBack();  // 6
    tab.setEnabled(7, 0);
    tab.setEnabled(8, 0);
    // The returned number is not proof of a move: here it is 8 while Index() is still 6.
    EXPECT_EQ(tab.TabWizPageNext(), std::optional<std::int16_t>(8));
    EXPECT_EQ(tab.Index(), 6);
}

TEST_F(WizardTest, BeforeCreateNothingHappens) {
    host = ws.createTopLevel(0, 0, 300, 200);
    tab.sethWnd(host);
    tab.setTabCount(3);
    EXPECT_EQ(tab.TabWizPageNext(), std::nullopt);
    EXPECT_EQ(tab.TabWizPageBack(), std::nullopt);
    // The counter is cleared first, so what it shows afterwards comes from WizardDraw alone.
    ws.surfaceOf(host)->resetDrawCalls();
    tab.WizardDraw();
    EXPECT_EQ(ws.surfaceOf(host)->drawCalls(), 0);
}

TEST_F(WizardTest, EnabledChangeRepaintsTheFrame) {
    setUp(4);
    tab.WizardDraw();
    ImageSurface* dc = ws.surfaceOf(host);
    dc->resetDrawCalls();
    // Page 3 is not the selected one, yet the change draws at once, without a WizardDraw call, and
    // leaves page 1 selected.
    tab.setEnabled(3, 0);
    EXPECT_GT(dc->drawCalls(), 0);
    EXPECT_EQ(tab.Index(), 1);
    // A page without a window: the old one is parked, nothing placed.
    tab.TabPageSet(2, 0);
    tab.TabWizPageNext();
    EXPECT_EQ(tab.Index(), 2);
    EXPECT_EQ(ws.placement(pages[1]).Left, kParkPosition);
}
