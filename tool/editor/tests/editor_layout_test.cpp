// The page layout as tables: controls, order, geometry, entries, tooltips,
// help contexts and the control numbers written back into the table.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "PageLayout.h"

using namespace kv;
using namespace kv::editor;
using namespace kv::editor::test;

namespace {

struct GeometryCase {
    int points, marks;
    int16_t no_checkbox;
    int pointLeft, markLeft, valueLeft, unitsLeft;  // -1: no such control
    bool hasBox;
};

class LayoutGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(LayoutGeometry, ControlsAndLeftEdges) {
    const auto c = GetParam();
    Definitions defs;
    defs.fm.push_back(page("Basic Setup"));
    addParam(defs, param("P010", "Basic Setup", 1, static_cast<int16_t>(c.points), static_cast<int16_t>(c.marks),
                         1000, 2000));
    defs.dc[1].no_checkbox = c.no_checkbox;
    const PageLayout l = LayoutPage(defs, "Basic Setup", {});
    auto leftOf = [&](int kind) {
        const ControlSpec* s = l.find(kind, 1);
        return s ? s->rect.left - 1000 : -1;
    };
    EXPECT_EQ(leftOf(kCmbPoint), c.pointLeft);
    EXPECT_EQ(leftOf(kCmbMark), c.markLeft);
    EXPECT_EQ(leftOf(kTxtValue), c.valueLeft);
    EXPECT_EQ(leftOf(kLblUnits), c.unitsLeft);
    EXPECT_EQ(l.find(kChkAuto, 1) != nullptr, c.hasBox);
    // The description and the box never move.
    ASSERT_NE(l.find(kLblDescription, 1), nullptr);
    EXPECT_EQ(l.find(kLblDescription, 1)->rect, (TwipRect{1000, 2050, 2490, 225}));
    if (c.hasBox) {
        EXPECT_EQ(l.find(kChkAuto, 1)->rect, (TwipRect{3300, 2050, 195, 225}));
    }
    EXPECT_EQ(l.find(kTxtValue, 1)->rect.top, 2000);
    EXPECT_EQ(l.find(kLblUnits, 1)->rect, (TwipRect{1000 + c.unitsLeft, 2050, 2310, 195}));
}

INSTANTIATE_TEST_SUITE_P(
    PointsMarksCheckbox, LayoutGeometry,
    ::testing::Values(GeometryCase{3, 4, 0, 2600, 3320, 4030, 4900, true},
                      GeometryCase{1, 4, 0, -1, 2605, 3315, 4185, true},
                      GeometryCase{3, 1, 0, 2600, -1, 3315, 4185, true},
                      GeometryCase{1, 1, 0, -1, -1, 2600, 3470, true},
                      GeometryCase{3, 4, -1, 2600, 3320, 4030, 4900, false},
                      GeometryCase{1, 1, -1, -1, -1, 2600, 3470, false},
                      // A count of 0 is not "exactly 1": no list and no shift.
                      GeometryCase{0, 0, 0, -1, -1, 4030, 4900, true}));

TEST(Layout, OrderNumbersTooltipsAndHelp) {
    Definitions defs;
    defs.fm.push_back(page("A"));
    defs.fm.push_back(page("B"));
    addParam(defs, param("P001", "A", 2, 2, 3));
    addParam(defs, param("P002", "B", 1, 1, 1));
    addParam(defs, param("P003", "A", 1, 2, 1));
    defs.dc[3].help = "";
    defs.dc[1].autorefresh = -1;
    const PageLayout l = LayoutPage(defs, "A", {});
    ASSERT_EQ(l.params, (std::vector<int>{1, 3}));
    // Creation (and focus) order: per parameter, description, box, lists, value, units.
    std::vector<std::pair<int, int>> order;
    for (const auto& c : l.controls) order.emplace_back(c.kind, c.param);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{kLblDescription, 1}, {kChkAuto, 1}, {kCmbPoint, 1},
                                                        {kCmbMark, 1}, {kCmbValue, 1}, {kLblUnits, 1},
                                                        {kLblDescription, 3}, {kChkAuto, 3}, {kCmbPoint, 3},
                                                        {kTxtValue, 3}, {kLblUnits, 3}}));
    EXPECT_EQ(l.find(kLblDescription, 2)->param, 3);
    EXPECT_EQ(l.find(kCmbPoint, 2)->param, 3);
    EXPECT_EQ(l.first_value_kind, 2);  // the first value control was an option list
    EXPECT_EQ(l.find(kLblDescription, 1)->tooltip, "Parameter P001");
    EXPECT_EQ(l.find(kLblDescription, 1)->caption, "Description of P001");
    EXPECT_EQ(l.find(kChkAuto, 1)->tooltip, "Auto Refresh Displayed Value");
    EXPECT_TRUE(l.find(kChkAuto, 1)->checked);
    EXPECT_FALSE(l.find(kChkAuto, 2)->checked);
    EXPECT_EQ(l.find(kCmbPoint, 1)->tooltip, "Primary Index");
    EXPECT_EQ(l.find(kCmbMark, 1)->tooltip, "Secondary Index");
    EXPECT_EQ(l.find(kCmbValue, 1)->tooltip, "Help of P001");
    EXPECT_EQ(l.find(kTxtValue, 1)->tooltip, "");  // empty help: no tooltip
    EXPECT_EQ(l.find(kCmbPoint, 1)->helpContextId, 1001);
    EXPECT_EQ(l.find(kCmbMark, 1)->helpContextId, 1001);
    EXPECT_EQ(l.find(kCmbValue, 1)->helpContextId, 1001);
    EXPECT_EQ(l.find(kLblDescription, 1)->helpContextId, 0);
    EXPECT_EQ(l.find(kCmbMark, 1)->items, (std::vector<ListEntry>{{"1", 1}, {"2", 2}, {"3", 3}}));
    EXPECT_EQ(l.find(kCmbMark, 1)->selected, 0);
    EXPECT_EQ(l.find(kCmbValue, 1)->items, (std::vector<ListEntry>{{"One", 1}, {"Two", 2}, {"Three", 3}}));
    EXPECT_EQ(l.find(kCmbValue, 1)->selected, -1);

    // The numbers land in the records (as the page builder stores each
    // control's); other records stay at 0.
    for (const auto& c : l.controls) defs.dc.setControlNumber(c.param, c.kind, static_cast<int16_t>(c.number));
    EXPECT_EQ(defs.dc[3].cmbPoint, 2);
    EXPECT_EQ(defs.dc[3].txtValue, 1);
    EXPECT_EQ(defs.dc[3].cmbMark, 0);
    EXPECT_EQ(defs.dc[2].lblDescription, 0);
    EXPECT_EQ(FindDynaStruct(2, kCmbPoint, defs.dc), 3);
    ResetControlIndexes(defs.dc);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(ControlNumber(defs.dc[1], k), 0);
}

