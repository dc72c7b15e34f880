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
    if (st_.link_busy || st_.xfer_state != XFER_IDLE) indicators_.DisableAll();
    else indicators_.EnableAll();
}

void ServiceLink::echoReceptionTick() {
    if (st_.echo_ticks <= 0) return;
    --st_.echo_ticks;
    --st_.echo_msg_ticks;
    if (st_.echo_msg_ticks == 0) {
        st_.echo_msg_ticks = 15;
        indicators_.UpdateStatusMsg(kEchoStill);
    }
    echo_->ExtractRawAndTvt();
    echo_->CreateVelmoraText();
    if (echo_->rawValid()) {
        indicators_.UpdateStatusMsg(kEchoOk);
        echo_->LogMeasurement();
        st_.xfer_state = XFER_IDLE;
        st_.echo_ticks = 0;
    } else if (st_.echo_ticks == 0) {
        ui_.beep();
        ui_.message(kEchoFailed, st_.app_title);
        st_.xfer_state = XFER_IDLE;
    }
}

void ServiceLink::replyTimeoutTick() {
    if (st_.reply_ticks <= 0) return;
    --st_.reply_ticks;
    if (st_.reply_ticks > 0) return;
    st_.reply_pending = false;
    ++st_.timeout_count;
    if (st_.timeout_count < 2) return;
    st_.timeout_count = 0;
    if (st_.quiet_timeout) return;
    ui_.message(kNoResponse, kAppTitle);
    indicators_.SetMousePointer(0);
    st_.xfer_state = XFER_IDLE;
    if (isOnline()) main_->ToggleConnection(true);
    st_.param_xfr_in_progress = false;
    indicators_.UpdateProgress(0);
}

void ServiceLink::packetTimeoutTick() {
    // It stands still while a box waits for the user.
    if (!st_.window_flags[WF_PACKET_TRANSFER] || !st_.comport.enabled || ui_.open != 0) return;
    if (st_.packet_ticks > 0) {
        --st_.packet_ticks;
        return;
    }
    ResetPacketTimer();
    WakeupProduct();
    if (packets_->FilesTimeout()) {
        st_.link_busy = false;
        st_.reply_ticks = 3;
    }
}

void ServiceLink::keepAliveTick() {
    // After 200 ticks without a frame sent; it skips its turn while the wire
    // is busy, and the count starts again all the same.
    if (!port_.isOpen()) return;
    if (st_.keepalive_ticks != 0) {
        --st_.keepalive_ticks;
        return;
    }
    if (wire_.awaitTurn(LinkWire::Asker::Periodic) && !st_.reply_pending) {
        st_.keepalive_sent = true;
        PutsComQvrt(9, "\\10\\", 0);
    }
    st_.keepalive_ticks = 200;
}

void ServiceLink::ResetPacketTimer() {
    switch (st_.xfer_state) {
    case XFER_PARAMS_FROM_INSTRUMENT:
    case XFER_FLASH_FROM_INSTRUMENT: st_.packet_ticks = 25; break;
    case XFER_PARAMS_TO_INSTRUMENT:
    case XFER_CLOSING:
    case XFER_FLASH_TO_INSTRUMENT:
    case XFER_LAST_BLOCK_SENT: st_.packet_ticks = 20; break;
    default: break;
    }
}

} // namespace kv
