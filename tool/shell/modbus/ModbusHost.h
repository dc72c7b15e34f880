#pragma once
// What the Modbus connection and the firmware download over Modbus need of
// the main window, the service link and the going-on-line code. The shell
// implements it on top of its main window, LinkState/ServiceLink and its
// OnlineController; tests use a fake.
#include <Indicators.h>
#include <ReplyOutcome.h>

#include <cstdint>
#include <functional>
#include <string>

namespace kv::shell {

// The Modbus fields of the service link's settings record (comport).
struct ModbusSerialSettings {
    std::int16_t CommPort = 1;
    std::int16_t baudindex = 5;      // 0..11: 300 .. 115200
    std::int16_t databits = 8;
    std::int16_t parityindex = 2;    // 0 odd, 1 even, 2 none
    std::int16_t stopbitsindex = 0;  // 0 one, 1 one and a half, 2 two
    std::int16_t modbustimeout = 7000;
    std::int16_t rtsdelay1 = 2;
    std::int16_t rtsdelay2 = 2;
    std::int16_t Handshaking = 0;    // 0 none, 1 XOn/XOff, 2 RTS
};

class ModbusHost {
public:
    virtual ~ModbusHost() = default;

    // ---- Status bar, pointer and tools (the service link's indicators) ----
    virtual void UpdateStatusMsg(const std::string& message) = 0;
    virtual void IndicateCommsStatus(CommsStatus comms_status) = 0;
    virtual void CommsRelatedToolsEnable(bool enable) = 0;
    virtual void SetMousePointer(MousePointer pointer) = 0;
    virtual void UpdateProgress(int percent) = 0;
    // Pumps events (the kit's completions, the timers, user input) for up
    // to the time, returning early once done (when given) answers true.
    virtual void WaitAndAllowEvents(double duration_in_secs, std::function<bool()> done = {}) = 0;

    // ---- Settings and program flags ----
    virtual ModbusSerialSettings modbusSettings() const = 0;
    virtual bool debugMode() const = 0;   // command line "debug"
    virtual bool wasOnline() const = 0;   // saved by the tool dispatch
    virtual bool instrumentMismatch() const = 0;
    virtual void setInstrumentMismatch(bool on) = 0;

    // ---- The service link ----
    // The write-parameter request with empty units and the wait for its
    // reply (up to limitSecs), one exchange of the service link; sentStatus
    // is shown once the request has gone out.
    virtual kv::ReplyOutcome writeAndWait(const std::string& name, int point, int mark, const std::string& value,
                                          double limitSecs, const std::string& sentStatus) = 0;
    virtual bool ignoreValueClick() const = 0;
    virtual void setIgnoreValueClick(bool on) = 0;
    // comport.enabled: port use allowed.
    virtual void setPortEnabled(bool on) = 0;
    // 2 open, 3 disabled (closed), 0 failed.
    virtual int OpenCloseComm() = 0;
    virtual void setLinkBusy(bool on) = 0;

    // ---- Going on-line and off-line ----
    // QuickConnect(ModbusFlag); it sets the instrument-mismatch flag.
    virtual bool QuickConnect(bool modbus_flag) = 0;
    virtual void ToggleConnection(bool skip_warning) = 0;
    // The checked state of the tool "mnuLive".
    virtual bool isOnline() const = 0;
    virtual void setOnline(bool checked) = 0;

    // ---- The main window's 1000 ms timer (Timer2) ----
    virtual void setModbusTimerEnabled(bool on) = 0;
};

} // namespace kv::shell
