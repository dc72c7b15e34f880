// A measurement against the service link on a fake port: request, stream
// reception, the link's tick decoding and logging, time-outs.
#include "EchoStreams.h"
#include "LinkFixture.h"
#include "TempFolder.h"

#include <EchoProfiles.h>

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace kv;
using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Counts the redraws and keeps each amplitude range with the view it was meant for, so tests can
// tell which view was served without opening a window.
struct RecordingViews final : EchoViews {
    std::vector<std::tuple<int, int, int>> ranges;
    int vertical = 0, horizontal = 0;
    void setAmplitudeRange(int view, std::int16_t lo, std::int16_t hi) override { ranges.emplace_back(view, lo, hi); }
    void DisplayProfile() override { ++vertical; }
    void DisplayAllProfiles() override { ++horizontal; }
};

// Plays the instrument on a fake port: as soon as the written bytes end with the expected request,
// the reply is fed back. A test sets reply, calls GetEcho and then looks at the profile, the link
// state and the messages.
class EchoLink : public kv::test::LinkFixture {
protected:
    std::unique_ptr<EchoProfiles> echo;
    RecordingViews views;
    std::string reply;   // what the instrument answers once the request is complete
    std::string request;
    int answers = 0;

    void SetUp() override {
        LinkFixture::SetUp();
        // Has to agree with the last argument of BuildMeasureCommandString below. If the two
        // differ, the request is not recognised and no reply comes.
        defs.measure = 2;
        echo = std::make_unique<EchoProfiles>(st, defs);
        echo->attachLink(*link);
        echo->setViews(&views);
        // Fixed, because the time appears in the profile's text lines and in the stamped file
        // names.
        echo->now = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 11, 12)); };
        BuildMeasureCommandString(request, 3, "N", 2);
        // The request may arrive in one write or in pieces, so the end of everything written is
        // compared. The size test comes first to keep the unsigned subtraction from wrapping.
        // reply and request are read at each write, so tests can change them after SetUp.
        port.onWrite = [this](const std::string&) {
            if (!reply.empty() && port.written.size() >= request.size() &&
                port.written.compare(port.written.size() - request.size(), request.size(), request) == 0) {
                port.inject(reply);
                ++answers;
            }
        };
        goOnline();
        st.status.run_cal_mode = 1;
    }

    // A small but complete stream: a few text entries and two blocks of five samples, P0 for the
    // echo and P2 for the threshold curve.
    static std::string GoodStream() {
        return Stream(Entry("AA", "XPL") + Entry("AM", "2.03") + Entry("AV", "100") + Entry("AH", "344") +
                      Block("P0", Header(12, 5, 50, 0, 200), Bytes({10, 100, 200, 50, 20})) +
                      Block("P2", Header(12, 5, 50, 0, 200), Bytes({20, 20, 30, 30, 40})));
    }
};

} // namespace

TEST_F(EchoLink, MeasurementInProgramMode) {
    reply = GoodStream();
    // Only the vertical view is marked as open, so it is redrawn once and the horizontal one not
    // at all.
    st.window_flags[WF_VERT_ECHO] = true;
    EXPECT_TRUE(echo->GetEcho(3, "N"));
    EXPECT_EQ(port.written, request);  // one write
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(echo->cur_profile.valid);
    EXPECT_TRUE(echo->raw.valid);
    EXPECT_TRUE(echo->tvt.valid);
    EXPECT_EQ(echo->raw.npoints, 5);
    EXPECT_DOUBLE_EQ(echo->raw.velocity, 344);
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_EQ(st.wire.echo_ticks, 0);
    EXPECT_FALSE(st.transfer.link_busy);
    EXPECT_EQ(ui.pointer, 0);
    const std::vector<std::string> expected = {kMeasureRequested, kWaitingForProfile, ServiceLink::kEchoOk};
    // The order counts: requested, waiting, then the result.
    EXPECT_EQ(status.messages, expected);
    EXPECT_EQ(echo->cur_profile.linecount, 10);  // text lines built by the tick
    EXPECT_EQ(echo->cur_profile.lines[1], "_________________________ Date:  12/17/2026 10:11:12 AM");
    EXPECT_EQ(views.vertical, 1);
    EXPECT_EQ(views.horizontal, 0);
    ASSERT_FALSE(views.ranges.empty());
    EXPECT_EQ(std::get<0>(views.ranges.back()), WF_VERT_ECHO);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(EchoLink, RunModeSendsPaced) {
    reply = GoodStream();
    st.status.run_cal_mode = 0;
    defs.measure = 1;
    request.clear();
    // Rebuilt for the new shot letter and measure value, as the fake port answers only an exact
    // match.
    BuildMeasureCommandString(request, 3, "L", 1);
    const auto t0 = clock.nowMs();
    EXPECT_TRUE(echo->GetEcho(3, "L"));
    EXPECT_EQ(port.written, request);
    // In Run mode at least 100 ms pass for each character of the request.
    EXPECT_GE(clock.nowMs() - t0, static_cast<std::int64_t>(request.size()) * 100);
}

TEST_F(EchoLink, FailuresEndByTimeOut) {
    struct Case {
        std::string name, reply;
    };
    // No reply, a damaged one and a malformed one must all end alike: one message, one beep, and
    // the link free for the next transfer.
    const Case cases[] = {
        {"silence", ""},
        {"bad checksum", Stream(Block("P0", Header(12, 2), "ab"), 1)},
        {"header too long", Preamble() + "\x03P0" + Bytes({40}) + std::string(60, 'x')},
    };
    for (const auto& c : cases) {
        ui.shown.clear();
        ui.beeps = 0;
        reply = c.reply;
        port.written.clear();
        EXPECT_FALSE(echo->GetEcho(3, "N")) << c.name;
        EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE) << c.name;
        EXPECT_FALSE(echo->cur_profile.valid) << c.name;
        ASSERT_EQ(ui.shown.size(), 1u) << c.name;
        EXPECT_EQ(ui.shown[0].text, ServiceLink::kEchoFailed) << c.name;
        EXPECT_EQ(ui.beeps, 1) << c.name;
        EXPECT_FALSE(st.transfer.link_busy) << c.name;
    }
}

