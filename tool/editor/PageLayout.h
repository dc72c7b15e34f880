#pragma once
// The layout of the parameter editor, free of widgets: which controls a
// parameter page gets, in which order, where (twips inside the page
// container), with which entries, tooltips and help contexts; and the
// editor window's fixed controls, at design size and on a small screen.
// The Qt window renders these specs; tests check them as tables.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Definitions.h"

namespace kv::editor {

inline constexpr int kTwipsPerPixel = 15;  // at 96 dpi
// Nearest whole pixel (halves away from zero).
constexpr int twipsToPixels(double twips) {
    const double px = twips / kTwipsPerPixel;
    return static_cast<int>(px >= 0 ? px + 0.5 : px - 0.5);
}

struct TwipRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const TwipRect&) const = default;
};

// One entry of a point, mark or option list.
struct ListEntry {
    std::string text;
    int data = 0;  // item data: the number, or the option's instrument value
    bool operator==(const ListEntry&) const = default;
};

// One page control to create. kind uses the numbering of FindDynaStruct
// (kv::ControlKind: 1 option list, 2 mark list, 3 point list, 4 text box,
// 5 description label, 6 units label, 7 auto-refresh box).
struct ControlSpec {
    int kind = 0;
    int number = 0;     // element number within its kind (1, 2, ... in table order)
    int param = 0;      // index of the parameter in dc
    TwipRect rect;      // inside the page container
    std::vector<ListEntry> items;
    std::string caption;  // labels
    std::string tooltip;  // empty: none
    int32_t helpContextId = 0;  // 0: none
    int selected = -1;    // list position selected once built (-1: none)
    bool checked = false; // auto-refresh box
};

// Template sizes and tooltips of the seven page-control kinds.
inline constexpr int kDescriptionWidth = 2490, kDescriptionHeight = 225;
inline constexpr int kAutoWidth = 195, kAutoHeight = 225;
inline constexpr int kListWidth = 615, kListHeight = 315;
inline constexpr int kOptionWidth = 2865, kOptionHeight = 315;
inline constexpr int kTextWidth = 735, kWideTextWidth = 1800, kTextHeight = 315;
inline constexpr int kUnitsWidth = 2310, kUnitsHeight = 195;
inline constexpr int kListShift = 715;  // a missing list: its width plus 100
inline constexpr const char* kAutoTooltip = "Auto Refresh Displayed Value";
inline constexpr const char* kPointTooltip = "Primary Index";
inline constexpr const char* kMarkTooltip = "Secondary Index";
inline constexpr const char* kPhase2DisplayName = "Sabrevane VQK500 Phase II";

struct PageLayoutOptions {
    // product_display_name: the model chosen at start-up.
    std::string product_display_name;
    // ShowThisFrame of the product options; unset: every page may be built.
    std::function<bool(const std::string&)> showThisFrame;
};

struct PageLayout {
    // Every control, in creation order (which is also the focus order).
    std::vector<ControlSpec> controls;
    // Every parameter of the page in table order, with or without controls
    // (each is shown at point 1 once its controls exist).
    std::vector<int> params;
    // 0 no value control, 1 the first was a text box, 2 an option list.
    int first_value_kind = 0;
    // Number of controls made per kind (index = kind, 1..7).
    int count(int kind) const;
    // The layout entry of a control by kind and number; null when there is none.
    const ControlSpec* find(int kind, int number) const;
};

// The controls of one parameter (AddDynaControl), numbered after those
// already counted in counts (index = kind) which it raises. Nothing when the
// parameter's page is not in fm.
std::vector<ControlSpec> LayoutParameter(const Definitions& defs, int i, const PageLayoutOptions& options,
                                         int (&counts)[8], int& first_value_kind);

// The controls of the page named sfrname (CreateDynaFrame): every parameter
// whose tabname equals sfrname exactly, in table order.
PageLayout LayoutPage(const Definitions& defs, const std::string& sfrname, const PageLayoutOptions& options);

// ResetControlIndexes: every record's seven control numbers to 0.
void ResetControlIndexes(DynaTable& dc);
// The record's control number of kind: ControlNumber (Definitions.h).

// The texts the value box of parameter i may have to show, each as the box
// shows it: every value the table holds for it (each point and mark), the
// ends of its range, its allowed texts, and for a length or speed value
// each of those numbers in every length units a change of units can turn it
// into (millimetres making the longest). The box is made wide enough for
// the widest of them. Empty for a parameter without a value box.
std::vector<std::string> ValueBoxTexts(const Definitions& defs, int i);

// ---- The window's fixed controls ----

// Places in twips, kept as floating point so that the small-screen factors
// apply exactly; the window rounds them to pixels.
struct FixedRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const FixedRect&) const = default;
};

struct FixedLayout {
    FixedRect window;  // client size of the editor window
    FixedRect tabProps, frameTemplate;
    FixedRect cmdRefreshAll, cmdRefreshPage, cmdHelp, cmdCancel, cmdSend, cmdSendAll;
    FixedRect fGlobalIndex, lblCurUnits, label1, notAvailable1, notAvailable2;
    bool tabsSingleRow = false;
};

