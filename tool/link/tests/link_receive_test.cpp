// Receive path: cutting frames out of received chunks, dropping the echo,
// and the dispatch of value, status, mode and packet frames.
#include "CommMonitorLog.h"
#include "LinkFixture.h"

#include <ErrorReporter.h>
#include <LogCapture.h>
#include <LogCategories.h>

#include <stdexcept>

using namespace kv;
using namespace kv::test;

namespace {

// Notes each call with the part of its arguments that identifies it, so one list shows both the
// order and which frame led to which call.
struct CountingPackets final : PacketTransfer {
    std::vector<std::string> calls;
    void SavePacketToDisk(const std::string&, const std::string& name) override { calls.push_back("save:" + name); }
    void SavePacketEnd(const std::string&) override { calls.push_back("end"); }
    void SaveBlkPacketToDisk(const std::array<std::string, 11>& f) override { calls.push_back("blk:" + f[2]); }
    void LoadNextPackets(const std::string& n) override { calls.push_back("next:" + n); }
    void LoadSamePackets() override { calls.push_back("same"); }
    void KillPacketMode() override { calls.push_back("kill"); }
    bool FilesTimeout() override { return true; }
};

class LinkReceive : public LinkFixture {
protected:
    CommMonitorLog monitor;
    void openMonitor() {
        st.window_flags[WF_COMM_MONITOR] = true;
        link->setMonitor(&monitor);
    }
};

} // namespace

TEST_F(LinkReceive, ChunkTable) {
    const std::string a = Frame("\\70\\S000\\Alpha\\");
    const std::string b = Frame("\\70\\S001\\1.23\\");
    struct Case {
        const char* name;
        // The chunks are received in turn. The leftover is what must stay in the receive buffer
        // afterwards: an open frame is kept for its next chunk, while text outside a frame is
        // dropped.
        std::vector<std::string> chunks;
        std::string product, revision, leftover;
    };
    const Case cases[] = {
        {"stray text before a frame", {"noise\r" + a}, "Alpha", "", ""},
        {"text without STX", {"just text\r\n"}, "", "", ""},
        {"two frames in one chunk", {a + b}, "Alpha", "1.23", ""},
        {"frame split over chunks", {a.substr(0, 5), a.substr(5)}, "Alpha", "", ""},
        {"incomplete frame waits", {b.substr(0, 6)}, "", "", b.substr(0, 6)},
        {"split frame with stray tail", {"xx" + a.substr(0, 3), a.substr(3) + "yy"}, "Alpha", "", ""},
    };
    for (const auto& c : cases) {
        // Starts each row from a fresh state; otherwise a name or half a frame from the row before
        // would carry over.
        st = LinkState{};
        for (const auto& chunk : c.chunks) receive(chunk);
        EXPECT_EQ(st.status.inst_product_name, c.product) << c.name;
        EXPECT_EQ(st.status.inst_revision, c.revision) << c.name;
        EXPECT_EQ(st.comport.rxbuffer, c.leftover) << c.name;
    }
}

TEST_F(LinkReceive, EchoOfLastFrameIsDroppedButLaterCopyIsHandled) {
    goOnline();
    openMonitor();
    // Pretend the instrument echoes what we send: the status request itself
    // is a valid 09 frame with command 50 and would count as a reply.
    const std::string request = Frame("\\50\\S000\\");
    // Sending makes the link remember the frame in lastsent, and the same bytes coming in next are
    // taken for an echo: no reply is counted and no rx line is shown.
    link->PutsCom(request);
    receive(request);
    EXPECT_FALSE(st.comport.replyflag);
    // The monitor writes SOM for the start character. The last three characters are taken from the
    // built frame, so the expected text need not spell them out.
    EXPECT_EQ(monitor.text(), std::string("tx:SOM\\09\\50\\S000\\") + request.substr(request.size() - 3) + "\n");
    // A reply empties the remembered frame; a later identical copy is handled.
    receive(Frame("\\70\\S000\\Alpha\\"));
    EXPECT_TRUE(st.comport.replyflag);
    EXPECT_TRUE(st.comport.lastsent.empty());
    st.comport.replyflag = false;
    // The same bytes as the echo before, but lastsent is now empty, so there is nothing to match
    // them against and they count as a reply.
    receive(request);
    EXPECT_TRUE(st.comport.replyflag);
    EXPECT_NE(monitor.text().find("rx:SOM\\09\\50\\S000\\"), std::string::npos);
}

