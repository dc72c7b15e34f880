#include "PageLayout.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "PageRules.h"
#include "ScriptNumbers.h"
#include "UnitsConversion.h"
#include "Validation.h"

namespace kv::editor {

std::vector<std::string> ValueBoxTexts(const Definitions& defs, int i) {
    std::vector<std::string> out;
    if (!defs.dc.valid(i) || defs.dc[i].type != PARAM_TEXT_BOX) return out;
    const DynaControl& d = defs.dc[i];
    const DecimalSeparator& decsep = defs.decsep;
    std::set<std::string> seen;
    auto add = [&](const std::string& text) {
        if (!text.empty() && seen.insert(text).second) out.push_back(text);
    };
    std::vector<double> numbers;
    auto addNumber = [&](const std::string& text) {
        const std::string outside = decsep.CDecSepExt(text);
        if (!IsNumericText(outside)) return;
        const double v = NumericTextValue(outside);
        if (std::isfinite(v)) numbers.push_back(v);
    };
    const int points = std::clamp<int>(d.nr_of_points, 1, ValueTable::kMaxPoints);
    const int marks = std::clamp<int>(d.nr_of_marks, 1, ValueTable::kMaxMarks);
    for (int p = 1; p <= points; ++p)
        for (int m = 1; m <= marks; ++m) {
            const std::string shown = BoxText(d.values.get(p, m));
            add(shown);
            addNumber(shown);
        }
    if (d.minimum != 0 || d.maximum > 0) {
        for (double end : {d.minimum, d.maximum}) {
            add(MessageNumber(end, decsep));
            numbers.push_back(end);
        }
    }
    if (d.validation_type == 3 || d.validation_type == 4)
        for (const std::string& allowed : SplitAllowedTexts(d.validation_string)) add(allowed);
    // A units change rewrites length and speed values in the new units with
    // three decimals.
    const std::string units(trimBlanks(d.units));
    const bool length = IsLengthUnit(units), speed = units == "m/S" || units == "ft/S";
    if (length || speed) {
        const std::string from = length ? units : units == "m/S" ? "m" : "ft";
        for (const char* to : {"m", "cm", "mm", "ft", "in"}) {
            const UnitsFactors f = ConversionFactors(from, to);
            const float factor = length ? f.length : f.speed;
            for (double v : numbers) add(FormatUnitsValue(static_cast<float>(v) * factor, decsep));
        }
    }
    return out;
}

int PageLayout::count(int kind) const {
    int n = 0;
    for (const auto& c : controls)
        if (c.kind == kind) ++n;
    return n;
}

const ControlSpec* PageLayout::find(int kind, int number) const {
    for (const auto& c : controls)
        if (c.kind == kind && c.number == number) return &c;
    return nullptr;
}

std::vector<ControlSpec> LayoutParameter(const Definitions& defs, int i, const PageLayoutOptions& options,
                                         int (&counts)[8], int& first_value_kind) {
    std::vector<ControlSpec> out;
    if (!defs.dc.valid(i)) return out;
    const DynaControl& dyna = defs.dc[i];
    if (getframebyname(dyna.tabname, defs.fm) == 0) return out;

    const int L = dyna.left;
    const int T = dyna.top;
    // A list that is missing (count exactly 1) moves the controls right of it.
    const int pointShift = dyna.nr_of_points == 1 ? kListShift : 0;
    const int markShift = dyna.nr_of_marks == 1 ? kListShift : 0;

    auto make = [&](int kind, TwipRect rect) -> ControlSpec& {
        ControlSpec spec;
        spec.kind = kind;
        spec.number = ++counts[kind];
        spec.param = i;
        spec.rect = rect;
        out.push_back(std::move(spec));
        return out.back();
    };

    {
        ControlSpec& c = make(kLblDescription, {L, T + 50, kDescriptionWidth, kDescriptionHeight});
        c.caption = dyna.description;
        c.tooltip = "Parameter " + dyna.name;
    }
    if (dyna.no_checkbox == 0) {
        ControlSpec& c = make(kChkAuto, {L + 2300, T + 50, kAutoWidth, kAutoHeight});
        c.checked = dyna.autorefresh != 0;
        c.tooltip = kAutoTooltip;
    }
    if (dyna.nr_of_points > 1) {
        ControlSpec& c = make(kCmbPoint, {L + 2600, T, kListWidth, kListHeight});
        // The master reset also offers point 0 (all points).
        const int first = trimBlanks(dyna.name) == "P999" ? 0 : 1;
        for (int n = first; n <= dyna.nr_of_points; ++n) c.items.push_back({std::to_string(n), n});
        c.selected = 0;
        c.tooltip = kPointTooltip;
        c.helpContextId = dyna.helpcontextid;
    }
    if (dyna.nr_of_marks > 1) {
        ControlSpec& c = make(kCmbMark, {L + 3320 - pointShift, T, kListWidth, kListHeight});
        for (int n = 1; n <= dyna.nr_of_marks; ++n) c.items.push_back({std::to_string(n), n});
        c.selected = 0;
        c.tooltip = kMarkTooltip;
        c.helpContextId = dyna.helpcontextid;
    }
    const int valueLeft = L + 4030 - pointShift - markShift;
    ControlSpec* value = nullptr;
    if (dyna.type == PARAM_OPTION_LIST) {
        value = &make(kCmbValue, {valueLeft, T, kOptionWidth, kOptionHeight});
        for (const auto& o : dyna.options) value->items.push_back({o.option, o.value});
        if (first_value_kind == 0) first_value_kind = 2;
    } else if (dyna.type == PARAM_TEXT_BOX) {
        const bool wide = options.product_display_name == kPhase2DisplayName && trimBlanks(dyna.name) == "P785";
        value = &make(kTxtValue, {valueLeft, T, wide ? kWideTextWidth : kTextWidth, kTextHeight});
        if (first_value_kind == 0) first_value_kind = 1;
    }
    if (value) {
        value->tooltip = dyna.help;
        value->helpContextId = dyna.helpcontextid;
    }
    {
        ControlSpec& c = make(kLblUnits, {L + 4900 - pointShift - markShift, T + 50, kUnitsWidth, kUnitsHeight});
        c.caption = trimBlanks(dyna.name) == "P450" ? std::string() : dyna.units;
    }
    return out;
}

PageLayout LayoutPage(const Definitions& defs, const std::string& sfrname, const PageLayoutOptions& options) {
    PageLayout layout;
    int counts[8] = {};
    const bool allowed = !options.showThisFrame || options.showThisFrame(sfrname);
    for (int i = 1; i <= defs.dc.size(); ++i) {
        if (defs.dc[i].tabname != sfrname) continue;
        layout.params.push_back(i);
        if (!allowed) continue;
        auto made = LayoutParameter(defs, i, options, counts, layout.first_value_kind);
        for (auto& c : made) layout.controls.push_back(std::move(c));
    }
    return layout;
}

void ResetControlIndexes(DynaTable& dc) { dc.resetControlNumbers(); }

FixedLayout DesignLayout() {
    FixedLayout f;
    f.window = {0, 0, 8040, 7935};
    f.tabProps = {120, 45, 7845, 7245};
    f.frameTemplate = {330, 2355, 7410, 4785};
    f.cmdRefreshAll = {855, 7395, 1155, 435};
    f.cmdRefreshPage = {2295, 7395, 1155, 435};
    f.cmdHelp = {4545, 7395, 1155, 435};
    f.cmdCancel = {5985, 7395, 1155, 435};
    f.cmdSend = {2835, 6600, 1110, 435};
    f.cmdSendAll = {4080, 6600, 1155, 435};
    f.fGlobalIndex = {6825, 6150, 1080, 1095};
    f.lblCurUnits = {45, 7380, 870, 240};
    f.label1 = {225, 7110, 480, 240};
    f.notAvailable1 = {1560, 7080, 2730, 240};
    f.notAvailable2 = {1560, 7440, 2745, 240};
    return f;
}

FixedLayout ShrinkLayout(const FixedLayout& design) {
    // Single precision as the window's own properties hold them.
    auto f32 = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    FixedLayout f = design;
    f.tabProps.height = f32(f.tabProps.height * 0.787);
    f.tabsSingleRow = true;
    f.frameTemplate.top = f32(f.frameTemplate.top - 1000);
    f.frameTemplate.height = f32(f.frameTemplate.height * 0.9);
    f.label1.top = f32(f.label1.top - 1400 - 50);
    f.lblCurUnits.top = f32(f.lblCurUnits.top - 1400 - 50);
    FixedRect* buttons[] = {&f.cmdRefreshAll, &f.cmdRefreshPage, &f.cmdHelp, &f.cmdCancel, &f.cmdSend, &f.cmdSendAll};
    for (FixedRect* b : buttons) b->top = f32(b->top - 1400);
    f.fGlobalIndex.top = f32(f.fGlobalIndex.top - 1400);
    for (FixedRect* b : buttons) b->height = f32(b->height * 0.9 * 0.787);
    f.window.height = f32(f.window.height * 0.787);
    return f;
}

// ---------------------------------------------------------------------------
// Fitting to the texts

// FitPage: PageFit.cpp.

PixelExtent ContentExtent(const std::vector<PixelRect>& content) {
    PixelExtent e;
    for (const PixelRect& r : content) {
        if (r.width <= 0 || r.height <= 0) continue;
        e.right = std::max(e.right, r.right());
        e.bottom = std::max(e.bottom, r.bottom());
    }
    return e;
}

PixelRect PlaceGlobalIndex(const std::vector<PixelRect>& content, PixelRect home, int gap) {
    PixelRect r = home;
    for (bool moved = true; moved;) {
        moved = false;
        const PixelRect room{r.left - gap, r.top - gap, r.width + 2 * gap, r.height + 2 * gap};
        for (const PixelRect& c : content) {
            if (c.width <= 0 || c.height <= 0 || !room.intersects(c)) continue;
            r.top = c.bottom() + gap;
            moved = true;
            break;
        }
    }
    return r;
}

PixelRect EditorGeometry::globalIndexHome(int frameWidth, int frameHeight) const {
    const int top = std::min(globalTop, page.height - globalBottomGap - frameHeight);
    return {std::max(0, page.width - globalRightGap - frameWidth), std::max(0, top), frameWidth, frameHeight};
}

namespace {

// The tab strip's measures in pixels: its design place, the window's, and
// where a page container lies in its client area.
struct StripMeasures {
    PixelRect strip, window;
    int rightMargin = 0;  // between the strip and the window's right edge
    int fw = 0;           // the client area's border
    int pageLeft = 0, pageTop = 0;
    int bodyTop = 0;      // the client area's top, below the row of tabs
    int designPageHeight = 0;
};

StripMeasures MeasureStrip(const FixedLayout& design, const EditorMetrics& metrics)
{
    StripMeasures m;
    m.strip = toPixels(design.tabProps);
    m.window = toPixels(design.window);
    m.rightMargin = std::max(0, m.window.width - m.strip.right());
    m.fw = metrics.frameWidth;
    // A page container lies 300 twips right of the client area's left edge
    // and 50 below its top, and reaches its right and bottom edges.
    m.pageLeft = m.fw + twipsToPixels(300);
    m.pageTop = m.fw + twipsToPixels(50);
    m.bodyTop = m.strip.top + metrics.tabBarHeight;
    m.designPageHeight = m.strip.bottom() - m.bodyTop - m.pageTop - m.fw;
    return m;
}

// The strip's width: as wide as the widest page, and the row of tabs as
// far as the room allows.
int FitStripWidth(const StripMeasures& m, const EditorMetrics& metrics, const std::vector<PageNeeds>& pages)
{
    int pageWidth = m.strip.width - m.pageLeft - m.fw;
    for (std::size_t p = 1; p < pages.size(); ++p)
        pageWidth = std::max(pageWidth, ContentExtent(pages[p].content).right + kFitGap);
    int stripWidth = m.pageLeft + pageWidth + m.fw;
    if (metrics.tabsWidth > stripWidth) {
        const int limit = metrics.maxWidth > 0 ? metrics.maxWidth - m.strip.left - m.rightMargin : metrics.tabsWidth;
        stripWidth = std::max(stripWidth, std::min(metrics.tabsWidth, limit));
    }
    return stripWidth;
}

// The Global Index frame keeps the design's distance from the page's right
// edge and its top, or its distance from the page's bottom where the page
// is lower.
void KeepGlobalIndexDesignGaps(EditorGeometry& g, const FixedLayout& design, const StripMeasures& m)
{
    const PixelRect gi = toPixels(design.fGlobalIndex);
    g.globalRightGap = std::max(0, (m.strip.right() - m.fw) - gi.right());
    g.globalBottomGap = std::max(1, (m.strip.bottom() - m.fw) - gi.bottom());
    g.globalTop = gi.top - (m.bodyTop + m.pageTop);
}

// A page height holds the pages when their contents and their Global Index
// frames (at home or below what they meet) fit it; g takes that height.
bool PageHeightHolds(EditorGeometry& g, const std::vector<PageNeeds>& pages, int pageHeight)
{
    g.page.height = pageHeight;
    for (std::size_t p = 1; p < pages.size(); ++p) {
        if (ContentExtent(pages[p].content).bottom + kFitGap > pageHeight) return false;
        if (pages[p].globalWidth <= 0 || pages[p].globalHeight <= 0) continue;
        const PixelRect at =
            PlaceGlobalIndex(pages[p].content, g.globalIndexHome(pages[p].globalWidth, pages[p].globalHeight));
        if (at.bottom() + g.globalBottomGap > pageHeight) return false;
    }
    return true;
}

// The buttons below the tab strip, at the design's distance from it.
struct ButtonsRow {
    PixelRect cancel;
    int height = 0;     // from the buttons' top to the lowest one's bottom
    int margin = 0;     // below them, as in the normal design
    int normalGap = 0;  // between the strip and them in the normal design
    int gapBelow = 0;   // between the strip and them
};

ButtonsRow MeasureButtonsRow(const FixedLayout& design, const PixelRect& strip)
{
    ButtonsRow b;
    b.cancel = toPixels(design.cmdCancel);
    b.height = std::max({toPixels(design.cmdRefreshAll).bottom(), toPixels(design.cmdRefreshPage).bottom(),
                         toPixels(design.cmdHelp).bottom(), b.cancel.bottom()}) -
               b.cancel.top;
    const FixedLayout normal = DesignLayout();
    b.margin = twipsToPixels(normal.window.height - (normal.cmdCancel.top + normal.cmdCancel.height));
    b.normalGap = twipsToPixels(normal.cmdCancel.top - (normal.tabProps.top + normal.tabProps.height));
    b.gapBelow = b.cancel.top - strip.bottom();
    return b;
}

// The window's height for pages of the given height.
int WindowHeightFor(const StripMeasures& m, const ButtonsRow& b, int pageHeight)
{
    return m.bodyTop + m.pageTop + pageHeight + m.fw + b.gapBelow + b.height + b.margin;
}

// The pages' height. A window with less room than its design closes the gap
// above the buttons to the normal one and gives up the pages' empty space
// below their contents; then the pages grow until each one fits.
int FitPageHeight(EditorGeometry& g, const StripMeasures& m, ButtonsRow& b, const EditorMetrics& metrics,
                  const std::vector<PageNeeds>& pages)
{
    int pageHeight = m.designPageHeight;
    if (metrics.maxHeight > 0) {
        int over = WindowHeightFor(m, b, pageHeight) - metrics.maxHeight;
        if (over > 0 && b.gapBelow > b.normalGap) {
            const int cut = std::min(over, b.gapBelow - b.normalGap);
            b.gapBelow -= cut;
            over -= cut;
        }
        if (over > 0) pageHeight = std::max(1, pageHeight - over);
    }
    for (int guard = 0; guard < 10000 && !PageHeightHolds(g, pages, pageHeight); ++guard) ++pageHeight;
    return pageHeight;
}

// What lies below the tab strip moves with the buttons, dy down.
void MoveBelowStrip(EditorGeometry& g, const FixedLayout& design, int dy)
{
    auto below = [dy](const FixedRect& r) {
        PixelRect p = toPixels(r);
        p.top += dy;
        return p;
    };
    g.cmdRefreshAll = below(design.cmdRefreshAll);
    g.cmdRefreshPage = below(design.cmdRefreshPage);
    g.cmdHelp = below(design.cmdHelp);
    g.cmdCancel = below(design.cmdCancel);
    g.cmdSend = below(design.cmdSend);
    g.cmdSendAll = below(design.cmdSendAll);
    g.lblCurUnits = below(design.lblCurUnits);
    g.label1 = below(design.label1);
    g.notAvailable1 = below(design.notAvailable1);
    g.notAvailable2 = below(design.notAvailable2);
}

} // namespace

EditorGeometry LayOutEditor(const FixedLayout& design, const EditorMetrics& metrics,
                            const std::vector<PageNeeds>& pages) {
    EditorGeometry g;
    const StripMeasures m = MeasureStrip(design, metrics);
    const int stripWidth = FitStripWidth(m, metrics, pages);
    KeepGlobalIndexDesignGaps(g, design, m);
    g.page = {m.pageLeft, m.pageTop, stripWidth - m.pageLeft - m.fw, m.designPageHeight};

    ButtonsRow buttons = MeasureButtonsRow(design, m.strip);
    const int pageHeight = FitPageHeight(g, m, buttons, metrics, pages);
    g.page.height = pageHeight;
    g.globalIndex.assign(std::max<std::size_t>(pages.size(), 1), PixelRect{});
    for (std::size_t p = 1; p < pages.size(); ++p)
        if (pages[p].globalWidth > 0 && pages[p].globalHeight > 0)
            g.globalIndex[p] =
                PlaceGlobalIndex(pages[p].content, g.globalIndexHome(pages[p].globalWidth, pages[p].globalHeight));

    g.tabBar = {m.strip.left, m.strip.top, stripWidth, metrics.tabBarHeight};
    g.body = {m.strip.left, m.bodyTop, stripWidth, m.pageTop + pageHeight + m.fw};
    MoveBelowStrip(g, design, g.body.bottom() + buttons.gapBelow - buttons.cancel.top);

    g.width = std::max(m.window.width, m.strip.left + stripWidth + m.rightMargin);
    g.height = WindowHeightFor(m, buttons, pageHeight);
    return g;
}

} // namespace kv::editor
