/*
 * Runs Modbus requests as waits on the event pump. A request sets mb_request_pending, hands its
 * registers to a kit control and pumps events; the control's completion handler stores the result,
 * sets answered_ and clears the flag, which ends the wait. A flag cleared without answered_ means
 * that the request was refused or the operation ended. The watchdog tick counts down while a
 * request is pending and ends the operation at zero.
 */
#include "ModbusConnection.h"

#include "LogCategories.h"
#include "UserInteraction.h"

namespace kv::shell {

const char* modbusOutcomeText(ModbusOutcome outcome) {
    switch (outcome) {
    case ModbusOutcome::Answered: return "answered";
    case ModbusOutcome::Refused: return "refused by the instrument";
    case ModbusOutcome::NoAnswer: return "no answer";
    case ModbusOutcome::NotSent: return "not sent";
    case ModbusOutcome::Ended: return "ended by the watchdog";
    }
    return "unknown";
}

namespace {
ModbusReply traced(const char* request, ModbusReply reply) {
    qCDebug(kv::lcModbus) << request << modbusOutcomeText(reply.outcome) << reply.value;
    return reply;
}
} // namespace

// The handlers capture this, so the connection has to stay at its address for as long as the
// controls can call them.
ModbusConnection::ModbusConnection(modbus::ModbusKit kit, ModbusState& state, ModbusHost& host,
                                   UserInteraction& ui)
    : kit_(kit), st_(state), host_(host), ui_(ui) {
    kit_.ctrl1.setReadyHandler([this] { ModbusDataCtrl1_Ready(); });
    kit_.paramAccess.setReadyHandler([this] { ModbusParamAccess_Ready(); });
    kit_.paramAccess.setWriteFinishedHandler([this] { ModbusParamAccess_WriteFinished(); });
    kit_.ctrl2.setReadyHandler([this] { ModbusDataCtrl2_Ready(); });
    kit_.ctrl2.setWriteFinishedHandler([this] {
        // A block taken ends its request; a failed one is repeated or
        // given up by the download's handler.
        if (kit_.ctrl2.WriteStatus() == 0) st_.mb_request_pending = false;
        // Called after the flag is cleared, because the handler may send the next block, which
        // raises the flag again.
        if (blockWriteFinished_) blockWriteFinished_();
    });
}

// The port is set up and initialised before the three controls are given its number, and the
// watchdog starts last.
void ModbusConnection::Modbus_Init(std::int16_t requested_timeout) {
    st_.mb_download_state = 0;
    st_.mb_max_retries = 5;
    const ModbusSerialSettings c = host_.modbusSettings();
    auto& s = kit_.serial;
    s.Port = c.CommPort;
    s.Protocol = 0;
    s.TimeOut = requested_timeout != 0 ? requested_timeout : c.modbustimeout;
    s.BaudRate = c.baudindex;
    s.DataBits = c.databits;
    s.StopBits = c.stopbitsindex;
    s.Parity = c.parityindex;
    s.RTSdelay1 = c.rtsdelay1;
    s.RTSdelay2 = c.rtsdelay2;
    s.RTShandshaking = c.Handshaking == 2;
    s.Initialize();
    kit_.ctrl1.Port = s.Port;
    kit_.ctrl2.Port = s.Port;
    kit_.paramAccess.Port = s.Port;
    host_.setModbusTimerEnabled(true);
}

void ModbusConnection::CloseModbus() {
    kit_.serial.HangupCall();
    host_.WaitAndAllowEvents(1.0);
    host_.setModbusTimerEnabled(false);
    host_.IndicateCommsStatus(kv::COMMS_OFFLINE);
    host_.CommsRelatedToolsEnable(true);
    host_.SetMousePointer(kv::POINTER_DEFAULT);
}

// Returns nothing: the caller tells an answer from an expired wait by mb_request_pending and
// answered_.
void ModbusConnection::waitForAnswer(double secs) {
    host_.WaitAndAllowEvents(secs, [this] { return !st_.mb_request_pending; });
}

ModbusOutcome ModbusConnection::SwitchBackToKavelin() {
    st_.mb_timeout_ticks = 20;
    st_.mb_request_pending = true;
    // With no retries left, the first failed write clears the pending flag in
    // ModbusParamAccess_WriteFinished, which is read below as Refused.
    st_.mb_retries_left = 0;
    answered_ = false;
    kit_.paramAccess.Address = kProtocolRegister;
    kit_.paramAccess.Length = 1;
    kit_.paramAccess.Register(0) = 1;
    kit_.paramAccess.WriteBlock();
    waitForAnswer(2.0);
    ModbusOutcome outcome = ModbusOutcome::NoAnswer;
    // A flag still up after the 2 s stays up on return, so callers drop the request themselves.
    if (!st_.mb_request_pending) outcome = answered_ ? ModbusOutcome::Answered : ModbusOutcome::Refused;
    return traced("switch back", {outcome}).outcome;
}

// The Ready handlers leave the request pending on an error status, so a failed read is simply
// asked again after the one-second wait.
ModbusReply ModbusConnection::readUntilAnswered(modbus::DataControl& control, const char* notSentStatus) {
    // Set once before the loop, so all repeats share one allowance: 20 ticks of 1000 ms, about 20
    // s.
    st_.mb_timeout_ticks = 20;
    st_.mb_request_pending = true;
    answered_ = false;
    while (st_.mb_request_pending) {
        if (!control.Update()) {
            if (notSentStatus) host_.UpdateStatusMsg(notSentStatus);
            // The wait also paces the repeats when the control does not take the request.
            waitForAnswer(1.0);
            continue;
        }
        waitForAnswer(1.0);
    }
    return {answered_ ? ModbusOutcome::Answered : ModbusOutcome::Ended};
}

// answered_ decides whether there is a value, not the marker, so a register that really holds 8888
// or 9999 is still returned. Without an answer, value stays 0.
ModbusReply ModbusConnection::readIdentity() {
    st_.mb_id_result = MB_NO_ANSWER;
    kit_.ctrl1.Address = modbus::kCtrl1Address;
    kit_.ctrl1.Length = 1;
    ModbusReply r = readUntilAnswered(kit_.ctrl1, kUpdateFailedRetrying);
    if (r.answered()) r.value = st_.mb_id_result;
    return traced("identity", r);
}

ModbusReply ModbusConnection::readParameter(long address) {
    st_.mb_param_result = MB_NO_ANSWER;
    kit_.paramAccess.Address = address;
    kit_.paramAccess.Length = 1;
    ModbusReply r = readUntilAnswered(kit_.paramAccess, nullptr);
    if (r.answered()) r.value = st_.mb_param_result;
    return traced("parameter", r);
}

// Asks once and leaves mb_timeout_ticks alone; the caller renews the ticks and does the repeating.
ModbusReply ModbusConnection::readNextAddress() {
    st_.mb_request_pending = true;
    st_.mb_next_address = 0;
    answered_ = false;
    refused_ = false;
    // Nine registers, 0 to 8, take in the address words 4 and 5.
    kit_.ctrl2.Length = 9;
    if (!kit_.ctrl2.Update()) {
        host_.UpdateStatusMsg(kUpdateError);
        waitForAnswer(1.0);
        return traced("read-back", {st_.mb_request_pending ? ModbusOutcome::NotSent : ModbusOutcome::Ended});
    }
    waitForAnswer(1.0);
    if (answered_) return traced("read-back", {ModbusOutcome::Answered, st_.mb_next_address});
    // The answered case has returned already, so a cleared flag here means the operation was ended
    // during the wait.
    if (!st_.mb_request_pending) return traced("read-back", {ModbusOutcome::Ended});
    return traced("read-back", {refused_ ? ModbusOutcome::Refused : ModbusOutcome::NoAnswer});
}

void ModbusConnection::writeBlock() {
    st_.mb_request_pending = true;
    kit_.ctrl2.WriteBlock();
}

void ModbusConnection::dropRequest() { st_.mb_request_pending = false; }

// The request is dropped because a switch back without an answer leaves it pending. The watchdog
// timer stays on, but its ticks return at once while nothing is pending.
void ModbusConnection::ReleaseForServicePort() {
    Modbus_Init(500);
    SwitchBackToKavelin();
    kit_.serial.HangupCall();
    dropRequest();
    host_.WaitAndAllowEvents(1.0);
}

void ModbusConnection::Timer2_Timer() {
    if (!st_.mb_request_pending) return;
    // A request given 20 ticks is ended by the twentieth tick that finds it pending.
    if (st_.mb_timeout_ticks > 0) --st_.mb_timeout_ticks;
    if (st_.mb_timeout_ticks != 0) return;
    ui_.beep();
    ui_.message(kInactivityTimeout, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    // The download installs its own ending, which also closes its file and resets its state;
    // without one, closing the connection is enough.
    if (endOperation_) {
        endOperation_();
    } else {
        st_.mb_request_pending = false;
        CloseModbus();
    }
}

// On an error status the request stays pending, which makes readUntilAnswered ask again.
void ModbusConnection::ModbusDataCtrl1_Ready() {
    if (kit_.ctrl1.Status() != 0) {
        st_.mb_id_result = MB_READ_FAILED;
        return;
    }
    st_.mb_id_result = kit_.ctrl1.Register(0);
    answered_ = true;
    st_.mb_request_pending = false;
}

void ModbusConnection::ModbusParamAccess_Ready() {
    if (kit_.paramAccess.Status() != 0) {
        st_.mb_param_result = MB_READ_FAILED;
        return;
    }
    st_.mb_param_result = kit_.paramAccess.Register(0);
    answered_ = true;
    st_.mb_request_pending = false;
}

void ModbusConnection::ModbusDataCtrl2_Ready() {
    // A failed read-back is no answer: its registers still hold the words
    // of the last block, which must not pass for the instrument's position.
    if (kit_.ctrl2.Status() != 0) {
        refused_ = true;
        return;
    }
    // The address after the last one the loader holds; a reported last
    // address of 0x7FFFFFFF wraps (no file is that long, so it is a mismatch).
    const auto last = static_cast<std::uint32_t>(cvtToLong(kit_.ctrl2.Register(4), kit_.ctrl2.Register(5)));
    // Added as unsigned because signed overflow is undefined. Words 1 and 2 give 65538, so the
    // next address is 65539.
    st_.mb_next_address = static_cast<std::int32_t>(last + 1u);
    answered_ = true;
    st_.mb_request_pending = false;
}

void ModbusConnection::ModbusParamAccess_WriteFinished() {
    const int status = kit_.paramAccess.WriteStatus();
    if (status == 0) {
        answered_ = true;
        st_.mb_request_pending = false;
        return;
    }
    // The request stays pending through the repeats, so the requester keeps waiting and the
    // watchdog keeps counting.
    if (st_.mb_retries_left > 0) {
        if (host_.debugMode())
            host_.UpdateStatusMsg("Modbus error: " + getStatusMessage(static_cast<std::int16_t>(status)) +
                                  " - retrying...");
        --st_.mb_retries_left;
        kit_.paramAccess.WriteBlock();
        return;
    }
    // Cleared with answered_ still false, which SwitchBackToKavelin reports as Refused.
    st_.mb_request_pending = false;
}

} // namespace kv::shell
