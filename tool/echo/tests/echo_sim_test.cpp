// A measurement end to end against the instrument simulator: the service
// link on a fake port carries the request to an in-process simulator and
// its echo-profile stream back, and the profile decodes.
#include "LinkFixture.h"

#include <EchoProfiles.h>
#include <EchoProfileStream.h>
#include "views/HorizontalEchoWindow.h"
#include <InstrumentSim.h>

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kv;
using namespace kv::echo;

namespace {

class EchoSim : public kv::test::LinkFixture {
protected:
    std::unique_ptr<EchoProfiles> echo;
    sim::InstrumentSim instrument;

    void SetUp() override {
        LinkFixture::SetUp();
        echo = std::make_unique<EchoProfiles>(st, defs);
        echo->attachLink(*link);
        echo->now = [] { return QDateTime(QDate(2026, 12, 17), QTime(10, 11, 12)); };
        instrument.setValue("P006", 1, 1, "8.00");
        instrument.setValue("P006", 4, 1, "15.5");
        instrument.setOutput([this](const std::string& bytes) { port.inject(bytes); });
        port.onWrite = [this](const std::string& bytes) { instrument.feed(bytes); };
        goOnline();
        st.status.run_cal_mode = 1;
    }
};

TEST_F(EchoSim, EveryRequestFormGetsAProfileThatDecodes) {
    struct Case {
        int measure, point;
        double empty;
        int runMode;
    };
    const Case cases[] = {
        {1, 1, 8.0, 1}, {2, 4, 15.5, 1}, {3, 1, 8.0, 1}, {1, 1, 8.0, 0},  // the last one paced, in run mode
    };
    int answered = 0;
    for (const auto& c : cases) {
        const std::string name = "form " + std::to_string(c.measure) + " run mode " + std::to_string(c.runMode);
        defs.measure = static_cast<decltype(defs.measure)>(c.measure);
        st.status.run_cal_mode = static_cast<decltype(st.status.run_cal_mode)>(c.runMode);
        ASSERT_TRUE(echo->GetEcho(static_cast<std::int16_t>(c.point), "N")) << name;
        EXPECT_EQ(instrument.measuresAnswered(), ++answered) << name;
        EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE) << name;
        EXPECT_TRUE(echo->cur_profile.valid) << name;
        EXPECT_TRUE(echo->raw.valid) << name;
        EXPECT_TRUE(echo->tvt.valid) << name;
        EXPECT_TRUE(echo->pecho.valid) << name;
        EXPECT_DOUBLE_EQ(echo->raw.velocity, 344) << name;

        sim::EchoShot shot;
        shot.emptyMetres = c.empty;
        const auto layout = sim::echoLayout(shot);
        EXPECT_EQ(echo->raw.npoints, layout.samples) << name;
        EXPECT_EQ(echo->tvt.npoints, layout.samples) << name;
        EXPECT_DOUBLE_EQ(echo->raw.step, layout.step) << name;
        EXPECT_NEAR(echo->raw.tagBC, c.empty - 2.0, 0.05) << name;
        // Samples count from 1; the echo stands out past the ring-down.
        const auto& v = echo->raw.values;
        const auto peak = std::max_element(v.begin() + 60, v.end()) - v.begin();
        EXPECT_NEAR(static_cast<double>(peak), layout.peakIndex + 1, 2) << name;
        EXPECT_GT(v[static_cast<std::size_t>(peak)], 60) << name;
    }
}

TEST_F(EchoSim, DamagedChecksumEndsInTheTimeOut) {
    defs.measure = 3;
    ASSERT_TRUE(instrument.applyFault("echobad=1"));
    EXPECT_FALSE(echo->GetEcho(1, "N"));
    EXPECT_EQ(instrument.measuresAnswered(), 1);
    EXPECT_FALSE(echo->cur_profile.valid);
    EXPECT_FALSE(echo->raw.valid);
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, ServiceLink::kEchoFailed);

    ASSERT_TRUE(instrument.applyFault("echobad=0"));
    ui.shown.clear();
    EXPECT_TRUE(echo->GetEcho(1, "N"));
    EXPECT_TRUE(echo->raw.valid);
}

// A breakpoint set on the bias slider and left with Enter goes to the
// instrument as one "P832" write for the vertical view's point and the
// breakpoint; the instrument's answer is stored in the table. In program
// mode the instrument takes the value; in Run mode it answers with the
// value it keeps, which the table then shows.
TEST_F(EchoSim, SliderBiasReachesTheInstrument) {
    // A level model whose definition has the 40 breakpoints of "P832".
    ASSERT_TRUE(instrument.loadDefinition(std::string(qgetenv("KV_DATA_DIR")) + "/torv200.cfg"));
    defs.redimParams(1);
    defs.dc[1].name = "P832";
    defs.dc[1].nr_of_points = 1;
    defs.dc[1].nr_of_marks = 40;
    defs.tvt_adjust = 1;
    struct Case {
        const char* mode;
        bool program;
        std::string stored;
    };
    for (const Case& c : {Case{"program mode", true, "-12"}, Case{"run mode", false, "5"}}) {
        for (int mark = 1; mark <= 40; ++mark) instrument.setValue("P832", 1, mark, "5");
        instrument.setStatus("S002", c.program ? "1" : "0");
        st.status.run_cal_mode = c.program ? 1 : 0;
        std::vector<std::pair<int, int>> begun;
        HorizontalWindowHooks hooks;
        hooks.verticalPoint = [] { return std::int16_t(1); };
        hooks.beginTvtWrite = [&](std::int16_t p, std::int16_t b) { begun.emplace_back(p, b); };
        HorizontalEchoWindow win(*echo, st, defs, link.get(), ui, hooks);
        win.show();
        win.Strip1_MouseDown(2, 10, 10);  // breakpoint 1, the selection after opening
        ASSERT_NE(win.slider(), nullptr) << c.mode;
        win.slider()->Slider1_Change(-12);
        QTest::keyClick(win.slider()->Slider1, Qt::Key_Return);
        link->WaitAndAllowEvents(0.5, 0);
        EXPECT_EQ(begun, (std::vector<std::pair<int, int>>{{1, 1}})) << c.mode;
        EXPECT_EQ(instrument.value("P832", 1, 1), c.stored) << c.mode;
        std::string table = defs.dc[1].values.get(1, 1);
        table.erase(table.find_last_not_of(' ') + 1);
        EXPECT_EQ(table, c.stored) << c.mode;
    }
}

} // namespace
