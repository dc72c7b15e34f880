// The link against the simulator in-process: a fake port, the fake clock,
// and every fault of the simulator ending in the state the link promises.
#include "InstrumentSim.h"
#include "LinkFixture.h"
#include "TempFolder.h"

#include <ErrorReporter.h>

#include <deque>
#include <filesystem>

using namespace kv;
using namespace kv::test;
using kv::sim::InstrumentSim;

namespace {

// Couples the link to the simulator in one process. A frame the link writes is fed to the
// simulator at once, inside the write, but the answer only queues in pieces. It reaches the link
// when the pump runs the serial drain, so a test sees no reply until something pumps.
class LinkSim : public LinkFixture {
protected:
    InstrumentSim sim;
    std::deque<std::string> pieces;  // what the simulator sent, one read each
    kvtest::TempFolder folder;

    void SetUp() override {
        LinkFixture::SetUp();
        // The prm order gives the table index the tests use: P001 is dc[1] and P010 is value(3,
        // ...). The 32 points of P001 are the limit that the out-of-table test steps over.
        const auto model = folder.write(
            "model.cfg",
            "[Info]\r\nproduct_name=Testmodel\r\nsoftware_version=1.30\r\nboot_version=1.00\r\n"
            "nr_of_params=5\r\n[Params]\r\nprm1=P001\r\nprm2=P005\r\nprm3=P010\r\nprm4=P999\r\nprm5=P020\r\n"
            "[P001]\r\nnr_of_points=32\r\nnr_of_marks=2\r\nunits=m\r\n[P005]\r\n"
            "[P010]\r\nnr_of_points=2\r\nnr_of_marks=20\r\nmapPTM=1\r\n[P999]\r\n[P020]\r\n");
        ASSERT_TRUE(sim.loadDefinition(model));
        port.onWrite = [this](const std::string& b) { sim.feed(b); };
        sim.setOutput([this](const std::string& b) { pieces.push_back(b); });
        // One piece per drain, so a reply sent in several pieces is also read in several steps.
        // DrainPort runs even when nothing is queued.
        pump.setSerialDrain([this] {
            if (!pieces.empty()) {
                port.inject(pieces.front());
                pieces.pop_front();
            }
            link->DrainPort();
        });
        goOnline();
    }

    // The parameter editor's commit: send, then wait up to 3 s for the reply.
    bool commit(const char* name, int point, int mark, const char* value) {
        PARAMVALUE p;
        p.name = FixedText(name, 20);
        p.point = static_cast<std::int16_t>(point);
        p.mark = static_cast<std::int16_t>(mark);
        p.value = FixedText(value, 20);
        // Set before sending, because the wait below ends when the link clears this flag.
        st.transfer.param_xfr_in_progress = true;
        if (!link->EnterNewValue(p)) return false;
        pump.waitUntil([this] { return !st.transfer.param_xfr_in_progress; }, 3000);
        // True means that an answer ended the exchange, not that the instrument took the value; a
        // flag still set means the 3 s ran out.
        return !st.transfer.param_xfr_in_progress;
    }
    bool read(const char* name, int point, int mark) {
        PARAMVALUE p;
        p.name = FixedText(name, 20);
        p.point = static_cast<std::int16_t>(point);
        p.mark = static_cast<std::int16_t>(mark);
        st.transfer.param_xfr_in_progress = true;
        link->RequestValue(p);
        pump.waitUntil([this] { return !st.transfer.param_xfr_in_progress; }, 3000);
        return !st.transfer.param_xfr_in_progress;
    }
    // A status read as the identification does it (3 ticks).
    void statusRead(const char* reg) { link->PutsComQvrt(9, std::string("\\50\\") + reg + "\\", 3); }
};

} // namespace

TEST_F(LinkSim, ValueWriteAndReadRoundTripWithExactFrames) {
    sim.setStatus("S002", "1");
    ASSERT_TRUE(commit("P001", 2, 1, "12.5"));
    const std::string write = Frame("\\11\\P001\\2\\1\\\\12.5\\");
    EXPECT_EQ(port.written, write);
    EXPECT_EQ(sim.framesReceived().back(), write);
    EXPECT_EQ(sim.value("P001", 2, 1), "12.5");
    EXPECT_EQ(value(1, 2, 1), FixedText("12.5", 20));
    sim.setValue("P010", 2, 7, "3");
    // The port collects all it is given; emptied here so that the next check sees the read frame
    // alone.
    port.written.clear();
    ASSERT_TRUE(read("P010", 2, 7));
    // A read puts point and mark in one field, 2:7, where the write above gave each its own.
    EXPECT_EQ(port.written, Frame("\\1\\P010\\2:7\\\\\\"));
    EXPECT_EQ(value(3, 2, 7), FixedText("3", 20));
    // In run mode the instrument keeps its value and says so.
    sim.setStatus("S002", "0");
    // Still true, as the refusal is also an answer; it carries the old 12.5, which stays in the
    // table.
    ASSERT_TRUE(commit("P001", 2, 1, "99"));
    EXPECT_EQ(value(1, 2, 1), FixedText("12.5", 20));
}

