#pragma once
// The parameter editor's program-wide flags. The application owns one
// EditorFlags and hands it to the editor window and to the neighbours that
// read or set these flags (the echo views set the threshold-breakpoint
// write, the quick-start wizards set params_changed and clear
// building_page); a test builds its own. The two flags the editor shares
// with the link's transfers, no_send and getall_warned, belong to the link
// state; the editor reaches them through its EditorLink.
#include <cstdint>
#include <string>

namespace kv::editor {

struct EditorFlags {
    // The page controls are being rebuilt: option-list clicks do nothing.
    bool building_page = false;
    // The next option-list click comes from a program-made selection.
    bool ignore_value_click = false;
    // A key typed into a value box was accepted and is not yet committed.
    bool edit_pending = false;
    // The last reply answered another point or mark than the page shows.
    bool change_rejected = false;
    // A page transfer ("Get Page", "Send Page") runs: replies are never
    // reported as rejected.
    bool page_xfer_active = false;
    // A quick-start wizard has finished: the next page change moves no focus.
    bool params_changed = false;

    // A threshold-breakpoint write ("P832") waits for its reply at
    // tvt_point / tvt_breakpoint. Set by the echo view before it writes;
    // consumed by the next "P832" reply; a write that gets no reply leaves
    // it set, and nothing else clears it.
    bool tvt_update = false;
    std::int16_t tvt_point = 0;
    std::int16_t tvt_breakpoint = 0;

    // Focus records of the value controls.
    std::int16_t focus_index = 0;  // control number of the value control that last took the focus
    std::int16_t focus_kind = 0;   // 1 text box, 2 option list, 0 none yet
    bool focus_returning = false;
    bool enter_focus_pending = false;
    bool getpage_focus_pending = false;

    // Global Index number kept across page changes ("Memory").
    std::int16_t remembered_index = 0;

    // Page on display (1-based index into fm) and the kind of its first value
    // control (0 none, 1 text box, 2 option list).
    std::int16_t cur_tab = 0;
    std::int16_t first_value_kind = 0;

    // Units: the mass-integration family's units system (the value of
    // "P004": 1 imperial, else metric), and the sound velocity in the units
    // of the units label per microsecond (0 until the label is first set),
    // which the echo views read.
    std::int16_t units_code = 0;
    double units_per_usec = 0.0;
    // The units caption when the running option commit began.
    std::string prev_units;
    // The table value before an on-line write, put back on silence or
    // refusal.
    std::string old_value;
    // Index in dc of the parameter the next auto-refresh tick reads; 0 until
    // the first tick.
    std::int16_t refresh_index = 0;
};

} // namespace kv::editor
