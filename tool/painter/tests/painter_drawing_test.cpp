// Drawing primitives: colour codes, the line and fill rules, borders and
// rings, the scroll buttons and their arrows, embossed text.
#include "PainterTestSupport.h"

#include <QPainter>

using namespace kv::painter;
using A = PainterTestAccess;

namespace {

class PrimitiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        useUserColors(tab);
        tab.sethDC(&surface);
    }
    FakeWindowSystem ws;
    CountingSurface surface;
    clsYourBasicTab tab{ws};
    TabCanvas& canvas = A::canvas(tab);
};

} // namespace

TEST_F(PrimitiveTest, ColourCodesSelectPalettePens) {
    canvas.InitPens();
    struct Case {
        ColorRef code;
        ColorRef line;   // kInvalidColor: nothing drawn
        ColorRef fill;
    };
    const Case cases[] = {
        {kDarkShadowCode, kUserDark, kInvalidColor},
        {kShadowCode, kUserShadow, kInvalidColor},
        {kBackgroundCode, kUserBack, kUserBack},
        {kHighlightCode, kUserHi, kUserHi},
        {rgb(1, 1, 1), kInvalidColor, kInvalidColor},
        {kUserBack, kInvalidColor, kInvalidColor},  // a palette colour is no code
    };
    int row = 0;
    for (const Case& k : cases) {
        canvas.Draw(0, row, 3, row, k.code);
        canvas.Fill(10, row, 10, row, k.code);
        canvas.DrawDots(TAB_RECT{20, 0, 0, 0}, 1, 1, row, k.code);
        EXPECT_EQ(surface.pixel(0, row), k.line) << row;
        EXPECT_EQ(surface.pixel(10, row), k.fill) << row;
        // Dots have a brush for each of the four codes.
        EXPECT_EQ(surface.pixel(20, row), k.line) << row;
        row += 2;
    }
    canvas.ClearPens();
    EXPECT_FALSE(canvas.passOpen());
}

TEST_F(PrimitiveTest, LinesExcludeEndFillsIncludeBothCorners) {
    canvas.InitPens();
    canvas.Draw(2, 0, 6, 0, kHighlightCode);   // x 2..5
    canvas.Draw(6, 1, 2, 1, kHighlightCode);   // backwards: x 6..3
    canvas.Draw(0, 3, 0, 3, kHighlightCode);   // empty
    canvas.Draw(9, 2, 9, 5, kHighlightCode);   // y 2..4
    canvas.Fill(20, 20, 22, 21, kBackgroundCode);
    canvas.ClearPens();
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(surface.counts.count({x, 0}), x >= 2 && x <= 5 ? 1u : 0u) << x;
        EXPECT_EQ(surface.counts.count({x, 1}), x >= 3 && x <= 6 ? 1u : 0u) << x;
    }
    EXPECT_EQ(surface.counts.count({0, 3}), 0u);
    EXPECT_EQ(surface.counts.count({9, 4}), 1u);
    EXPECT_EQ(surface.counts.count({9, 5}), 0u);
    int filled = 0;
    for (auto& [p, n] : surface.counts)
        if (p.first >= 20) ++filled;
    EXPECT_EQ(filled, 6);  // 3 x 2, both corners
    EXPECT_EQ(surface.pixel(22, 21), kUserBack);
}

TEST(PainterLineRule, SlantedLinePixels) {
    // A Bresenham walk, start included, end excluded.
    auto px = linePixels(0, 0, 4, 2);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px.front(), std::make_pair(0, 0));
    EXPECT_EQ(px.back().first, 3);
    auto steep = linePixels(5, 5, 4, 8);
    ASSERT_EQ(steep.size(), 3u);
    EXPECT_EQ(steep.front(), std::make_pair(5, 5));
}

