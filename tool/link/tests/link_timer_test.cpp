// Port and send path and the 500 ms link tick, on a fake port and a fake clock.
#include "LinkFixture.h"

#include <ErrorReporter.h>

using namespace kv;
using namespace kv::test;

namespace {
class LinkTimer : public LinkFixture {};

struct ScriptedPackets final : PacketTransfer {
    int timeouts = 0;
    bool result = true;
    const Clock* clock = nullptr;  // when given, the time of each time-out is kept
    std::vector<std::int64_t> at;
    void SavePacketToDisk(const std::string&, const std::string&) override {}
    void SavePacketEnd(const std::string&) override {}
    void SaveBlkPacketToDisk(const std::array<std::string, 11>&) override {}
    void LoadNextPackets(const std::string&) override {}
    void LoadSamePackets() override {}
    void KillPacketMode() override {}
    bool FilesTimeout() override {
        ++timeouts;
        if (clock) at.push_back(clock->nowMs());
        return result;
    }
};
} // namespace

TEST_F(LinkTimer, OpenCloseCommResults) {
    st.comport.CommPort = 3;
    st.comport.enabled = false;
    EXPECT_EQ(link->OpenCloseComm(), COMM_DISABLED);
    st.comport.enabled = true;
    st.wire.reply_pending = true;
    st.wire.reply_ticks = 5;
    EXPECT_EQ(link->OpenCloseComm(), COMM_OPEN);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.commPort(), 3);
    EXPECT_EQ(st.comport.CommID, port.commId());
    EXPECT_FALSE(st.wire.reply_pending);
    EXPECT_EQ(st.wire.reply_ticks, 0);
    // Disabled with the port open: closed, 3.
    st.comport.enabled = false;
    EXPECT_EQ(link->OpenCloseComm(), COMM_DISABLED);
    EXPECT_FALSE(port.isOpen());
    // Held by another program: 0 quietly, the port number as before.
    ErrorReporter::clearHistory();
    st.comport.enabled = true;
    st.comport.CommPort = 4;
    port.busy = true;
    EXPECT_EQ(link->OpenCloseComm(), COMM_FAILED);
    EXPECT_EQ(port.commPort(), 3);
    EXPECT_TRUE(ErrorReporter::history().empty());
    EXPECT_TRUE(ui.shown.empty());
    // One and a half stop bits: 0 with a line in the log.
    port.busy = false;
    st.comport.Settings = "9600,N,8,1.5";
    EXPECT_EQ(link->OpenCloseComm(), COMM_FAILED);
    EXPECT_EQ(ErrorReporter::history().size(), 1u);
    // A settings text that is not one: 0.
    st.comport.Settings = "fast";
    EXPECT_EQ(link->OpenCloseComm(), COMM_FAILED);
    // A port that will not close: 0.
    st.comport.Settings = "19200,N,8,1";
    EXPECT_EQ(link->OpenCloseComm(), COMM_OPEN);
    EXPECT_EQ(port.settings(), "19200,N,8,1");
    port.failClose = true;
    EXPECT_EQ(link->OpenCloseComm(), COMM_FAILED);
}

TEST_F(LinkTimer, PutsComOnClosedPortDoesNothing) {
    st.wire.keepalive_ticks = 17;
    link->PutsCom(Frame("\\10\\"));
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(st.comport.lastsent.empty());
    EXPECT_EQ(st.wire.keepalive_ticks, 17);
}

TEST_F(LinkTimer, PutsComRemembersFrameClearsInputAndReloadsKeepAlive) {
    goOnline();
    st.wire.keepalive_ticks = 3;
    st.comport.replyflag = true;
    port.inject("stale");
    const std::string f = Frame("\\50\\S001\\");
    link->PutsCom(f);
    EXPECT_EQ(port.written, f);
    EXPECT_EQ(st.comport.lastsent, f);
    EXPECT_FALSE(st.comport.replyflag);
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_EQ(st.wire.keepalive_ticks, 200);
}