TEST(Layout, SpecialParameters) {
    Definitions defs;
    defs.fm.push_back(page("T"));
    addParam(defs, param("P999", "T", 1, 3, 1));
    addParam(defs, param("P450", "T", 1, 1, 1));
    addParam(defs, param("P785", "T", 1, 1, 1));
    addParam(defs, param("P200", "T", 2, 1, 1));
    defs.dc[4].options.clear();
    defs.dc[4].options.push_back({"", 0});  // a definition without options
    addParam(defs, param("P201", "T", 3, 2, 2));  // no value control
    addParam(defs, param("P202", "Nowhere", 1, 1, 1));

    PageLayoutOptions other;
    other.product_display_name = "Sabrevane VQK500";
    PageLayoutOptions phase2;
    phase2.product_display_name = "Sabrevane VQK500 Phase II";
    const PageLayout l = LayoutPage(defs, "T", other);
    const PageLayout p2 = LayoutPage(defs, "T", phase2);

    // Master reset: point list "0".."3", entry 0 selected.
    const ControlSpec* reset = l.find(kCmbPoint, 1);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->items, (std::vector<ListEntry>{{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}}));
    EXPECT_EQ(reset->selected, 0);
    // P450's units label is empty whatever the definition says.
    EXPECT_EQ(l.find(kLblUnits, 2)->caption, "");
    EXPECT_EQ(l.find(kLblUnits, 1)->caption, "m");
    // P785: wide only on the Phase II model.
    EXPECT_EQ(l.find(kTxtValue, 3)->rect.width, 735);
    EXPECT_EQ(p2.find(kTxtValue, 3)->rect.width, 1800);
    EXPECT_EQ(p2.find(kTxtValue, 2)->rect.width, 735);
    // Options without entries: one empty entry with item data 0.
    EXPECT_EQ(l.find(kCmbValue, 1)->items, (std::vector<ListEntry>{{"", 0}}));
    // Type 3: description, box, lists and units, no value control.
    int kinds[8] = {};
    for (const auto& c : l.controls)
        if (c.param == 5) ++kinds[c.kind];
    EXPECT_EQ(kinds[kLblDescription] + kinds[kChkAuto] + kinds[kCmbPoint] + kinds[kCmbMark] + kinds[kLblUnits], 5);
    EXPECT_EQ(kinds[kTxtValue] + kinds[kCmbValue], 0);
    EXPECT_EQ(l.first_value_kind, 1);
}

