// The owner of the wire: paced sequences, held frames, turns and exchanges.
#include "LinkWire.h"

#include "ServiceLink.h"

#include <ErrorReporter.h>
#include <EventPump.h>
#include <LogCategories.h>

#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <cmath>

namespace kv {

namespace {
// Rounds to the nearest millisecond instead of cutting off: 0.1 s gives 100, and 1.0006 s gives
// 1001 where a plain cast would give 1000.
std::int64_t toMs(double secs) { return static_cast<std::int64_t>(std::llround(secs * 1000.0)); }
} // namespace

LinkWire::LinkWire(ServiceLink& link) : link_(link) {}

// Defined here and not in the header because unique_ptr needs the complete QTimer to destroy it,
// and the header has only a forward declaration of that class.
LinkWire::~LinkWire() = default;

// An echo profile has a transfer state of its own but does not count as a packet transfer here.
// The window flag is tested too, so the result stays true while that flag is set even after
// xfer_state has gone idle.
bool LinkWire::transferRunning() const {
    const auto& st = link_.state();
    const auto x = st.transfer.xfer_state;
    return (x != XFER_IDLE && x != XFER_ECHO_PROFILE) || st.window_flags[WF_PACKET_TRANSFER];
}

std::int64_t LinkWire::now() const { return link_.pump().clock().nowMs(); }

// Port use can be withdrawn while the port itself is still open, so both are asked. Any wait that
// pumps events can change either, which is why callers ask again after waiting.
bool LinkWire::usable() const { return link_.state().comport.enabled && link_.port().isOpen(); }

void LinkWire::expectEchoProfile() {
    auto& wire = link_.state().wire;
    wire.echo_msg_ticks = 15;
    wire.echo_ticks = 40;
}

void LinkWire::stopEchoWait() { link_.state().wire.echo_ticks = 0; }

void LinkWire::restartKeepAlive() { link_.state().wire.keepalive_ticks = 200; }

void LinkWire::setKeepaliveSent(LinkState& st, bool sent) { st.wire.keepalive_sent = sent; }

void LinkWire::setQuietTimeouts(bool on) { link_.state().wire.quiet_timeout = on; }

// ---------------------------------------------------------------- frames

void LinkWire::write(const std::string& frame) {
    // Written now, the frame would land between two characters of the sequence. It is queued
    // instead and finishSequence() sends it, so a return from here does not mean that the frame
    // has left.
    if (pacer_.active) {
        heldFrames_.push_back(frame);
        return;
    }
    link_.writeFrame(frame);
}

void LinkWire::poll() {
    // polling_ turns a nested call away. A step is written before pacer_.next moves on, so a call
    // from inside that write would send the same step a second time.
    if (polling_ || !pacer_.active) return;
    polling_ = true;
    if (!link_.port().isOpen()) {
        // The port is gone: nothing more of the sequence, nor of what waited for it.
        heldFrames_.clear();
        finishSequence();
        polling_ = false;
        return;
    }
    while (pacer_.active) {
        if (pacer_.next >= pacer_.steps.size()) {
            finishSequence();
            break;
        }
        if (now() < pacer_.dueMs) break;
        const Step& s = pacer_.steps[pacer_.next];
        if (!s.bytes.empty()) {
            if (s.raw) link_.port().write(s.bytes);
            else link_.writeFrame(s.bytes);
        }
        ++pacer_.next;
        // The next step is timed from the moment this one went out, not from when it was due, so a
        // late round stretches the sequence and does not squeeze characters together. With 100 ms
        // steps, a character due at 1000 but sent at 1040 puts the next at 1140. After the last
        // step the wait is 0 and the loop comes round once more to finish.
        pacer_.dueMs = now() + (pacer_.next < pacer_.steps.size() ? pacer_.steps[pacer_.next].waitBeforeMs : 0);
    }
    polling_ = false;
    armTimer();
}

void LinkWire::armTimer() {
    // Without an event loop there is nothing to run a timer; the waits poll.
    if (!QCoreApplication::instance()) return;
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { poll(); });
    }
    if (!pacer_.active) {
        timer_->stop();
        return;
    }
    const std::int64_t left = pacer_.dueMs - now();
    // Held between 1 and 1000 ms. Firing before the step is due is expected: poll() then sends
    // nothing and arms the timer again, so a step due in 2500 ms is reached in several rounds.
    timer_->start(static_cast<int>(left < 1 ? 1 : (left > 1000 ? 1000 : left)));
}

