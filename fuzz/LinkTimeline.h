#pragma once
// The link rig (testsupport/LinkRig.h) on a fake port, driven by one input
// as a timeline, for the receive-path targets, and the invariants every run
// of the link keeps.
//
// The input: byte 0 picks the transfer state (0..7); byte 1 holds flags (bit
// 0 on-line, bit 1 program mode, bit 2 the instrument reports its mode, bit 3
// an upload goes to a file, bit 4 the keep-alive is due at the first tick);
// then one event per op byte:
//   below 0xC0   the next (op % 64) + 1 input bytes arrive at the port
//   0xC0..0xEF   a command of the target (a request a window makes); the
//                next byte is its argument
//   0xF0..0xFF   (op - 0xEF) link ticks pass (500 ms each)
// The events are taken by whoever runs: the top level, or the wait the link
// or a command is in (every round of a wait takes the next event, as the
// instrument answering or a user clicking while the program waits). Link
// ticks are capped per input (kMaxTicks): waits then end by their own time
// limits, measured on the fake clock.
//
// Invariants, checked after every top-level event:
//  - The receive buffer never holds more than was received: at every read
//    of the port it is what remained of the buffer at the read before
//    (cut at the front), with or without the bytes that read gave, and
//    once the receive event has been handled it holds no whole frame.
//  - The Communication Monitor log keeps its bound: at most 4096 characters
//    and the last message; every message shows as sent, STX as "SOM\".
//  - Every frame written parses back (type 09, good checksum, fields the
//    frame reader takes) and holds no second STX: no frame starts inside
//    another; between frames only the wake-up characters (CR, ESC) go out.
//    A frame the pacer is still sending is checked when its CR has gone.
//  - Every frame received is handled exactly once and in order
//    (FrameLedger): the bytes of each read of the port (outside an echo
//    profile's reception) are cut into frames here on their own (STX to the
//    first CR after it, text before an STX thrown away, a read dropped while
//    the buffer holds twice the input size); the frames the link shows as
//    received ("rx:") are exactly those, in that order, less only frames the
//    link itself sent before (the echo of its own frame); and once an event
//    is handled the link's receive buffer is exactly the rest those rules
//    leave.
#include "FuzzSupport.h"

#include <CommMonitorLog.h>
#include <ErrorReporter.h>
#include <LogCategories.h>
#include <LinkRig.h>

#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kv::fuzz {

// The port the link reads, watched: at every read the receive buffer must be
// what remained of it at the read before, cut at the front, with or without
// what that read gave.
class WatchedPort final : public ForwardingSerialPort {
public:
    WatchedPort(FakeSerialPort& port, const std::string& rxbuffer)
        : ForwardingSerialPort(port), fake_(port), rx_(rxbuffer) {}

    // Where the written bytes stood each time the link closed the port.
    bool close() override
    {
        const bool wasOpen = inner_.isOpen();
        const bool closed = inner_.close();
        if (wasOpen && closed) closedAt_.push_back(fake_.written.size());
        return closed;
    }
    bool closedAt(std::size_t position) const
    {
        return std::find(closedAt_.begin(), closedAt_.end(), position) != closedAt_.end();
    }

    std::string readAll() override
    {
        checkBuffer();
        std::string chunk = inner_.readAll();
        before_ = rx_;
        read_ = chunk;
        if (onRead) onRead(chunk);
        return chunk;
    }

    // Each read's bytes, before the link takes them.
    std::function<void(const std::string&)> onRead;