TEST(Layout, PagesNotBuilt) {
    Definitions defs;
    defs.fm.push_back(page("Data Logging"));
    addParam(defs, param("P100", "Data Logging", 1, 2, 1));
    addParam(defs, param("P101", "Data Logging ", 1, 2, 1));  // page names compare exactly
    PageLayoutOptions withheld;
    withheld.showThisFrame = [](const std::string& name) { return name != "Data Logging"; };
    const PageLayout none = LayoutPage(defs, "Data Logging", withheld);
    EXPECT_TRUE(none.controls.empty());
    EXPECT_EQ(none.params, (std::vector<int>{1}));  // still shown at point 1 (nothing visible)
    EXPECT_EQ(none.first_value_kind, 0);
    const PageLayout empty = LayoutPage(defs, "No Such Page", {});
    EXPECT_TRUE(empty.controls.empty());
    EXPECT_EQ(empty.first_value_kind, 0);
}

// The texts a value box is made wide enough for: every value held (as the
// box shows it), the range's ends, the allowed texts, and a length's or
// speed's numbers in every length units a change of units turns them into.
TEST(Layout, ValueBoxTexts) {
    struct Case {
        const char* what;
        std::string units;
        int16_t points, marks;
        std::vector<std::pair<std::pair<int, int>, std::string>> values;
        double minimum, maximum;
        int16_t format;
        std::string allowed;
        std::vector<std::string> expected;  // in this order
    };
    const Case cases[] = {
        {"a plain number", "mA", 1, 1, {{{1, 1}, "12.5                "}}, 0, 0, 0, "", {"12.5"}},
        {"every point and mark", "", 2, 2, {{{1, 1}, "1"}, {{2, 2}, "-40.25"}, {{1, 2}, "1"}}, 0, 0, 1, "",
         {"1", "-40.25"}},
        {"the range's ends", "s", 1, 1, {{{1, 1}, "5"}}, -50, 999.5, 0, "", {"5", "-50", "999.5"}},
        {"a length in every units", "m", 1, 1, {{{1, 1}, "7.25"}}, 0, 0, 0, "",
         {"7.25", "7.250", "725.000", "7250.000", "23.786", "285.433"}},
        {"a speed", "m/S", 1, 1, {{{1, 1}, "2"}}, 0, 0, 0, "", {"2", "2.000", "6.562"}},
        {"allowed texts", "", 1, 1, {{{1, 1}, "READ"}}, 0, 0, 3, "READ,WRITE ALL,OFF",
         {"READ", "WRITE ALL", "OFF"}},
        {"a text that is no number", "m", 1, 1, {{{1, 1}, "----"}}, 0, 0, 0, "", {"----"}},
        {"nothing held", "", 1, 1, {}, 0, 0, 0, "", {}},
    };
    for (const Case& c : cases) {
        Definitions defs;
        defs.fm.push_back(page("Basic Setup"));
        DynaControl d = param("P010", "Basic Setup", 1, c.points, c.marks);
        d.units = c.units;
        d.minimum = c.minimum;
        d.maximum = c.maximum;
        d.validation_type = c.format;
        d.validation_string = c.allowed;
        for (const auto& [at, v] : c.values) d.values.set(at.first, at.second, v);
        addParam(defs, d);
        EXPECT_EQ(ValueBoxTexts(defs, 1), c.expected) << c.what;
    }
    // An option parameter has no value box.
    Definitions defs;
    defs.fm.push_back(page("Basic Setup"));
    addParam(defs, param("P005", "Basic Setup", 2, 1, 1));
    EXPECT_TRUE(ValueBoxTexts(defs, 1).empty());
}