void LinkWire::finishPaced() {
    if (!pacer_.active) return;
    // At most one frame: it ends within its own length.
    link_.pump().waitUntil(
        [this] {
            poll();
            return !pacer_.active;
        },
        kTurnLimitMs);
}

void LinkWire::finishSequence() {
    // Cleared first, so that from here on write() sends directly and does not queue behind a
    // sequence that is over.
    pacer_.active = false;
    pacer_.steps.clear();
    pacer_.next = 0;
    // The reply limit of a paced request starts here, when its sequence ends, and not when its
    // first character went out. An owner already closed or already stamped is left as it is.
    if (pacer_.owner && !pacer_.owner->closed && pacer_.owner->sentAtMs < 0) pacer_.owner->sentAtMs = now();
    pacer_.owner = nullptr;
    // The frames that came meanwhile follow the sequence, in their order.
    std::vector<std::string> held;
    // Taken out of the member before writing, so that the loop runs over a list nothing else can
    // add to.
    held.swap(heldFrames_);
    for (const auto& f : held) link_.writeFrame(f);
}

void LinkWire::runSequence(std::vector<Step> steps) {
    auto& pump = link_.pump();
    // A sequence already going out (this call is nested in its wait) ends
    // first, at its own pace.
    finishPaced();
    if (steps.empty() || pacer_.active) {
        if (pacer_.active) ErrorReporter::log(kv::lcLink(), "Paced send: the sequence before it did not end - not sent");
        return;
    }
    std::int64_t total = 0;
    for (const auto& s : steps) total += s.waitBeforeMs;
    pacer_.steps = std::move(steps);
    pacer_.next = 0;
    pacer_.active = true;
    // The number tells this sequence from a later one. If ours ends and a handler starts another
    // within the same wait, mine() turns false and the wait returns although the pacer is active
    // again.
    const std::uint64_t seq = ++pacer_.sequence;
    pacer_.dueMs = now() + pacer_.steps.front().waitBeforeMs;
    // The exchange registered for this request learns when it has left.
    pacer_.owner = cur_ && cur_->sentAtMs < 0 ? cur_ : nullptr;
    auto mine = [this, seq] { return pacer_.active && pacer_.sequence == seq; };
    poll();
    pump.waitUntil(
        [&] {
            poll();
            return !mine();
        },
        total + kPacedMarginMs);
    // Should the clock stall, the rest still goes out at its pace (the
    // timer and every later pump round send it); it is never hurried.
    if (mine()) ErrorReporter::log(kv::lcLink(), "Paced send: still going out after its length - left to its timer");
}

void LinkWire::writePaced(const std::string& text, double delaySecs) {
    if (text.empty()) return;
    const std::int64_t delay = toMs(delaySecs);
    std::vector<Step> steps;
    // The first character waits like the others, so a frame of 12 characters at 0.1 s takes 1.2 s.
    steps.reserve(text.size());
    for (char c : text) steps.push_back({std::string(1, c), delay, false});
    runSequence(std::move(steps));
}

void LinkWire::wakeUp() {
    std::vector<Step> steps;
    // The first CR goes at once, the other four and the ESC 100 ms apart. The last step has no
    // bytes and only keeps the wire for its second, which makes 4 x 100 + 100 + 1000 = 1500 ms in
    // all.
    for (int i = 0; i < 5; ++i) steps.push_back({std::string(1, CR), i == 0 ? 0 : 100, true});
    steps.push_back({std::string(1, ESC), 100, true});
    steps.push_back({std::string(), 1000, true});
    runSequence(std::move(steps));
}

// ---------------------------------------------------------------- turns