TEST_F(LinkReceive, TraceShowsEveryFrameBothWaysWithTheMonitorClosed) {
    goOnline();
    const std::string request = Frame("\\15\\P001\\1\\1\\");
    const std::string reply = Frame("\\15\\P001\\1\\1\\2.5\\m\\");
    {
        // With no logging rule given the trace stays silent. The inner block ends this capture
        // before the next one starts with debug output switched on.
        LogCapture quiet;
        link->PutsCom(request);
        receive(reply);
        EXPECT_TRUE(quiet.texts("kv.link").empty());
    }
    LogCapture log(QStringLiteral("kv.link.debug=true"));
    link->PutsCom(request);
    receive(reply);
    EXPECT_EQ(log.texts("kv.link"), (std::vector<std::string>{wireText("tx:" + request).toStdString(),
                                                              wireText("rx:" + reply).toStdString()}));
    // The request went out once in each half of the test, so two copies and nothing else may be on
    // the port.
    EXPECT_EQ(port.written, request + request);  // the trace changes nothing on the wire
}

TEST_F(LinkReceive, ValueReplyStoresPaddedValueAndUnits) {
    st.transfer.param_xfr_in_progress = true;
    st.wire.reply_pending = true;
    st.wire.reply_ticks = 3;
    // The fields after the command are parameter, point, mark, units and value. The mark is empty
    // and counts as 1, so 3.5 lands in point 2, mark 1 of the first parameter, padded to 20
    // characters.
    receive(Frame("\\15\\P001\\2\\\\m\\3.5\\"));
    EXPECT_EQ(value(1, 2, 1), FixedText("3.5", 20));
    EXPECT_EQ(defs.dc[1].units, FixedText("m", 10));
    // No exchange waits for it: a reply nobody asked for ends no busy
    // state (a transfer's stays set; an exchange clears its own).
    EXPECT_TRUE(st.transfer.param_xfr_in_progress);
    // Although it ends no transfer, the reply does stop the wait of the wire itself: both the
    // pending mark and its tick count are cleared.
    EXPECT_FALSE(st.wire.reply_pending);
    EXPECT_EQ(st.wire.reply_ticks, 0);
    ASSERT_EQ(editor.updates.size(), 1u);
    EXPECT_EQ(editor.updates[0].i, 1);
    EXPECT_EQ(editor.updates[0].point, 2);
    EXPECT_EQ(editor.updates[0].mark, 1);
}

TEST_F(LinkReceive, ValueReplyIndexesAndSeparator) {
    // Replies use a point; the stored text uses the separator set here, so 7.25 is kept as "7,25".
    defs.decsep.win_dec_separator = ",";
    struct Case {
        std::string payload;
        int param, point, mark;
        std::string value;
    };
    // For P010 one field carries both indexes: "2:05" is point 2, mark 5, and "1:20" is point 1,
    // mark 20. "3:01" is not accepted in that form and falls back to 1 and 1, as empty fields and
    // plain text do. The last row uses point 32 and mark 40, the highest the table takes.
    const Case cases[] = {
        {"\\15\\P010\\2:05\\\\\\7.25\\", 3, 2, 5, "7,25"},   // point:mark parameter
        {"\\15\\P010\\1:20\\\\\\1\\", 3, 1, 20, "1"},
        {"\\15\\P010\\3:01\\\\\\9\\", 3, 1, 1, "9"},          // not a point:mark text
        {"\\15\\P001\\\\\\\\4\\", 1, 1, 1, "4"},               // empty indexes mean 1
        {"\\15\\P001\\x\\y\\\\5\\", 1, 1, 1, "5"},             // not numbers mean 1
        {"\\15\\P001\\32\\40\\\\6\\", 1, 32, 40, "6"},
    };
    for (const auto& c : cases) {
        defs.dc[c.param].values.clear();
        receive(Frame(c.payload));
        EXPECT_EQ(value(c.param, c.point, c.mark), FixedText(c.value, 20)) << c.payload;
        // The table was cleared before the reply, so a count of 1 shows that the value went to one
        // cell and no other.
        EXPECT_EQ(defs.dc[c.param].values.count(), 1) << c.payload;
    }
}

