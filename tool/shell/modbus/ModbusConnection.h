#pragma once
// The main window's Modbus layer on the kit: opening and closing the
// connection, its requests as exchanges (each sent, waited for on the event
// pump and answered with a ModbusOutcome), the completion handlers behind
// them, the retried parameter-access write, the switch back to the service
// protocol and the one-second inactivity watchdog.
//
// mb_request_pending and the result words are the connection's own: only
// ModbusConnection.cpp writes or reads them; a requester reads the outcome
// (and value) its request returns.
#include "ModbusConversions.h"
#include "ModbusHost.h"
#include "ModbusKit.h"

#include <cstdint>
#include <functional>
#include "UserInteraction.h"

namespace kv {
class UserInteraction;
}

namespace kv::shell {

// What became of one Modbus request (beside ReplyOutcome, the service
// link's vocabulary).
enum class ModbusOutcome {
    Answered,  // the instrument answered (a read: with its words)
    Refused,   // the instrument answered with an error status (a write: every repeat spent)
    NoAnswer,  // the wait ended without an answer
    NotSent,   // the kit did not take the request
    Ended,     // the operation ended during the wait (the inactivity watchdog)
};
// The one text of each outcome (kv.modbus traces it).
const char* modbusOutcomeText(ModbusOutcome outcome);

// A request's outcome and, for an answered read, the value read.
struct ModbusReply {
    ModbusOutcome outcome = ModbusOutcome::NoAnswer;
    std::int32_t value = 0;
    bool answered() const { return outcome == ModbusOutcome::Answered; }
};

// The state of the Modbus requests. The pending flag and the result words
// belong to ModbusConnection; the firmware download keeps its block
// counters, retries and state here beside them.
struct ModbusState {
    ModbusState() = default;
    ModbusState(const ModbusState&) = delete;
    ModbusState& operator=(const ModbusState&) = delete;

    bool mb_request_pending = false;
    std::int16_t mb_timeout_ticks = 0;
    std::int16_t mb_id_result = MB_NO_ANSWER;
    std::int16_t mb_param_result = MB_NO_ANSWER;
    std::int32_t mb_next_address = 0;
    std::int16_t mb_max_retries = 5;
    std::int16_t mb_retries_left = 0;
    std::int16_t mb_download_state = 0;
    bool mb_check_ok = false;
};

class ModbusConnection {
public:
    static constexpr const char* kInactivityTimeout = "Modbus communications inactivity timeout!";
    static constexpr const char* kProgramTitle = kv::kProgramTitle;
    static constexpr long kProtocolRegister = 44770;

    ModbusConnection(modbus::ModbusKit kit, ModbusState& state, ModbusHost& host, UserInteraction& ui);

    // Opens the connection: port settings from the host (requested_timeout
    // in ms replaces the configured time-out when not 0), the kit takes the
    // port, the watchdog timer starts.
    void Modbus_Init(std::int16_t requested_timeout = 0);
    // Releases the port, pumps 1 s, stops the watchdog, shows off-line.
    void CloseModbus();
    // 44770 := 1 (not retried); waits up to 2 s for the write to finish.
    ModbusOutcome SwitchBackToKavelin();

    static constexpr const char* kUpdateFailedRetrying = "Modbus update request failed - retrying...";
    static constexpr const char* kUpdateError = "Modbus update request error!";
    // The instrument's identity word (40064), asked for until an answer
    // comes or the watchdog ends the operation: Answered or Ended.
    ModbusReply readIdentity();
    // One parameter register through the parameter-access control, asked
    // for the same way: Answered or Ended.
    ModbusReply readParameter(long address);
    // One read-back of the loader's next expected address (registers 4 and
    // 5 of the block control), waited for up to 1 s: Answered with the
    // address, Refused, NoAnswer, NotSent (after kUpdateError and the wait)
    // or Ended.
    ModbusReply readNextAddress();
    // A block of the block control written as it stands (its completion
    // goes to the block-write handler; a good one ends the request).
    void writeBlock();
    // The request in hand is given up (the operation ends).
    void dropRequest();
    // The 1000 ms watchdog tick.
    void Timer2_Timer();
    // Going on-line's first step: ends a Modbus connection a firmware
    // download may have left in the instrument (Modbus_Init with 500 ms,
    // switch back, release the port, nothing pending, 1 s wait). On return
    // the device is closed in the kit, so the service port may open it.
    void ReleaseForServicePort();
    // Releases the port at once (going on-line's port attempts, exit).
    void HangupCall() { kit_.serial.HangupCall(); }

    // The end of a Modbus operation the watchdog calls (the download's).
    void setEndOperation(std::function<void()> end) { endOperation_ = std::move(end); }
    // The block control's write completion (the download's block writer).
    void setBlockWriteFinished(std::function<void()> h) { blockWriteFinished_ = std::move(h); }

    modbus::ModbusKit& kit() { return kit_; }
    ModbusState& state() { return st_; }
    ModbusHost& host() { return host_; }
    UserInteraction& ui() { return ui_; }

    // Completion handlers (installed on the kit's controls).
    void ModbusDataCtrl1_Ready();
    void ModbusParamAccess_Ready();
    void ModbusParamAccess_WriteFinished();
    void ModbusDataCtrl2_Ready();

private:
    // Pumps events for up to secs or until no request is pending.
    void waitForAnswer(double secs);
    // Repeats a read until it is answered or nothing is pending any more.
    ModbusReply readUntilAnswered(modbus::DataControl& control, const char* notSentStatus);
    // The exchange in hand has had its answer (read by the requests only).
    bool answered_ = false;
    bool refused_ = false;  // a read-back answered with an error status

    modbus::ModbusKit kit_;
    ModbusState& st_;
    ModbusHost& host_;
    UserInteraction& ui_;
    std::function<void()> endOperation_;
    std::function<void()> blockWriteFinished_;
};

} // namespace kv::shell