bool LinkWire::settle() {
    if (!cur_) return false;
    Exchange& e = *cur_;
    bool over = e.replied || !usable();
    // Until the request has left, sentAtMs is -1 and neither the condition nor the limit is looked
    // at; otherwise a condition already true could end the exchange before it was sent. Sent at
    // 5000 with a limit of 3000, it is over from 8000 on.
    if (!over && e.sentAtMs >= 0)
        over = (e.answered && e.answered()) || now() - e.sentAtMs >= e.limitMs;
    if (over) close(e);
    return !over;
}

void LinkWire::close(Exchange& e) {
    if (cur_ == &e) cur_ = nullptr;
    // An exchange can be closed by its reply or by settle() and once more by end(). This test
    // keeps the second call from entering it in givenUp_ after all.
    if (e.closed) return;
    e.closed = true;
    // Status exchanges carry no name and are not remembered. Nor is a request that never left, or
    // one whose port has gone.
    if (!e.replied && !e.name.empty() && e.sentAtMs >= 0 && usable())
        givenUp_.push_back({e.name, now() + kLateAnswerMs});
}

bool LinkWire::busy() {
    // Polling first lets a sequence with nothing left to send finish now, instead of being
    // reported as busy for another round.
    poll();
    if (pacer_.active) return true;
    return settle();
}

bool LinkWire::awaitTurn(Asker who) {
    // Periodic traffic stays off the wire while a transfer or a parameter
    // exchange holds the program busy.
    if (who == Asker::Periodic &&
        (link_.state().transfer.param_xfr_in_progress || link_.state().transfer.xfer_state != XFER_IDLE)) {
        qCDebug(lcLink) << "transfer running: periodic request skipped";
        return false;
    }
    if (!busy()) return true;
    if (who == Asker::Periodic) {
        qCDebug(lcLink) << "link busy: periodic request skipped";
        return false;
    }
    if (!usable()) return false;
    link_.indicators().UpdateStatusMsg(kWaitingTurn);
    qCDebug(lcLink) << "link busy: request waits its turn";
    link_.pump().waitUntil([this] { return !busy() || !usable(); }, kTurnLimitMs);
    // The wait can end because the wire is free, the port has gone or the limit has passed. The
    // port is asked about first, since busy() is also false once the port is gone and that must
    // not count as a turn won.
    if (!usable()) return false;
    if (busy()) {
        ErrorReporter::log(kv::lcLink(), "A request waited its turn in vain - not sent");
        link_.indicators().UpdateStatusMsg(kTurnGivenUp);
        return false;
    }
    return true;
}

void LinkWire::begin(Exchange& e) {
    if (busy()) {
        // Callers take their turn first (awaitTurn, with nothing pumped
        // between); should one not have, the new exchange takes the wire and
        // the one in flight runs into its own limit.
        ErrorReporter::log(kv::lcLink(), "An exchange began while another was in flight");
    }
    // Only a pointer is kept, often to a local of the caller, so the owner has to call end()
    // before its record goes out of scope.
    cur_ = &e;
}

void LinkWire::end(Exchange& e) {
    close(e);
    // The sequence may outlast its exchange. Without this, finishSequence() would write the sent
    // time into a record that no longer exists.
    if (pacer_.owner == &e) pacer_.owner = nullptr;
}

// ---------------------------------------------------------------- reads not waited for

void LinkWire::expectAnswer(const std::string& name, std::int64_t limitMs) {
    // There is one such record. While it is awaited, a further request leaves it alone, since a
    // reset would lose its name and sent time.
    if (cur_ == &expect_) return;
    expect_ = Exchange{};
    expect_.name = WireTrim(name);
    expect_.limitMs = limitMs;
    if (expect_.name.empty()) {
        // The count is taken before the request goes out, so only a later frame answers: with 41
        // seen, the 42nd ends the wait.
        const std::uint64_t seen = framesReceived_;
        expect_.answered = [this, seen] { return framesReceived_ > seen; };
    }
    begin(expect_);
}

void LinkWire::requestSent() {
    // A request still going out character by character is stamped by finishSequence(), so it is
    // passed over here.
    if (cur_ != &expect_ || pacer_.owner == &expect_ || expect_.sentAtMs >= 0) return;
    expect_.sentAtMs = now();
}