TEST_F(LinkReceive, ValueReplyOutsideTheTableIsIgnoredAndLogged) {
    // The history is shared by the whole program, so it is emptied before the five entries are
    // counted.
    ErrorReporter::clearHistory();
    // Numbers outside points 1 to 32 or marks 1 to 40 are refused, unlike text that is no number,
    // which counts as 1. Each of the five frames is logged once, stores nothing and does not reach
    // the editor.
    for (const char* payload : {"\\15\\P001\\33\\1\\\\1\\", "\\15\\P001\\1\\41\\\\1\\", "\\15\\P001\\0\\1\\\\1\\",
                                "\\15\\P001\\-2\\1\\\\1\\", "\\15\\P001\\99999\\1\\\\1\\"}) {
        st.transfer.param_xfr_in_progress = true;
        receive(Frame(payload));
        EXPECT_TRUE(st.transfer.param_xfr_in_progress) << payload;
    }
    EXPECT_TRUE(defs.dc[1].values.empty());
    EXPECT_TRUE(editor.updates.empty());
    EXPECT_EQ(ErrorReporter::history().size(), 5u);
}

TEST_F(LinkReceive, ValueReplySpecialParameters) {
    // Unknown parameter: nothing stored, the waiting flag stays.
    st.transfer.param_xfr_in_progress = true;
    receive(Frame("\\15\\P777\\1\\1\\\\1\\"));
    EXPECT_TRUE(st.transfer.param_xfr_in_progress);
    // Master reset: no value, units kept, control refreshed; the flag is
    // no reply's to clear when no exchange waits.
    receive(Frame("\\15\\P999\\0\\\\%\\1\\"));
    EXPECT_TRUE(defs.dc[4].values.empty());
    EXPECT_EQ(defs.dc[4].units, FixedText("%", 10));
    EXPECT_TRUE(st.transfer.param_xfr_in_progress);
    EXPECT_EQ(editor.updates.size(), 1u);
    // Units code sets the editor's units label.
    receive(Frame("\\15\\P005\\1\\1\\\\4\\"));
    EXPECT_EQ(editor.curUnits, "ft");
    defs.product_type = "QMI";
    receive(Frame("\\15\\P005\\1\\1\\\\3\\"));
    EXPECT_EQ(editor.curUnits, "LT/h");
    receive(Frame("\\15\\P005\\1\\1\\\\9\\"));
    EXPECT_EQ(editor.curUnits, "LT/h");
}

TEST_F(LinkReceive, StatusReplies) {
    st.wire.reply_pending = true;
    st.wire.reply_ticks = 3;
    receive(Frame("\\70\\S000\\Quinmark 200\\"));
    EXPECT_EQ(st.status.inst_product_name, "Quinmark 200");
    EXPECT_FALSE(st.wire.reply_pending);
    // The mode reply also moves the tool button, so the number and the button are checked together
    // in both directions.
    receive(Frame("\\70\\S002\\1\\"));
    EXPECT_EQ(st.status.run_cal_mode, 1);
    EXPECT_TRUE(tools.checked("tlbRunCalToggle"));
    receive(Frame("\\70\\S002\\0\\"));
    EXPECT_EQ(st.status.run_cal_mode, 0);
    EXPECT_FALSE(tools.checked("tlbRunCalToggle"));
    receive(Frame("\\70\\S004\\0026\\"));
    EXPECT_EQ(st.status.feature_reply, "0026");
    receive(Frame("\\70\\S007\\1\\"));
    EXPECT_EQ(st.status.security_lock, 1);
    receive(Frame("\\70\\S011\\B2.1\\"));
    EXPECT_EQ(st.status.inst_boot_revision, "B2.1");
    receive(Frame("\\70\\s001\\x\\"));  // names compare exactly
    EXPECT_EQ(st.status.inst_revision, "");

    struct SizeCase {
        const char* product;
        const char* reply;
        std::int64_t size;
    };
    // RI500 and VE300 read the reply as a decimal number, and "abc" gives RI500 the 524288
    // instead. For Testmodel the digits are hexadecimal: 80000 is 8 times 65536, which is 524288.
    // The G in "12G4" is no such digit and the size becomes 0.
    const SizeCase sizes[] = {{"RI500", "65536", 65536}, {"RI500", "abc", 524288}, {"VE300", "80000", 80000},
                              {"Testmodel", "80000", 524288}, {"Testmodel", "12G4", 0}};
    for (const auto& c : sizes) {
        defs.product_name = c.product;
        receive(Frame(std::string("\\70\\S008\\") + c.reply + "\\"));
        EXPECT_EQ(st.status.flash_rom_size, c.size) << c.product << " " << c.reply;
    }
}

