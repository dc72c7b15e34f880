// Packet-mode downloads of the parameter set from memory to the simulator,
// with the fake clock.
#include "TransferFixture.h"

#include "ValueSources.h"

using namespace kv;
using namespace kv::test;

namespace {

class Download : public TransferFixture {
protected:
    std::filesystem::path source;

    void SetUp() override {
        TransferFixture::SetUp();
        source = dir / "download.prm";
    }

    // Memory holds a value in every cell; the factory table the same values
    // (factoryEqual) or nothing.
    void fillTables(bool factoryEqual) {
        // Both tables count from 1 and share the index. Each value tells its cell, point 2 mark 20
        // giving 7.20, so a value that lands in the wrong cell of a parameter shows.
        for (int i = 1; i <= defs.dc.size(); ++i) {
            auto& p = defs.dc[i];
            for (int point = 1; point <= p.nr_of_points; ++point)
                for (int mark = 1; mark <= p.nr_of_marks; ++mark) {
                    const std::string v = FixedText(std::to_string(9 - point) + "." + std::to_string(mark), 20);
                    p.values.set(point, mark, v);
                    if (factoryEqual) defs.dc_factory[i].values.set(point, mark, v);
                }
        }
    }

    // InitPackets takes no arguments, so file name and state must be set before it, and memory
    // saved to the file before that. A failed ASSERT leaves only this helper: the calling test
    // goes on.
    void start() {
        ASSERT_TRUE(files->SaveParams(source.string(), 1));
        st.transfer.xfer_file_name = source.string();
        st.transfer.xfer_state = XFER_PARAMS_TO_INSTRUMENT;
        packets->InitPackets();
    }

    int recordsFor(const std::string& name) const {
        int n = 0;
        // rfind with position 0 tests for a prefix, which adds 1 or 0. The backslash after the
        // name keeps P01 from counting P010. Records sent again count again.
        for (const auto& p : received()) n += p.rfind("\\30\\" + name + "\\", 0) == 0;
        return n;
    }
    int records() const {
        int n = 0;
        for (const auto& p : received()) n += p.rfind("\\30\\", 0) == 0;
        return n;
    }
};

} // namespace

TEST_F(Download, FactoryEqualTableSendsOnlyTheEndRecordThenFetchesEverything) {
    fillTables(true);
    start();
    ASSERT_TRUE(runUntilIdle());
    const auto r = received();
    const auto first = std::find(r.begin(), r.end(), "\\21\\");
    ASSERT_NE(first, r.end());
    // Without this check the next line could read past the end when nothing followed the request.
    ASSERT_LT(first + 1, r.end());
    EXPECT_EQ(*(first + 1), "\\31\\");
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(sim.downloadsCompleted(), 1);
    EXPECT_TRUE(shown(PacketTransfers::kParamsLoaded));
    ASSERT_FALSE(host.loads.empty());
    EXPECT_EQ(host.loads.front(), source.string());
    // The finish fetches the whole set back from the instrument.
    EXPECT_EQ(count("\\20\\20\\0\\"), 1);
    EXPECT_FALSE(st.transfer.getall_warned);
    // The file loaded first is the one that was sent; the last is the temporary file of the fetch.
    EXPECT_EQ(host.loads.back(), (dir / "tmp.prm").string());
    EXPECT_TRUE(tools.checked("mnuLive"));
}

// A cell goes out when its value differs from the factory set's as the
// user sees it (an empty factory cell never matches), whatever padding the
// value's source gave it.
TEST_F(Download, CellsEqualToTheFactorySetAsTheUserSeesThemStayBehind) {
    for (const auto& c : kvtest::valueSourceCases()) {
        SCOPED_TRACE(c.source);
        // Refilled each round, so cell 2/3 of P010 is the only one that can differ from the
        // factory set.
        fillTables(true);
        auto& p = defs.dc[defs.getdynactlbyname("P010")];
        p.values.set(2, 3, c.value);
        defs.dc_factory[defs.getdynactlbyname("P010")].values.set(2, 3, c.factory);
        const auto before = recordsFor("P010");
        start();
        ASSERT_TRUE(runUntilIdle());
        // received() keeps growing over the rounds, hence the difference. The condition groups as
        // (empty or not same) ? 1 : 0, so an empty factory cell counts as 1 even where same is
        // true.
        EXPECT_EQ(recordsFor("P010") - before, c.factory.empty() || !c.same ? 1 : 0);
    }
}