TEST_F(PrimitiveTest, OutlinePaintsEachPixelOnceWithBottomRightCorners) {
    // TL and BR drawn on separate surfaces: their pixel sets are disjoint and
    // together make the whole outline; drawn together, BR owns two corners.
    const TAB_RECT r{3, 4, 9, 8};
    CountingSurface tl, br;
    tab.sethDC(&tl);
    canvas.InitPens();
    canvas.DrawBorderTL(r, kHighlightCode);
    canvas.ClearPens();
    tab.sethDC(&br);
    canvas.InitPens();
    canvas.DrawBorderBR(r, kDarkShadowCode);
    canvas.ClearPens();
    int outline = 0;
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (int x = r.Left; x <= r.Right; ++x) {
            const bool edge = x == r.Left || x == r.Right || y == r.Top || y == r.Bottom;
            const int inTL = static_cast<int>(tl.colors.count({x, y}));
            const int inBR = static_cast<int>(br.colors.count({x, y}));
            EXPECT_EQ(inTL + inBR, edge ? 1 : 0) << x << "," << y;
            outline += edge;
        }
    EXPECT_EQ(static_cast<int>(tl.colors.size() + br.colors.size()), outline);
    EXPECT_EQ(br.pixel(r.Right, r.Top), kUserDark);
    EXPECT_EQ(br.pixel(r.Left, r.Bottom), kUserDark);
    EXPECT_EQ(tl.pixel(r.Left, r.Top), kUserHi);
    EXPECT_EQ(br.counts.size(), br.colors.size());
    for (auto& [p, n] : br.counts) EXPECT_EQ(n, 1);

    // A one-column rectangle: TL draws only the left column.
    CountingSurface narrow;
    tab.sethDC(&narrow);
    canvas.InitPens();
    canvas.DrawBorderTL(TAB_RECT{5, 0, 5, 4}, kHighlightCode);
    canvas.ClearPens();
    EXPECT_EQ(narrow.counts.size(), 4u);
    for (auto& [p, n] : narrow.counts) EXPECT_EQ(p.first, 5);
}

namespace {

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = ws.createTopLevel(0, 0, 80, 40);
        useUserColors(tab);
        tab.sethWnd(host);
        tab.sethDC(&image);
        tTab& c = A::data(tab);
        c.Top = 0;
        c.Right = 60;
        c.TabCount = 5;
        c.StartTab = 2;
        c.EndTab = 3;
    }
    QImage snapshot() const { return image.image().copy(); }
    // Colour of the arrow's middle row, first pixel (dx 5, dy 7 from the inner ring).
    ColorRef arrowTip(bool left, bool down) const {
        const int innerLeft = left ? 60 - 31 + 1 : 60 - 15 + 1;
        const int innerTop = 5 + 1 + (down ? 1 : 0);
        return image.pixel(innerLeft + (left ? 5 : 8), innerTop + 7);
    }
    void button(bool left, std::int16_t state) { left ? canvas.DrawBtnLft(state) : canvas.DrawBtnRt(state); }
    FakeWindowSystem ws;
    WindowHandle host = 0;
    ImageSurface image{80, 40, kUserBack};
    clsYourBasicTab tab{ws};
    TabCanvas& canvas = A::canvas(tab);
};

} // namespace

TEST_F(ButtonTest, UpDownUpLeavesNoStrayPixels) {
    for (bool left : {true, false}) {
        button(left, 0);
        const QImage up = snapshot();
        EXPECT_EQ(arrowTip(left, false), kUserDark);
        button(left, 1);
        EXPECT_TRUE(tab.captured());
        EXPECT_EQ(ws.captured(), host);
        EXPECT_EQ(arrowTip(left, true), kUserDark);
        // The pressed look: dark shadow inner ring at top-left.
        const int l = left ? 29 : 45;
        EXPECT_EQ(image.pixel(l + 1, 6), kUserDark);
        EXPECT_EQ(image.pixel(l, 5), kUserShadow);
        button(left, 0);
        EXPECT_FALSE(tab.captured());
        EXPECT_EQ(ws.captured(), 0);
        EXPECT_TRUE(snapshot() == up) << (left ? "left" : "right");
    }
    // Each button is 17 x 17 with the raised rings; they share x = Right - 15.
    EXPECT_EQ(image.pixel(29, 5), kUserBack);     // outer top-left: background
    EXPECT_EQ(image.pixel(30, 6), kUserHi);       // inner top-left: highlight
    EXPECT_EQ(image.pixel(29, 21), kUserShadow);  // outer bottom: shadow
    EXPECT_EQ(image.pixel(45, 5), kUserBack);     // shared column shows the right button's ring
    EXPECT_EQ(image.pixel(61, 21), kUserShadow);
    EXPECT_FALSE(canvas.passOpen());
}