TEST_F(LinkReceive, ModeFrames) {
    const std::string t00 = std::string(1, STX) + "00\\10\\xx\r";
    const std::string t01 = std::string(1, STX) + "01\\10\\xx\r";
    const std::string t03 = std::string(1, STX) + "03\\\r";
    // At -1 the frames 00 and 01 leave the mode alone. Once it is 0, frame 01 sets it to 1 and
    // frame 03 sets it back to 0.
    st.status.run_cal_mode = -1;
    receive(t00);
    EXPECT_EQ(st.status.run_cal_mode, -1);
    receive(t01);
    EXPECT_EQ(st.status.run_cal_mode, -1);
    st.status.run_cal_mode = 0;
    receive(t01);
    EXPECT_EQ(st.status.run_cal_mode, 1);
    receive(t03);
    EXPECT_EQ(st.status.run_cal_mode, 0);
    // Mode frames are no replies.
    st.wire.timeout_count = 1;
    st.comport.lastsent = "x";
    receive(t01);
    EXPECT_EQ(st.wire.timeout_count, 1);
    EXPECT_FALSE(st.comport.replyflag);
    EXPECT_EQ(st.comport.lastsent, "x");
}

TEST_F(LinkReceive, ValidFrameCountsAsReplyFailedFrameDoesNot) {
    st.wire.timeout_count = 1;
    st.comport.lastsent = "something";
    std::string bad = Frame("\\70\\S000\\X\\");
    // Flips one bit in the check characters ahead of the closing carriage return. The frame keeps
    // its shape but must fail the check, so neither the product name nor the reply state may
    // change.
    bad[bad.size() - 2] ^= 1;
    receive(bad);
    EXPECT_EQ(st.wire.timeout_count, 1);
    EXPECT_FALSE(st.comport.replyflag);
    EXPECT_EQ(st.status.inst_product_name, "");
    receive(Frame("\\99\\whatever\\"));  // unknown command: still a reply
    EXPECT_EQ(st.wire.timeout_count, 0);
    EXPECT_TRUE(st.comport.replyflag);
    EXPECT_TRUE(st.comport.lastsent.empty());
}

TEST_F(LinkReceive, DamagedRecordRequestsTheBlockAgainOnce) {
    goOnline();
    std::string bad = Frame("\\30\\P001\\1\\1\\m\\2\\");
    // Puts in a digit that surely differs from the one there: a 0 becomes 1, anything else becomes
    // 0. A fixed digit could match by chance and leave the frame valid.
    bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
    receive(bad);
    // One damaged record leads to one request to send the block again, plus a note in the status
    // bar. A damaged value reply below causes no request.
    EXPECT_EQ(port.written, Frame("\\23\\20\\"));
    EXPECT_EQ(status.text[2], ServiceLink::kRequestAgain);
    port.written.clear();
    std::string badOther = Frame("\\15\\P001\\1\\1\\m\\2\\");
    badOther[badOther.size() - 2] = badOther[badOther.size() - 2] == '0' ? '1' : '0';
    receive(badOther);
    EXPECT_TRUE(port.written.empty());
}

TEST_F(LinkReceive, PacketFramesGoToTheTransfer) {
    CountingPackets counting;
    link->setPacketTransfer(&counting);
    // The flag decides what a name starting with E means. With it off, as here, E001 ends the
    // upload; with it on, e002 is saved as a record like others.
    st.transfer.upload_to_file = false;
    receive(Frame("\\30\\P001\\1\\1\\m\\2\\"));
    // A packet frame restarts the wait at 25 ticks and refills the retries to 6.
    EXPECT_EQ(st.wire.packet_ticks, 25);
    EXPECT_EQ(st.wire.packet_retries, 6);
    receive(Frame("\\30\\E001\\1\\1\\\\2\\"));  // memory upload ends at "E"
    st.transfer.upload_to_file = true;
    receive(Frame("\\30\\e002\\1\\1\\\\2\\"));
    receive(Frame("\\31\\"));
    receive(Frame("\\22\\20\\"));
    receive(Frame("\\23\\"));
    receive(Frame("\\24\\"));
    // Set to zero first, so the 25 below can only come from the \32 frame.
    st.wire.packet_ticks = 0;
    receive(Frame("\\32\\:1000\\"));
    EXPECT_EQ(st.wire.packet_ticks, 25);
    // The doubled colon in the last entry is no slip: the recorder writes "blk:" and the field
    // itself is ":1000".
    const std::vector<std::string> expected = {"save:P001", "end", "save:e002", "end", "next:20",
                                               "same", "kill", "blk::1000"};
    EXPECT_EQ(counting.calls, expected);
}

