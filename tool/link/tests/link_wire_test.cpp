// The owner of the wire against the simulator in-process: requests that
// come while a paced frame goes out or a reply is awaited wait their turn
// (periodic ones skip it), what each exchange returns, and the quiet-line
// wait before a transfer's start. Every case checks the bytes the port
// carried: no frame begins before the one before it has ended.
#include "TransferFixture.h"
#include "WireRecord.h"

using namespace kv;
using namespace kv::test;

namespace {

PARAMVALUE value(const std::string& name, int point = 1, int mark = 1, const std::string& v = {}) {
    PARAMVALUE p;
    p.name = FixedText(name, PARAMVALUE::kNameLen);
    p.point = static_cast<std::int16_t>(point);
    p.mark = static_cast<std::int16_t>(mark);
    p.value = v;
    return p;
}

class LinkWireTest : public TransferFixture {
protected:
    RecordingEditor editor;
    // Runs once, from the first tick at which when() holds.
    std::function<bool()> when;
    std::function<void()> act;

    void SetUp() override {
        TransferFixture::SetUp();
        link->setEditor(&editor);
        pump.setMainTick([this] {
            link->CommTimer();
            if (act && when && when()) {
                auto a = std::move(act);
                act = nullptr;
                a();
            }
        });
    }

    // What the port carried since the fixture went on-line.
    kvtest::WireRecord wire() const { return kvtest::readWireRecord(port.written); }
    std::vector<std::string> payloads() const {
        std::vector<std::string> out;
        for (const auto& f : wire().frames) out.push_back(kvtest::framePayload(f));
        return out;
    }
    void expectNoSplice() const {
        const auto w = wire();
        EXPECT_TRUE(w.spliced.empty()) << w.spliced.size() << " frames cut into, first: " << w.spliced.front();
        EXPECT_EQ(sim.framesRejected(), 0);
    }
};

// Run mode: an auto-refresh read goes out a character each 0.1 s. A page
// read asked for meanwhile (nested in the paced frame's waits) says that it
// waits, runs right after the frame and gets its value.
TEST_F(LinkWireTest, AUserReadDuringAPacedReadRunsRightAfterIt) {
    st.status.run_cal_mode = 0;
    sim.setValue("P005", 1, 1, "3");
    ReplyOutcome nested = ReplyOutcome::NotSent;
    when = [this] { return link->wire().pacing(); };
    act = [&] { nested = link->wire().readAndWait(value("P005"), 2.0); };
    link->PacedRequestValue(value("P001", 2, 1), LinkWire::Asker::Periodic);
    runFor(3000);
    EXPECT_EQ(nested, ReplyOutcome::Accepted);
    EXPECT_TRUE(status.saw(LinkWire::kWaitingTurn));
    EXPECT_EQ(payloads(), (std::vector<std::string>{"\\1\\P001\\2\\1\\\\", "\\1\\P005\\1\\1\\\\"}));
    EXPECT_EQ(defs.dc[2].values.get(1, 1), FixedText("3", 20));
    EXPECT_EQ(defs.dc[1].values.get(2, 1), FixedText(CellValue("P001", 2, 1), 20));
    expectNoSplice();
}

// The mode switch of the Hand Programmer tool during a paced read: sent
// once after the frame, answered, no time-out counted.
TEST_F(LinkWireTest, TheModeSwitchDuringAPacedReadFollowsIt) {
    st.status.run_cal_mode = 0;
    when = [this] { return link->wire().pacing(); };
    act = [&] { modes->RunCalToggle(); };
    link->PacedRequestValue(value("P001", 1, 1), LinkWire::Asker::Periodic);
    runFor(3000);
    EXPECT_EQ(st.status.run_cal_mode, 1);
    EXPECT_EQ(count("\\60\\S002\\1\\"), 1);
    EXPECT_EQ(st.wire.timeout_count, 0);
    expectNoSplice();
}

// A sequence started in the pauses of a paced frame (a wake-up due at a
// tick) waits for the frame, which keeps its pace, never cut off nor
// hurried: the instrument gets the whole frame, then the wake-up characters.
TEST_F(LinkWireTest, APacedFrameBeforeANestedSequenceGoesOutWhole) {
    const std::string frame = BuildPacket(9, "\\1\\P001\\1\\1\\\\");
    when = [this] { return link->wire().pacing(); };
    bool woke = false;
    act = [&] {
        link->WakeupProduct();
        woke = true;
    };
    link->PutsComPaced(frame, 1.0);  // a character each second: far longer than a wake-up
    EXPECT_TRUE(woke);
    const std::string& sent = port.written;
    const std::size_t at = sent.find(frame);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(sent.substr(at + frame.size()), std::string(5, CR) + ESC);
    expectNoSplice();
}

// Periodic traffic skips a turn the wire cannot give: an auto-refresh read
// and the keep-alive due while a write awaits its reply send nothing.
TEST_F(LinkWireTest, PeriodicTrafficSkipsABusyWire) {
    sim.applyFault("silence=1");
    bool tried = false;
    when = [this] { return st.transfer.param_xfr_in_progress; };
    act = [&] {
        tried = true;
        st.wire.keepalive_ticks = 0;  // due at the next tick
        link->RequestValue(value("P005"), LinkWire::Asker::Periodic);
        link->PacedRequestValue(value("P005"), LinkWire::Asker::Periodic);
    };
    EXPECT_EQ(link->wire().writeAndWait(value("P001", 1, 1, "4"), 3.0), ReplyOutcome::NoReply);
    EXPECT_TRUE(tried);
    EXPECT_EQ(payloads(), std::vector<std::string>{"\\11\\P001\\1\\1\\\\4\\"});
    EXPECT_FALSE(st.wire.keepalive_sent);
    // Free again: the next one goes.
    link->RequestValue(value("P005"), LinkWire::Asker::Periodic);
    EXPECT_EQ(payloads().back(), "\\1\\P005\\1\\1\\\\");
}

// What an exchange returns, and that it alone marks a request in flight.
TEST_F(LinkWireTest, EachExchangeReturnsItsOutcome) {
    const struct {
        const char* name;
        std::function<void()> before;
        ReplyOutcome want;
    } cases[] = {
        {"answered", [] {}, ReplyOutcome::Accepted},
        {"refused by the reply display", [this] { editor.accepts = false; }, ReplyOutcome::Refused},
        {"silent", [this] { sim.applyFault("silence=1"); }, ReplyOutcome::NoReply},
        {"port not in use", [this] { st.comport.enabled = false; }, ReplyOutcome::NotSent},
        {"port lost while waiting",
         [this] {
             sim.applyFault("silence=1");
             when = [this] { return st.transfer.param_xfr_in_progress; };
             act = [this] { port.lose("gone"); };
         },
         ReplyOutcome::LinkLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        goOnline();
        editor.accepts = true;
        sim.applyFault("clear");
        c.before();
        bool flagDuringWait = false;
        if (!act) {
            when = [] { return true; };
            act = [&] { flagDuringWait = st.transfer.param_xfr_in_progress; };
        }
        EXPECT_EQ(link->wire().writeAndWait(value("P001", 2, 1, "4.5"), 3.0), c.want);
        if (c.want == ReplyOutcome::NoReply) {
            EXPECT_TRUE(flagDuringWait);  // a request in flight
        }
        EXPECT_FALSE(st.transfer.param_xfr_in_progress);
        EXPECT_FALSE(link->wire().busy());
        act = nullptr;
        runFor(1000);  // a lost port goes off-line at the next tick
    }
    // A value that cannot travel: refused with a box, nothing sent.
    goOnline();
    const auto sent = port.written;
    EXPECT_EQ(link->wire().writeAndWait(value("P001", 1, 1, "a\\b"), 3.0), ReplyOutcome::NotSent);
    EXPECT_TRUE(shown(ServiceLink::kValueNotSendable));
    EXPECT_EQ(port.written, sent);
}

// Only the reply for the parameter asked about answers an exchange: a reply
// to an earlier read that arrives meanwhile is stored, and the wait goes on.
TEST_F(LinkWireTest, AnotherParametersReplyDoesNotAnswerTheExchange) {
    link->RequestValue(value("P005"));
    sim.applyFault("silence=1");  // the write that follows
    EXPECT_EQ(link->wire().writeAndWait(value("P001", 1, 1, "4"), 3.0), ReplyOutcome::NoReply);
    EXPECT_EQ(defs.dc[2].values.get(1, 1), FixedText("1", 20));  // P005's reply came during the wait
}

// A request nested in an exchange's wait waits for that exchange to end
// (here by its limit), never the other way round: the outer one still gets
// its own outcome once control returns to it.
TEST_F(LinkWireTest, ANestedExchangeWaitsForTheOneInFlight) {
    sim.applyFault("silence=1");
    ReplyOutcome nested = ReplyOutcome::NotSent;
    std::int64_t nestedAt = -1, outerAt = clock.nowMs();
    when = [this] { return st.transfer.param_xfr_in_progress; };
    act = [&] {
        nested = link->wire().writeAndWait(value("P005", 1, 1, "2"), 3.0);
        nestedAt = clock.nowMs();
    };
    EXPECT_EQ(link->wire().writeAndWait(value("P001", 1, 1, "4"), 2.0), ReplyOutcome::NoReply);
    EXPECT_EQ(nested, ReplyOutcome::Accepted);
    EXPECT_GE(nestedAt - outerAt, 2000);
    EXPECT_EQ(payloads(), (std::vector<std::string>{"\\11\\P001\\1\\1\\\\4\\", "\\11\\P005\\1\\1\\\\2\\"}));
    expectNoSplice();
}

// The quiet-line wait before a transfer's start. It runs only while the
// tail of an upload into memory that ended at its first "E" record may
// still come, and only that tail's records count: not the replies to the
// program's own requests, not noise.
class QuietLine : public LinkWireTest {
protected:
    std::int64_t lastTailMs = -1;
    std::int64_t startSentMs = -1;
    bool watchStart = false;

    void SetUp() override {
        LinkWireTest::SetUp();
        st.status.s004_features[1] = false;  // no mode switch around the transfers
        auto deliver = clock.onIdle;
        // A record that comes while no upload takes it, or while the next
        // start waits: the tail of the one before.
        clock.onIdle = [this, deliver] {
            const bool waiting = st.transfer.xfer_state != XFER_PARAMS_FROM_INSTRUMENT || (watchStart && startSentMs < 0);
            const bool tail = !pieces.empty() && waiting &&
                              (pieces.front().find("\\30\\") != std::string::npos ||
                               pieces.front().find("\\31\\") != std::string::npos);
            deliver();
            if (tail) lastTailMs = clock.nowMs();
        };
        port.onWrite = [this](const std::string& b) {
            if (watchStart && startSentMs < 0 && b == Frame("\\20\\20\\0\\")) startSentMs = clock.nowMs();
            sim.feed(b);
        };
    }

    // An upload into memory; once it has ended (at its first E record),
    // then() runs at once, as a command given right then would.
    void uploadIntoMemoryThen(std::function<void()> then) {
        auto once = std::make_shared<bool>(true);
        host.loader = [this, then, once](const std::string& f) {
            const int r = files->LoadParams(f);
            if (*once) {
                *once = false;
                then();
            }
            return r;
        };
        modes->UploadAllParams();
        ASSERT_TRUE(runUntilIdle());
    }
    void startAnUpload() {
        watchStart = true;
        startUploadToFile(dir / "next.prm");
    }
};

TEST_F(QuietLine, NothingIsAddedOnAQuietLine) {
    // An upload that ended with its end record leaves no tail.
    startUploadToFile(dir / "first.prm");
    ASSERT_TRUE(runUntilIdle());
    const auto t0 = clock.nowMs();
    startAnUpload();
    EXPECT_EQ(startSentMs, t0);
    // Nor after a tail that has come whole, however soon the start.
    uploadIntoMemoryThen([] {});
    runFor(100);
    const auto t1 = clock.nowMs();
    startSentMs = -1;
    startAnUpload();
    EXPECT_EQ(startSentMs, t1);
    ASSERT_TRUE(runUntilIdle());
}

TEST_F(QuietLine, AStartWaitsForTheTailOnly) {
    // The first E record (packet 49) ends the upload; the instrument sends
    // one more record of the block and loses the rest: nothing tells the
    // program that no more comes, so it waits kQuietLineMs after the last
    // record, and no longer. Its own units write answered meanwhile does not
    // start the wait again.
    sim.applyFault("packetpause=50");
    uploadIntoMemoryThen([this] {
        runFor(300);
        EXPECT_EQ(link->wire().writeAndWait(value("P005", 1, 1, "1"), 3.0), ReplyOutcome::Accepted);
        startAnUpload();
    });
    ASSERT_GE(lastTailMs, 0);
    ASSERT_GE(startSentMs, 0);
    EXPECT_GE(startSentMs - lastTailMs, PacketTransfers::kQuietLineMs);
    EXPECT_LE(startSentMs - lastTailMs, PacketTransfers::kQuietLineMs + 50);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(dir / "next.prm"), ExpectedUpload(ModelSpecs(), [this](const std::string& n, int p, int m) {
                  return sim.value(n, p, m);
              }));
}

TEST_F(QuietLine, NoiseDoesNotStretchTheWait) {
    // Ten stray characters a second on the line all the time.
    auto deliver = clock.onIdle;
    std::int64_t nextNoise = 0;
    clock.onIdle = [this, deliver, nextNoise]() mutable {
        deliver();
        if (clock.nowMs() >= nextNoise && port.isOpen()) {
            nextNoise = clock.nowMs() + 100;
            port.inject("#");
            link->CommEvents(2);
        }
    };
    sim.applyFault("packetpause=50");
    uploadIntoMemoryThen([this] { startAnUpload(); });
    ASSERT_GE(startSentMs, 0);
    EXPECT_LE(startSentMs - lastTailMs, 1000);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(std::filesystem::exists(dir / "next.prm"));
}

} // namespace