    void checkBuffer() const
    {
        KV_FUZZ_CHECK(endsWith(before_ + read_, rx_) || endsWith(before_, rx_));
    }

private:
    static bool endsWith(const std::string& s, const std::string& tail)
    {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
    FakeSerialPort& fake_;
    const std::string& rx_;
    std::string before_, read_;
    std::vector<std::size_t> closedAt_;
};

// The receive path's frames as the cutting rules give them, on their own:
// what was read, cut into frames; what the link shows as received must be
// those frames, each once, in order.
class FrameLedger {
public:
    // A read of the port outside an echo profile's reception.
    void received(const std::string& chunk, int inBufferSize)
    {
        if (buffer_.size() < 2u * static_cast<std::size_t>(inBufferSize)) buffer_ += chunk;
        while (!buffer_.empty()) {
            const std::size_t stx = buffer_.find(STX);
            if (stx == std::string::npos) {
                buffer_.clear();
                break;
            }
            buffer_.erase(0, stx);
            const std::size_t cr = buffer_.find(CR, 1);
            if (cr == std::string::npos) break;
            expected_.push_back(buffer_.substr(0, cr + 1));
            buffer_.erase(0, cr + 1);
        }
    }
    // A frame the link shows as received; written: what the link has sent.
    void handled(const std::string& frame, const std::string& written)
    {
        while (!expected_.empty() && expected_.front() != frame) {
            KV_FUZZ_CHECK(written.find(expected_.front()) != std::string::npos);  // else lost
            expected_.erase(expected_.begin());
        }
        KV_FUZZ_CHECK(!expected_.empty());  // else handled twice, or never received
        expected_.erase(expected_.begin());
    }
    // At the top level every frame cut has been handled (or was an echo).
    void settle(const std::string& rxbuffer, const std::string& written)
    {
        for (const std::string& f : expected_) KV_FUZZ_CHECK(written.find(f) != std::string::npos);
        expected_.clear();
        KV_FUZZ_CHECK(rxbuffer == buffer_);
    }

private:
    std::string buffer_;
    std::vector<std::string> expected_;
};

// The Communication Monitor's log, checked at every message; remembers the
// last frame received (the one the link is handling).
class WatchedMonitor final : public MonitorSink {
public:
    void addMonitorLine(const std::string& msg) override
    {
        log_.addMonitorLine(msg);
        std::string shown;
        for (char c : msg) {
            if (c == STX) shown += "SOM\\";
            else shown += c;
        }
        shown += '\n';
        const std::string& text = log_.text();
        KV_FUZZ_CHECK(log_.lastAdded() == shown);
        KV_FUZZ_CHECK(text.size() >= shown.size() &&
                      text.compare(text.size() - shown.size(), shown.size(), shown) == 0);
        KV_FUZZ_CHECK(text.size() <= CommMonitorLog::kMaxChars + shown.size());
        KV_FUZZ_CHECK(!log_.lastCleared() || text == shown);
        if (msg.rfind("rx:", 0) == 0) {
            lastReceived_ = msg.substr(3);
            if (onReceived) onReceived(lastReceived_);
        }
    }
    std::function<void(const std::string&)> onReceived;
    const std::string& lastReceived() const { return lastReceived_; }

private:
    CommMonitorLog log_;
    std::string lastReceived_;
};

// The fields of a service frame, read here on their own: STX, "09", the
// payload, two hexadecimal digits that make the sum of everything between
// STX and CR a multiple of 256, CR. Fields are the payload's texts between
// backslashes (field 0 is what comes before the first). False when the
// frame is not such a frame.
inline bool SplitFrame(std::string_view frame, std::vector<std::string>& fields)
{
    fields.clear();
    if (frame.size() < 6 || frame.front() != STX || frame.back() != CR) return false;
    if (frame.substr(1, 2) != "09") return false;
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    const int hi = hex(frame[frame.size() - 3]), lo = hex(frame[frame.size() - 2]);
    if (hi < 0 || lo < 0) return false;
    unsigned sum = static_cast<unsigned>(hi * 16 + lo);
    for (std::size_t k = 1; k + 3 < frame.size(); ++k) sum += static_cast<unsigned char>(frame[k]);
    if (sum % 256 != 0) return false;
    const std::string_view payload = frame.substr(3, frame.size() - 6);
    std::size_t at = 0;
    for (;;) {
        const std::size_t bs = payload.find('\\', at);
        fields.emplace_back(payload.substr(at, bs == std::string_view::npos ? std::string_view::npos : bs - at));
        if (bs == std::string_view::npos) break;
        at = bs + 1;
    }
    return true;
}

// libFuzzer takes a run that allocates more than it frees for a possible
// leak: it runs the input again and then scans the whole heap, up to a
// thousand times in every worker process, which halved the executions of the
// receive-path targets. Whatever a run leaves for the next must therefore be
// in its steady state before the first run: the error reporter's history full
// (each line logged then takes the oldest line's place) and the name indexes
// of the model built (a run on a copy then finds them, instead of building
// them anew).
inline void FillErrorHistory()
{
    for (std::size_t i = 0; i < ErrorReporter::kHistoryLimit; ++i)
        ErrorReporter::log(lcPlatform(), "fuzz: history filled before the first run");
}

inline void IndexNames(const Definitions& defs)
{
    defs.dc.findByName("");
    defs.dc_factory.findByName("");
}

// The link rig and the input's timeline. A target adds what it attaches
// and its commands.
class LinkTimeline {
public:
    static constexpr int kMaxTicks = 48;
    // Commands run inside a command's wait down to this depth.
    static constexpr int kMaxCommandDepth = 2;

    using Command = std::function<void(int command, uint8_t argument)>;
    // What a target may build once and keep across runs (windows attached
    // to the link hold references to it); reset() before each run.
    using Shared = test::LinkRig::Surroundings;

