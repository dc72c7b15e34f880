// The status bar, the tools that follow the link, the mouse pointer and the
// echo graphs.
#include "ToolsAndIndicators.h"

#include <Definitions.h>
#include <UserInteraction.h>

namespace kv {
namespace {
// Controls that need a connected and idle link, in the order handled.
const char* const kIdleLinkControls[] = {
    "RefreshTimer", "cmdRefreshAll", "cmdRefreshPage", "cmdSend",   "cmdSendAll",
    "mnuUpload",    "mnuDownload",   "tlbRunCalToggle", "tlbMeasure", "mnuMeasuredValue",
};
} // namespace

// Only references are kept, so all the arguments must outlive this object. The link must not be
// called from here: as a member of ServiceLink this is built before the link's echo pointer is
// set.
ToolsAndIndicators::ToolsAndIndicators(IndicatedLink& link, const LinkState& state, const Definitions& defs,
                                       UserInteraction& ui, ToolStates& tools, StatusBar& statusBar)
    : link_(link), st_(state), defs_(defs), ui_(ui), tools_(tools), status_(statusBar) {}

void ToolsAndIndicators::UpdateStatusMsg(const std::string& message) {
    status_.setPanelText(2, message);
    status_msg_ticks = 4;
}

void ToolsAndIndicators::StatusMessageTick() {
    if (status_msg_ticks == 0) UpdateStatusMsg(" ");
    --status_msg_ticks;
}

void ToolsAndIndicators::IndicateCommsStatus(int comms_status) {
    std::string text;
    switch (comms_status) {
    case COMMS_OFFLINE: text = "OffLine"; break;
    case COMMS_CONNECTING: text = "Connecting..."; break;
    case COMMS_ONLINE: text = st_.status.run_cal_mode == 1 ? "OnLine:PROG " : "OnLine:RUN "; break;
    case COMMS_FLASH: text = "OnLine:FLASH "; break;
    default: return;
    }
    // The Flash ROM state has its own text but shares the on-line picture.
    status_.setPanelPicture(3, comms_status == COMMS_FLASH ? COMMS_ONLINE : comms_status);
    status_.setPanelText(3, text);
}

void ToolsAndIndicators::EnableAll() {
    for (const char* tool : kIdleLinkControls)
        if (!tools_.enabled(tool)) tools_.setEnabled(tool, true);
    // Feature 0 admits the download and feature 1 the upload. A cleared flag does not switch its
    // tool off here; CommsRelatedToolsEnable can do that.
    if (st_.status.s009_features[0] && !tools_.enabled("mnuDownloadFlash")) tools_.setEnabled("mnuDownloadFlash", true);
    if (st_.status.s009_features[1] && !tools_.enabled("mnuUploadFlash")) tools_.setEnabled("mnuUploadFlash", true);
}

void ToolsAndIndicators::DisableAll() {
    for (const char* tool : kIdleLinkControls)
        if (tools_.enabled(tool)) tools_.setEnabled(tool, false);
}

void ToolsAndIndicators::CommsRelatedToolsEnable(bool EnableState) {
    for (const char* tool : {"mnuLive", "tlbRunCalToggle", "mnuComSet", "mnuUploadFlash", "mnuDownloadFlash"})
        tools_.setEnabled(tool, EnableState);
    const std::string& fs = defs_.flash_support;
    // With EnableState true, "Kavelin" keeps both Flash ROM tools, "Modbus" and
    // "Kavelin_down_only" keep the download alone, and any other text, an empty one included,
    // loses both.
    if (fs != "Kavelin" && fs != "Modbus" && fs != "Kavelin_down_only") {
        tools_.setEnabled("mnuDownloadFlash", false);
        tools_.setEnabled("mnuUploadFlash", false);
    }
    if (fs == "Modbus" || fs == "Kavelin_down_only") tools_.setEnabled("mnuUploadFlash", false);
}

// The order matters because "tlbRunCalToggle" is in both groups: DisableAll switches it off and
// the next call switches it on again. Swapped, the mode tool would stay disabled while off-line.
void ToolsAndIndicators::OfflineToolStates() {
    DisableAll();
    CommsRelatedToolsEnable(true);
    tools_.setChecked("tlbRunCalToggle", false);
}

void ToolsAndIndicators::FileToolsEnable(bool on) {
    tools_.setEnabled("mnuOpen", on);
    tools_.setEnabled("mnuSave", on);
}

void ToolsAndIndicators::FollowConnection(ConnectionState state) {
    const bool on = isOnlineState(state);
    // Comparing first means that a change between run and program, both checked states, does not
    // touch the check mark.
    if (tools_.checked("mnuLive") != on) tools_.setChecked("mnuLive", on);
}

void ToolsAndIndicators::SetMousePointer(int mouse_status) { ui_.setMousePointer(mouse_status); }

void ToolsAndIndicators::UpdateGraphs() {
    if (st_.window_flags[WF_VERT_ECHO]) link_.echoViews().DisplayProfile();
    if (st_.window_flags[WF_HORIZ_ECHO]) link_.echoViews().DisplayAllProfiles();
}

void ToolsAndIndicators::AbortSettings() { link_.endPortUse(); }

void ToolsAndIndicators::UpdateProgress(int percent) {
    // Out-of-range values are clamped rather than refused: -5 shows as 0 and 130 as 100.
    status_.setProgress(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

} // namespace kv