TEST(FixedLayoutTable, DesignAndSmallScreen) {
    const FixedLayout d = DesignLayout();
    const FixedLayout s = ShrinkLayout(d);
    EXPECT_DOUBLE_EQ(s.cmdRefreshAll.top, 5995);
    EXPECT_NEAR(s.cmdRefreshAll.height, 308.1105, 1e-3);
    EXPECT_NEAR(s.cmdSendAll.height, 308.1105, 1e-3);
    EXPECT_NEAR(s.window.height, 6244.845, 1e-3);
    EXPECT_NEAR(s.tabProps.height, 7245 * 0.787, 1e-2);
    EXPECT_TRUE(s.tabsSingleRow);
    EXPECT_DOUBLE_EQ(s.frameTemplate.top, 1355);
    EXPECT_DOUBLE_EQ(s.label1.top, 7110 - 1450);
    EXPECT_DOUBLE_EQ(s.lblCurUnits.top, 7380 - 1450);
    EXPECT_DOUBLE_EQ(s.fGlobalIndex.top, 4750);
    EXPECT_DOUBLE_EQ(s.cmdCancel.left, d.cmdCancel.left);
    EXPECT_FALSE(NeedsShrink(600));
    EXPECT_TRUE(NeedsShrink(599));
    EXPECT_EQ(twipsToPixels(15), 1);
    EXPECT_EQ(twipsToPixels(2490), 166);
    EXPECT_EQ(twipsToPixels(7), 0);
    EXPECT_EQ(twipsToPixels(8), 1);
}

// ---- Pages and window fitted to their texts (pixels) ----

// One parameter row in twips as the page layout gives it (one point, one
// mark): description, auto-refresh box, value control, units label.
std::vector<FitItem> row(int top, int descriptionText, int valueWidthTwips, int valueNeed, int unitsText) {
    return {{{120, top + 50, 2490, 225}, descriptionText, 0, true},
            {{120 + 2300, top + 50, 195, 225}, 14, 0, false},
            {{120 + 2600, top, valueWidthTwips, 315}, valueNeed, 0, false},
            {{120 + 3470, top + 50, 2310, 195}, unitsText, 0, true}};
}

TEST(FitPage, TextsThatFitKeepTheDesign) {
    const auto r = FitPage(row(240, 100, 735, 0, 20));
    // The description ends kFitGap before its box; the box is as wide as it
    // needs (14 > 13 px); the rest stands where the design puts it.
    EXPECT_EQ(r[0], (PixelRect{8, 19, 161 - kFitGap - 8, 15}));
    EXPECT_EQ(r[1], (PixelRect{161, 19, 14, 15}));
    EXPECT_EQ(r[2], (PixelRect{181, 16, 49, 21}));
    EXPECT_EQ(r[3], (PixelRect{239, 19, 154, 13}));
}