TEST_F(LinkTimer, TwoSilentTimedRequestsGiveOneBoxAndOffLine) {
    goOnline();
    link->PutsComQvrt(9, "\\50\\S000\\", 3);
    EXPECT_EQ(port.written, Frame("\\50\\S000\\"));
    EXPECT_FALSE(st.wire.reply_pending);
    EXPECT_EQ(st.wire.timeout_count, 1);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(tools.checked("mnuLive"));
    link->PutsComQvrt(9, "\\50\\S001\\", 3);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, ServiceLink::kNoResponse);
    EXPECT_EQ(ui.shown[0].title, "Tolvane Kavelin Plus");
    EXPECT_EQ(mainWindow.toggles, 1);
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(status.text[3], "OffLine");
    EXPECT_EQ(st.wire.timeout_count, 0);
    EXPECT_EQ(status.lastProgress(), 0);
}

TEST_F(LinkTimer, ValidFrameBetweenTimeOutsPreventsTheDrop) {
    goOnline();
    link->PutsComQvrt(9, "\\50\\S000\\", 3);
    EXPECT_EQ(st.wire.timeout_count, 1);
    receive(Frame("\\99\\\\"));
    link->PutsComQvrt(9, "\\50\\S001\\", 3);
    EXPECT_EQ(st.wire.timeout_count, 1);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(tools.checked("mnuLive"));
}

TEST_F(LinkTimer, QuietTimeOutsNeverReport) {
    goOnline();
    link->wire().setQuietTimeouts(true);
    for (int i = 0; i < 4; ++i) link->PutsComQvrt(9, "\\50\\S000\\", 3);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(tools.checked("mnuLive"));
    // Once off again, the second time-out in a row reports.
    link->wire().setQuietTimeouts(false);
    for (int i = 0; i < 2; ++i) link->PutsComQvrt(9, "\\50\\S000\\", 3);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, ServiceLink::kNoResponse);
}

TEST_F(LinkTimer, ReplyEndsTheWaitAndSecondRequestIsDroppedMeanwhile) {
    goOnline();
    // The instrument answers the first request; a request made from inside
    // the wait (here: from the serial drain) goes nowhere.
    bool asked = false;
    port.onWrite = [&](const std::string& bytes) {
        if (bytes == Frame("\\50\\S000\\")) port.inject(Frame("\\70\\S000\\Alpha\\"));
    };
    pump.setSerialDrain([&] {
        if (!asked && st.wire.reply_pending) {
            asked = true;
            link->PutsComQvrt(9, "\\50\\S001\\", 3);
        }
        link->DrainPort();
    });
    const auto start = clock.nowMs();
    link->PutsComQvrt(9, "\\50\\S000\\", 10);
    EXPECT_EQ(st.status.inst_product_name, "Alpha");
    EXPECT_TRUE(asked);
    EXPECT_EQ(port.written, Frame("\\50\\S000\\"));
    EXPECT_LT(clock.nowMs() - start, 500);
    EXPECT_FALSE(st.wire.reply_pending);
    // After the reply a new request goes out normally.
    link->PutsComQvrt(9, "\\50\\S001\\", 0);
    EXPECT_EQ(port.written, Frame("\\50\\S000\\") + Frame("\\50\\S001\\"));
}

TEST_F(LinkTimer, TimedRequestOffLineDoesNotWait) {
    const auto start = clock.nowMs();
    link->PutsComQvrt(9, "\\50\\S000\\", 10);
    EXPECT_EQ(clock.nowMs(), start);
    EXPECT_FALSE(st.wire.reply_pending);
}

TEST_F(LinkTimer, TimedRequestWithoutLinkTickEndsByItself) {
    goOnline();
    pump.setMainTick(nullptr);  // the link is not active
    link->PutsComQvrt(9, "\\50\\S000\\", 3);
    EXPECT_FALSE(st.wire.reply_pending);
    EXPECT_EQ(st.wire.timeout_count, 0);
}