TEST_F(ButtonTest, ArrowsTurnGreyAtTheEndsOfTheRange) {
    tTab& c = A::data(tab);
    struct Case {
        int start, end;
        ColorRef left, right;
    };
    for (const Case& k : {Case{1, 3, kUserShadow, kUserDark}, Case{2, 5, kUserDark, kUserShadow},
                          Case{2, 3, kUserDark, kUserDark}}) {
        c.StartTab = static_cast<std::int16_t>(k.start);
        c.EndTab = static_cast<std::int16_t>(k.end);
        button(true, 0);
        button(false, 0);
        EXPECT_EQ(arrowTip(true, false), k.left) << k.start;
        EXPECT_EQ(arrowTip(false, false), k.right) << k.end;
    }
    // Releasing while nothing is captured does not release anything.
    EXPECT_EQ(ws.releaseCalls, 0);
}

TEST_F(ButtonTest, ArrowShape) {
    button(true, 0);
    // Left arrow: 4 columns x 7 rows pointing left, at dx 5..8 / dy 4..10.
    const int L = 29 + 1, T = 5 + 1;
    const char* rows[] = {"...A", "..AA", ".AAA", "AAAA", ".AAA", "..AA", "...A"};
    for (int dy = 0; dy < 7; ++dy)
        for (int dx = 0; dx < 4; ++dx) {
            const bool a = rows[dy][dx] == 'A';
            EXPECT_EQ(image.pixel(L + 5 + dx, T + 4 + dy), a ? kUserDark : kUserBack) << dx << "," << dy;
        }
}

TEST(PainterDisabledText, EmbossedInSystemColours) {
    FakeWindowSystem ws;
    ImageSurface image(140, 40, kUserBack);
    image.setTextColor(rgb(0, 0, 255));
    clsYourBasicTab tab{ws};
    useUserColors(tab);
    tab.sethDC(&image);
    TabCanvas& canvas = A::canvas(tab);
    tTab& c = A::data(tab);
    c.TabCount = 1;
    c.Enabled[1] = 0;
    c.TextDirty[1] = -1;
    c.Captions[1] = "&Disabled";
    c.TabWidth[1] = 120;
    c.TabLeft[1] = 0;
    c.StartTab = 1;
    c.TabHeight = 26;
    canvas.InitPens();
    A::drawTabText(A::row(tab), 1);
    canvas.ClearPens();
    EXPECT_EQ(c.TextDirty[1], 0);
    int white = 0, grey = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const ColorRef p = image.pixel(x, y);
            white += p == rgb(255, 255, 255);
            grey += p == rgb(128, 128, 128);
            blue += p == rgb(0, 0, 255);
        }
    // The two passes use the system highlight and grey text, even with user colours.
    EXPECT_GT(white, 5);
    EXPECT_GT(grey, 5);
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(image.textColor(), rgb(0, 0, 255));  // restored

    // Enabled, the caption is drawn in the surface's text colour.
    c.Enabled[1] = -1;
    c.TextDirty[1] = -1;
    canvas.InitPens();
    A::drawTabText(A::row(tab), 1);
    canvas.ClearPens();
    blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) blue += image.pixel(x, y) == rgb(0, 0, 255);
    EXPECT_GT(blue, 5);
}

TEST(PainterSurfaces, LivePainterMatchesImageSurface) {
    ImageSurface direct(30, 20, rgb(0, 0, 0));
    QImage target(30, 20, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        QPainterSurface live(painter);
        for (PaintSurface* s : {static_cast<PaintSurface*>(&direct), static_cast<PaintSurface*>(&live)}) {
            s->drawLine(2, 2, 9, 2, rgb(255, 0, 0));
            s->drawLine(3, 12, 1, 5, rgb(0, 255, 0));
            s->drawLine(20, 3, 27, 7, rgb(0, 0, 255));
            s->fillRect(12, 10, 15, 13, rgb(9, 8, 7));
        }
        EXPECT_EQ(live.pixel(2, 2), rgb(255, 0, 0));
        EXPECT_EQ(live.pixel(40, 2), kInvalidColor);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            EXPECT_EQ(fromQColor(target.pixelColor(x, y)), direct.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(direct.pixel(9, 2), rgb(0, 0, 0));  // end pixel excluded
}
