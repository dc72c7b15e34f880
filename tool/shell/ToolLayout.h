#pragma once
// The fixed layout of the main window's menus and toolbar: one menu bar, one
// toolbar and the popup bands, each a list of tool placements. A tool's name
// is its command identity; the same name may stand on several bands with its
// own caption and description there, while its checked, enabled and visible
// states belong to the name (see ToolStates.h).
#include <string>
#include <vector>

namespace kv::shell {

inline constexpr const char* kToolCategory = "Palvex Menu's";

struct ToolPlacement {
    std::string tool;         // "mnuOpen"
    std::string caption;      // "Load Parameters from File . . ."
    std::string description;  // status tip; may be empty
    std::string opens;        // popup band opened by this placement, or empty
    bool separatorBefore = false;
};

enum class BandKind { MenuBar, ToolBar, Popup };

struct Band {
    std::string name;     // "mnubandPalvex", "tlbbandPalvex", "pupFile" ...
    std::string caption;  // "Kavelin Plus Menu", "File" ...
    BandKind kind;
    std::vector<ToolPlacement> tools;
};

// Menu bar first, then the toolbar, then the popups in the order of the
// menus that open them.
const std::vector<Band>& barLayout();
const Band* findBand(const std::string& name);
// Every tool name of the layout, each once, in order of first appearance.
std::vector<std::string> allToolNames();
// Tools whose checked state means something (drawn as toggles).
bool isToggleTool(const std::string& tool);

} // namespace kv::shell
