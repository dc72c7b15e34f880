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

#include "Globals.h"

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

// Writes the layout's control numbers into dc (the seven control fields of
// each parameter that got controls). The other records are left alone.
void StoreControlNumbers(DynaTable& dc, const PageLayout& layout);
// ResetControlIndexes: every record's seven control numbers to 0.
void ResetControlIndexes(DynaTable& dc);
// The record's control number of kind (0 none).
int16_t ControlNumber(const DynaControl& d, int kind);
void SetControlNumber(DynaControl& d, int kind, int16_t number);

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

// The page container's place inside the tab strip's client area.
TwipRect PageContainerRect(const TwipRect& client);

} // namespace kv::editor
