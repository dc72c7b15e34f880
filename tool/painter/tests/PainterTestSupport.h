#pragma once
// Shared by the painter's GoogleTest programs (built with their
// QApplication, for fonts and palettes): access to the painter's state and
// the parts that draw, a surface that counts how often each pixel is
// painted, and a fixture with a fake host.
#include "FakeWindowSystem.h"
#include "TabStrip.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <map>

namespace kv::painter {

struct PainterTestAccess {
    static tTab& data(clsYourBasicTab& t) { return t.TabData; }
    static TabCanvas& canvas(clsYourBasicTab& t) { return t.canvas_; }
    static ChildWindows& children(clsYourBasicTab& t) { return t.children_; }
    static TabRowPainter& row(clsYourBasicTab& t) { return t.row_; }
    static void drawTabText(TabRowPainter& row, int i) { row.DrawTabText(i); }
};

// Remembers how many times each pixel was painted and with which colour.
class CountingSurface final : public PaintSurface {
public:
    void fillRect(int left, int top, int right, int bottom, ColorRef color) override {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                ++counts[{x, y}];
                colors[{x, y}] = color;
            }
    }
    ColorRef pixel(int x, int y) const override {
        auto it = colors.find({x, y});
        return it == colors.end() ? kInvalidColor : it->second;
    }
    TextSize textExtent(const std::string& s) const override { return {static_cast<int>(s.size()) * 6, 13}; }
    void drawText(const TAB_RECT&, const std::string&, std::uint32_t) override {}

    std::map<std::pair<int, int>, int> counts;
    std::map<std::pair<int, int>, ColorRef> colors;
};

// Four user colours that differ from each other and from every code value.
constexpr ColorRef kUserBack = rgb(10, 20, 30);
constexpr ColorRef kUserHi = rgb(250, 240, 230);
constexpr ColorRef kUserShadow = rgb(100, 110, 120);
constexpr ColorRef kUserDark = rgb(1, 2, 3);
constexpr ColorRef kSentinel = rgb(77, 66, 55);

inline void useUserColors(clsYourBasicTab& t) {
    t.setUserColors(-1);
    t.setBackColor(kUserBack);
    t.setHiLightColor(kUserHi);
    t.setShadowColor(kUserShadow);
    t.setDarkShadowColor(kUserDark);
}

// A host window (client 500 x 400, with a frame) carrying a painter.
class PainterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host = ws.createTopLevel(100, 100, 500, 400, TAB_RECT{4, 23, 4, 4}, kSentinel);
        dc = ws.surfaceOf(host);
    }
    tTab& data() { return PainterTestAccess::data(tab); }
    ColorRef px(int x, int y) const { return dc->pixel(x, y); }

    // A created tab strip at (10, 10), 400 x 200, with user colours.
    void makeStrip(const std::string& captions, int width = 400) {
        tab.sethWnd(host);
        tab.setLeft(10);
        tab.setTop(10);
        tab.setWidth(width);
        tab.setHeight(200);
        tab.setTabText(captions);
        useUserColors(tab);
        for (int i = 1; i <= 8; ++i) {
            pages[i] = ws.createChild(host, 0, 0, width - 1, 150);
            tab.TabPageSet(static_cast<std::int16_t>(i), pages[i]);
        }
        tab.Create();
    }

    FakeWindowSystem ws;
    WindowHandle host = 0;
    ImageSurface* dc = nullptr;
    clsYourBasicTab tab{ws};
    WindowHandle pages[21] = {};
};

} // namespace kv::painter