bool LinkWire::lateAnswer(const std::string& name) {
    // Entries are added at the end with the same lifetime, so the oldest expires first and looking
    // at the front is enough.
    const std::int64_t t = now();
    while (!givenUp_.empty() && givenUp_.front().untilMs <= t) givenUp_.pop_front();
    const std::string key = WireTrim(name);
    for (auto it = givenUp_.begin(); it != givenUp_.end(); ++it) {
        if (it->name != key) continue;
        // One answer uses up one entry: after two given-up requests for a parameter, two late
        // answers are dropped and the third is taken as current.
        givenUp_.erase(it);
        return true;
    }
    return false;
}

void LinkWire::portOpened() { givenUp_.clear(); }

// ---------------------------------------------------------------- exchanges

ReplyOutcome LinkWire::valueExchange(const std::string& payload, const std::string& name, bool paced,
                                     double limitSecs, Asker who, const std::string& sentStatus) {
    auto& st = link_.state();
    // Nothing but the transfer's own requests goes out between its packets.
    if (who != Asker::Transfer && transferRunning()) {
        if (who == Asker::User) link_.indicators().UpdateStatusMsg(kTransferRunning);
        return ReplyOutcome::NotSent;
    }
    // The port and the transfer state are asked about again after awaitTurn(), because its wait
    // pumps events in which the port may go or a transfer begin.
    if (!usable() || !awaitTurn(who) || !usable() || (who != Asker::Transfer && transferRunning()))
        return ReplyOutcome::NotSent;
    Exchange e;
    e.name = WireTrim(name);
    e.limitMs = toMs(limitSecs);
    begin(e);
    st.transfer.param_xfr_in_progress = true;
    st.wire.keepalive_sent = false;
    const std::string frame = BuildPacket(9, payload);
    if (paced) {
        writePaced(frame, 0.1);
    } else {
        write(frame);
    }
    // An unpaced frame gets its start time here. A paced one normally has it from finishSequence()
    // already and keeps it.
    if (e.sentAtMs < 0 && !e.closed) e.sentAtMs = now();
    if (!sentStatus.empty()) link_.indicators().UpdateStatusMsg(sentStatus);
    link_.pump().waitUntil(
        [&] {
            poll();
            if (cur_ == &e) settle();
            return e.closed;
        },
        e.limitMs + kPacedMarginMs);
    end(e);
    // A transfer begun meanwhile keeps the program busy.
    if (!transferRunning()) st.transfer.param_xfr_in_progress = false;
    ReplyOutcome r = ReplyOutcome::NoReply;
    // A reply that has arrived counts even if the port went away afterwards, so it is looked at
    // before the port.
    if (e.replied) r = e.accepted ? ReplyOutcome::Accepted : ReplyOutcome::Refused;
    else if (!usable()) r = ReplyOutcome::LinkLost;
    qCDebug(lcLink).noquote() << "exchange" << QString::fromStdString(e.name) << outcomeName(r);
    return r;
}

ReplyOutcome LinkWire::writeAndWait(PARAMVALUE pv, double limitSecs, Asker who, const std::string& sentStatus) {
    if (!IsWireSafe(pv.value)) {
        link_.ui().message(ServiceLink::kValueNotSendable, link_.state().app_title, MsgButtons::Ok, MsgIcon::Warning);
        return ReplyOutcome::NotSent;
    }
    pv.value = link_.definitions().decsep.CDecSepExt(pv.value);
    return valueExchange(BuildValueRequest(link_.definitions(), pv, true), pv.name, false, limitSecs, who, sentStatus);
}

ReplyOutcome LinkWire::readAndWait(const PARAMVALUE& pv, double limitSecs, Asker who, const std::string& sentStatus) {
    const bool paced = link_.state().status.run_cal_mode != 1;
    return valueExchange(BuildValueRequest(link_.definitions(), pv, false), pv.name, paced, limitSecs, who, sentStatus);
}

