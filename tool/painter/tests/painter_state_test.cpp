// The caption text helpers, the visible run, edge codes and the walks: pure
// operations on the painter's state record.
#include "TabState.h"

#include <gtest/gtest.h>

using namespace kv::painter;

namespace {

// Left 12, three tabs of the given widths, laid out as the layout pass would.
tTab strip(int width, std::initializer_list<int> widths) {
    tTab c;
    c.Left = 12;
    c.Width = width;
    c.Right = c.Left + c.Width;
    c.TabCount = static_cast<std::int16_t>(widths.size());
    int i = 1, total = 0, x = c.Left;
    for (int w : widths) {
        c.TabWidth[i] = w;
        c.TabLeft[i] = x;
        x += w + 2;
        total += w;
        c.Enabled[i] = -1;
        ++i;
    }
    c.TabsWidth = static_cast<std::int16_t>(total + 12);
    c.StartTab = 1;
    c.EndTab = c.TabCount;
    c.Index = 1;
    return c;
}

} // namespace

TEST(PainterCaptions, ParseCountAndTranslate) {
    EXPECT_EQ(GetNumSubstrings("", "|"), 0);
    EXPECT_EQ(GetNumSubstrings("A||B", "|"), 2);
    EXPECT_EQ(GetNumSubstrings("A|B|", "|"), 2);

    struct Case {
        const char* in;
        const char* piece;
        const char* rest;
    };
    for (const Case& k : {Case{"A|B", "A", "B"}, Case{"B", "B", ""}, Case{"", "", ""}, Case{"|X", "", "X"}}) {
        std::string s = k.in;
        EXPECT_EQ(tab_Parse(s, "|"), k.piece) << k.in;
        EXPECT_EQ(s, k.rest) << k.in;
    }

    std::string t = "Save && Exit";
    EXPECT_EQ(tab_TranStr(t, "&", ""), "Save  Exit");
    EXPECT_EQ(t, "Save  Exit");
    std::string u = "a&b";
    EXPECT_EQ(tab_TranStr(u, "", "x"), "a&b");
    // A replacement holding the search text would loop for ever: left as is.
    std::string v = "a&b";
    EXPECT_EQ(tab_TranStr(v, "&", "&&"), "a&b");
}

TEST(PainterCaptions, AcceleratorLookup) {
    tTab c = strip(1000, {50, 50, 50});
    c.TabText = "&General|&Outputs|Dis&play";
    struct Case {
        int key;
        int tab;
    };
    for (const Case& k : {Case{71, 1}, Case{79, 2}, Case{80, 3}, Case{88, 0}, Case{'g', 1}, Case{300, 0}})
        EXPECT_EQ(GetTabAccelIndex(c, k.key), k.tab) << k.key;

    c = strip(1000, {50, 50});
    c.TabText = "A&b|&B";
    EXPECT_EQ(GetTabAccelIndex(c, 66), 1);  // first "&" + B in either case wins

    // Windows-1252 letters fold too.
    c = strip(1000, {50, 50});
    c.TabText = "A|\xC9&\xE9t\xE9";  // "É&été"
    EXPECT_EQ(GetTabAccelIndex(c, 0xC9), 2);

    // A caption beyond the tab count names no tab.
    c = strip(1000, {50, 50});
    c.TabText = "A|B|&C";
    EXPECT_EQ(GetTabAccelIndex(c, 'C'), 0);
    EXPECT_EQ(c.EndTab, 2);
}

TEST(PainterCaptions, AcceleratorMovesVisibleRun) {
    // Width 200: only one 80/90-pixel tab fits beside the scroll buttons.
    tTab c = strip(200, {80, 90, 80});
    c.TabText = "&One|&Two|T&hree";
    c.StartTab = 1;
    c.EndTab = 1;
    EXPECT_EQ(GetTabAccelIndex(c, 'H'), 3);
    EXPECT_EQ(c.EndTab, 3);
    EXPECT_EQ(c.StartTab, 3);
    EXPECT_EQ(c.Redraw, -1);
    c.Redraw = 0;
    EXPECT_EQ(GetTabAccelIndex(c, 'O'), 1);
    EXPECT_EQ(c.StartTab, 1);
    EXPECT_EQ(c.EndTab, 1);
    EXPECT_EQ(c.Redraw, -1);
}

TEST(PainterLayout, CurrentLeftAndVisibleRun) {
    tTab c = strip(1000, {40, 50, 60, 70});
    c.StartTab = 3;
    EXPECT_EQ(GetCurLeft(c, 1), 12);
    EXPECT_EQ(GetCurLeft(c, 3), 12);
    c.StartTab = 2;
    EXPECT_EQ(GetCurLeft(c, 4), 12 + 114);

    c = strip(200, {80, 90, 80});
    EXPECT_EQ(c.TabsWidth, 262);
    c.StartTab = 1;
    EXPECT_EQ(GetNewEndTab(c), 1);
    c.EndTab = 3;
    EXPECT_EQ(GetNewStartTab(c), 3);

    c = strip(300, {80, 90, 80});
    c.StartTab = 1;
    EXPECT_EQ(GetNewEndTab(c), 3);
    c.StartTab = 4;
    EXPECT_EQ(GetNewEndTab(c), 3);
}