    LinkTimeline(Definitions& defs, const uint8_t* data, std::size_t size, Shared* shared = nullptr)
        : data_(data), size_(size), at_(2), rig_(&defs, shared), st_(rig_.st), port_(fake_, st_.comport.rxbuffer)
    {
        static const bool quiet = [] {
            QLoggingCategory::setFilterRules(QStringLiteral("kv.*=false"));
            FillErrorHistory();
            return true;
        }();
        (void)quiet;
        rig_.host.display = "Fuzz 100";
        rig_.wire(port_, pump_);
        rig_.wireTransfers();
        rig_.link->setMonitor(&monitor_);
        port_.onRead = [this](const std::string& chunk) {
            if (st_.transfer.xfer_state != XFER_ECHO_PROFILE) ledger_.received(chunk, st_.comport.InBufferSize);
        };
        monitor_.onReceived = [this](const std::string& frame) {
            if (st_.transfer.xfer_state != XFER_ECHO_PROFILE) ledger_.handled(frame, fake_.written);
        };
        st_.window_flags[WF_COMM_MONITOR] = true;
        pump_.setProcessQtEvents(false);
        pump_.setSerialDrain([this] { drain(); });
        pump_.setMainTick([this] {
            if (ticks_ >= kMaxTicks) return;
            ++ticks_;
            rig_.link->CommTimer();
        });
    }
    // The link goes before the port and clock it runs on.
    ~LinkTimeline() { rig_.unwire(); }

    ServiceLink& link() { return *rig_.link; }
    void setCommand(int count, Command command)
    {
        commands_ = count;
        command_ = std::move(command);
    }
    // Bytes a target's request sends that are not a service frame (an echo
    // measurement's request forms): accepted whole where a frame may start.
    void allowRequest(std::string bytes)
    {
        if (!bytes.empty() && std::find(allowed_.begin(), allowed_.end(), bytes) == allowed_.end())
            allowed_.push_back(std::move(bytes));
    }
    // Run after every top-level event, beside the link's own invariants.
    std::function<void()> afterEvent;

    // Opens the port and sets the state bytes 0 and 1 give.
    void start()
    {
        rig_.link->setPortUse(true);
        rig_.link->OpenCloseComm();
        const uint8_t flags = size_ > 1 ? data_[1] : 0;
        // Through the link, the connection's one owner: on-line or not, then
        // the mode the instrument last reported.
        rig_.link->setConnection((flags & 1) ? ConnectionState::OnlineRun : ConnectionState::Offline);
        rig_.link->setInstrumentMode(static_cast<std::int16_t>((flags >> 1) & 1));
        st_.status.s004_features[1] = flags & 4;
        st_.transfer.upload_to_file = flags & 8;
        if (flags & 16) st_.wire.keepalive_ticks = 0;
        const std::string file = (WorkFolder() / "transfer.dat").string();
        WriteFile(file, ":10000000AB\r\n:10001000CD\r\n");
        st_.transfer.xfer_file_name = file;
        st_.transfer.xfer_state = static_cast<std::int16_t>((size_ > 0 ? data_[0] : 0) % 8);
        // The states a caller starts; the others are reached inside a transfer.
        const int s = st_.transfer.xfer_state;
        if (s == XFER_PARAMS_FROM_INSTRUMENT || s == XFER_PARAMS_TO_INSTRUMENT || s == XFER_FLASH_FROM_INSTRUMENT ||
            s == XFER_FLASH_TO_INSTRUMENT)
            rig_.packets->InitPackets();
        checkAll();
    }

    // Runs the timeline to its end at the top level.
    void run()
    {
        while (at_ < size_) {
            step(false);
            checkAll();
        }
    }

    // The link's invariants at the top level.
    void checkAll()
    {
        port_.checkBuffer();
        const std::string& rx = st_.comport.rxbuffer;
        // A handled receive event leaves no whole frame behind.
        KV_FUZZ_CHECK(rx.empty() || (rx.front() == STX && rx.find(CR, 1) == std::string::npos));
        KV_FUZZ_CHECK(rx.size() <= 2u * static_cast<std::size_t>(st_.comport.InBufferSize) + 64);
        checkWritten();
        ledger_.settle(rx, fake_.written);
        if (afterEvent) afterEvent();
    }

private:
    // One event of the timeline; nested: taken by a wait's round.
    void step(bool nested)
    {
        const uint8_t op = data_[at_++];
        if (op >= 0xF0) {
            const int n = op - 0xEF;
            if (nested) {
                clock_.advance(std::int64_t{n} * EventPump::kMainTickMs);
            } else {
                for (int i = 0; i < n; ++i) {
                    clock_.advance(EventPump::kMainTickMs);
                    pump_.tickIfDue();
                }
            }
            return;
        }
        if (op >= 0xC0) {
            const uint8_t argument = at_ < size_ ? data_[at_++] : 0;
            if (!command_ || commands_ <= 0 || depth_ >= kMaxCommandDepth) return;
            ++depth_;
            command_((op - 0xC0) % commands_, argument);
            --depth_;
            return;
        }
        const std::size_t n = std::min<std::size_t>(op % 64 + 1, size_ - at_);
        const std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        // At the top level the port tells the link, as a real port does; in
        // a wait the bytes wait for the wait's drain.
        if (nested)
            fake_.inject(bytes);
        else
            fake_.deliver(bytes);
    }

