#pragma once
// The Modbus layer as the main window sees it (ModbusLayer.h) over the
// Modbus connection: the kit has no server process, so closing and hiding it
// do nothing; the window's 1000 ms Timer2 runs the connection's watchdog; the
// end of the program releases the port.
#include "ModbusLayer.h"
#include "ModbusConnection.h"

namespace kv::shell {

class ModbusShellLayer final : public ModbusLayer {
public:
    explicit ModbusShellLayer(ModbusConnection& connection) : conn_(connection) {}
    void CloseSvrApp() override { conn_.kit().ctrl1.CloseSvrApp(); }
    void ShowSvrApp(bool show) override { conn_.kit().ctrl1.ShowSvrApp(show); }
    void watchdogTick() override { conn_.Timer2_Timer(); }
    void shutdown() override { conn_.HangupCall(); }

private:
    ModbusConnection& conn_;
};

} // namespace kv::shell
