/*
 * Answers the Modbus layer's requests by passing them to the service link, the shell's flags, the
 * on-line controller or the main window. It keeps almost no state of its own, so settings and
 * flags are read fresh at each call. Requests that need the main window are dropped while there is
 * none.
 */
#include "ShellModbusHost.h"

#include "views/MainWindow.h"
#include "ShellServices.h"
#include "ShellState.h"
#include "ToolStates.h"

#include "EventPump.h"
#include "ServiceLink.h"

namespace kv::shell {

void ShellModbusHost::UpdateStatusMsg(const std::string& message) { ctx_.service.indicators().UpdateStatusMsg(message); }
void ShellModbusHost::IndicateCommsStatus(CommsStatus comms_status) { ctx_.service.indicators().IndicateCommsStatus(comms_status); }
void ShellModbusHost::CommsRelatedToolsEnable(bool enable) { ctx_.service.indicators().CommsRelatedToolsEnable(enable); }
void ShellModbusHost::SetMousePointer(MousePointer pointer) { ctx_.service.indicators().SetMousePointer(pointer); }
void ShellModbusHost::UpdateProgress(int percent) { ctx_.service.indicators().UpdateProgress(percent); }

void ShellModbusHost::WaitAndAllowEvents(double duration_in_secs, std::function<bool()> done) {
    // Converts seconds to whole milliseconds, rounding to the nearest: 0.2506 s becomes 251.1
    // after the added half and is cut to 251. The wait can end sooner through done.
    ctx_.service.pump().waitUntil(done, static_cast<std::int64_t>(duration_in_secs * 1000.0 + 0.5));
}

// Returns a copy of the port settings at this moment; later changes to the link state do not reach
// it, so the caller has to ask again.
ModbusSerialSettings ShellModbusHost::modbusSettings() const {
    const auto& c = ctx_.service.state().comport;
    ModbusSerialSettings s;
    s.CommPort = c.CommPort;
    s.baudindex = c.baudindex;
    s.databits = c.databits;
    s.parityindex = c.parityindex;
    s.stopbitsindex = c.stopbitsindex;
    s.modbustimeout = c.modbustimeout;
    s.rtsdelay1 = c.rtsdelay1;
    s.rtsdelay2 = c.rtsdelay2;
    s.Handshaking = c.Handshaking;
    return s;
}

bool ShellModbusHost::debugMode() const { return ctx_.shell.debug_mode; }
bool ShellModbusHost::wasOnline() const { return ctx_.shell.was_online; }
bool ShellModbusHost::instrumentMismatch() const { return ctx_.shell.instrument_mismatch; }
void ShellModbusHost::setInstrumentMismatch(bool on) { ctx_.shell.instrument_mismatch = on; }

kv::ReplyOutcome ShellModbusHost::writeAndWait(const std::string& name, int point, int mark, const std::string& value,
                                              double limitSecs, const std::string& sentStatus) {
    kv::PARAMVALUE pv;
    // Point and mark are narrowed to 16 bits, so both must lie within -32768 to 32767.
    pv.name = name;
    pv.point = static_cast<std::int16_t>(point);
    pv.mark = static_cast<std::int16_t>(mark);
    pv.value = value;
    return ctx_.service.wire().writeAndWait(pv, limitSecs, kv::LinkWire::Asker::User, sentStatus);
}

void ShellModbusHost::setPortEnabled(bool on) { ctx_.service.setPortUse(on); }
int ShellModbusHost::OpenCloseComm() { return ctx_.service.OpenCloseComm(); }
// Claim and release go through the link's shared transfer flags, so each claim needs its release
// or the link stays marked as taken.
void ShellModbusHost::setLinkBusy(bool on) {
    if (on)
        ctx_.service.transferFlags().claimLink();
    else
        ctx_.service.transferFlags().releaseLink();
}

bool ShellModbusHost::QuickConnect(bool modbus_flag) {
    return ctx_.online()->QuickConnect(modbus_flag);
}

void ShellModbusHost::ToggleConnection(bool skip_warning) {
    if (auto* main = ctx_.main ? ctx_.main() : nullptr) main->ToggleConnection(skip_warning);
}

bool ShellModbusHost::isOnline() const { return ctx_.service.isOnline(); }
void ShellModbusHost::setOnline(bool checked) {
    // Going on-line here means the OnlineRun state; the flag cannot express any other on-line
    // state.
    ctx_.service.setConnection(checked ? kv::ConnectionState::OnlineRun : kv::ConnectionState::Offline);
}

void ShellModbusHost::setModbusTimerEnabled(bool on) {
    auto* main = ctx_.main ? ctx_.main() : nullptr;
    // A request made before the main window exists is not remembered, so the watchdog has to be
    // asked for again later.
    if (!main) return;
    if (on) main->startModbusWatchdog();
    else main->stopModbusWatchdog();
}

} // namespace kv::shell
