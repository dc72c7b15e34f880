// Parameter value messages: request shapes, write conversion, refusal of
// texts that cannot travel, packet records both ways.
#include "LinkFixture.h"

using namespace kv;
using namespace kv::test;

namespace {
class LinkValues : public LinkFixture {};

// Texts are brought to the record's fixed widths of 20, 10 and 20, so tests compare them through
// WireTrim or with a FixedText of equal width. A point or mark of -1 means none given.
PARAMVALUE pv(const char* name, int point, int mark, const char* units = "", const char* value = "") {
    PARAMVALUE p;
    p.name = FixedText(name, 20);
    p.point = static_cast<std::int16_t>(point);
    p.mark = static_cast<std::int16_t>(mark);
    p.units = FixedText(units, 10);
    p.value = FixedText(value, 20);
    return p;
}
} // namespace

// A read carries name, point, mark and units; a write adds the value. In a read, a point or mark
// of 0 or -1 leaves its field empty, while the write for P999 sends point 0 as 0 and leaves only
// the mark empty. For P010 the two share one field: point 2, mark 7 gives 2:7 and the next field
// stays blank.
TEST_F(LinkValues, RequestShapes) {
    struct Case {
        PARAMVALUE p;
        bool write;
        const char* payload;
    };
    // Blanks round units and value are cut, so " 42 " travels as 42, but "1 L" goes out with
    // exactly one blank behind it, whether or not the caller gave one.
    const Case cases[] = {
        {pv("P005", 1, 1), false, "\\1\\P005\\1\\1\\\\"},
        {pv("P005", -1, -1), false, "\\1\\P005\\\\\\\\"},
        {pv("P005", 0, 0), false, "\\1\\P005\\\\\\\\"},
        {pv("P999", 0, 0), false, "\\1\\P999\\\\\\\\"},
        {pv("P999", 0, 0, "", "1"), true, "\\11\\P999\\0\\\\\\1\\"},
        {pv("P001", 3, 0, " % ", ""), false, "\\1\\P001\\3\\\\%\\"},
        {pv("P001", 3, 2, "m", ""), false, "\\1\\P001\\3\\2\\\\"},
        {pv("P010", 2, 7), false, "\\1\\P010\\2:7\\\\\\"},
        {pv("P010", 1, 0), false, "\\1\\P010\\1:\\\\\\"},
        {pv("P001", 1, 1, "", "1 L"), true, "\\11\\P001\\1\\1\\\\1 L \\"},
        {pv("P001", 1, 1, "", "1 L "), true, "\\11\\P001\\1\\1\\\\1 L \\"},
        {pv("P001", 1, 1, "", ""), true, "\\11\\P001\\1\\1\\\\\\"},
        {pv("P001", 1, 1, "%", " 42 "), true, "\\11\\P001\\1\\1\\%\\42\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildValueRequest(link->definitions(), c.p, c.write), c.payload) << c.payload;
}

TEST_F(LinkValues, RequestsGoOutWithoutWaiting) {
    goOnline();
    link->RequestValue(pv("P005", 1, 1));
    EXPECT_EQ(port.written, Frame("\\1\\P005\\1\\1\\\\"));
    EXPECT_FALSE(st.wire.reply_pending);
    // A timed request in flight drops it.
    port.written.clear();
    st.wire.reply_pending = true;
    link->RequestValue(pv("P005", 1, 1));
    EXPECT_TRUE(port.written.empty());
}

TEST_F(LinkValues, WriteConvertsTheDecimalSeparatorInPlace) {
    goOnline();
    defs.decsep.win_dec_separator = ",";
    // EnterNewValue takes p by reference and rewrites it: 12,5 becomes 12.5 on the wire and in the
    // caller's record.
    PARAMVALUE p = pv("P001", 1, 1, "", "12,5");
    EXPECT_TRUE(link->EnterNewValue(p));
    EXPECT_EQ(port.written, Frame("\\11\\P001\\1\\1\\\\12.5\\"));
    EXPECT_EQ(WireTrim(p.value), "12.5");
}

TEST_F(LinkValues, ValueThatCannotTravelIsRefused) {
    goOnline();
    // Each text holds a character the framing needs for itself: the backslash parts fields, 0x02
    // is STX and CR ends a frame. The boxes are cleared per round so that the count of one belongs
    // to this text alone.
    for (const char* bad : {"1\\2", "a\x02", "x\ry"}) {
        PARAMVALUE p = pv("P001", 1, 1, "", bad);
        ui.shown.clear();
        EXPECT_FALSE(link->EnterNewValue(p)) << bad;
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, ServiceLink::kValueNotSendable);
    }
    EXPECT_TRUE(port.written.empty());
    std::string msg = "unchanged";
    EXPECT_EQ(ParValtoMsg(link->definitions(), msg, pv("P001", 1, 1, "", "a\\b"), 30), 0);
    EXPECT_EQ(msg, "unchanged");
}

TEST_F(LinkValues, PacedRequestSendsOneCharacterAtATime) {
    goOnline();
    int writes = 0;
    port.onWrite = [&](const std::string&) { ++writes; };
    const auto t0 = clock.nowMs();
    link->PacedRequestValue(pv("P005", 1, 1));
    const std::string f = Frame("\\1\\P005\\1\\1\\\\");
    EXPECT_EQ(port.written, f);
    // One write call per character; sending the frame in one piece would give the same bytes but a
    // count of 1.
    EXPECT_EQ(writes, static_cast<int>(f.size()));
    EXPECT_GE(clock.nowMs() - t0, 100 * static_cast<std::int64_t>(f.size()));
    EXPECT_EQ(st.comport.lastsent, "\r");
}

TEST_F(LinkValues, PacketRecordsBuilt) {
    struct Case {
        PARAMVALUE p;
        int cmd;
        int result;
        std::string msg;
    };
    // Command 30 builds a data record and 31 an end record that ignores the parameter; both return
    // -1. Command 22 returns 0 and leaves msg untouched. Unlike in a read request, 0 is written as
    // 0 for P001 and only -1 gives empty fields. P010's mark takes two digits: 2:07, where a
    // request has 2:7.
    const Case cases[] = {
        {pv("P001", 2, 3, " m ", " 1.5 "), 30, -1, Frame("\\30\\P001\\2\\3\\m\\1.5\\")},
        {pv("P001", -1, -1, "", "7"), 30, -1, Frame("\\30\\P001\\\\\\\\7\\")},
        {pv("P001", 0, 0, "", "7"), 30, -1, Frame("\\30\\P001\\0\\0\\\\7\\")},
        {pv("P010", 2, 7, "", "4"), 30, -1, Frame("\\30\\P010\\2:07\\\\\\4\\")},
        {pv("P010", 3, 1, "", "4"), 30, -1, Frame("\\30\\P010\\\\\\\\4\\")},
        {pv("P001", 1, 1), 31, -1, Frame("\\31\\")},
        {pv("P001", 1, 1), 22, 0, "before"},
    };
    for (const auto& c : cases) {
        std::string msg = "before";
        EXPECT_EQ(ParValtoMsg(link->definitions(), msg, c.p, c.cmd), c.result);
        EXPECT_EQ(msg, c.msg);
    }
}

TEST_F(LinkValues, PacketRecordsSplit) {
    struct Case {
        std::string frame;
        bool ok;
        std::string name;
        int point, mark;
    };
    // Empty point and mark fields read back as -1. P010's joined field is split at the colon, 2:05
    // into 2 and 5, but 3:01 comes back as 1 and 1. A record with too many fields is refused.
    const Case cases[] = {
        {Frame("\\30\\P001\\2\\3\\m\\1.5\\"), true, "P001", 2, 3},
        {Frame("\\30\\P001\\\\\\\\1.5\\"), true, "P001", -1, -1},
        {Frame("\\30\\P010\\2:05\\\\\\1\\"), true, "P010", 2, 5},
        {Frame("\\30\\P010\\3:01\\\\\\1\\"), true, "P010", 1, 1},
        {Frame("\\30\\1\\2\\3\\4\\5\\6\\7\\8\\"), false, "", 0, 0},
        // A name field longer than a record's name is a damaged record.
        {Frame("\\30\\P010xxxxxxxxxxxxxxxxx\\2:05\\\\\\1\\"), false, "", 0, 0},
        {Frame("\\30\\P010xxxxxxxxxxxxxxxx\\2\\3\\\\1\\"), true, "P010xxxxxxxxxxxxxxxx", 2, 3},
    };
    for (const auto& c : cases) {
        // The starting name shows whether a refused frame touched the record: it must still be
        // there afterwards.
        PARAMVALUE p = pv("ZZZZ", 0, 0);
        int index = 0;
        EXPECT_EQ(ParseParamValue(link->definitions(), c.frame, p, index), c.ok) << c.frame;
        if (!c.ok) {
            EXPECT_EQ(WireTrim(p.name), "ZZZZ");
            continue;
        }
        EXPECT_EQ(WireTrim(p.name), c.name);
        EXPECT_EQ(p.point, c.point) << c.frame;
        EXPECT_EQ(p.mark, c.mark) << c.frame;
    }
    PARAMVALUE p;
    EXPECT_EQ(MsgtoParVal(link->definitions(), Frame("\\30\\P001\\1\\1\\ m\\1.5\\"), p), -1);
    EXPECT_EQ(p.units, FixedText(" m", 10));  // as it stands
    EXPECT_EQ(p.value, FixedText("1.5", 20));
    std::string bad = Frame("\\30\\P001\\1\\1\\m\\1.5\\");
    // One flipped bit in the character before the closing CR must be enough to get 0, where a good
    // record gives -1.
    bad[bad.size() - 2] ^= 1;
    EXPECT_EQ(MsgtoParVal(link->definitions(), bad, p), 0);
}

TEST_F(LinkValues, RequestsDuringAPacedFrameWaitTheirTurnAndFollowIt) {
    goOnline();
    // A handler run by the waits between the paced characters sends: a
    // user's write waits for the frame's end, a periodic read skips its turn.
    bool writeAccepted = false;
    int attempts = 0;
    std::string writtenBefore;
    pump.setMainTick([&] {
        // The count goes up before the sends: if one of them waits, the ticks of that wait enter
        // this handler again and would otherwise repeat them all.
        if (link->wire().pacing() && attempts == 0) {
            ++attempts;
            writtenBefore = port.written;
            PARAMVALUE w = pv("P001", 1, 1, "", "2");
            link->RequestValue(pv("P010", 1, 1), LinkWire::Asker::Periodic);
            writeAccepted = link->EnterNewValue(w);
            link->RequestValue(pv("P020", 1, 1));
        }
    });
    link->PacedRequestValue(pv("P005", 1, 1));
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(writeAccepted);
    EXPECT_FALSE(writtenBefore.empty());
    // Comparing all the bytes checks the order too: paced frame, write, then the P020 read. The
    // periodic P010 read is absent because it was dropped, not held back.
    EXPECT_EQ(port.written, Frame("\\1\\P005\\1\\1\\\\") + Frame("\\11\\P001\\1\\1\\\\2\\") +
                                Frame("\\1\\P020\\1\\1\\\\"));
    EXPECT_FALSE(link->wire().pacing());
}

TEST_F(LinkValues, ANewRequestClearsAStaleKeepAliveFlag) {
    goOnline();
    st.wire.keepalive_sent = true;
    link->RequestValue(pv("P005", 1, 1));
    EXPECT_FALSE(st.wire.keepalive_sent);
    st.wire.keepalive_sent = true;
    PARAMVALUE w = pv("P001", 1, 1, "", "2");
    EXPECT_TRUE(link->EnterNewValue(w));
    EXPECT_FALSE(st.wire.keepalive_sent);
}
