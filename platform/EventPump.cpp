#include "EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

namespace kv {

std::int64_t SteadyClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::idle() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

EventPump::EventPump(Clock& clock) : clock_(clock), lastTick_(clock.nowMs()) {}

void EventPump::tickIfDue() {
    // Deeper than that only a tick that waits inside every tick would go.
    if (!tick_ || tickDepth_ >= kMaxTickDepth) return;
    const auto now = clock_.nowMs();
    if (now - lastTick_ < kMainTickMs) return;
    // Catch up by whole periods, but run the tick once: a late tick is one tick.
    lastTick_ += ((now - lastTick_) / kMainTickMs) * kMainTickMs;
    ++tickDepth_;
    // A copy: the tick may replace the handler (a window closing) while it runs.
    const auto tick = tick_;
    try {
        tick();
    } catch (...) {
        --tickDepth_;
        throw;
    }
    --tickDepth_;
}

void EventPump::pumpOnce() {
    if (processQt_ && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (drain_ && !inDrain_) {
        inDrain_ = true;
        try {
            drain_();
        } catch (...) {
            inDrain_ = false;
            throw;
        }
        inDrain_ = false;
    }
    tickIfDue();
}

bool EventPump::waitUntil(const std::function<bool()>& done, std::int64_t timeoutMs) {
    const auto start = clock_.nowMs();
    for (;;) {
        if (done && done()) return true;
        if (clock_.nowMs() - start >= timeoutMs) return done ? done() : false;
        pumpOnce();
        if (done && done()) return true;
        clock_.idle();
    }
}

void EventPump::waitFor(std::int64_t ms) { waitUntil(nullptr, ms); }

} // namespace kv