TEST_F(LinkSim, SilenceForGoodDropsTheLinkAfterTwoTimedRequests) {
    sim.applyFault("silence=all");
    statusRead("S000");
    EXPECT_TRUE(ui.shown.empty());
    statusRead("S001");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, ServiceLink::kNoResponse);
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(status.text[3], "OffLine");
}

TEST_F(LinkSim, SilenceForOneRequestIsForgiven) {
    for (const char* fault : {"silence=1", "drop=1", "badchecksum=1"}) {
        sim.applyFault("clear");
        sim.applyFault(fault);
        statusRead("S000");
        // A reply with a bad checksum counts as no reply, so all three faults give the same single
        // time-out. The next good reply sets the count back to 0.
        EXPECT_EQ(st.wire.timeout_count, 1) << fault;
        statusRead("S001");
        EXPECT_EQ(st.wire.timeout_count, 0) << fault;
        EXPECT_EQ(st.status.inst_revision, "1.30") << fault;
        EXPECT_TRUE(ui.shown.empty()) << fault;
        EXPECT_TRUE(tools.checked("mnuLive")) << fault;
    }
}

TEST_F(LinkSim, CommitWithoutAnswerEndsByTheEditorsWait) {
    sim.setStatus("S002", "1");
    sim.applyFault("badchecksum=1");
    const auto t0 = clock.nowMs();
    EXPECT_FALSE(commit("P001", 1, 1, "5"));
    EXPECT_GE(clock.nowMs() - t0, 3000);
    EXPECT_TRUE(defs.dc[1].values.empty());
    EXPECT_TRUE(tools.checked("mnuLive"));  // value requests count no time-outs
}

TEST_F(LinkSim, RepliesThatStillArrive) {
    for (const char* fault : {"lowercase", "echo", "stray=@@noise", "split=3"}) {
        sim.applyFault("clear");
        sim.applyFault(fault);
        // Emptied each round, so that the name must come from this round's reply.
        st.status.inst_product_name.clear();
        statusRead("S000");
        EXPECT_EQ(st.status.inst_product_name, "Testmodel") << fault;
        EXPECT_EQ(st.wire.timeout_count, 0) << fault;
        EXPECT_TRUE(st.comport.rxbuffer.empty()) << fault;
    }
    // With a local echo the echo is dropped, the reply handled, once.
    sim.applyFault("clear");
    sim.applyFault("echo");
    sim.setValue("P001", 1, 1, "4");
    ASSERT_TRUE(read("P001", 1, 1));
    EXPECT_EQ(editor.updates.size(), 1u);
}

TEST_F(LinkSim, ReplyAtAnotherPointNeverWritesOutsideTheTable) {
    sim.applyFault("pointoffset=1");
    sim.setValue("P001", 1, 1, "8");
    // Point 1 is asked for, and the offset of 1 makes the reply name point 2.
    ASSERT_TRUE(read("P001", 1, 1));
    EXPECT_EQ(value(1, 2, 1), FixedText("8", 20));  // stored where the reply says
    ErrorReporter::clearHistory();
    // Removes the value just stored at point 2, so an empty table proves that the next reply
    // stored nothing.
    defs.dc[1].values.clear();
    // The rejected reply does not end the exchange, so the read waits out its 3 s and returns
    // false.
    EXPECT_FALSE(read("P001", 32, 1));  // the reply names point 33
    EXPECT_TRUE(defs.dc[1].values.empty());
    EXPECT_EQ(ErrorReporter::history().size(), 1u);
}

TEST_F(LinkSim, LineCutMidFrameEndsOffLine) {
    sim.applyFault("cut=1");
    statusRead("S000");
    EXPECT_EQ(st.status.inst_product_name, "Testmodel");
    statusRead("S001");  // half a reply, then nothing
    EXPECT_FALSE(st.comport.rxbuffer.empty());
    EXPECT_EQ(st.status.inst_revision, "");
    // The cut reply was the first time-out; this silent request is the second in a row and drops
    // the link.
    statusRead("S011");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, ServiceLink::kNoResponse);
    EXPECT_FALSE(tools.checked("mnuLive"));
}

TEST_F(LinkSim, KeepAliveIsAnsweredWithTheMode) {
    sim.setStatus("S002", "1");
    // Starts at the other mode, so the 1 checked below can only come from the answer.
    st.status.run_cal_mode = 0;
    // At 0 the next tick sends the keep-alive, with no need to run the countdown.
    st.wire.keepalive_ticks = 0;
    link->CommTimer();
    // CommTimer only sends; this pass of the pump brings the queued answer in.
    pump.pumpOnce();
    EXPECT_EQ(port.written, Frame("\\10\\"));
    EXPECT_EQ(st.status.run_cal_mode, 1);
    EXPECT_TRUE(st.wire.keepalive_sent);
}
