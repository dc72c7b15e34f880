#pragma once
// The Modbus layer's host on what the shell has: the service link (status
// bar, indicators, waits, the port and its settings, value writes), the
// shell's flags, the main window's tools and watchdog timer, and the going
// on-line code through the main window.
#include "modbus/ModbusHost.h"

#include <functional>

namespace kv {
class ServiceLink;
}

namespace kv::shell {

class MainWindow;
class OnlineController;
class ToolStateModel;
struct ShellState;

class ShellModbusHost final : public ModbusHost {
public:
    struct Context {
        kv::ServiceLink& service;
        ShellState& shell;
        ToolStateModel& tools;
        std::function<OnlineController*()> online;
        std::function<MainWindow*()> main;          // null before the main window exists
    };

    explicit ShellModbusHost(Context context) : ctx_(std::move(context)) {}

    void UpdateStatusMsg(const std::string& message) override;
    void IndicateCommsStatus(CommsStatus comms_status) override;
    void CommsRelatedToolsEnable(bool enable) override;
    void SetMousePointer(MousePointer pointer) override;
    void UpdateProgress(int percent) override;
    void WaitAndAllowEvents(double duration_in_secs, std::function<bool()> done = {}) override;

    ModbusSerialSettings modbusSettings() const override;
    bool debugMode() const override;
    bool wasOnline() const override;
    bool instrumentMismatch() const override;
    void setInstrumentMismatch(bool on) override;

    kv::ReplyOutcome writeAndWait(const std::string& name, int point, int mark, const std::string& value,
                                  double limitSecs, const std::string& sentStatus) override;
    // The editor's guard against a program-made option choice being sent;
    // kept here until the editor provides it.
    bool ignoreValueClick() const override { return ignoreValueClick_; }
    void setIgnoreValueClick(bool on) override { ignoreValueClick_ = on; }
    void setPortEnabled(bool on) override;
    int OpenCloseComm() override;
    void setLinkBusy(bool on) override;

    // Without an on-line controller there is no quick connection: false.
    bool QuickConnect(bool modbus_flag) override;
    void ToggleConnection(bool skip_warning) override;
    bool isOnline() const override;
    void setOnline(bool checked) override;

    void setModbusTimerEnabled(bool on) override;

private:
    Context ctx_;
    bool ignoreValueClick_ = false;
};

} // namespace kv::shell
