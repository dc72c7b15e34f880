// Run and program mode.
#include "RunCalMode.h"

#include "PacketTransfers.h"
#include "TransferHost.h"
#include "ServiceLink.h"

#include <ProgramDirectory.h>
#include <UserInteraction.h>

namespace kv {

void RunCalMode::SetRunCalMode(int Mode) {
    auto& st = link_.state();
    if (!st.status.s004_features[1]) return;
    if (st.status.run_cal_mode == Mode) return;
    // Off-line nobody counts a try's time-out down: never wait then.
    if (!st.comport.enabled) return;
    std::string cmd = "\\60\\S002\\";
    if (Mode == 0) {
        link_.indicators().UpdateStatusMsg(kSwitchingToRun);
        cmd += "0\\";
    } else if (Mode == 1) {
        cmd += "1\\";
    } else {
        return;
    }
    for (int attempt = 0; attempt < kSwitchTries; ++attempt) {
        link_.PutsComQvrt(9, cmd, kSwitchTicks);
        if (st.status.run_cal_mode == Mode) return;
        if (!st.comport.enabled) return;  // dropped off-line meanwhile
    }
}

void RunCalMode::RunCalToggle() {
    auto& st = link_.state();
    const bool gauge = st.window_flags[WF_VERT_ECHO];
    if (gauge) host_.prepareModeGauge();
    if (st.status.run_cal_mode == 1) {
        SetRunCalMode(0);
        if (gauge) host_.setModeGauge(kRunGauge, "");
    } else {
        SetRunCalMode(1);
        if (gauge) host_.setModeGauge(kProgramGauge, kNotInRun);
    }
    if (link_.isOnline()) link_.indicators().IndicateCommsStatus(COMMS_ONLINE);
}

void RunCalMode::UploadAllParams() {
    auto& st = link_.state();
    if (st.transfer.xfer_state != XFER_IDLE || !st.comport.enabled) return;
    if (st.window_flags[WF_PARAMS_LOADED]) host_.resetGetAllButton();
    st.transfer.getall_warned = false;
    st.transfer.no_send = true;
    // The program is busy from here to the upload's end: the commands and
    // the typed values wait, and periodic reads stay off the wire.
    link_.transferFlags().beginParamExchange();
    if (st.status.run_cal_mode == 0) RunCalToggle();
    PARAMVALUE units;
    units.name = FixedText("P005", PARAMVALUE::kNameLen);
    units.point = 1;
    units.mark = 1;
    // Its answer holds the wire for the second the upload gives it.
    link_.RequestValue(units, LinkWire::Asker::User, 1000);
    link_.WaitAndAllowEvents(1, 0);
    st.transfer.no_send = false;
    st.transfer.upload_selector = 0;
    st.transfer.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
    st.transfer.xfer_file_name = (programDirectory() / "tmp.prm").string();
    link_.indicators().UpdateStatusMsg(kUploading);
    st.transfer.upload_to_file = false;
    if (packets_) packets_->InitPackets();
    // A start that was refused leaves nothing running.
    if (st.transfer.xfer_state == XFER_IDLE && !st.window_flags[WF_PACKET_TRANSFER])
        link_.transferFlags().endParamExchange();
}

int RunCalMode::WarnAndGetResponse() {
    const MsgResult r = link_.ui().message(kWarningText, kWarningTitle, MsgButtons::YesNo, MsgIcon::None);
    return r == MsgResult::Yes ? 6 : 7;
}

} // namespace kv
