#pragma once
// What the shell needs of the Modbus layer (the firmware download over
// Modbus), declared by that layer so the shell only includes downwards:
// closing the Modbus server when the program ends or the instrument choice
// is cancelled, hiding its window, and the 1000 ms watchdog tick that gives
// up a request after 20 s.
namespace kv::shell {

class ModbusLayer {
public:
    virtual ~ModbusLayer() = default;
    // Asks the Modbus server to close (at exit and on Cancel of the choice).
    virtual void CloseSvrApp() = 0;
    // Shows or hides the server's window.
    virtual void ShowSvrApp(bool show) = 0;
    // The main window's 1000 ms timer (Timer2) while it runs.
    virtual void watchdogTick() = 0;
    // Releases the serial port and every Modbus context (end of program).
    virtual void shutdown() = 0;
};

} // namespace kv::shell
