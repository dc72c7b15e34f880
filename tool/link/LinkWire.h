#pragma once
// The one owner of the service port's send side: every frame the program
// sends passes through it, one at a time, and every "send a request and
// wait for its answer" is one exchange it runs and whose outcome it returns.
//
// Two things keep the wire:
//   - a paced sequence going out character by character (a run-mode read,
//     a run-mode measure request, the wake-up sequence);
//   - an exchange: a request sent and its answer awaited (a value written or
//     read, a status register read, the run/program switch, a measurement,
//     the pause after the units request of a full upload).
// While either is in flight the wire is busy. A request that finds it busy
// waits its turn (Asker::User: bounded, events keep running, the status bar
// says so) or skips this turn (Asker::Periodic: auto-refresh, gauge poll,
// keep-alive). The packet transfers' own frames (block requests, blocks,
// ends) never wait: the instrument is waiting for them; while a paced
// sequence is going out they are held and written right after its last
// character.
//
// Re-entrancy. The program has one thread and its waits pump events, so any
// handler can run inside any wait, and a request that has to wait its turn
// is always nested inside the wait of the one holding the wire. Nothing the
// waiting request needs may therefore depend on the holder's own code
// running on; so both kinds of business end by events alone:
//   - the pacer sends the next character from whatever wait is pumping
//     (poll(), run by every pump round through ServiceLink::DrainPort and by
//     the wire's own waits) and from a timer of its own, which every event
//     loop runs (a message box's or a file dialog's too), so a paced
//     sequence goes on at its own pace under any window and never leaves
//     the rest of its characters at once;
//   - an exchange ends when its answer arrives (the receive path reports
//     value replies through valueReply(); others have a condition), when its
//     limit has passed since its request left (measured on the clock, not
//     by its owner's loop), or when port use is withdrawn. Its owner reads
//     the outcome from its own record whenever its wait gets control back.
// A read whose answer is expected but not waited for (auto-refresh, the
// keep-alive) holds the wire too, until its answer or its reply time-out:
// on a two-wire line the next frame would otherwise meet the answer. An
// answer that comes after its request was given up (a late answer) is
// dropped: it neither ends a later wait nor changes a value.
// Guards: pacing (a sequence in flight) holds back whole frames (write())
// and makes other senders wait; cur_ (the exchange in flight) makes every
// request wait or skip; an exchange registers itself before its first byte
// goes out, so its answer cannot be taken by a request that slips in
// between its frame and its wait. Port use withdrawn (comport.enabled
// clear) ends every wait and every turn at once.
#include "ServiceFrame.h"

#include <ReplyOutcome.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace kv {

class ServiceLink;
struct LinkState;
struct PARAMVALUE;

class LinkWire {
public:
    enum class Asker {
        User,      // a command: waits its turn (bounded)
        Periodic,  // auto-refresh, gauge poll, keep-alive: skips a busy turn
        Transfer,  // a transfer's own request (a download's units write): as
                   // User, and the only one that goes out while a transfer runs
    };

    static constexpr const char* kWaitingTurn = "Waiting for the instrument to answer the previous request...";
    static constexpr const char* kTurnGivenUp = "The instrument link stayed busy - request not sent.";
    // Longest wait of a command for its turn: the longest exchange (the
    // 60 s reply wait of a master reset) with a paced frame before it.
    static constexpr std::int64_t kTurnLimitMs = 65000;
    // A paced sequence ends within its own length; this much more bounds
    // the wait for it should the clock stall.
    static constexpr std::int64_t kPacedMarginMs = 2000;
    // How long a read not waited for (auto-refresh, the keep-alive) holds
    // the wire for its answer, from the moment it has left.
    static constexpr std::int64_t kReadReplyMs = 3000;
    // How long the answer to a request given up is still told apart as a
    // late answer.
    static constexpr std::int64_t kLateAnswerMs = 10000;
    static constexpr const char* kTransferRunning = kTransferBusyText;

    explicit LinkWire(ServiceLink& link);
    ~LinkWire();
    LinkWire(const LinkWire&) = delete;
    LinkWire& operator=(const LinkWire&) = delete;

    // ---- Frames
    // A whole frame (or any text) through the link's frame writer: at once,
    // or right after the paced sequence going out.
    void write(const std::string& frame);
    // text one character at a time, delaySecs before each, each through the
    // frame writer; returns once the last character is out. A sequence
    // already going out finishes first.
    void writePaced(const std::string& text, double delaySecs);
    // The wake-up sequence: five CR with 0.1 s after each, then ESC and
    // 1 s; written straight to the port (no monitor line, no lastsent).
    void wakeUp();
    bool pacing() const { return pacer_.active; }
    // Sends what is due of the paced sequence; run by every pump round and
    // by the pacer's timer.
    void poll();
    // Waits (pumping) until the paced sequence going out has ended: the
    // frame in flight is finished before the port is closed.
    void finishPaced();

    // ---- Turns
    // Busy: a paced sequence is going out or an exchange awaits its answer.
    bool busy();
    // True when the wire is free now (after waiting, for a User); false
    // when the wire stayed busy, the asker was Periodic, or port use was
    // withdrawn meanwhile. The turn lasts until the caller's next pumping
    // wait: a caller sends or registers its exchange straight away.
    bool awaitTurn(Asker who);

