/*
 * Turns colour codes and tab coordinates into lines, fills, borders and arrow dots on the host's
 * surface. A PaintPass brackets the drawing: its constructor saves the surface and has InitPens
 * load the palette, and its destructor undoes both. Draw and Fill go through PaintDC, which is
 * null outside a pass, so they paint nothing there. The scroll buttons open a pass of their own or
 * join the one in progress, which keeps one palette through nested calls. Captured carries the
 * pressed state from one button drawing to the next.
 */
#include "TabCanvas.h"

namespace kv::painter {

TabCanvas::TabCanvas(WindowSystem& windows, tTab& data) : ws_(windows), TabData(data) {}

// opened_ is fixed before InitPens sets passOpen_, so a nested pass remembers that it owns nothing
// and its destructor leaves palette and surface alone.
TabCanvas::PaintPass::PaintPass(TabCanvas& canvas) : canvas_(canvas), opened_(!canvas.passOpen_) {
    if (!opened_) return;
    surface_ = canvas_.TabData.hDC;
    // The surface is kept in the pass so that restore goes to the one that was saved, even if hDC
    // changes in between.
    if (surface_) saved_ = surface_->save();
    canvas_.InitPens();
}

TabCanvas::PaintPass::~PaintPass() {
    if (!opened_) return;
    canvas_.ClearPens();
    if (surface_) surface_->restore(saved_);
}

void TabCanvas::InitPens() {
    tTab& c = TabData;
    PaintDC = c.hDC;
    passOpen_ = true;
    if (c.UserColors == -1) {
        pens_.shadow = c.ShadowColor;
        pens_.hilight = c.HiLightColor;
        pens_.darkShadow = c.DarkShadowColor;
        pens_.back = c.BackColor;
    } else {
        pens_.shadow = ws_.sysColor(syscolor::BtnShadow);
        pens_.hilight = ws_.sysColor(syscolor::BtnHighlight);
        pens_.darkShadow = ws_.sysColor(syscolor::DkShadow3D);
        // BackPixel -1 means no sample is held. The corner pixel is read before this pass paints
        // over it and then cached, so later passes don't pick up a colour the painter drew itself.
        // layoutPass sets it back to -1.
        if (c.BackPixel == -1) {
            const ColorRef sample = PaintDC ? PaintDC->pixel(c.Left, c.Top) : kInvalidColor;
            if (sample != kInvalidColor) {
                c.BackPixel = static_cast<std::int32_t>(sample);
                pens_.back = sample;
            } else {
                // Nothing to sample there: this pass uses the button face and
                // the next pass samples again.
                pens_.back = ws_.sysColor(syscolor::BtnFace);
            }
        } else {
            pens_.back = static_cast<ColorRef>(c.BackPixel);
        }
    }
}

void TabCanvas::ClearPens() {
    PaintDC = nullptr;
    passOpen_ = false;
}

// The pointer refers into pens_, so its colour changes with the next InitPens; use it at once.
// Null marks a value that is no colour code.
const ColorRef* TabCanvas::penFor(ColorRef code) const {
    switch (code) {
    case kDarkShadowCode: return &pens_.darkShadow;
    case kShadowCode: return &pens_.shadow;
    case kBackgroundCode: return &pens_.back;
    case kHighlightCode: return &pens_.hilight;
    default: return nullptr;
    }
}

void TabCanvas::Draw(long long tLeft, long long tTop, long long tRight, long long tBottom, ColorRef tColor) {
    // Narrowing comes before the pen and surface checks, so a coordinate beyond 16 bits is an
    // error even when nothing would be drawn.
    const std::int16_t l = to16(tLeft), t = to16(tTop), r = to16(tRight), b = to16(tBottom);
    const ColorRef* pen = penFor(tColor);
    if (!pen || !PaintDC) return;
    PaintDC->drawLine(l, t, r, b, *pen);
}

void TabCanvas::Fill(long long tLeft, long long tTop, long long tRight, long long tBottom, ColorRef tColor) {
    const std::int16_t l = to16(tLeft), t = to16(tTop), r = to16(tRight), b = to16(tBottom);
    if (tColor != kBackgroundCode && tColor != kHighlightCode) return;  // only these have a fill brush
    if (!PaintDC) return;
    // fillRect leaves out its right and bottom edges, hence the + 1: Fill(10, 5, 14, 5) becomes
    // fillRect(10, 5, 15, 6), five pixels in one row. The sum is an int, so 32767 + 1 doesn't
    // overflow.
    PaintDC->fillRect(l, t, r + 1, b + 1, *penFor(tColor));
}

// Lines omit their end pixel, so this stops short of the top right and bottom left corners.
// DrawBorderBR paints both, and together they close the outline without overlapping.
void TabCanvas::DrawBorderTL(const TAB_RECT& r, ColorRef nColor) {
    Draw(r.Left, r.Top, r.Right, r.Top, nColor);
    Draw(r.Left, r.Top, r.Left, r.Bottom, nColor);
}

void TabCanvas::DrawBorderBR(const TAB_RECT& r, ColorRef nColor) {
    Draw(r.Left, r.Bottom, static_cast<long long>(r.Right) + 1, r.Bottom, nColor);
    Draw(r.Right, r.Top, r.Right, r.Bottom, nColor);
}

void TabCanvas::RaisedInnerTL(const TAB_RECT& r) {
    DrawBorderTL(r, kBackgroundCode);
    DrawBorderBR(r, kShadowCode);
}

void TabCanvas::RaisedOuterTL(const TAB_RECT& r) {
    DrawBorderTL(r, kHighlightCode);
    DrawBorderBR(r, kDarkShadowCode);
}

void TabCanvas::SunkenInnerTL(const TAB_RECT& r) {
    DrawBorderTL(r, kShadowCode);
    DrawBorderBR(r, kBackgroundCode);
}

void TabCanvas::SunkenOuterTL(const TAB_RECT& r) {
    DrawBorderTL(r, kDarkShadowCode);
    DrawBorderBR(r, kHighlightCode);
}

// The surface is TabData.hDC rather than PaintDC, but the brush still comes from pens_, so a pass
// must have chosen the palette first. Unlike Fill, this accepts all four colour codes.
void TabCanvas::DrawDots(const TAB_RECT& r, int ColStart, int ColEnd, long long Row, ColorRef lColor) {
    const ColorRef* brush = penFor(lColor);
    PaintSurface* dc = TabData.hDC;
    if (!brush || !dc) return;
    const std::int16_t x1 = to16(static_cast<long long>(r.Left) + ColStart - 1);
    const std::int16_t x2 = to16(static_cast<long long>(r.Left) + ColEnd - 1);
    const std::int16_t y = to16(Row);
    dc->fillRect(x1, y, x2 + 1, y + 1, *brush);
}

namespace {
// One run of an arrow map: row dy, columns dx1..dx2, arrow (true) or background.
struct ArrowRun {
    int dy, dx1, dx2;
    bool arrow;
};
// Background pixels outside the slanting edges first, then the arrow rows,
// then the background below: exactly what the same arrow one row higher or
// lower covers and this one does not.
constexpr ArrowRun kLeftArrow[15] = {
    {3, 8, 8, false}, {4, 7, 7, false}, {5, 6, 6, false}, {6, 5, 5, false},
    {4, 8, 8, true},  {5, 7, 8, true},  {6, 6, 8, true},  {7, 5, 8, true},
    {8, 6, 8, true},  {9, 7, 8, true},  {10, 8, 8, true},
    {8, 5, 5, false}, {9, 6, 6, false}, {10, 7, 7, false}, {11, 8, 8, false}};
// The left arrow mirrored within columns 5 to 8: column n there is 13 - n here, which puts the tip
// at column 8 of row 7.
constexpr ArrowRun kRightArrow[15] = {
    {3, 5, 5, false}, {4, 6, 6, false}, {5, 7, 7, false}, {6, 8, 8, false},
    {4, 5, 5, true},  {5, 5, 6, true},  {6, 5, 7, true},  {7, 5, 8, true},
    {8, 5, 7, true},  {9, 5, 6, true},  {10, 5, 5, true},
    {8, 8, 8, false}, {9, 7, 7, false}, {10, 6, 6, false}, {11, 5, 5, false}};
} // namespace

void TabCanvas::DrawLeftArrow(const TAB_RECT& t) {
    const ColorRef a = TabData.StartTab == 1 ? kShadowCode : kDarkShadowCode;
    // The maps count columns from 0 and DrawDots from 1, hence the + 1: run {7, 5, 8} fills Left +
    // 5 to Left + 8. When a press moves the arrow down a row, the left map's {3, 8, 8} clears the
    // pixel its old row 4 left behind.
    for (const ArrowRun& run : kLeftArrow)
        DrawDots(t, run.dx1 + 1, run.dx2 + 1, static_cast<long long>(t.Top) + run.dy,
                 run.arrow ? a : kBackgroundCode);
}

void TabCanvas::DrawRightArrow(const TAB_RECT& t) {
    const ColorRef a = TabData.EndTab == TabData.TabCount ? kShadowCode : kDarkShadowCode;
    for (const ArrowRun& run : kRightArrow)
        DrawDots(t, run.dx1 + 1, run.dx2 + 1, static_cast<long long>(t.Top) + run.dy,
                 run.arrow ? a : kBackgroundCode);
}

void TabCanvas::DrawBtnLft(std::int16_t nState) { drawScrollButton(true, nState); }
void TabCanvas::DrawBtnRt(std::int16_t nState) { drawScrollButton(false, nState); }

// Both buttons are 17 pixels square and share one column: with c.Right at 400 the left one spans
// 369 to 385 and the right one 385 to 401.
void TabCanvas::drawScrollButton(bool left, std::int16_t nState) {
    const tTab& c = TabData;
    TAB_RECT r;
    r.Top = to32(static_cast<long long>(c.Top) + 5);
    r.Bottom = to32(static_cast<long long>(r.Top) + 16);
    if (left) {
        r.Left = to32(static_cast<long long>(c.Right) - 31);
        r.Right = to32(static_cast<long long>(c.Right) - 15);
    } else {
        r.Left = to32(static_cast<long long>(c.Right) - 15);
        r.Right = to32(static_cast<long long>(c.Right) + 1);
    }
    const PaintPass pass(*this);
    if (nState == 0) {
        RaisedInnerTL(r);
        // The Inner pair goes on the full rectangle and the Outer pair one pixel inside it.
        // ShrinkRect changes r in place, so the arrow is also placed from the inset corner.
        ShrinkRect(r, 1);
        RaisedOuterTL(r);
        left ? DrawLeftArrow(r) : DrawRightArrow(r);
        releaseCapture();
    } else {
        SunkenInnerTL(r);
        ShrinkRect(r, 1);
        SunkenOuterTL(r);
        // Moves the arrow, but not the border, down one row to look pressed.
        r.Top += 1;
        left ? DrawLeftArrow(r) : DrawRightArrow(r);
        ws_.setCapture(c.hWnd);
        Captured = -1;
    }
}

// The flag guards the call, so drawing a raised button that was never pressed doesn't release a
// capture held by something else.
void TabCanvas::releaseCapture() {
    if (Captured) {
        ws_.releaseCapture();
        Captured = 0;
    }
}

void TabCanvas::DrawDisabledText(PaintSurface* hdc, const TAB_RECT& r, const std::string& szText,
                                 std::uint32_t nAlign) {
    // Fill paints through the open pass even though the text goes to hdc, so callers need a pass
    // around this call.
    Fill(static_cast<long long>(r.Left) + 4, static_cast<long long>(r.Top) + 4,
         static_cast<long long>(r.Right) - 4, static_cast<long long>(r.Bottom) - 4, kBackgroundCode);
    if (!hdc) return;
    const std::uint32_t format = nAlign | dt::SingleLine | dt::VCenter;
    TAB_RECT moved{to32(static_cast<long long>(r.Left) + 1), to32(static_cast<long long>(r.Top) + 1),
                   to32(static_cast<long long>(r.Right) + 1), to32(static_cast<long long>(r.Bottom) + 1)};
    // The highlight copy, shifted one pixel right and down, goes first so that the grey text
    // covers it except along its lower right edges. Each colour change is undone, leaving hdc's
    // text colour as it was.
    ColorRef old = hdc->setTextColor(ws_.sysColor(syscolor::BtnHighlight));
    hdc->drawText(moved, szText, format);
    hdc->setTextColor(old);
    old = hdc->setTextColor(ws_.sysColor(syscolor::GrayText));
    hdc->drawText(r, szText, format);
    hdc->setTextColor(old);
}

void TabCanvas::ShrinkRect(TAB_RECT& r, int n) {
    r.Left = to32(static_cast<long long>(r.Left) + n);
    r.Top = to32(static_cast<long long>(r.Top) + n);
    r.Right = to32(static_cast<long long>(r.Right) - n);
    r.Bottom = to32(static_cast<long long>(r.Bottom) - n);
}

} // namespace kv::painter