TEST(FitPage, ALongTextMovesItsColumnAndEveryColumnRightOfIt) {
    // Row one's description needs 159 px: its box moves to 8 + 159 + 4 and
    // the columns right of it keep their distances. Row two (a short text)
    // keeps the page's columns.
    auto items = row(240, 159, 735, 0, 20);
    const auto second = row(660, 50, 735, 0, 20);
    items.insert(items.end(), second.begin(), second.end());
    const auto r = FitPage(items);
    EXPECT_EQ(r[0].width, 159);
    EXPECT_EQ(r[1].left, 171);
    EXPECT_EQ(r[2].left, 191);
    EXPECT_EQ(r[3].left, 249);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r[4 + k].left, r[k].left) << k;
    // No two things of a row overlap.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) EXPECT_FALSE(r[a].intersects(r[b])) << a << " " << b;
}

TEST(FitPage, ListsAndTheirUnitsLabels) {
    // An option list (2865 twips) reaches over the units column: a units
    // text moves past the list, an empty units label stays in its column.
    const auto withUnits = FitPage(row(240, 60, 2865, 0, 10));
    EXPECT_EQ(withUnits[2], (PixelRect{181, 16, 191, 21}));
    EXPECT_EQ(withUnits[3].left, 181 + 191 + kFitGap);
    const auto empty = FitPage(row(240, 60, 2865, 0, 0));
    EXPECT_EQ(empty[3].left, 239);
    // Entries wider than the list widen it (and move what follows).
    const auto wide = FitPage(row(240, 60, 2865, 250, 10));
    EXPECT_EQ(wide[2].width, 250);
    EXPECT_EQ(wide[3].left, 181 + 250 + kFitGap);
}

TEST(FitPage, PicturesTakeTheirOwnSizeAndLabelsTheirTextHeight) {
    std::vector<FitItem> items = row(240, 60, 735, 0, 10);
    items.push_back({{6150, 3400, 0, 0}, 40, 30, false});      // a picture, 40 x 30
    items.push_back({{120, 4000, 3000, 300}, 0, 23, false});   // a wrapped label needing 23 px
    const auto r = FitPage(items);
    EXPECT_EQ(r[4], (PixelRect{410, 227, 40, 30}));
    EXPECT_EQ(r[5], (PixelRect{8, 267, 200, 23}));
}

TEST(GlobalIndexPlace, HomeOrBelowWhatItMeets) {
    const std::vector<PixelRect> content{{0, 0, 100, 20}, {300, 100, 50, 21}};
    EXPECT_EQ(PlaceGlobalIndex(content, {400, 90, 80, 70}), (PixelRect{400, 90, 80, 70}));
    EXPECT_EQ(PlaceGlobalIndex(content, {280, 90, 80, 70}), (PixelRect{280, 100 + 21 + kFitGap, 80, 70}));
    // Within kFitGap counts as meeting.
    EXPECT_EQ(PlaceGlobalIndex(content, {353, 90, 80, 70}).top, 125);
}

EditorMetrics metrics(int maxWidth = 0, int maxHeight = 0, int tabsWidth = 0) {
    EditorMetrics m;
    m.tabBarHeight = 24;
    m.frameWidth = 2;
    m.tabsWidth = tabsWidth;
    m.maxWidth = maxWidth;
    m.maxHeight = maxHeight;
    return m;
}

std::vector<PageNeeds> onePage(std::vector<PixelRect> content, int globalWidth = 0, int globalHeight = 0) {
    std::vector<PageNeeds> pages(2);
    pages[1].content = std::move(content);
    pages[1].globalWidth = globalWidth;
    pages[1].globalHeight = globalHeight;
    return pages;
}

TEST(EditorWindowLayout, DesignSizeWhenThePagesFit) {
    const EditorGeometry g = LayOutEditor(DesignLayout(), metrics(), onePage({{0, 0, 300, 300}}));
    EXPECT_EQ(g.width, 536);
    EXPECT_EQ(g.height, 529);
    EXPECT_EQ(g.tabBar, (PixelRect{8, 3, 523, 24}));
    EXPECT_EQ(g.body, (PixelRect{8, 27, 523, 459}));
    EXPECT_EQ(g.page, (PixelRect{22, 5, 499, 452}));
    EXPECT_EQ(g.cmdCancel, (PixelRect{399, 493, 77, 29}));
    EXPECT_EQ(g.cmdRefreshAll, (PixelRect{57, 493, 77, 29}));
    // The Global Index frame's home: the design's corner of the page.
    EXPECT_EQ(g.globalIndexHome(72, 73), (PixelRect{499 - 2 - 72, 378, 72, 73}));
}

