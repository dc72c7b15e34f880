#include "PageLayout.h"

namespace kv::editor {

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
    if (dyna.type == 2) {
        value = &make(kCmbValue, {valueLeft, T, kOptionWidth, kOptionHeight});
        for (const auto& o : dyna.options) value->items.push_back({o.option, o.value});
        if (first_value_kind == 0) first_value_kind = 2;
    } else if (dyna.type == 1) {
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

int16_t ControlNumber(const DynaControl& d, int kind) {
    switch (kind) {
    case kCmbValue: return d.cmbValue;
    case kCmbMark: return d.cmbMark;
    case kCmbPoint: return d.cmbPoint;
    case kTxtValue: return d.txtValue;
    case kLblDescription: return d.lblDescription;
    case kLblUnits: return d.lblUnits;
    case kChkAuto: return d.chkAuto;
    default: return 0;
    }
}

void SetControlNumber(DynaControl& d, int kind, int16_t number) {
    switch (kind) {
    case kCmbValue: d.cmbValue = number; break;
    case kCmbMark: d.cmbMark = number; break;
    case kCmbPoint: d.cmbPoint = number; break;
    case kTxtValue: d.txtValue = number; break;
    case kLblDescription: d.lblDescription = number; break;
    case kLblUnits: d.lblUnits = number; break;
    case kChkAuto: d.chkAuto = number; break;
    default: break;
    }
}

void StoreControlNumbers(DynaTable& dc, const PageLayout& layout) {
    for (const auto& c : layout.controls)
        if (dc.valid(c.param)) SetControlNumber(dc[c.param], c.kind, static_cast<int16_t>(c.number));
}

void ResetControlIndexes(DynaTable& dc) {
    for (auto& d : dc)
        for (int kind = 1; kind <= 7; ++kind) SetControlNumber(d, kind, 0);
}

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

TwipRect PageContainerRect(const TwipRect& client) {
    return {client.left + 300, client.top + 50, client.width - 300, client.height - 50};
}

} // namespace kv::editor