// The design layout of the editor window.
FixedLayout DesignLayout();
// ShrinkForm: the layout for a screen below 600 pixels high.
FixedLayout ShrinkLayout(const FixedLayout& design);
// Whether the load shrinks the window for this screen height (pixels).
inline bool NeedsShrink(int32_t screenHeightPx) { return screenHeightPx > 0 && screenHeightPx < 600; }

// ---- Fitting pages and window to the texts they show (pixels) ----
//
// The design places are in twips for a font of known size; the texts the
// window shows are measured in its own font. A page keeps its design places
// where its texts fit them, and moves a column to the right where a text (or
// a list's entries) would reach the next control of its row, together with
// every control that stands in that column or further right, so that the
// page keeps its columns. The window then takes the size its widest and
// tallest page need (never less than its design size).

struct PixelRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool intersects(const PixelRect& o) const {
        return left < o.right() && o.left < right() && top < o.bottom() && o.top < bottom();
    }
    bool operator==(const PixelRect&) const = default;
};

inline PixelRect toPixels(const TwipRect& r) {
    return {twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width), twipsToPixels(r.height)};
}
inline PixelRect toPixels(const FixedRect& r) {
    return {twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width), twipsToPixels(r.height)};
}

// One thing on a page: where the design puts it and what its contents need.
struct FitItem {
    TwipRect design;     // twips inside the page container
    int needWidth = 0;   // pixels its contents need across (a label: its text; 0: it shows nothing)
    int needHeight = 0;  // pixels its contents need down (0: the design height will do)
    bool label = false;  // a text label: its widget may end where its row's next control starts
};

// Pixels between a control's contents and the next control of its row.
inline constexpr int kFitGap = 4;

// The items' places on the page, in the order given.
//  - A control is at least as wide and as high as its design and its
//    contents; a label as wide as its text, and as its design where the
//    row leaves room.
//  - Items whose heights overlap share a row. Each distinct design left
//    edge of the page is a column; a column moves right as far as the
//    widest contents left of it in any of its rows need, plus kFitGap, and
//    every column right of it moves as far again at least. A label that
//    shows nothing needs no room and moves only with its column.
std::vector<PixelRect> FitPage(const std::vector<FitItem>& items, int gap = kFitGap);

// The right and bottom edges of what a page shows (0, 0 when nothing).
struct PixelExtent {
    int right = 0, bottom = 0;
};
PixelExtent ContentExtent(const std::vector<PixelRect>& content);

// Where the Global Index frame stands on a page: at home, or lower, below
// whatever of the page reaches into its columns there (kFitGap apart).
PixelRect PlaceGlobalIndex(const std::vector<PixelRect>& content, PixelRect home, int gap = kFitGap);

// What the window measures before it is laid out.
struct EditorMetrics {
    int tabBarHeight = 24;  // one row of tabs
    int tabsWidth = 0;      // every tab side by side
    int frameWidth = 2;     // border of the tab strip's client area
    // The room the window has (client pixels; 0: no limit): it grows to show
    // every tab as far as maxWidth allows, and gives up empty space below
    // its pages' contents to stay within maxHeight.
    int maxWidth = 0;
    int maxHeight = 0;
};

// One page's needs: its fitted contents (page coordinates) and the size of
// its Global Index frame (0 x 0: the page has none).
struct PageNeeds {
    std::vector<PixelRect> content;
    int globalWidth = 0, globalHeight = 0;
};

// The window laid out in pixels.
struct EditorGeometry {
    int width = 0, height = 0;  // client size of the window
    PixelRect tabBar;           // the row of tabs
    PixelRect body;             // the tab strip's client area with its border
    PixelRect page;             // a page container, inside the body
    PixelRect cmdRefreshAll, cmdRefreshPage, cmdHelp, cmdCancel, cmdSend, cmdSendAll;
    PixelRect lblCurUnits, label1, notAvailable1, notAvailable2;
    // The Global Index frame's place on each page (index = page, from 1;
    // page coordinates; empty for a page without one).
    std::vector<PixelRect> globalIndex;
    // The Global Index frame's home on a page of the window's size, for a
    // frame of the given size: the design's corner of the page (its design
    // top, or its design distance from the bottom of a lower page).
    PixelRect globalIndexHome(int frameWidth, int frameHeight) const;
    // The design places the home is derived from.
    int globalRightGap = 0, globalTop = 0, globalBottomGap = 1;
};

// Lays out the window from its design (DesignLayout or ShrinkLayout) for the
// pages given (index 0 unused): page containers as wide as the widest page
// and the row of tabs need (the tabs as far as the room allows), as high as
// the design (or, with less room, as the tallest page needs with its Global
// Index frame); the buttons and labels below the tab strip keep their
// distance from it (with less room, the normal design distance).
EditorGeometry LayOutEditor(const FixedLayout& design, const EditorMetrics& metrics,
                            const std::vector<PageNeeds>& pages);

} // namespace kv::editor
