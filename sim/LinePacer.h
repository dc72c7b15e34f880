#pragma once
// One direction of a serial line: bytes queued for it leave at the pace of a
// given baud rate, 10 bits a byte (start bit, 8 data bits, stop bit), each
// due when its stop bit ends. A queued piece may ask for a pause after the
// byte before it. With baud 0 the line takes no time and only the pauses
// remain. Times are microseconds of any monotonic clock.
#include <cstdint>
#include <deque>
#include <string>

namespace kv::sim {

class LinePacer {
public:
    explicit LinePacer(int baud = 0) { setBaud(baud); }
    void setBaud(int baud);
    int baud() const { return baud_; }

    // Queues bytes that reach the line at nowUs, at the earliest gapUs after
    // the last byte queued before them.
    void push(const std::string& bytes, std::int64_t nowUs, std::int64_t gapUs = 0);
    // The bytes that are due at nowUs, in order; they leave the queue.
    std::string take(std::int64_t nowUs);
    // Puts bytes taken but not delivered back at the front, due at once.
    void giveBack(const std::string& bytes, std::int64_t nowUs);
    // Microseconds until the next byte is due (0 when one is due now), -1
    // when nothing waits.
    std::int64_t untilNextUs(std::int64_t nowUs) const;
    bool empty() const { return queue_.empty(); }

private:
    struct Byte {
        char c;
        std::int64_t dueUs;
    };
    // When the last queued byte has left the line.
    std::int64_t lineFreeUs() const;

    int baud_ = 0;
    // Bytes sent back to back since runStartUs_: their times are worked out
    // from the start of the run, so they never drift.
    std::int64_t runStartUs_ = 0;
    std::int64_t runBytes_ = 0;
    std::deque<Byte> queue_;
};

} // namespace kv::sim