TEST_F(LinkReceive, BufferCapDiscardsText) {
    st.comport.InBufferSize = 8;  // cap of 16 characters
    // The 17 characters come as one chunk into an empty buffer and are kept although they exceed
    // the cap of 16. The carriage return after them would end the frame, but it is refused, so the
    // size stays 17.
    receive(std::string(1, STX) + "0123456789ABCDEF");  // kept: an open frame
    EXPECT_EQ(st.comport.rxbuffer.size(), 17u);
    receive("\r");  // discarded: the buffer is full
    EXPECT_EQ(st.comport.rxbuffer.size(), 17u);
}

namespace {
// Collects the profile bytes and reports completion when their number reaches completeAt. The
// start value of -1 is never reached, so by default a profile stays open.
struct ScriptedEcho final : LinkEchoHost {
    std::string bytes;
    int completeAt = -1;
    int valid = 0;  // 1 set, -1 cleared, 0 untouched
    int ParseVelmoraProfile(std::uint8_t b) override {
        bytes += static_cast<char>(b);
        return static_cast<int>(bytes.size()) == completeAt ? 1 : 0;
    }
    void setProfileValid(bool v) override { valid = v ? 1 : -1; }
    void ExtractRawAndTvt() override {}
    void CreateVelmoraText() override {}
    bool rawValid() const override { return false; }
    void LogMeasurement() override {}
    void DisplayProfile() override {}
    void DisplayAllProfiles() override {}
};
} // namespace

TEST_F(LinkReceive, EchoProfileBytesGoToTheParser) {
    ScriptedEcho echo;
    link->setEcho(&echo);
    openMonitor();
    st.transfer.xfer_state = XFER_ECHO_PROFILE;
    st.wire.echo_ticks = 40;
    // The literal is split because the hex escape \x02 would otherwise take the letters a and b as
    // further digits. While a profile is being received the bytes skip the frame cutter, so the
    // 0x02 among them opens no frame and the receive buffer stays empty.
    receive(std::string("\x01\x02" "ab", 4));
    EXPECT_EQ(st.wire.echo_ticks, 5);
    EXPECT_EQ(echo.bytes, std::string("\x01\x02" "ab", 4));
    EXPECT_TRUE(st.comport.rxbuffer.empty());
    // Four bytes are already in, so the "d" is the sixth and completes the profile. The parser
    // gets no more of this chunk; "efg" is dropped and appears in the monitor as three blanks.
    echo.completeAt = 6;
    receive("cdefg");
    EXPECT_EQ(echo.valid, 1);
    EXPECT_EQ(echo.bytes.size(), 6u);
    // The monitor shows the chunk, the discarded tail as blanks.
    EXPECT_NE(monitor.text().find("rx:cd   \n"), std::string::npos);
}

TEST_F(LinkReceive, TraceShortensAnEchoProfileTheMonitorShowsItWhole) {
    ScriptedEcho echo;
    link->setEcho(&echo);
    openMonitor();
    st.transfer.xfer_state = XFER_ECHO_PROFILE;
    // A chunk of 8704 bytes would swamp the log, so the trace line has to stay under 300
    // characters while the monitor receives the whole of it.
    const std::string chunk(8704, '\xff');
    LogCapture log(QStringLiteral("kv.link.debug=true"));
    receive(chunk);
    const auto lines = log.texts("kv.link");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "rx:" + wireTraceText(chunk).toStdString());
    EXPECT_LT(lines[0].size(), 300u);
    EXPECT_EQ(monitor.lastAdded(), "rx:" + chunk + "\n");
}

// ---------------------------------------------------------------- one road