TEST_F(LinkTimer, KeepAliveAfter200QuietTicks) {
    goOnline();
    // Each tick is half a second on the clock, as the main window's timer.
    auto tick = [this] {
        clock.advance(EventPump::kMainTickMs);
        link->CommTimer();
    };
    st.wire.keepalive_ticks = 200;
    for (int i = 0; i < 200; ++i) tick();
    EXPECT_TRUE(port.written.empty());
    tick();
    EXPECT_EQ(port.written, Frame("\\10\\"));
    EXPECT_TRUE(st.wire.keepalive_sent);
    EXPECT_EQ(st.wire.keepalive_ticks, 200);
    // Its answer (a mode frame) is awaited: the wire is held until it comes.
    EXPECT_TRUE(link->wire().busy());
    receive(Frame("\\60\\S002\\0\\"));
    EXPECT_FALSE(link->wire().busy());
    // Any frame sent meanwhile postpones the next one.
    port.written.clear();
    for (int i = 0; i < 150; ++i) tick();
    link->PutsCom(Frame("\\50\\S002\\"));
    port.written.clear();
    for (int i = 0; i < 200; ++i) tick();
    EXPECT_TRUE(port.written.empty());
    tick();
    EXPECT_EQ(port.written, Frame("\\10\\"));
    // Unanswered, it holds the wire for its reply time-out, no longer.
    EXPECT_TRUE(link->wire().busy());
    clock.advance(LinkWire::kReadReplyMs);
    EXPECT_FALSE(link->wire().busy());
}

// The keep-alive goes out in idle on-line operation only: while a transfer
// or a parameter exchange keeps the program busy it skips its turn.
TEST_F(LinkTimer, KeepAliveSkipsWhileTheProgramIsBusy) {
    goOnline();
    st.transfer.param_xfr_in_progress = true;
    st.wire.keepalive_ticks = 0;
    link->CommTimer();
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(st.wire.keepalive_ticks, 200);
    st.transfer.param_xfr_in_progress = false;
    st.wire.keepalive_ticks = 0;
    link->CommTimer();
    EXPECT_EQ(port.written, Frame("\\10\\"));
}

TEST_F(LinkTimer, KeepAliveDroppedWhileTimedRequestWaits) {
    goOnline();
    st.wire.keepalive_ticks = 0;
    st.wire.reply_pending = true;
    st.wire.reply_ticks = 50;
    link->CommTimer();
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(st.wire.keepalive_ticks, 200);
}

TEST_F(LinkTimer, ToolsFollowTheLinksBusiness) {
    tools.setEnabled("cmdSendAll", true);
    st.transfer.link_busy = true;
    link->CommTimer();
    EXPECT_FALSE(tools.enabled("cmdSendAll"));
    EXPECT_FALSE(tools.enabled("RefreshTimer"));
    st.transfer.link_busy = false;
    link->CommTimer();
    EXPECT_TRUE(tools.enabled("cmdSendAll"));
    EXPECT_TRUE(tools.enabled("mnuMeasuredValue"));
    st.transfer.xfer_state = XFER_PARAMS_TO_INSTRUMENT;
    link->CommTimer();
    EXPECT_FALSE(tools.enabled("mnuUpload"));
}

namespace {
struct TimedEcho final : LinkEchoHost {
    bool valid = false;
    int logged = 0;
    int ParseVelmoraProfile(std::uint8_t) override { return 0; }
    void setProfileValid(bool) override {}
    void ExtractRawAndTvt() override {}
    void CreateVelmoraText() override {}
    bool rawValid() const override { return valid; }
    void LogMeasurement() override { ++logged; }
    void DisplayProfile() override {}
    void DisplayAllProfiles() override {}
};
} // namespace

