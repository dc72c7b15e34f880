// What the service link shows and enables around it while it works: the
// status bar (messages, the connection indicator, transfer progress), the
// tools that need an idle link, the mouse pointer and the echo graphs; and
// the wait that keeps the program's events running (WaitAndAllowEvents).
#include "ServiceLink.h"

#include <EventPump.h>
#include <UserInteraction.h>

namespace kv {
namespace {
// Controls that need a connected and idle link, in the order handled.
const char* const kIdleLinkControls[] = {
    "RefreshTimer", "cmdRefreshAll", "cmdRefreshPage", "cmdSend",   "cmdSendAll",
    "mnuUpload",    "mnuDownload",   "tlbRunCalToggle", "tlbMeasure", "mnuMeasuredValue",
};
} // namespace

void ServiceLink::UpdateStatusMsg(const std::string& message) {
    status_.setPanelText(2, message);
    // Each message reloads the count, so a new one gets its full time however little the previous
    // one had left.
    st_.status_msg_ticks = 4;
}

// An unknown code returns before either write, so the picture and text of panel 3 stay as they
// were. On-line reads as RUN for every mode value but 1, the unreported -1 included.
void ServiceLink::IndicateCommsStatus(int comms_status) {
    std::string text;
    switch (comms_status) {
    case COMMS_OFFLINE: text = "OffLine"; break;
    case COMMS_CONNECTING: text = "Connecting..."; break;
    case COMMS_ONLINE: text = st_.run_cal_mode == 1 ? "OnLine:PROG " : "OnLine:RUN "; break;
    case COMMS_FLASH: text = "OnLine:FLASH "; break;
    default: return;
    }
    status_.setPanelPicture(3, comms_status == COMMS_FLASH ? COMMS_ONLINE : comms_status);
    status_.setPanelText(3, text);
}

void ServiceLink::EnableAll() {
    for (const char* tool : kIdleLinkControls)
        if (!tools_.enabled(tool)) tools_.setEnabled(tool, true);
    // The Flash ROM tools are not in the idle-link list: the feature flags can only switch them on
    // here, and DisableAll leaves them alone.
    if (st_.s009_features[0] && !tools_.enabled("mnuDownloadFlash")) tools_.setEnabled("mnuDownloadFlash", true);
    if (st_.s009_features[1] && !tools_.enabled("mnuUploadFlash")) tools_.setEnabled("mnuUploadFlash", true);
}

void ServiceLink::DisableAll() {
    for (const char* tool : kIdleLinkControls)
        if (tools_.enabled(tool)) tools_.setEnabled(tool, false);
}

void ServiceLink::CommsRelatedToolsEnable(bool EnableState) {
    for (const char* tool : {"mnuLive", "tlbRunCalToggle", "mnuComSet", "mnuUploadFlash", "mnuDownloadFlash"})
        tools_.setEnabled(tool, EnableState);
    // The narrowing must follow the loop, which would otherwise switch the Flash ROM tools back
    // on. It only takes away, so it changes nothing when EnableState is false.
    const std::string& fs = defs_.flash_support;
    if (fs != "Kavelin" && fs != "Modbus" && fs != "Kavelin_down_only") {
        tools_.setEnabled("mnuDownloadFlash", false);
        tools_.setEnabled("mnuUploadFlash", false);
    }
    if (fs == "Modbus" || fs == "Kavelin_down_only") tools_.setEnabled("mnuUploadFlash", false);
}

void ServiceLink::WaitAndAllowEvents(double duration_in_secs, int check_type) {
    // Adding 0.5 before the cast rounds to the nearest millisecond instead of cutting the fraction
    // off: 0.0016 s gives 2 ms, not 1.
    const auto ms = static_cast<std::int64_t>(duration_in_secs * 1000.0 + 0.5);
    std::function<bool()> done;
    // Type 1 ends the wait early once the parameter exchange is over, type 2 once the Modbus
    // request is. Any other type leaves the condition empty, so only the duration bounds the wait.
    if (check_type == 1) done = [this] { return !st_.param_xfr_in_progress; };
    else if (check_type == 2) done = [this] { return !st_.mb_request_pending; };
    pump_.waitUntil(done, ms);
}

void ServiceLink::SetMousePointer(int mouse_status) { ui_.setMousePointer(mouse_status); }

void ServiceLink::UpdateGraphs() {
    if (st_.window_flags[WF_VERT_ECHO]) echo_->DisplayProfile();
    if (st_.window_flags[WF_HORIZ_ECHO]) echo_->DisplayAllProfiles();
}

void ServiceLink::AbortSettings() {
    // Port use goes off first so that OpenCloseComm closes the port without opening it again and
    // answers COMM_DISABLED; any other answer is reported. The caption is reset in both cases.
    st_.comport.enabled = false;
    if (OpenCloseComm() != COMM_DISABLED) ui_.message("COM port close error", st_.app_title);
    main_->setCaption(st_.app_title + " - " + defs_.product_name);
}

void ServiceLink::UpdateProgress(int percent) {
    status_.setProgress(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

} // namespace kv
