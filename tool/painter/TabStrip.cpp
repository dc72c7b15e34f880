#include "TabStrip.h"

#include "ErrorReporter.h"
#include <LogCategories.h>

#include <algorithm>

namespace kv::painter {

namespace {
constexpr std::uint32_t kQuickRepaintMs = 150;
constexpr int kCaptionMargin = 11;
} // namespace

clsYourBasicTab::clsYourBasicTab(WindowSystem& windows) : ws_(windows) {}

// One paint pass: the palette chosen and the surface's text state saved at
// the start, both given back at the end. Inside a pass already open (a
// scroll button drawn during a strip repaint) it joins that pass.
class clsYourBasicTab::PaintPass {
public:
    explicit PaintPass(clsYourBasicTab& tab) : tab_(tab), opened_(!tab.passOpen_) {
        if (!opened_) return;
        surface_ = tab_.TabData.hDC;
        if (surface_) saved_ = surface_->save();
        tab_.InitPens();
    }
    ~PaintPass() {
        if (!opened_) return;
        tab_.ClearPens();
        if (surface_) surface_->restore(saved_);
    }
    PaintPass(const PaintPass&) = delete;
    PaintPass& operator=(const PaintPass&) = delete;

private:
    clsYourBasicTab& tab_;
    const bool opened_;
    PaintSurface* surface_ = nullptr;
    int saved_ = 0;
};

template <typename F>
void clsYourBasicTab::guarded(const char* signature, F&& body) {
    kv::ErrorReporter::guard({"Tab32cls", signature, {}}, std::forward<F>(body));
}

// ===== properties ==========================================================

std::int16_t clsYourBasicTab::Enabled(std::int16_t Index) const {
    if (Index < 0 || Index > kMaxTabs) return 0;
    return TabData.Enabled[static_cast<std::size_t>(Index)];
}

void clsYourBasicTab::setEnabled(std::int16_t Index, std::int16_t Value) {
    guarded("Property (Let) Enabled", [&] {
        const std::int16_t flag = Value != 0 ? -1 : 0;
        if (Index < 0 || Index > kMaxTabs) return;
        const bool differed = TabData.Enabled.at(Index) != flag;
        TabData.Enabled.at(Index) = flag;
        if (differed) {
            std::int16_t captionsOnly = -2;
            DrawTab(captionsOnly);
        }
    });
}

void clsYourBasicTab::setIndex(std::int16_t nIndex) {
    guarded("Property (Let) Index", [&] {
        // The run adjustment below addresses the per-tab tables by nIndex, so
        // a tab that does not exist is refused before anything moves.
        if (nIndex < 1 || nIndex > TabData.TabCount) return;
        tTab& c = TabData;
        if (nIndex > c.EndTab) {
            c.EndTab = nIndex;
            c.StartTab = GetNewStartTab(c);
            c.Redraw = -1;
        }
        if (nIndex < c.StartTab) {
            c.StartTab = nIndex;
            c.EndTab = GetNewEndTab(c);
            c.Redraw = -1;
        }
        std::int16_t n = nIndex;
        DrawTab(n);
    });
}

void clsYourBasicTab::setTabCount(std::int16_t nValue) {
    if (nValue < 0 || nValue > kMaxTabs) {
        kv::ErrorReporter::log(kv::lcPainter(), "Tab32cls: TabCount " + std::to_string(nValue) + " refused (0..20)");
        return;
    }
    TabData.TabCount = nValue;
}

void clsYourBasicTab::setVisible(std::int16_t nValue) {
    guarded("Property (Let) Visible", [&] {
        if (nValue == 0) {
            TabData.Visible = 0;
            TabClear();
        } else {
            TabData.Visible = -1;
            std::int16_t whole = -1;
            DrawTab(whole);
        }
    });
}

// ===== creation, clearing, layout helpers ==================================

void clsYourBasicTab::Create() {
    guarded("Sub Create", [&] { TabCreate(); });
}

void clsYourBasicTab::TabCreate() {
    tTab& c = TabData;
    if (!ws_.isWindow(c.hWnd)) return;
    c.StartTab = 1;
    c.Index = c.StartTab;
    for (int i = 1; i <= kMaxTabs; ++i) {
        const WindowHandle h = c.PagehWnd.at(i);
        if (h != 0 && ws_.isWindow(h)) {
            ws_.enableWindow(h, false);
            WinMove(h, kParkPosition, kParkPosition);
        }
    }
    for (int i = 1; i <= kMaxTabs; ++i) c.Enabled.at(i) = -1;
    ws_.pumpMessages();
    if (c.hDC == nullptr) c.hDC = ws_.windowSurface(c.hWnd);
    std::int16_t all = -1;
    UpdateTabState(all, c);
    c.Visible = -1;
    Refresh();
    c.Created = -1;
}

void clsYourBasicTab::Reset() {
    guarded("Sub Reset", [&] {
        tTab& c = TabData;
        TabClear();
        for (int i = 1; i <= kMaxTabs; ++i) c.PagehWnd.at(i) = 0;
        c.TabText.clear();
        c.hWnd = 0;
        c.hDC = nullptr;
        c.Left = c.Top = c.Right = c.Bottom = c.Width = c.Height = 0;
        c.TabsWidth = 0;
        for (int i = 1; i <= c.TabCount; ++i) {
            c.Captions.at(i).clear();
            c.TabWidth.at(i) = 0;
            c.TabLeft.at(i) = 0;
            c.Enabled.at(i) = 0;
        }
        c.TabCount = 0;
        c.Created = 0;
    });
}

void clsYourBasicTab::TabClear() {
    tTab& c = TabData;
    const int n = c.TabCount;
    for (int i = 1; i <= n; ++i) {
        const WindowHandle h = c.PagehWnd.at(i);
        if (h != 0 && ws_.isWindow(h)) {
            ws_.enableWindow(h, false);
            WinMove(h, kParkPosition, kParkPosition);
        }
    }
    const PaintPass pass(*this);
    Fill(c.LastLeft, c.LastTop, static_cast<long long>(c.Right) + 1, static_cast<long long>(c.Bottom) + 1,
         kBackgroundCode);
}

void clsYourBasicTab::WinMove(WindowHandle hwnd, long long nLeft, long long nTop) {
    TAB_RECT r;
    if (!ws_.windowRect(hwnd, r)) return;  // no such window: the move could not happen either
    const std::int16_t w = to16(static_cast<long long>(r.Right) - r.Left);
    const std::int16_t h = to16(static_cast<long long>(r.Bottom) - r.Top);
    ws_.moveWindow(hwnd, to32(nLeft), to32(nTop), w, h, true);
}

void clsYourBasicTab::ShrinkRect(TAB_RECT& r, int n) {
    r.Left = to32(static_cast<long long>(r.Left) + n);
    r.Top = to32(static_cast<long long>(r.Top) + n);
    r.Right = to32(static_cast<long long>(r.Right) - n);
    r.Bottom = to32(static_cast<long long>(r.Bottom) - n);
}

// ===== drawing primitives ===================================================

void clsYourBasicTab::InitPens() {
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

void clsYourBasicTab::ClearPens() {
    PaintDC = nullptr;
    passOpen_ = false;
}

const ColorRef* clsYourBasicTab::penFor(ColorRef code) const {
    switch (code) {
    case kDarkShadowCode: return &pens_.darkShadow;
    case kShadowCode: return &pens_.shadow;
    case kBackgroundCode: return &pens_.back;
    case kHighlightCode: return &pens_.hilight;
    default: return nullptr;
    }
}

void clsYourBasicTab::Draw(long long tLeft, long long tTop, long long tRight, long long tBottom, ColorRef tColor) {
    const std::int16_t l = to16(tLeft), t = to16(tTop), r = to16(tRight), b = to16(tBottom);
    const ColorRef* pen = penFor(tColor);
    if (!pen || !PaintDC) return;
    PaintDC->drawLine(l, t, r, b, *pen);
}

void clsYourBasicTab::Fill(long long tLeft, long long tTop, long long tRight, long long tBottom, ColorRef tColor) {
    const std::int16_t l = to16(tLeft), t = to16(tTop), r = to16(tRight), b = to16(tBottom);
    if (tColor != kBackgroundCode && tColor != kHighlightCode) return;  // only these have a fill brush
    if (!PaintDC) return;
    PaintDC->fillRect(l, t, r + 1, b + 1, *penFor(tColor));
}

void clsYourBasicTab::DrawBorderTL(const TAB_RECT& r, ColorRef nColor) {
    Draw(r.Left, r.Top, r.Right, r.Top, nColor);
    Draw(r.Left, r.Top, r.Left, r.Bottom, nColor);
}

void clsYourBasicTab::DrawBorderBR(const TAB_RECT& r, ColorRef nColor) {
    Draw(r.Left, r.Bottom, static_cast<long long>(r.Right) + 1, r.Bottom, nColor);
    Draw(r.Right, r.Top, r.Right, r.Bottom, nColor);
}

void clsYourBasicTab::RaisedInnerTL(const TAB_RECT& r) {
    DrawBorderTL(r, kBackgroundCode);
    DrawBorderBR(r, kShadowCode);
}

void clsYourBasicTab::RaisedOuterTL(const TAB_RECT& r) {
    DrawBorderTL(r, kHighlightCode);
    DrawBorderBR(r, kDarkShadowCode);
}

void clsYourBasicTab::SunkenInnerTL(const TAB_RECT& r) {
    DrawBorderTL(r, kShadowCode);
    DrawBorderBR(r, kBackgroundCode);
}

void clsYourBasicTab::SunkenOuterTL(const TAB_RECT& r) {
    DrawBorderTL(r, kDarkShadowCode);
    DrawBorderBR(r, kHighlightCode);
}

void clsYourBasicTab::DrawDots(const TAB_RECT& r, int ColStart, int ColEnd, long long Row, ColorRef lColor) {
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
constexpr ArrowRun kRightArrow[15] = {
    {3, 5, 5, false}, {4, 6, 6, false}, {5, 7, 7, false}, {6, 8, 8, false},
    {4, 5, 5, true},  {5, 5, 6, true},  {6, 5, 7, true},  {7, 5, 8, true},
    {8, 5, 7, true},  {9, 5, 6, true},  {10, 5, 5, true},
    {8, 8, 8, false}, {9, 7, 7, false}, {10, 6, 6, false}, {11, 5, 5, false}};
} // namespace

void clsYourBasicTab::DrawLeftArrow(const TAB_RECT& t) {
    const ColorRef a = TabData.StartTab == 1 ? kShadowCode : kDarkShadowCode;
    for (const ArrowRun& run : kLeftArrow)
        DrawDots(t, run.dx1 + 1, run.dx2 + 1, static_cast<long long>(t.Top) + run.dy,
                 run.arrow ? a : kBackgroundCode);
}

void clsYourBasicTab::DrawRightArrow(const TAB_RECT& t) {
    const ColorRef a = TabData.EndTab == TabData.TabCount ? kShadowCode : kDarkShadowCode;
    for (const ArrowRun& run : kRightArrow)
        DrawDots(t, run.dx1 + 1, run.dx2 + 1, static_cast<long long>(t.Top) + run.dy,
                 run.arrow ? a : kBackgroundCode);
}

void clsYourBasicTab::DrawBtnLft(std::int16_t nState) { drawScrollButton(true, nState); }
void clsYourBasicTab::DrawBtnRt(std::int16_t nState) { drawScrollButton(false, nState); }

void clsYourBasicTab::drawScrollButton(bool left, std::int16_t nState) {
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
        ShrinkRect(r, 1);
        RaisedOuterTL(r);
        left ? DrawLeftArrow(r) : DrawRightArrow(r);
        if (Captured) {
            ws_.releaseCapture();
            Captured = 0;
        }
    } else {
        SunkenInnerTL(r);
        ShrinkRect(r, 1);
        SunkenOuterTL(r);
        r.Top += 1;
        left ? DrawLeftArrow(r) : DrawRightArrow(r);
        ws_.setCapture(c.hWnd);
        Captured = -1;
    }
}

void clsYourBasicTab::DrawDisabledText(PaintSurface* hdc, const TAB_RECT& r, const std::string& szText,
                                       std::uint32_t nAlign) {
    Fill(static_cast<long long>(r.Left) + 4, static_cast<long long>(r.Top) + 4,
         static_cast<long long>(r.Right) - 4, static_cast<long long>(r.Bottom) - 4, kBackgroundCode);
    if (!hdc) return;
    const std::uint32_t format = nAlign | dt::SingleLine | dt::VCenter;
    TAB_RECT moved{to32(static_cast<long long>(r.Left) + 1), to32(static_cast<long long>(r.Top) + 1),
                   to32(static_cast<long long>(r.Right) + 1), to32(static_cast<long long>(r.Bottom) + 1)};
    ColorRef old = hdc->setTextColor(ws_.sysColor(syscolor::BtnHighlight));
    hdc->drawText(moved, szText, format);
    hdc->setTextColor(old);
    old = hdc->setTextColor(ws_.sysColor(syscolor::GrayText));
    hdc->drawText(r, szText, format);
    hdc->setTextColor(old);
}

// ===== tab strip painting ===================================================

void clsYourBasicTab::Refresh() {
    guarded("Sub Refresh", [&] { layoutPass(); });
}

void clsYourBasicTab::TabDraw() {
    guarded("Sub TabDraw", [&] {
        std::int16_t whole = -1;
        DrawTab(whole);
    });
}

void clsYourBasicTab::layoutPass() {
    tTab& c = TabData;
    if (!c.TabText.empty()) {
        const int h = c.hDC ? c.hDC->textExtent("|").height : 0;
        if (c.TabHeight != h + 11) {
            if (c.Created) TabClear();
            c.TabHeight = to16(h + 11);
        }
    }
    if (c.Created && c.CheckSum != tab_GetCheckSum(c)) {
        TabClear();
        c.StartTab = 1;
    }
    if (c.Height == 0) {
        TAB_RECT pr;  // a page 1 that is no window gives an empty rectangle
        ws_.windowRect(c.PagehWnd.at(1), pr);
        c.Height = to32(static_cast<long long>(pr.Bottom) - pr.Top + c.TabHeight + 1);
        c.Width = to32(static_cast<long long>(pr.Right) - pr.Left + 1);
    }
    c.Right = to32(static_cast<long long>(c.Left) + c.Width);
    c.Bottom = to32(static_cast<long long>(c.Top) + c.Height);

    // One trailing separator is dropped.
    {
        const auto first = c.TabText.find_first_not_of(' ');
        if (first != std::string::npos) {
            const auto last = c.TabText.find_last_not_of(' ');
            std::string trimmed = c.TabText.substr(first, last - first + 1);
            if (!trimmed.empty() && trimmed.back() == '|') {
                trimmed.pop_back();
                c.TabText = trimmed;
            }
        }
    }
    if (c.TabCount == 0) {
        int n = GetNumSubstrings(c.TabText, "|") + 1;
        if (n > kMaxTabs) {
            kv::ErrorReporter::log(kv::lcPainter(), "Tab32cls: " + std::to_string(n) + " captions, only the first 20 are used");
            n = kMaxTabs;
        }
        c.TabCount = static_cast<std::int16_t>(n);
    }

    long long x = to16(c.Left);
    long long total = 0;
    std::string rest = c.TabText;
    for (int i = 1; i <= c.TabCount; ++i) {
        std::string caption = tab_Parse(rest, "|");
        c.Captions.at(i) = caption;
        std::string plain = caption;
        tab_TranStr(plain, "&", "");
        const int textWidth = c.hDC ? c.hDC->textExtent(plain).width : 0;
        c.TabWidth.at(i) = to16(textWidth + 2 * kCaptionMargin);
        c.TabLeft.at(i) = to16(x);
        x = to16(x + c.TabWidth.at(i) + kTabGap);
        total = to16(total + c.TabWidth.at(i));
    }
    c.TabsWidth = to16(total + 12);
    c.EndTab = GetNewEndTab(c);
    if (c.EndTab < c.StartTab) c.StartTab = c.EndTab;
    c.BackPixel = -1;
    c.CheckSum = tab_GetCheckSum(c);
    c.LastLeft = to16(c.Left);
    c.LastTop = to16(c.Top);
    std::int16_t whole = -1;
    DrawTab(whole);
}

void clsYourBasicTab::DrawTab(std::int16_t& Index) {
    tTab& c = TabData;
    const std::int16_t H = c.TabHeight;
    if (H == 0) {
        DrawWizard(c.Index);
        return;
    }
    if (!c.Created || !c.Visible) return;
    if (Index == -1) {
        // A full repaint right after a selection paint is the host's own
        // repaint of what was just drawn; skip it when the host clips its
        // children (DrawTicks is 0 after a full repaint: nothing to skip).
        const std::uint32_t now = ws_.tickCount();
        if (c.DrawTicks != 0 && now - c.DrawTicks < kQuickRepaintMs && ws_.clipsChildren(c.hWnd)) return;
    }
    const bool captionsOnly = Index == -2;
    if (Index > c.TabCount) Index = c.TabCount;
    if (Index < 1 && Index != -1 && Index != -2) Index = 1;
    if (Index == c.Index && c.Redraw == 0) return;
    const bool full = Index == -1;
    if (Index != -1 && Index != -2) {
        if (!c.Enabled.at(Index)) return;
    } else {
        Index = c.Index;
    }
    updateTabStates(Index);
    paintStrip(Index, full, captionsOnly);

    if (c.hDC != ws_.windowSurface(c.hWnd) && ws_.isWindowVisible(c.hWnd)) {
        if (ws_.focus() == c.hWnd)
            ws_.refreshActiveControl();
        else
            ws_.refreshActiveForm();
    }
    GetContainer(c.PagehWnd.at(c.Index), c.PagehWnd.at(Index));
    c.Index = Index;
    c.DrawTicks = full ? 0 : ws_.tickCount();
}

void clsYourBasicTab::updateTabStates(std::int16_t& Index) {
    if (TabData.Redraw == -1) {
        std::int16_t all = -1;
        UpdateTabState(all, TabData);
    }
    UpdateTabState(Index, TabData);
}

void clsYourBasicTab::paintStrip(std::int16_t Index, bool full, bool captionsOnly) {
    tTab& c = TabData;
    const std::int16_t H = c.TabHeight;
    const PaintPass pass(*this);
    const long long L = c.Left, T = c.Top, R = c.Right;
    if (c.Redraw == -1) {
        Fill(L, T, R - kScrollRoom, T + H, kBackgroundCode);
        c.Redraw = 0;
    } else if (full) {
        if (c.Width < c.TabsWidth + kScrollRoom)
            Fill(L, T, R + 1, T + H, kBackgroundCode);
        else
            Fill(L, T, R - kScrollRoom, T + H, kBackgroundCode);
    }
    if (Index == c.Index) DrawTabBody(H);
    c.NewIndex = Index;
    auto paintTab = [&](int i) {
        if (!captionsOnly) {
            DrawTabLeft(i);
            DrawTabTop(i);
            DrawTabBottom(i);
        }
        DrawTabText(i);
        if (!captionsOnly) DrawTabRight(i);
    };
    for (int i = c.StartTab; i <= c.EndTab; ++i)
        if (i != Index) paintTab(i);
    if (c.StartTab <= Index && Index <= c.EndTab) paintTab(Index);
    if (c.Width < c.TabsWidth) {
        DrawTabContinue();
        if (Captured != -1) {
            DrawBtnLft(0);
            DrawBtnRt(0);
        }
    }
}

void clsYourBasicTab::DrawTabBody(std::int16_t TabHeight) {
    const tTab& c = TabData;
    const long long L = c.Left, R = c.Right, B = c.Bottom, T = c.Top, H = TabHeight, W = c.TabsWidth;
    if (L + W - 6 < R + 1) Draw(L + W - 6, T + H, R + 1, T + H, kHighlightCode);
    Draw(R, T + H + 1, R, B + 1, kShadowCode);
    Draw(R + 1, T + H, R + 1, B + 2, kDarkShadowCode);
    Draw(L, B + 1, R + 1, B + 1, kDarkShadowCode);
    Draw(L + 1, B, R, B, kShadowCode);
    Draw(L, T + H, L, B + 1, kHighlightCode);
}

int clsYourBasicTab::tabX(int i) const {
    const tTab& c = TabData;
    return c.StartTab == 1 ? c.TabLeft.at(i) : GetCurLeft(c, to16(i));
}

void clsYourBasicTab::DrawTabLeft(int i) {
    tTab& c = TabData;
    if (!c.LeftDirty.at(i)) return;
    const long long x = tabX(i), T = c.Top, H = c.TabHeight;
    Fill(x, T, x + 4, T + H, kBackgroundCode);
    const ColorRef hi = kHighlightCode;
    switch (c.LeftState.at(i)) {
    case 3:
        Fill(x - 2, T + 3, x - 1, T + H, kBackgroundCode);
        Draw(x - 2, T + 2, x, T + 3, hi);
        Draw(x - 2, T + H, x, T + H, hi);
        [[fallthrough]];
    case 1:
        Draw(x, T + 2, x, T + H + 1, hi);
        Draw(x + 1, T + 1, x + 1, T + 2, hi);
        Draw(x + 2, T, x + 4, T, hi);
        break;
    case 14:
        Draw(x + 1, T + H, x + 5, T + H, hi);
        Draw(x + 2, T + 4, x + 2, T + H, hi);
        Draw(x + 2, T + H, x + 2, T + H + 1, hi);
        Draw(x + 3, T + 3, x + 3, T + 4, hi);
        Draw(x + 3, T + H, x + 3, T + H + 1, hi);
        Draw(x + 4, T + 2, x + 4, T + 3, hi);
        break;
    case 2:
        Draw(x, T + 4, x, T + H + 1, hi);
        Draw(x + 1, T + 3, x + 1, T + 4, hi);
        Draw(x + 2, T + 2, x + 5, T + 2, hi);
        Draw(x + 1, T + H, x + 5, T + H, hi);
        break;
    default: break;
    }
    c.LeftDirty.at(i) = 0;
}

void clsYourBasicTab::DrawTabTop(int i) {
    tTab& c = TabData;
    if (!c.TopDirty.at(i)) return;
    const long long x = tabX(i), w = c.TabWidth.at(i), T = c.Top;
    Fill(x + 4, T + 2, x + w, T + 2, kBackgroundCode);
    Fill(x + 4, T, x + w, T, kBackgroundCode);
    const int s = c.TopState.at(i);
    if (s == 6 || s == 9)
        Draw(x + 4, T + 2, x + w - 4, T + 2, kHighlightCode);
    else if (s == 7 || s == 8)
        Draw(x + 4, T, x + w - 4, T, kHighlightCode);
    c.TopDirty.at(i) = 0;
}

void clsYourBasicTab::DrawTabBottom(int i) {
    tTab& c = TabData;
    if (!c.BottomDirty.at(i)) return;
    const long long x = tabX(i), w = c.TabWidth.at(i), T = c.Top, H = c.TabHeight;
    Fill(x + 4, T + H, x + w, T + H, kBackgroundCode);
    const int s = c.TopState.at(i);
    if (s == 6 || s == 9)
        Draw(x + 4, T + H, x + w - 4, T + H, kHighlightCode);
    else if (s == 7 || s == 8)
        Fill(x + 4, T + H, x + w - 4, T + H, kBackgroundCode);
    c.BottomDirty.at(i) = 0;
}

void clsYourBasicTab::DrawTabRight(int i) {
    tTab& c = TabData;
    if (!c.RightDirty.at(i)) return;
    const long long r = static_cast<long long>(tabX(i)) + c.TabWidth.at(i), T = c.Top, H = c.TabHeight;
    Fill(r - 3, T, r + 3, T + H, kBackgroundCode);
    switch (c.RightState.at(i)) {
    case 4:
        Draw(r + 3, T + 2, r + 3, T + H + 1, kDarkShadowCode);
        Draw(r + 2, T + 1, r + 2, T + 2, kDarkShadowCode);
        Draw(r + 2, T + 2, r + 2, T + H + 1, kShadowCode);
        Draw(r - 4, T, r + 2, T, kHighlightCode);
        break;
    case 5:
        Draw(r + 1, T + 4, r + 1, T + H, kDarkShadowCode);
        Draw(r, T + 3, r, T + 4, kDarkShadowCode);
        Draw(r, T + 4, r, T + H, kShadowCode);
        Draw(r - 4, T + 2, r, T + 2, kHighlightCode);
        Draw(r - 4, T + H, r + 4, T + H, kHighlightCode);
        break;
    default: break;
    }
    c.RightDirty.at(i) = 0;
}

void clsYourBasicTab::DrawTabText(int i) {
    tTab& c = TabData;
    if (!c.TextDirty.at(i)) return;
    const long long x = tabX(i), w = c.TabWidth.at(i), T = c.Top, H = c.TabHeight, p = kCaptionMargin;
    long long t, cl;
    if (i == c.NewIndex) {
        t = T + 3;
        cl = T + 2;
    } else {
        t = T + 5;
        cl = T + 4;
    }
    Fill(x + p, cl, x + w - p, cl + H - 6, kBackgroundCode);
    const TAB_RECT rect{to32(x + p), to32(t), to32(x + w - p - 1), to32(cl + H - 7)};
    if (c.Enabled.at(i)) {
        if (PaintDC) PaintDC->drawText(rect, c.Captions.at(i), dt::NoClip);
    } else {
        DrawDisabledText(PaintDC, rect, c.Captions.at(i), dt::NoClip);
    }
    c.TextDirty.at(i) = 0;
}

void clsYourBasicTab::DrawTabContinue() {
    const tTab& c = TabData;
    const long long xe = static_cast<long long>(GetCurLeft(c, c.EndTab)) + c.TabWidth.at(c.EndTab) + kTabGap;
    const long long y = static_cast<long long>(c.Top) + c.TabHeight;
    Draw(xe + 2, y, static_cast<long long>(c.Right) + 1, y, kHighlightCode);
}

// ===== input, scrolling, page switching =====================================

std::int16_t clsYourBasicTab::KeyDown(std::int16_t& Shift, std::int16_t& KeyCode) {
    std::int16_t result = 0;
    guarded("Function KeyDown", [&] {
        if (!(Shift & 4)) return;
        std::int16_t n = GetTabAccelIndex(TabData, KeyCode);
        if (n == 0) return;
        ws_.setFocus(TabData.hWnd);
        DrawTab(n);
        KeyCode = 0;
        Shift = 0;
        result = n;
    });
    return result;
}

std::int16_t clsYourBasicTab::MouseDown() {
    std::int16_t result = 0;
    guarded("Function MouseDown", [&] {
        std::int16_t n = GetTabIndex();
        if (n != 0) DrawTab(n);
        result = n;
    });
    return result;
}

void clsYourBasicTab::MouseUp() {
    guarded("Sub MouseUp", [&] {
        tTab& c = TabData;
        if (Captured) {
            ws_.releaseCapture();
            Captured = 0;
        }
        // Only a created tab strip has scroll buttons; a wizard frame has none.
        if (c.TabHeight != 0 && c.Created && c.TabsWidth > c.Width) {
            DrawBtnLft(0);
            DrawBtnRt(0);
        }
    });
}

std::int16_t clsYourBasicTab::GetTabIndex() {
    tTab& c = TabData;
    int x = 0, y = 0;
    if (!ws_.cursorPos(c.hWnd, x, y)) return 0;
    if (c.TabsWidth > c.Width) {
        const long long R = c.Right, T = c.Top;
        const bool inRow = y >= T + 5 && y < T + 21;
        if (inRow && x >= R - 31 && x < R - 15) {
            if (c.StartTab <= 1) return 0;
            DrawBtnLft(1);
            TabScrollLeft(c);
            return c.Index;
        }
        if (inRow && x >= R - 15 && x < R + 1) {
            if (c.EndTab < c.TabCount) {
                DrawBtnRt(1);
                TabScrollRight(c);
                return c.Index;
            }
            return 0;
        }
    }
    long long x0 = c.Left;
    for (int i = c.StartTab; i <= c.EndTab; ++i) {
        const long long w = c.TabWidth.at(i);
        if (x >= x0 && x < x0 + w + 1 && y >= c.Top && y < static_cast<long long>(c.Top) + c.TabHeight)
            return to16(i);
        x0 += w + kTabGap;
    }
    return 0;
}

void clsYourBasicTab::GetContainer(WindowHandle OldhWnd, WindowHandle NewhWnd) {
    const tTab& c = TabData;
    const long long x = static_cast<long long>(c.Left) + 1;
    const long long y = static_cast<long long>(c.Top) + c.TabHeight + 1;
    if (OldhWnd != NewhWnd && OldhWnd != 0) {
        ws_.enableWindow(OldhWnd, false);
        WinMove(OldhWnd, kParkPosition, kParkPosition);
    }
    ws_.enableWindow(NewhWnd, true);
    WinMove(NewhWnd, x, y);
}

void clsYourBasicTab::TabPageSet(std::int16_t Index, WindowHandle hwnd) {
    // Every tab 1..20 can have a page.
    if (Index < 1 || Index > kMaxTabs) return;
    TabData.PagehWnd[static_cast<std::size_t>(Index)] = hwnd;
}

// ===== wizard mode ===========================================================

void clsYourBasicTab::DrawWizard(std::int16_t& Index) {
    tTab& c = TabData;
    if (!c.Created || !c.Visible) return;
    if (Index > c.TabCount) Index = c.TabCount;
    if (Index < 1) Index = 1;
    if (!c.Enabled.at(Index)) return;
    updateTabStates(Index);
    {
        const PaintPass pass(*this);
        const long long L = c.Left, R = c.Right, B = c.Bottom;
        Draw(L + 1, B, R, B, kShadowCode);
        Draw(L + 1, B + 1, R, B + 1, kHighlightCode);
        c.NewIndex = Index;
    }
    const std::int16_t target = Index;  // Index may be the selection field itself
    GetContainer(c.PagehWnd.at(c.Index), c.PagehWnd.at(target));
    c.Index = target;
}

void clsYourBasicTab::WizardDraw() {
    guarded("Sub WizardDraw", [&] { DrawWizard(TabData.Index); });
}

std::optional<std::int16_t> clsYourBasicTab::TabWizPageBack() {
    std::optional<std::int16_t> result;
    guarded("Function TabWizPageBack", [&] {
        if (!TabData.Visible) return;
        std::int16_t n = GetTabAccelIndex(TabData, kKeyLeft);
        if (n != 0) DrawWizard(n);
        result = n;
    });
    return result;
}

std::optional<std::int16_t> clsYourBasicTab::TabWizPageNext() {
    std::optional<std::int16_t> result;
    guarded("Function TabWizPageNext", [&] {
        if (!TabData.Visible) return;
        std::int16_t n = GetTabAccelIndex(TabData, kKeyRight);
        if (n != 0) DrawWizard(n);
        result = n;
    });
    return result;
}

void clsYourBasicTab::TabSizeWindow(WindowHandle hwnd, std::int16_t nButtons) {
    guarded("Sub TabSizeWindow", [&] {
        const tTab& c = TabData;
        const long long border = c.Left;
        TAB_RECT C, W;
        if (!ws_.clientRect(hwnd, C) || !ws_.windowRect(hwnd, W)) return;
        const std::int16_t frameW = to16((static_cast<long long>(W.Right) - W.Left) - (C.Right - C.Left));
        const std::int16_t frameH = to16((static_cast<long long>(W.Bottom) - W.Top) - (C.Bottom - C.Top));
        const std::int16_t newW = to16(static_cast<long long>(c.Left) + c.Width + border + 2 + frameW);
        const std::int16_t newH =
            to16(static_cast<long long>(c.Top) + c.Height + border + (nButtons != 0 ? 12 + 22 + 2 : 2) + frameH);
        ws_.moveWindow(hwnd, W.Left, W.Top, newW, newH, true);
    });
}

void clsYourBasicTab::TabButtonSet(WindowHandle hwnd, std::int16_t Index) {
    guarded("Sub TabButtonSet", [&] {
        const tTab& c = TabData;
        TAB_RECT W;
        ws_.windowRect(hwnd, W);
        const long long w = static_cast<long long>(W.Right) - W.Left;
        const long long y = static_cast<long long>(c.Top) + (static_cast<long long>(c.Height) + 1) + 12;
        long long x;
        if (Index == 1)
            x = static_cast<long long>(c.Right) - w + 2;
        else
            x = to16(to16(static_cast<long long>(NextButtonLeft) - 7) - w);
        WinMove(hwnd, x, y);
        NextButtonLeft = to16(x);
    });
}

} // namespace kv::painter