void LinkWire::timedRequest(const std::string& frame, int ticks) {
    auto& st = link_.state();
    if (!awaitTurn(Asker::User)) {
        ErrorReporter::log(kv::lcLink(), "Timed request not sent (the link stayed busy): " + wireText(frame).toStdString());
        return;
    }
    Exchange e;
    // What answers it: a status read or write names its register, a read
    // its parameter.
    std::array<std::string, 11> f;
    int fields = 0;
    ParseMT09(frame, f, fields);
    const int cmd = WireCommand(f[1]);
    // Field 1 is the command and field 2 what it asks about: a register for 50 and 60, a parameter
    // for 1 and 11. Any other command leaves both keys empty, and the receive path's replyflag
    // then serves as the answer.
    if (cmd == 50 || cmd == 60) e.statusReg = f[2];
    else if (cmd == 1 || cmd == 11) e.name = WireTrim(f[2]);
    const bool anyFrame = e.statusReg.empty() && e.name.empty();
    auto answered = [&st, &e, anyFrame] {
        return e.replied || st.wire.reply_ticks <= 0 || (anyFrame && st.comport.replyflag) || !st.comport.enabled;
    };
    e.answered = answered;
    // Four ticks more than reply_ticks gets, so that the link tick normally runs its count out
    // before the exchange's own limit: 20 ticks give a limit of 24.
    e.limitMs = static_cast<std::int64_t>(ticks + 4) * EventPump::kMainTickMs;
    begin(e);
    write(frame);
    e.sentAtMs = now();
    st.wire.reply_ticks = static_cast<std::int16_t>(ticks);
    st.wire.reply_pending = true;
    link_.pump().waitUntil(
        [&] {
            poll();
            if (cur_ == &e) settle();
            return e.closed;
        },
        e.limitMs + kPacedMarginMs);
    end(e);
    if (e.replied || (anyFrame && st.comport.replyflag)) return;
    if (!answered()) {
        // The link tick did not run (the link is not active): end the wait
        // the way its time-out would have, without counting it.
        ErrorReporter::log(kv::lcLink(), "PutsComQvrt: no link tick during the reply wait of " + wireText(frame).toStdString());
        st.wire.reply_pending = false;
        st.wire.reply_ticks = 0;
    }
}

bool LinkWire::replyFits(bool status, const std::string& key) const {
    if (!cur_) return true;
    // An exchange that names a register takes only that register. One waiting for a parameter
    // takes no status reply at all, and one that names neither takes any.
    if (status) return cur_->statusReg.empty() ? cur_->name.empty() : cur_->statusReg == key;
    return cur_->name.empty() ? cur_->statusReg.empty() : cur_->name == WireTrim(key);
}

bool LinkWire::valueReply(const std::string& name, bool accepted) {
    if (!cur_ || cur_->name.empty()) return false;
    if (WireTrim(name) != cur_->name) return true;  // another parameter's answer: the exchange waits on
    Exchange& e = *cur_;
    e.replied = true;
    e.accepted = accepted;
    close(e);
    // The exchange's own flag; a transfer's stays (no reply ends a transfer).
    if (&e != &expect_ && !transferRunning()) link_.state().transfer.param_xfr_in_progress = false;
    return true;
}

void LinkWire::statusReply(const std::string& reg) {
    // The last test matters when reg is empty: it would otherwise equal the unset register of a
    // value exchange and end it.
    if (!cur_ || cur_->statusReg != reg || cur_->statusReg.empty()) return;
    cur_->replied = true;
    close(*cur_);
}

// ---------------------------------------------------------------- holds

LinkWire::Hold::Hold(LinkWire& wire, std::function<bool()> answered, std::int64_t limitMs) : wire_(wire) {
    ex_.answered = std::move(answered);
    ex_.limitMs = limitMs;
    wire_.begin(ex_);
}

// The wire points at ex_ while the hold lasts, so the record must be withdrawn before it is
// destroyed, on every way out of the owner's scope.
LinkWire::Hold::~Hold() { wire_.end(ex_); }

void LinkWire::Hold::sent() {
    if (ex_.sentAtMs < 0 && !ex_.closed) ex_.sentAtMs = wire_.now();
}

} // namespace kv