    // A round of a wait: the next event, then what the pump's drain does.
    void drain()
    {
        if (at_ < size_) step(true);
        rig_.link->DrainPort();
    }

    // Every frame written since the last check: STX, no other STX, CR; it
    // parses back. Between frames only the wake-up characters.
    void checkWritten()
    {
        const std::string& w = fake_.written;
        static const bool verbose = std::getenv("KV_FUZZ_VERBOSE") != nullptr;  // KV_FUZZ_VERBOSE=1: what went out
        if (verbose) {
            std::string shown;
            for (char c : w.substr(checked_)) shown += c == STX ? std::string("<STX>") : c == CR ? std::string("<CR>\n") : c == ESC ? std::string("<ESC>") : std::string(1, c);
            std::fprintf(stderr, "written (%zu of %zu): %s\n", checked_, w.size(), shown.c_str());
        }
        std::vector<std::string> fields;
        std::array<std::string, 11> parsed;
        while (checked_ < w.size()) {
            const char c = w[checked_];
            if (c == CR || c == ESC) {
                ++checked_;
                continue;
            }
            const auto other = std::find_if(allowed_.begin(), allowed_.end(), [&](const std::string& r) {
                return w.compare(checked_, r.size(), r) == 0;
            });
            if (other != allowed_.end()) {
                checked_ += other->size();
                continue;
            }
            // A measurement request cut short where the port closed: its
            // form may start with several STX, so the cut is where the
            // port closed, not at the next STX.
            // One the pacer is still sending is checked once whole.
            std::size_t cutAt = 0;
            bool goingOut = false;
            for (const std::string& r : allowed_) {
                std::size_t n = 0;
                while (n + 1 < r.size() && checked_ + n < w.size() && w[checked_ + n] == r[n]) ++n;
                if (n > 0 && port_.closedAt(checked_ + n)) cutAt = std::max(cutAt, n);
                if (checked_ + n == w.size() && rig_.link->wire().pacing()) goingOut = true;
            }
            if (goingOut) break;
            if (cutAt > 0) {
                checked_ += cutAt;
                continue;
            }
            KV_FUZZ_CHECK(c == STX);
            const std::size_t cr = w.find(CR, checked_ + 1);
            const std::size_t stx = w.find(STX, checked_ + 1);
            if (cr == std::string::npos && stx == std::string::npos && rig_.link->wire().pacing()) {
                // A paced frame still going out: the pacer sends the rest
                // on later rounds; it is checked once whole.
                break;
            }
            if (cr == std::string::npos || stx < cr) {
                // A frame cut short: only where the port was closed while
                // it went out (the rest of it never does).
                const std::size_t cut = std::min(stx, w.size());
                KV_FUZZ_CHECK(port_.closedAt(cut));
                checked_ = cut;
                continue;
            }
            const std::string_view frame = std::string_view(w).substr(checked_, cr + 1 - checked_);
            KV_FUZZ_CHECK(SplitFrame(frame, fields));
            int index = 0;
            KV_FUZZ_CHECK(ParseMT09(frame, parsed, index));
            // The frame reader's fields between the backslashes (its last is the checksum).
            for (std::size_t k = 1; k + 1 < fields.size() && k < parsed.size(); ++k) KV_FUZZ_CHECK(parsed[k] == fields[k]);
            checked_ = cr + 1;
        }
    }

    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_;
    test::LinkRig rig_;
    LinkState& st_;
    FakeSerialPort fake_;
    WatchedPort port_;
    FakeClock clock_{250};  // coarse: a wait ends after few rounds
    EventPump pump_{clock_};
    WatchedMonitor monitor_;
    FrameLedger ledger_;
    Command command_;
    std::vector<std::string> allowed_;
    int commands_ = 0;
    int depth_ = 0;
    int ticks_ = 0;
    std::size_t checked_ = 0;
};

} // namespace kv::fuzz
