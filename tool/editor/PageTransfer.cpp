#include "PageTransfer.h"

#include "Definitions.h"
#include "UserInteraction.h"

namespace kv::editor {

void PageTransfer::end(int percent) {
    if (s_.link) s_.link->setLinkBusy(false);
    if (s_.enableAll) s_.enableAll();
    if (s_.progress) s_.progress(percent);
    s_.host.setParamXfrInProgress(false);
    s_.flags.page_xfer_active = false;
    s_.ui.setMousePointer(kv::POINTER_DEFAULT);
    running_ = false;
}

bool PageTransfer::RefreshSendPage(bool bdirection, const std::vector<int>& params, const ShownIndexes& shown,
                                   int point_request) {
    if (running_) {
        s_.host.UpdateStatusMsg(kBusy);
        return false;
    }
    running_ = true;
    handled_ = 0;
    const int count = static_cast<int>(params.size());
    s_.flags.page_xfer_active = true;
    s_.ui.setMousePointer(kv::POINTER_HOURGLASS);
    s_.host.UpdateStatusMsg(bdirection ? kDownloading : kUploading);
    if (s_.link) s_.link->setLinkBusy(true);

    for (int idyna : params) {
        ++handled_;
        const auto [listPoint, listMark] = shown ? shown(idyna) : std::pair<int, int>{0, 0};
        const auto& d = s_.defs.dc[idyna];
        PARAMVALUE pv;
        pv.name = d.name;
        if (point_request > 0 && listPoint > 0) pv.point = static_cast<std::int16_t>(point_request);
        else pv.point = static_cast<std::int16_t>(listPoint > 0 ? listPoint : 1);
        pv.mark = static_cast<std::int16_t>(listMark > 0 ? listMark : 1);
        // One exchange per parameter: the link waits for its turn on the wire,
        // sends the request (a read paced in run mode) and waits for the reply.
        ReplyOutcome outcome = ReplyOutcome::NotSent;
        if (s_.link && s_.link->portUsable()) {
            if (bdirection) {
                pv.value = d.values.get(pv.point, pv.mark);
                outcome = s_.link->writeAndWait(pv, kReplyWaitSecs, {});
            } else {
                outcome = s_.link->readAndWait(pv, kReplyWaitSecs);
            }
        }
        if (s_.flags.ignore_value_click) s_.flags.ignore_value_click = false;
        if (!answered(outcome)) {
            // Unanswered, or nothing could go out: the transfer ends here.
            // A lost port has told the user itself.
            if (outcome != ReplyOutcome::LinkLost) {
                s_.ui.beep();
                s_.host.UpdateStatusMsg(kNoResponse);
            }
            end(0);
            return true;
        }
        if (s_.progress) s_.progress(static_cast<int>(static_cast<double>(handled_) / count * 100.0 + 0.5));
    }
    end(0);
    s_.host.UpdateStatusMsg(kComplete);
    return true;
}

} // namespace kv::editor