namespace {

// The link on its own: no main window, no pump drain, nothing but the port.
struct BareLink {
    FakeClock clock;
    EventPump pump{clock};
    LinkState st;
    Definitions defs;
    ScriptedUserInteraction ui;
    TableToolStates tools;
    TraceStatusBar status;
};

// A link on port, its port open.
struct OpenLink {
    // The link works on the state, pump and bars inside BareLink, so the BareLink has to outlive
    // it; the tests declare it first for that reason.
    ServiceLink link;
    OpenLink(BareLink& b, SerialPortControl& port) : link(b.st, b.defs, port, b.pump, b.ui, b.tools, b.status) {
        b.st.comport.enabled = true;
        // EXPECT and not ASSERT, because ASSERT returns from the function, which a constructor
        // does not allow.
        EXPECT_EQ(link.OpenCloseComm(), COMM_OPEN);
    }
};

// Fails on the first byte it is given, to follow an exception out of the receive path.
struct ThrowingEcho final : NullEcho {
    int ParseVelmoraProfile(std::uint8_t) override { throw std::runtime_error("profile byte refused"); }
};

} // namespace

TEST(LinkReceiveRoad, BytesThePortTellsOfReachTheLinkWithNoWindow) {
    BareLink b;
    FakeSerialPort port;
    OpenLink open(b, port);
    // Nobody pumps and nobody calls the link: the port's arrival alone
    // carries the frame in.
    port.deliver(Frame("\\70\\S000\\Alpha\\"));
    EXPECT_EQ(b.st.status.inst_product_name, "Alpha");
    // The frame was taken out of the port and not just looked at.
    EXPECT_EQ(port.bytesAvailable(), 0);
    // Half a frame waits for the rest, which the next arrival brings.
    const std::string rev = Frame("\\70\\S001\\2.04\\");
    port.deliver(rev.substr(0, 7));
    EXPECT_EQ(b.st.status.inst_revision, "");
    port.deliver(rev.substr(7));
    EXPECT_EQ(b.st.status.inst_revision, "2.04");
}

TEST(LinkReceiveRoad, AForwardingPortPassesTheArrivalOn) {
    BareLink b;
    FakeSerialPort device;
    // The link only knows the wrapper, while the bytes arrive at the device inside it. Without the
    // arrival being passed on, nothing would wake the link, as no pump runs here.
    ForwardingSerialPort port(device);
    OpenLink open(b, port);
    device.deliver(Frame("\\70\\S000\\Beta\\"));
    EXPECT_EQ(b.st.status.inst_product_name, "Beta");
}

TEST(LinkReceiveRoad, ThePumpsDrainAndThePortsArrivalTakeTheSameRoad) {
    BareLink b;
    FakeSerialPort port;
    ServiceLink link(b.st, b.defs, port, b.pump, b.ui, b.tools, b.status);
    b.pump.setProcessQtEvents(false);
    b.pump.setSerialDrain([&] { link.DrainPort(); });
    ThrowingEcho echo;
    link.setEcho(&echo);
    b.st.comport.enabled = true;
    ASSERT_EQ(link.OpenCloseComm(), COMM_OPEN);
    b.st.transfer.xfer_state = XFER_ECHO_PROFILE;
    // A failure while the bytes are handled stops at the receive handler,
    // reported once with its context, whichever way the bytes came.
    ErrorReporter::clearHistory();
    // This byte is announced to the link at once. The injected one below waits in the port until
    // the drain picks it up during waitFor, so both ways are used once.
    port.deliver("x");
    port.inject("y");
    b.pump.waitFor(50);
    const auto lines = ErrorReporter::history();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) EXPECT_EQ(line, "frmMain / Sub Comm1_OnComm: profile byte refused");
    // Both bytes are gone from the port although handling them failed, so they are not offered to
    // the parser again.
    EXPECT_EQ(port.bytesAvailable(), 0);
}

TEST(LinkReceiveRoad, APortOutlivingItsLinkTellsNobody) {
    BareLink b;
    FakeSerialPort port;
    { OpenLink open(b, port); }
    // The link was destroyed at the end of the block above. The arrival must not call into it any
    // more, so the product name stays empty and the whole frame is still waiting in the port.
    port.deliver(Frame("\\70\\S000\\Gamma\\"));
    EXPECT_EQ(b.st.status.inst_product_name, "");
    EXPECT_EQ(port.bytesAvailable(), static_cast<int>(Frame("\\70\\S000\\Gamma\\").size()));
}