TEST_F(LinkTimer, EchoProfileReceptionTimesOut) {
    TimedEcho echo;
    link->setEcho(&echo);
    st.transfer.xfer_state = XFER_ECHO_PROFILE;
    link->wire().expectEchoProfile();
    for (int i = 0; i < 39; ++i) link->CommTimer();
    EXPECT_EQ(st.transfer.xfer_state, XFER_ECHO_PROFILE);
    EXPECT_EQ(std::count(status.messages.begin(), status.messages.end(), ServiceLink::kEchoStill), 2);
    link->CommTimer();
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_EQ(ui.beeps, 1);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, ServiceLink::kEchoFailed);
    // A complete profile ends the reception at the next tick.
    st.transfer.xfer_state = XFER_ECHO_PROFILE;
    st.wire.echo_ticks = 5;
    echo.valid = true;
    link->CommTimer();
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_EQ(st.wire.echo_ticks, 0);
    EXPECT_EQ(echo.logged, 1);
    EXPECT_EQ(status.text[2], ServiceLink::kEchoOk);
}

TEST_F(LinkTimer, PacketTimeOutWakesTheInstrument) {
    // Ticks come from the pump, as the main window runs them.
    auto tick = [this] {
        clock.advance(500);
        pump.tickIfDue();
    };
    ScriptedPackets scripted;
    link->setPacketTransfer(&scripted);
    goOnline();
    st.window_flags[WF_PACKET_TRANSFER] = true;
    st.transfer.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
    st.transfer.link_busy = true;
    st.wire.packet_ticks = 2;
    tick();
    tick();
    EXPECT_EQ(scripted.timeouts, 0);
    const std::string lastsent = st.comport.lastsent;
    tick();
    EXPECT_EQ(scripted.timeouts, 1);
    EXPECT_EQ(port.written, "\r\r\r\r\r\x1b");  // bypasses PutsCom
    EXPECT_EQ(st.comport.lastsent, lastsent);
    EXPECT_FALSE(st.transfer.link_busy);
    EXPECT_EQ(st.wire.reply_ticks, 3);
    // Download limit, and a fresh block request keeps the link busy.
    st.transfer.xfer_state = XFER_PARAMS_TO_INSTRUMENT;
    st.wire.packet_ticks = 0;
    st.transfer.link_busy = true;
    st.wire.reply_ticks = 0;
    scripted.result = false;
    tick();
    EXPECT_TRUE(st.transfer.link_busy);
    EXPECT_EQ(st.wire.reply_ticks, 0);
}

TEST_F(LinkTimer, PacketTimeOutsKeepTheirRhythmThroughTheWakeUp) {
    // The ticks that fall due during the 1.5 s wake-up run inside it and
    // count the reloaded 25 down, so a block asked for again and again is
    // asked for on every 26th tick (the countdown, then the tick that finds
    // it at 0): every 13 s, not 14 s.
    ScriptedPackets scripted;
    scripted.clock = &clock;
    scripted.result = false;  // the same block asked for again each time
    link->setPacketTransfer(&scripted);
    goOnline();
    st.window_flags[WF_PACKET_TRANSFER] = true;
    st.transfer.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
    link->ResetPacketTimer();
    pump.waitFor(60000);
    ASSERT_GE(scripted.at.size(), 4u);
    for (std::size_t i = 1; i < scripted.at.size(); ++i) {
        EXPECT_EQ(scripted.at[i] - scripted.at[i - 1], 13000) << i;
    }
}

TEST_F(LinkTimer, WaitsAndPacedSending) {
    // The program's waits run their whole time, whatever a transfer does.
    const auto t0 = clock.nowMs();
    st.transfer.param_xfr_in_progress = false;
    link->WaitAndAllowEvents(1, 0);
    EXPECT_GE(clock.nowMs() - t0, 1000);
    EXPECT_LT(clock.nowMs() - t0, 1100);
    const auto t1 = clock.nowMs();
    link->PutsComPaced("", 0.1);
    EXPECT_EQ(clock.nowMs(), t1);
    goOnline();
    link->PutsComPaced("ab\r", 0.1);
    EXPECT_EQ(port.written, "ab\r");
    EXPECT_EQ(st.comport.lastsent, "\r");
    EXPECT_GE(clock.nowMs() - t1, 300);
}