    // ---- Reads not waited for
    // The request about to go out expects an answer: the value reply of
    // name, or (name empty) any frame the instrument sends. Registered once
    // the turn is ours and before the frame goes out; then requestSent().
    // It holds the wire until its answer or limitMs after it has left.
    void expectAnswer(const std::string& name, std::int64_t limitMs);
    void requestSent();
    // A frame has come from the instrument (not the echo of our own).
    void frameReceived() { ++framesReceived_; }
    // A value reply of name answers a request given up: drop it (true).
    bool lateAnswer(const std::string& name);
    // The port has been opened afresh: nothing sent before is awaited.
    void portOpened();
    // A packet transfer runs: no other request may go out.
    bool transferRunning() const;

    // ---- Exchanges
    // Write request (command 11) and the wait for its reply, limitSecs from
    // the moment the frame has left. pv.value is made instrument form. A
    // value that cannot travel is refused with a message box (NotSent).
    // sentStatus, when given, is shown once the request has gone out.
    ReplyOutcome writeAndWait(PARAMVALUE pv, double limitSecs, Asker who = Asker::User,
                              const std::string& sentStatus = {});
    // Read request (command 1), paced a character each 0.1 s unless the
    // instrument is in program mode; the wait as above.
    ReplyOutcome readAndWait(const PARAMVALUE& pv, double limitSecs, Asker who = Asker::User,
                             const std::string& sentStatus = {});
    // A request sent with a reply time-out of ticks link ticks (status
    // reads, the run/program switch, a read during identification): sent
    // once the turn is ours, then held until its answer arrives (the status
    // register or the parameter it names; any valid command frame when it
    // names neither), the link tick counts the time-out down, or port use is
    // withdrawn. Dropped when the turn does not come.
    void timedRequest(const std::string& frame, int ticks);

    // Whether a status reply (status true, key the register) or a value
    // reply (key the parameter) may end the wait of a timed request, as any
    // reply does while no exchange waits for a particular one. A late answer
    // to an earlier request does not answer the exchange in flight.
    bool replyFits(bool status, const std::string& key) const;
    // The receive path's report of a stored value reply; accepted is the
    // reply display's verdict. True when an exchange was in flight (it then
    // owns param_xfr_in_progress); false when none was.
    bool valueReply(const std::string& name, bool accepted);
    // The receive path's report of a status reply.
    void statusReply(const std::string& reg);

    // ---- Tick counts the callers of the link start and stop
    // An echo profile has been asked for: the link tick waits 40 ticks for
    // it, saying every 15 that it is still coming.
    void expectEchoProfile();
    // The echo profile is waited for no longer.
    void stopEchoWait();
    // The keep-alive count starts again: a frame after 200 quiet ticks.
    void restartKeepAlive();
    // Whether the last request out was the keep-alive, so that the reply
    // display takes its answer as no answer to a value request (its one
    // writer outside the link tick; st is the link's state).
    static void setKeepaliveSent(LinkState& st, bool sent);
    // While on, repeated reply time-outs neither show their message nor
    // take the program off-line (a Modbus instrument being identified).
    void setQuietTimeouts(bool on);

    // The wire's record of one exchange; its owner keeps it.
    struct Exchange {
        std::string name;                 // a value exchange: the parameter asked about
        std::string statusReg;            // a status exchange: the register asked about
        std::function<bool()> answered;   // another exchange: its answer has come
        std::int64_t limitMs = 0;         // from the moment the request has left
        std::int64_t sentAtMs = -1;
        bool replied = false;
        bool accepted = true;
        bool closed = false;
    };

    // An exchange whose answer is something else the instrument sends (an
    // echo profile), or a plain pause that keeps the wire (the pause after
    // the units request of a full upload). Register it before the request
    // goes out, call sent() once it has; it holds the wire until answered()
    // (null: never) or limitMs after sent().
    class Hold {
    public:
        Hold(LinkWire& wire, std::function<bool()> answered, std::int64_t limitMs);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        void sent();

    private:
        LinkWire& wire_;
        Exchange ex_;
    };

private:
    struct Step {
        std::string bytes;
        std::int64_t waitBeforeMs = 0;
        bool raw = false;  // straight to the port (wake-up characters)
    };
    struct Pacer {
        bool active = false;
        std::vector<Step> steps;
        std::size_t next = 0;
        std::int64_t dueMs = 0;
        std::uint64_t sequence = 0;   // the sequence going out (or last gone out)
        Exchange* owner = nullptr;    // the exchange whose request it is
    };

    ReplyOutcome valueExchange(const std::string& payload, const std::string& name, bool paced, double limitSecs,
                               Asker who, const std::string& sentStatus);
    // Closes the exchange in flight when it is over; true while it holds.
    bool settle();
    void begin(Exchange& e);
    void end(Exchange& e);
    // Closes an exchange; one whose request left and went unanswered is
    // remembered, so that its late answer is told apart.
    void close(Exchange& e);
    void runSequence(std::vector<Step> steps);
    void finishSequence();
    // The pacer's timer set for the next character due.
    void armTimer();
    bool usable() const;
    std::int64_t now() const;

    struct GivenUp {
        std::string name;
        std::int64_t untilMs = 0;
    };

    ServiceLink& link_;
    Pacer pacer_;
    std::vector<std::string> heldFrames_;  // whole frames waiting for the paced sequence
    bool polling_ = false;
    Exchange* cur_ = nullptr;
    Exchange expect_;                      // the read not waited for
    std::deque<GivenUp> givenUp_;          // requests whose answer may still come late
    std::uint64_t framesReceived_ = 0;
    std::unique_ptr<QTimer> timer_;
};

} // namespace kv
