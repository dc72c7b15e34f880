#pragma once
// A main window, service link and going-on-line stand-in for the Modbus
// layer's tests. It records what the layer shows, keeps the on-line state
// the way the real code does, and runs the waits: each wait delivers what
// the kit has to deliver (deliver()) and, while the time passes without
// its condition, lets the watchdog tick once a second on a FakeClock.
#include "EventPump.h"
#include "ModbusConnection.h"

#include <functional>
#include <string>
#include <vector>

namespace kv::shell::test {

class FakeModbusHost : public ModbusHost {
public:
    // Settings, flags.
    ModbusSerialSettings settings;
    bool debug = false;
    bool was_online = false;
    bool instrument_mismatch = false;
    bool param_xfr_in_progress = false;
    bool ignore_value_click = false;
    bool online = false;       // mnuLive checked
    bool portEnabled = false;  // comport.enabled
    bool servicePortOpen = false;
    bool linkBusy = false;
    bool timerEnabled = false;
    bool toolsEnabled = true;
    int pointer = 0;
    int commsStatus = 1;
    int progress = 0;
    int openCloseResult = 2;  // what OpenCloseComm answers when it opens
    // QuickConnect: its answer, and whether it finds another model.
    bool quickConnectResult = true;
    bool quickConnectMismatch = false;
    bool instrumentAnswersP770 = true;

    // Records.
    std::vector<std::string> statusMessages;
    std::vector<std::string> enteredValues;  // "P770(1,1)=3"
    std::vector<int> commsStatusHistory;
    bool linkBusyAtEnterNewValue = false;
    int toggles = 0;
    int quickConnects = 0;
    bool linkBusyWhileServiceClosedAndEnabled = false;

    // Wiring by the test.
    std::function<void()> deliver;   // delivers the kit's completions (one pump round)
    std::function<bool()> idle;      // nothing more will arrive without time passing
    ModbusConnection* connection = nullptr;
    kv::FakeClock clock{1000};
    std::int64_t lastTick = 0;
    bool* pendingFlag = nullptr;  // the connection's, for the tests' checks
    int watchdogTicks = 0;       // ticks run while the timer was enabled
    int ticksAtEndOfOperation = -1;  // when the progress was first cleared

    // The watchdog ticks for the time that has passed.
    void passTime(std::int64_t ms) {
        clock.advance(ms);
        while (clock.nowMs() - lastTick >= 1000) {
            lastTick += 1000;
            if (timerEnabled && connection) {
                ++watchdogTicks;
                connection->Timer2_Timer();
            }
        }
    }


    void UpdateStatusMsg(const std::string& m) override { statusMessages.push_back(m); }
    void IndicateCommsStatus(CommsStatus s) override {
        commsStatus = s;
        commsStatusHistory.push_back(s);
    }
    void CommsRelatedToolsEnable(bool on) override { toolsEnabled = on; }
    void SetMousePointer(MousePointer p) override { pointer = p; }
    void UpdateProgress(int p) override {
        progress = p;
        if (p == 0 && ticksAtEndOfOperation < 0) ticksAtEndOfOperation = watchdogTicks;
    }
    void WaitAndAllowEvents(double secs, std::function<bool()> done = {}) override {
        const auto total = static_cast<std::int64_t>(secs * 1000);
        std::int64_t waited = 0;
        for (int guard = 0; guard < 100000; ++guard) {
            if (done && done()) return;
            if (deliver) deliver();
            if (done && done()) return;
            if (!idle || idle()) {
                // Nothing arrives any more: the rest of the time passes.
                passTime(total - waited);
                return;
            }
        }
        (void)waited;
    }

    ModbusSerialSettings modbusSettings() const override { return settings; }
    bool debugMode() const override { return debug; }
    bool wasOnline() const override { return was_online; }
    bool instrumentMismatch() const override { return instrument_mismatch; }
    void setInstrumentMismatch(bool on) override { instrument_mismatch = on; }
    kv::ReplyOutcome writeAndWait(const std::string& name, int point, int mark, const std::string& value,
                                  double secs, const std::string& sentStatus) override {
        linkBusyAtEnterNewValue = linkBusy;
        enteredValues.push_back(name + "(" + std::to_string(point) + "," + std::to_string(mark) + ")=" + value);
        UpdateStatusMsg(sentStatus);
        param_xfr_in_progress = true;
        WaitAndAllowEvents(secs, [this] {
            if (instrumentAnswersP770) param_xfr_in_progress = false;
            return !param_xfr_in_progress;
        });
        const bool answered = !param_xfr_in_progress;
        param_xfr_in_progress = false;
        return answered ? kv::ReplyOutcome::Accepted : kv::ReplyOutcome::NoReply;
    }
    bool ignoreValueClick() const override { return ignore_value_click; }
    void setIgnoreValueClick(bool on) override { ignore_value_click = on; }
    void setPortEnabled(bool on) override { portEnabled = on; }
    int OpenCloseComm() override {
        servicePortOpen = false;
        if (!portEnabled) return 3;
        if (connection && connection->kit().serial.deviceOpen()) return 0;  // the kit holds the device
        servicePortOpen = openCloseResult == 2;
        return openCloseResult;
    }
    void setLinkBusy(bool on) override { linkBusy = on; }
    bool QuickConnect(bool) override {
        ++quickConnects;
        if (online) return true;
        if (quickConnectMismatch) {
            instrument_mismatch = true;
            return false;
        }
        if (!quickConnectResult) return false;
        online = true;
        portEnabled = true;
        servicePortOpen = true;
        linkBusy = false;
        commsStatus = 3;
        return true;
    }
    // The off-line half of the switch (the only one these tests reach).
    void ToggleConnection(bool) override {
        ++toggles;
        if (online) {
            online = false;
            portEnabled = false;
            servicePortOpen = false;
            linkBusy = false;
            commsStatus = 1;
            toolsEnabled = true;
            pointer = 0;
        }
    }
    bool isOnline() const override { return online; }
    void setOnline(bool checked) override { online = checked; }
    void setModbusTimerEnabled(bool on) override { timerEnabled = on; }

    // One consistent off-line state: nothing open, nothing pending.
    bool consistentlyOffline() const {
        return !online && !portEnabled && !servicePortOpen && !linkBusy && !timerEnabled && commsStatus == 1 &&
               toolsEnabled && pointer == 0 && pendingFlag && !*pendingFlag && connection &&
               !connection->kit().serial.deviceOpen();
    }
};

} // namespace kv::shell::test