TEST_F(EchoLink, RefusedWhenThePortMayNotBeUsedOrAnotherTransferRuns) {
    st.transfer.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
    EXPECT_FALSE(echo->GetEcho(3, "N"));
    // The refusal must not disturb the transfer that is already running, so its state stays as it
    // was.
    EXPECT_EQ(st.transfer.xfer_state, XFER_PARAMS_FROM_INSTRUMENT);
    st.transfer.xfer_state = XFER_IDLE;
    st.comport.enabled = false;
    EXPECT_FALSE(echo->GetEcho(3, "N"));
    EXPECT_TRUE(port.written.empty());
    EXPECT_FALSE(st.transfer.link_busy);
}

TEST_F(EchoLink, StreamInSeveralReceiveEvents) {
    // Sets by hand what a measurement has in place while it waits, so the stream can be fed in
    // pieces.
    st.transfer.xfer_state = XFER_ECHO_PROFILE;
    PrepareForReception(echo->cur_profile);
    st.wire.echo_ticks = 40;
    st.wire.echo_msg_ticks = 15;
    const std::string s = GoodStream();
    receive(s.substr(0, 30));
    EXPECT_EQ(st.wire.echo_ticks, 5);  // re-armed by every receive event
    // A tick in the middle of the stream must neither end the transfer nor decode the partial
    // data.
    link->CommTimer();
    EXPECT_EQ(st.transfer.xfer_state, XFER_ECHO_PROFILE);
    EXPECT_FALSE(echo->raw.valid);
    receive(s.substr(30) + "trailing bytes are dropped");
    // Reception marks the profile valid as soon as the stream is complete, but raw is filled only
    // by the next tick, which also ends the transfer.
    EXPECT_TRUE(echo->cur_profile.valid);
    link->CommTimer();
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_TRUE(echo->raw.valid);
}

TEST_F(EchoLink, TimedMeasurementSavesTheTrio) {
    kvtest::TempFolder dir;
    reply = GoodStream();
    echo->tminfo.dir = dir.path().string();
    echo->tminfo.title = "tank.raw";
    struct Case {
        int savemode;
        std::vector<std::string> files;
    };
    // Modes 0 and below save nothing. Mode 1 uses the title as it is, and mode 2 adds the date and
    // time, so that repeated measurements do not replace one another.
    const Case cases[] = {
        {0, {}},
        {-1, {}},
        {1, {"tank.msc", "tank.raw", "tank.txt"}},
        {2, {"tank_121726_101112.msc", "tank_121726_101112.raw", "tank_121726_101112.txt"}},
    };
    for (const auto& c : cases) {
        // Emptied before each case, so the names found belong to this save mode alone.
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove(e.path());
        echo->tminfo.savemode = static_cast<std::int16_t>(c.savemode);
        ASSERT_TRUE(echo->GetEcho(3, "N"));
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // The order of a directory listing is unspecified, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.files) << c.savemode;
    }
    // The saved trio loads back as the same profile.
    EchoProfiles other(st, defs);
    // Uses the files of the last case. Only the .raw name is given, and the text lines and blocks
    // come back with it.
    ASSERT_TRUE(other.LoadProfileFiles(dir.file("tank_121726_101112.raw"), ui));
    EXPECT_EQ(other.cur_profile.P0, echo->cur_profile.P0);
    EXPECT_EQ(other.cur_profile.P2, echo->cur_profile.P2);
    EXPECT_EQ(other.cur_profile.lines, echo->cur_profile.lines);
    EXPECT_EQ(other.raw.values, echo->raw.values);
}

TEST(EchoNames, TimeStampAndLists) {
    LinkState st;
    Definitions defs;
    EchoProfiles e(st, defs);
    e.now = [] { return QDateTime(QDate(2026, 12, 14), QTime(23, 19, 5)); };
    // The stamp goes before the extension in the form month, day, year and then the time, each
    // padded to two digits, so 5 seconds become "05". A folder in front is kept.
    EXPECT_EQ(e.GenerateTimeStampedFilename("D/tank.raw"), "D/tank_121426_231905.raw");
    EXPECT_EQ(e.GenerateTimeStampedFilename("a.raw"), "a_121426_231905.raw");
    // With nothing before the extension there is no name to stamp, so the result is empty.
    EXPECT_EQ(e.GenerateTimeStampedFilename(".raw"), "");
    EXPECT_EQ(EchoProfiles::PointFromListText("Point 3"), 3);
    EXPECT_EQ(EchoProfiles::PointFromListText("Point 10"), 10);
    // Noise takes its letter from elsewhere in the word, because N already stands for Normal.
    EXPECT_EQ(EchoProfiles::ShotLetter("Noise"), "I");
    EXPECT_EQ(EchoProfiles::ShotLetter("Short"), "S");
    EXPECT_EQ(EchoProfiles::ShotLetter("Normal"), "N");
    EXPECT_EQ(EchoProfiles::ShotLetter("Long"), "L");
}
