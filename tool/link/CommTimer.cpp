// The 500 ms link tick.
#include "ServiceLink.h"

#include <UserInteraction.h>

namespace kv {

void ServiceLink::CommTimer() {
    // The device went away while a box was open, or during a transfer
    // that has ended since.
    if (portLossPending_) {
        handlePortLoss();
        if (!portLossPending_) return;
    }
    toolsFollowLinkBusiness();
    echoReceptionTick();
    replyTimeoutTick();
    packetTimeoutTick();
    keepAliveTick();
}

void ServiceLink::toolsFollowLinkBusiness() {
    if (st_.transfer.link_busy || st_.transfer.xfer_state != XFER_IDLE) indicators_.DisableAll();
    else indicators_.EnableAll();
}

void ServiceLink::echoReceptionTick() {
    if (st_.wire.echo_ticks <= 0) return;
    --st_.wire.echo_ticks;
    --st_.wire.echo_msg_ticks;
    if (st_.wire.echo_msg_ticks == 0) {
        st_.wire.echo_msg_ticks = 15;
        indicators_.UpdateStatusMsg(kEchoStill);
    }
    echo_->ExtractRawAndTvt();
    echo_->CreateVelmoraText();
    if (echo_->rawValid()) {
        indicators_.UpdateStatusMsg(kEchoOk);
        echo_->LogMeasurement();
        st_.transfer.xfer_state = XFER_IDLE;
        st_.wire.echo_ticks = 0;
    } else if (st_.wire.echo_ticks == 0) {
        ui_.beep();
        ui_.message(kEchoFailed, st_.app_title);
        st_.transfer.xfer_state = XFER_IDLE;
    }
}

void ServiceLink::replyTimeoutTick() {
    if (st_.wire.reply_ticks <= 0) return;
    --st_.wire.reply_ticks;
    if (st_.wire.reply_ticks > 0) return;
    st_.wire.reply_pending = false;
    ++st_.wire.timeout_count;
    if (st_.wire.timeout_count < 2) return;
    st_.wire.timeout_count = 0;
    if (st_.wire.quiet_timeout) return;
    ui_.message(kNoResponse, kAppTitle);
    indicators_.SetMousePointer(kv::POINTER_DEFAULT);
    st_.transfer.xfer_state = XFER_IDLE;
    if (isOnline()) main_->ToggleConnection(true);
    st_.transfer.param_xfr_in_progress = false;
    indicators_.UpdateProgress(0);
}

void ServiceLink::packetTimeoutTick() {
    // It stands still while a box waits for the user.
    if (!st_.window_flags[WF_PACKET_TRANSFER] || !st_.comport.enabled || ui_.open != 0) return;
    if (st_.wire.packet_ticks > 0) {
        --st_.wire.packet_ticks;
        return;
    }
    ResetPacketTimer();
    WakeupProduct();
    if (packets_->FilesTimeout()) {
        st_.transfer.link_busy = false;
        st_.wire.reply_ticks = 3;
    }
}

void ServiceLink::keepAliveTick() {
    // After 200 ticks without a frame sent; it skips its turn while the wire
    // is busy, and the count starts again all the same.
    if (!port_.isOpen()) return;
    if (st_.wire.keepalive_ticks != 0) {
        --st_.wire.keepalive_ticks;
        return;
    }
    if (wire_.awaitTurn(LinkWire::Asker::Periodic) && !st_.wire.reply_pending) {
        st_.wire.keepalive_sent = true;
        // The instrument answers with a mode frame: the wire waits for it.
        wire_.expectAnswer({}, LinkWire::kReadReplyMs);
        PutsComQvrt(9, "\\10\\", 0);
        wire_.requestSent();
    }
    st_.wire.keepalive_ticks = 200;
}

void ServiceLink::ResetPacketTimer() {
    switch (st_.transfer.xfer_state) {
    case XFER_PARAMS_FROM_INSTRUMENT:
    case XFER_FLASH_FROM_INSTRUMENT: st_.wire.packet_ticks = 25; break;
    case XFER_PARAMS_TO_INSTRUMENT:
    case XFER_CLOSING:
    case XFER_FLASH_TO_INSTRUMENT:
    case XFER_LAST_BLOCK_SENT: st_.wire.packet_ticks = 20; break;
    default: break;
    }
}

} // namespace kv
