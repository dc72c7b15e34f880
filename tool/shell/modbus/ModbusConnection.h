#pragma once
// The main window's Modbus layer on the kit: opening and closing the
// connection, the completion handlers that store read results and clear
// the pending flag, the retried parameter-access write, the switch back to
// the service protocol and the one-second inactivity watchdog.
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

// The request state shared by the Modbus requesters. mb_request_pending is
// the service link's flag (WaitAndAllowEvents check type 2 reads it); a
// state built without one keeps its own.
struct ModbusState {
    ModbusState() : mb_request_pending(ownPending_) {}
    explicit ModbusState(bool& linkPendingFlag) : mb_request_pending(linkPendingFlag) {}
    ModbusState(const ModbusState&) = delete;
    ModbusState& operator=(const ModbusState&) = delete;

private:
    bool ownPending_ = false;

public:
    bool& mb_request_pending;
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
    void SwitchBackToKavelin();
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
    modbus::ModbusKit kit_;
    ModbusState& st_;
    ModbusHost& host_;
    UserInteraction& ui_;
    std::function<void()> endOperation_;
    std::function<void()> blockWriteFinished_;
};

} // namespace kv::shell