TEST_F(Download, EmptyFactoryTableSendsEveryCellOfEveryParameterNotSkipped) {
    fillTables(false);
    defs.dc[2].values.clear();  // P005 empty: its blank value is sent too
    start();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(records(), cellCount() - 1);  // all but P770
    EXPECT_EQ(recordsFor("P005"), 1);
    EXPECT_EQ(sim.value("P005"), "");
    for (int i = 1; i <= defs.dc.size(); ++i) {
        const auto& p = defs.dc[i];
        // P770 is not sent, so memory and instrument may differ there; P005 was checked above.
        if (p.name == "P770" || p.name == "P005") continue;
        for (int point = 1; point <= p.nr_of_points; ++point)
            for (int mark = 1; mark <= p.nr_of_marks; ++mark)
                EXPECT_EQ(sim.value(p.name, point, mark), WireTrim(p.values.get(point, mark)))
                    << p.name << " " << point << "/" << mark;
    }
    EXPECT_EQ(sim.value("P770"), "1.1770");  // untouched
}

TEST_F(Download, SkipListPerModel) {
    const struct {
        const char* model;
        // Records expected for P780, which stays behind for RI500 and ZA500; P770 stays behind for
        // all four models.
        int p780;
    } cases[] = {{"Testmodel", 1}, {"RI500", 0}, {"ZA500", 0}, {"VE300", 1}};
    fillTables(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        defs.product_name = c.model;
        const auto before = recordsFor("P780");
        const auto before770 = recordsFor("P770");
        start();
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(recordsFor("P780") - before, c.p780);
        EXPECT_EQ(recordsFor("P770") - before770, 0);
    }
}

TEST_F(Download, DamagedRecordIsSentAgainWhenAsked) {
    fillTables(false);
    sim.applyFault("damage=3");
    start();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(sim.blocksResent(), 1);
    // Twenty extra records: one damaged record brings its whole block again, not just itself.
    EXPECT_EQ(records(), cellCount() - 1 + 20);
    EXPECT_EQ(sim.value("P010", 2, 20), WireTrim(defs.dc[3].values.get(2, 20)));
    EXPECT_EQ(sim.downloadsCompleted(), 1);
}

TEST_F(Download, SilenceEndsTheDownloadWithItsMessage) {
    for (const char* fault : {"packetsilence=3", "hangup=25", "loseblock=2"}) {
        SCOPED_TRACE(fault);
        fillTables(false);
        sim.applyFault("clear");
        sim.applyFault(fault);
        goOnline();
        // Cleared after goOnline, so the box counted below can only come from the download.
        ui.shown.clear();
        start();
        ASSERT_TRUE(runUntilIdle());
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "Lost communication, during transfer of data to instrument! ");
        EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
        EXPECT_FALSE(st.transfer.link_busy);
        EXPECT_FALSE(st.transfer.getall_warned);
        EXPECT_TRUE(tools.checked("mnuLive"));  // a download ends on-line
        // The mode saved by the transfer must be in force again even though the transfer broke
        // off.
        EXPECT_EQ(st.status.run_cal_mode, packets->saved_run_cal_mode());
    }
}

TEST_F(Download, RequestsAreCappedAtTwentyAndBelowOneIgnored) {
    fillTables(false);
    sim.applyFault("block=50");
    start();
    // Long enough for the first block, short enough that the wait for the other thirty records has
    // not timed out.
    runFor(300);
    EXPECT_EQ(records(), 20);
    // Fewer than one: nothing.
    const auto written = port.written.size();
    // A count that is zero or not a number sends nothing and leaves block_count at 20 from the
    // request before.
    packets->LoadNextPackets("0");
    packets->LoadNextPackets("abc");
    EXPECT_EQ(port.written.size(), written);
    EXPECT_EQ(packets->block_count(), 20);
    ASSERT_TRUE(runUntilIdle());  // the instrument waits for 50: the time-out ends it
    EXPECT_TRUE(shown(PacketTransfers::kDownloadLost));
}

TEST_F(Download, InstrumentStoppingTheDownloadIsReported) {
    fillTables(false);
    sim.applyFault("loseblock=2");  // the download waits for its second request
    start();
    runFor(50);
    // The transfer must still be running here, or the stop below would test nothing.
    ASSERT_EQ(st.transfer.xfer_state, XFER_PARAMS_TO_INSTRUMENT);
    port.inject(Frame("\\24\\"));
    // inject only puts the bytes in the port; CommEvents(2) makes the link take them, so it comes
    // second.
    link->CommEvents(2);
    EXPECT_TRUE(shown(PacketTransfers::kDownloadStopped));
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_FALSE(st.window_flags[WF_PACKET_TRANSFER]);
    // A second end request after the last block does nothing.
    packets->LoadNextPackets("20");
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
}
