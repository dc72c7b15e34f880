#pragma once
// Message-pumping waits. The system waits for instrument replies inside
// serial receive handlers and timer handlers, where Qt will not re-enter the
// same slot; so a wait here does the work itself: it processes Qt events,
// drains the serial port and runs the 500 ms main tick when it is due,
// until a condition holds or a monotonic time limit passes.
//
// A wait inside the tick itself (the wake-up sequence of a packet time-out,
// a box the tick shows) runs the later ticks as they fall due, so the link's
// countdowns keep the 500 ms rhythm through it.
#include <cstdint>
#include <functional>

namespace kv {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;  // monotonic milliseconds
    // Called by a wait between two pump rounds; a real clock yields the CPU
    // briefly, a fake clock advances time instead.
    virtual void idle() = 0;
};

class SteadyClock final : public Clock {
public:
    std::int64_t nowMs() const override;
    void idle() override;
};

// A clock tests drive: idle() advances by a fixed step, so a 20 s time-out
// runs in milliseconds.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t stepMs = 10) : step_(stepMs) {}
    std::int64_t nowMs() const override { return now_; }
    void idle() override { now_ += step_; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_ = 0;
    std::int64_t step_;
};

class EventPump {
public:
    static constexpr int kMainTickMs = 500;

    explicit EventPump(Clock& clock);

    Clock& clock() { return clock_; }

    // Reads whatever the serial port holds and feeds the receive path.
    void setSerialDrain(std::function<void()> drain) { drain_ = std::move(drain); }
    // The main window's 500 ms tick (status message count-down, link tick).
    void setMainTick(std::function<void()> tick) { tick_ = std::move(tick); }
    // Whether Qt events are processed during a pump round (off in pure tests).
    void setProcessQtEvents(bool on) { processQt_ = on; }

    // One round: Qt events, serial drain, the main tick if due.
    void pumpOnce();
    // Runs the main tick when 500 ms have passed since the last one. Used by
    // the main window's timer too, so the tick keeps one rhythm whether or
    // not a wait is running. A tick that falls due during a wait inside the
    // tick runs there, down to kMaxTickDepth ticks inside one another.
    void tickIfDue();
    static constexpr int kMaxTickDepth = 4;
    // Pumps until done() returns true (-> true) or timeoutMs passes (-> false).
    bool waitUntil(const std::function<bool()>& done, std::int64_t timeoutMs);
    // Pumps for the whole time.
    void waitFor(std::int64_t ms);

private:
    Clock& clock_;
    std::function<void()> drain_;
    std::function<void()> tick_;
    bool processQt_ = true;
    int tickDepth_ = 0;
    bool inDrain_ = false;
    std::int64_t lastTick_;
};

} // namespace kv