TEST(PainterLayout, EdgeStatesAndFlags) {
    tTab c = strip(1000, {40, 40, 40, 40});
    c.Index = 2;
    std::int16_t idx = -1;
    UpdateTabState(idx, c);
    EXPECT_EQ(idx, 2);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(c.LeftDirty[i] & c.RightDirty[i] & c.TopDirty[i] & c.BottomDirty[i] & c.TextDirty[i], -1) << i;
        EXPECT_EQ(c.RightState[i], i == 2 ? 4 : 5);
    }
    EXPECT_EQ(c.LeftState[1], 14);
    EXPECT_EQ(c.TopState[1], 6);
    EXPECT_EQ(c.LeftState[2], 3);
    EXPECT_EQ(c.TopState[2], 8);
    EXPECT_EQ(c.LeftState[3], 2);
    EXPECT_EQ(c.TopState[3], 9);

    // Move the selection from 2 to 3: only the touched parts are flagged.
    c.LeftDirty = c.RightDirty = c.TopDirty = c.BottomDirty = c.TextDirty = {};
    idx = 3;
    UpdateTabState(idx, c);
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(c.Index, 2);  // the caller stores the selection
    for (int i : {2, 3})
        EXPECT_EQ(c.LeftDirty[i] & c.RightDirty[i] & c.TopDirty[i] & c.BottomDirty[i] & c.TextDirty[i], -1) << i;
    EXPECT_EQ(c.LeftDirty[1], -1);
    EXPECT_EQ(c.RightDirty[1], -1);
    EXPECT_EQ(c.TopDirty[1], -1);
    EXPECT_EQ(c.BottomDirty[1], 0);
    EXPECT_EQ(c.TextDirty[1], 0);
    EXPECT_EQ(c.LeftDirty[4] | c.RightDirty[4] | c.TopDirty[4] | c.BottomDirty[4] | c.TextDirty[4], 0);
    EXPECT_EQ(c.LeftState[3], 3);
    EXPECT_EQ(c.LeftState[2], 2);
    EXPECT_EQ(c.RightState[2], 5);

    // The first visible tab selected.
    idx = 1;
    UpdateTabState(idx, c);
    EXPECT_EQ(c.LeftState[1], 1);
    EXPECT_EQ(c.TopState[1], 7);
}

TEST(PainterLayout, CheckSum) {
    tTab c;
    c.Left = 12;
    c.Top = 12;
    c.Width = 400;
    c.Height = 300;
    EXPECT_EQ(tab_GetCheckSum(c), 724);
    c.Left = 13;
    c.Top = 11;
    EXPECT_EQ(tab_GetCheckSum(c), 724);
    c.BackColor = rgb(192, 192, 192);
    EXPECT_EQ(tab_GetCheckSum(c), 724 + 0xC0C0C0);
    c.Width = INT32_MAX;
    EXPECT_THROW(tab_GetCheckSum(c), std::overflow_error);
}

TEST(PainterWalks, SelectAndScroll) {
    tTab c = strip(1000, {40, 40, 40, 40, 40, 40});
    // Select left past a disabled tab; with nothing enabled, tab 1.
    c.Index = 3;
    c.Enabled[2] = 0;
    EXPECT_EQ(TabSelectLeft(c), 1);
    c.Enabled[1] = 0;
    EXPECT_EQ(TabSelectLeft(c), 1);
    c.Index = 1;
    EXPECT_EQ(TabSelectLeft(c), 1);

    // Select right past disabled tabs; at the end, TabCount enabled or not.
    c = strip(1000, {40, 40, 40, 40, 40, 40});
    c.Index = 2;
    c.Enabled[3] = c.Enabled[4] = c.Enabled[5] = 0;
    EXPECT_EQ(TabSelectRight(c), 6);
    c.Enabled[6] = 0;
    EXPECT_EQ(TabSelectRight(c), 6);
    c.Index = 6;
    EXPECT_EQ(TabSelectRight(c), 6);
    c.Index = 9;
    EXPECT_EQ(TabSelectRight(c), 9);

    // Stepping off the visible run moves it.
    c = strip(1000, {40, 40, 40, 40, 40, 40});
    c.StartTab = 2;
    c.EndTab = 4;
    c.Index = 4;
    EXPECT_EQ(TabSelectRight(c), 5);
    EXPECT_EQ(c.StartTab, 3);
    EXPECT_EQ(c.EndTab, 5);
    EXPECT_EQ(c.Redraw, -1);
    c.Redraw = 0;
    c.Index = 3;
    EXPECT_EQ(TabSelectLeft(c), 2);
    EXPECT_EQ(c.StartTab, 2);
    EXPECT_EQ(c.Redraw, -1);
}

TEST(PainterWalks, ScrollButtonsWalks) {
    // Width 200: one tab visible at a time.
    tTab c = strip(200, {80, 90, 80});
    c.StartTab = 1;
    c.EndTab = GetNewEndTab(c);
    ASSERT_EQ(c.EndTab, 1);
    TabScrollRight(c);
    EXPECT_EQ(c.StartTab, 2);
    EXPECT_EQ(c.EndTab, 2);
    EXPECT_EQ(c.Redraw, -1);
    TabScrollLeft(c);
    EXPECT_EQ(c.StartTab, 1);
    EXPECT_EQ(c.EndTab, 1);
    // Scrolling left over a disabled first-visible tab keeps going.
    c.StartTab = 3;
    c.EndTab = 3;
    c.Enabled[2] = 0;
    EXPECT_EQ(TabScrollLeft(c), 1);
    EXPECT_EQ(c.StartTab, 1);
}
