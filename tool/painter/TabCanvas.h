#pragma once
// TabCanvas: the painter's drawing primitives over its host surface. A paint
// pass chooses the palette (the four user colours, or the system colours with
// the background sampled from the surface) and every primitive takes a colour
// code (kDarkShadowCode .. kHighlightCode) that selects one of its pens.
// Besides lines, fills, borders and dots it draws the two scroll buttons,
// which hold the mouse capture while one is shown pressed.
#include "PaintSurface.h"
#include "TabState.h"
#include "WindowSystem.h"

#include <cstdint>
#include <string>

namespace kv::painter {

class TabCanvas {
public:
    // Reads the colours, the surface and the visible run from data; writes
    // only the sampled background (BackPixel).
    TabCanvas(WindowSystem& windows, tTab& data);
    TabCanvas(const TabCanvas&) = delete;
    TabCanvas& operator=(const TabCanvas&) = delete;

    // One paint pass: the palette chosen and the surface's text state saved at
    // the start, both given back at the end. Inside a pass already open (a
    // scroll button drawn during a strip repaint) it joins that pass.
    class PaintPass {
    public:
        explicit PaintPass(TabCanvas& canvas);
        ~PaintPass();
        PaintPass(const PaintPass&) = delete;
        PaintPass& operator=(const PaintPass&) = delete;

    private:
        TabCanvas& canvas_;
        const bool opened_;
        PaintSurface* surface_ = nullptr;
        int saved_ = 0;
    };

    // Open and close a pass by hand (PaintPass does both around a scope).
    void InitPens();
    void ClearPens();
    bool passOpen() const { return passOpen_; }
    // The surface of the open pass; null outside a pass.
    PaintSurface* paintDC() const { return PaintDC; }

    // Line from (tLeft, tTop), its end pixel excluded. Coordinates beyond 16
    // bits are errors; a value that is no colour code draws nothing.
    void Draw(long long tLeft, long long tTop, long long tRight, long long tBottom, ColorRef tColor);
    // Rectangle with both corners included; only the background and
    // highlight codes have a brush.
    void Fill(long long tLeft, long long tTop, long long tRight, long long tBottom, ColorRef tColor);
    void DrawBorderTL(const TAB_RECT& r, ColorRef nColor);
    void DrawBorderBR(const TAB_RECT& r, ColorRef nColor);
    void RaisedInnerTL(const TAB_RECT& r);
    void RaisedOuterTL(const TAB_RECT& r);
    void SunkenInnerTL(const TAB_RECT& r);
    void SunkenOuterTL(const TAB_RECT& r);
    // Row Row, columns ColStart..ColEnd counted from 1 at r.Left.
    void DrawDots(const TAB_RECT& r, int ColStart, int ColEnd, long long Row, ColorRef lColor);
    // Grey at the start (end) of the tab range, dark otherwise.
    void DrawLeftArrow(const TAB_RECT& t);
    void DrawRightArrow(const TAB_RECT& t);
    // nState 0 draws the button raised and releases the capture; any other
    // value draws it pressed and captures the mouse for the host.
    void DrawBtnLft(std::int16_t nState);
    void DrawBtnRt(std::int16_t nState);
    // Embossed in the system highlight and grey text colours.
    void DrawDisabledText(PaintSurface* hdc, const TAB_RECT& r, const std::string& szText, std::uint32_t nAlign);

    // -1 while a pressed scroll button holds the mouse, else 0.
    std::int16_t captured() const { return Captured; }
    // Gives the mouse back if a scroll button holds it.
    void releaseCapture();

private:
    const ColorRef* penFor(ColorRef code) const;
    void drawScrollButton(bool left, std::int16_t nState);
    static void ShrinkRect(TAB_RECT& r, int n);

    WindowSystem& ws_;
    tTab& TabData;

    // The palette of the paint pass in progress.
    struct Palette {
        ColorRef shadow = 0;
        ColorRef back = 0;
        ColorRef hilight = 0;
        ColorRef darkShadow = 0;
    };
    PaintSurface* PaintDC = nullptr;
    bool passOpen_ = false;
    Palette pens_;
    std::int16_t Captured = 0;
};

} // namespace kv::painter