TEST(EditorWindowLayout, WiderForTheWidestPageAndTheTabs) {
    const EditorGeometry wide = LayOutEditor(DesignLayout(), metrics(), onePage({{0, 0, 600, 20}}));
    EXPECT_EQ(wide.page.width, 600 + kFitGap);
    EXPECT_EQ(wide.width, 8 + 22 + 604 + 2 + 5);
    EXPECT_EQ(wide.cmdCancel.left, 399);  // the buttons keep their places
    // Every tab shows as far as the room allows.
    EXPECT_EQ(LayOutEditor(DesignLayout(), metrics(0, 0, 700), {}).width, 8 + 700 + 5);
    EXPECT_EQ(LayOutEditor(DesignLayout(), metrics(650, 0, 700), {}).width, 650);
    EXPECT_EQ(LayOutEditor(DesignLayout(), metrics(650, 0, 400), {}).width, 536);
}

TEST(EditorWindowLayout, TallerForTheTallestPage) {
    const EditorGeometry g = LayOutEditor(DesignLayout(), metrics(), onePage({{0, 0, 100, 500}}));
    EXPECT_EQ(g.page.height, 504);
    EXPECT_EQ(g.body.bottom(), 27 + 5 + 504 + 2);
    EXPECT_EQ(g.cmdCancel.top, g.body.bottom() + 7);  // the design's distance below the strip
    EXPECT_EQ(g.height, g.cmdCancel.bottom() + 7);
}

TEST(EditorWindowLayout, LessRoomGivesUpEmptySpaceOnly) {
    // 49 px less room than the design: the pages lose 49 px of empty space.
    const EditorGeometry g = LayOutEditor(DesignLayout(), metrics(0, 480), onePage({{0, 0, 300, 300}}));
    EXPECT_EQ(g.height, 480);
    EXPECT_EQ(g.page.height, 403);
    EXPECT_EQ(g.cmdCancel.top, 27 + 5 + 403 + 2 + 7);
    // Never below what the tallest page needs.
    EXPECT_EQ(LayOutEditor(DesignLayout(), metrics(0, 480), onePage({{0, 0, 300, 420}})).page.height, 424);
    // The shrunk design first closes its wider gap above the buttons.
    const EditorGeometry shrunk = LayOutEditor(ShrinkLayout(DesignLayout()), metrics(), {});
    EXPECT_EQ(shrunk.cmdCancel, (PixelRect{399, 400, 77, 21}));
    EXPECT_EQ(shrunk.height, 428);
    const EditorGeometry tight = LayOutEditor(ShrinkLayout(DesignLayout()), metrics(0, 420), {});
    EXPECT_EQ(tight.height, 420);
    EXPECT_EQ(tight.page.height, 349);
    EXPECT_EQ(tight.cmdCancel.top, 392);
}

TEST(EditorWindowLayout, GlobalIndexFrameKeepsClearOfThePage) {
    // Nothing in its columns: at home (on a lower page, its distance from
    // the bottom).
    EditorGeometry g = LayOutEditor(DesignLayout(), metrics(), onePage({{0, 0, 300, 300}}, 72, 73));
    EXPECT_EQ(g.globalIndex[1], (PixelRect{425, 378, 72, 73}));
    g = LayOutEditor(DesignLayout(), metrics(0, 480), onePage({{0, 0, 300, 300}}, 72, 73));
    EXPECT_EQ(g.globalIndex[1], (PixelRect{425, 403 - 1 - 73, 72, 73}));
    // Controls reaching into its columns down to 380: it stands below them,
    // and the page grows to hold it.
    g = LayOutEditor(DesignLayout(), metrics(), onePage({{400, 0, 60, 380}}, 72, 73));
    EXPECT_EQ(g.globalIndex[1], (PixelRect{425, 384, 72, 73}));
    EXPECT_EQ(g.page.height, 384 + 73 + 1);
}

} // namespace
