// The link under faults, against the simulator in-process with the fake
// clock: received numbers that do not fit, status replies that are no
// numbers, a device that disappears, a box left open at a transfer's end,
// an upload started while the instrument still finishes an earlier block,
// upload files that only take their name when whole, and download values
// that cannot travel in a frame.
#include "TransferFixture.h"

using namespace kv;
using namespace kv::test;

namespace {

class LinkFaults : public TransferFixture {
protected:
    std::filesystem::path target;

    void SetUp() override {
        TransferFixture::SetUp();
        target = dir / "upload.prm";
    }

    void startToFile() { startUploadToFile(target); }
    void startDownload() {
        ASSERT_TRUE(files->SaveParams((dir / "down.prm").string(), 1));
        st.transfer.xfer_file_name = (dir / "down.prm").string();
        st.transfer.xfer_state = XFER_PARAMS_TO_INSTRUMENT;
        packets->InitPackets();
    }
    // Memory holds a value in every cell that differs from the instrument's.
    void fillMemory() {
        for (int i = 1; i <= defs.dc.size(); ++i)
            for (int p = 1; p <= defs.dc[i].nr_of_points; ++p)
                for (int m = 1; m <= defs.dc[i].nr_of_marks; ++m)
                    defs.dc[i].values.set(p, m, FixedText("7." + std::to_string(p * 100 + m), 20));
    }
    // The file an upload of the instrument's whole memory gives.
    std::string expectedUpload() const {
        return ExpectedUpload(ModelSpecs(), [this](const std::string& n, int p, int m) { return sim.value(n, p, m); });
    }
    // Files of the folder other than the model, the download source and the target.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const auto name = e.path().filename().string();
            if (name != "model.cfg" && name != "down.prm" && name != "upload.prm" && name != "tmp.prm")
                out.push_back(name);
        }
        return out;
    }
    // The texts of the boxes shown, in order.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& s : ui.shown) out.push_back(s.text);
        return out;
    }
    std::string portLostBox(const std::string& why) const {
        return std::string(ServiceLink::kPortLost) + why + "\r\n\r\n" + ServiceLink::kPortLostOffline;
    }
    // Parameter records the simulator has received so far.
    int recordsSent() const {
        int n = 0;
        for (const auto& p : received()) n += p.rfind("\\30\\", 0) == 0;
        return n;
    }
    // Delivers one received frame at once.
    void receive(const std::string& frame) {
        port.inject(frame);
        link->CommEvents(2);
    }
};

} // namespace

TEST_F(LinkFaults, CommandFieldsAreReadOnlyAsWholeNumbers) {
    sim.applyFault("packetsilence=0");  // the upload starts; the records come from the test
    startToFile();
    ASSERT_EQ(st.transfer.xfer_state, XFER_PARAMS_FROM_INSTRUMENT);
    const struct {
        const char* command;
        bool isRecord;
    } cases[] = {{"30", true},  {"030", true},  {" 30 ", true}, {"3E1", true},   {"30.0", true},
                 {"30.9", false}, {"3E10", false}, {"-30", false}, {"1E999", false}, {"3O", false}};
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        receive(Frame(std::string("\\") + c.command + "\\P001\\1\\1\\m\\5\\"));
        expected += c.isRecord;
        EXPECT_EQ(packets->block_count(), expected);
    }
    // A damaged frame asks for its block again only when its command is a record's.
    const auto resent = count("\\23\\20\\");
    for (const char* command : {"30.9", "3E10", "-30"}) {
        std::string f = Frame(std::string("\\") + command + "\\P001\\1\\1\\m\\5\\");
        f[f.size() - 2] = f[f.size() - 2] == '0' ? '1' : '0';
        receive(f);
    }
    EXPECT_FALSE(status.saw(ServiceLink::kRequestAgain));
    EXPECT_EQ(count("\\23\\20\\"), resent);
}

TEST_F(LinkFaults, GarbledModeAndLockRepliesAreNoReplies) {
    // A mode that is no number: asked twice, then the mode it had stays, and
    // the mode tool is not touched.
    sim.setStatus("S002", "X1");
    st.status.run_cal_mode = 1;
    tools.setChecked("tlbRunCalToggle", true);
    id->GetRunCalMode();
    EXPECT_EQ(count("\\50\\S002\\"), 2);
    EXPECT_EQ(st.status.run_cal_mode, 1);
    EXPECT_TRUE(tools.checked("tlbRunCalToggle"));
    // The identification gives up on it, as on a missing mode.
    EXPECT_FALSE(id->InitForProduct());
    EXPECT_FALSE(port.isOpen());
    // A lock that is no number keeps the lock known before.
    goOnline();
    sim.setStatus("S007", "?");
    st.status.security_lock = 1;
    id->GetSecurityLock();
    EXPECT_EQ(count("\\50\\S007\\"), 2);
    EXPECT_EQ(st.status.security_lock, 1);
    // A number still counts.
    sim.setStatus("S007", "0");
    id->GetSecurityLock();
    EXPECT_EQ(st.status.security_lock, 0);
}

TEST_F(LinkFaults, DeviceGoneWhileIdleGoesOffLineWithAMessage) {
    runFor(2000);
    port.lose("the port /dev/ttyUSB0 failed (Input/output error)");
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(st.comport.enabled);
    EXPECT_EQ(mainWindow.toggles, 1);
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_EQ(boxes(), std::vector<std::string>{portLostBox("the port /dev/ttyUSB0 failed (Input/output error)")});
    // Nothing more happens on later ticks.
    runFor(5000);
    EXPECT_EQ(ui.shown.size(), 1u);
}

// One box for one loss: the transfer's own, and off-line without a second.
TEST_F(LinkFaults, DeviceGoneDuringTransfersEndsThemWithTheirOwnMessageOnly) {
    const struct {
        const char* name;
        std::function<void()> start;
        const char* transferBox;
        std::string notice;  // what the status bar says of the file ("" none)
    } cases[] = {
        {"upload to a file", [this] { startToFile(); }, PacketTransfers::kUploadLost,
         std::string(PacketTransfers::kUploadDiscarded) + "upload.prm"},
        {"upload into memory", [this] { modes->UploadAllParams(); }, PacketTransfers::kUploadLost,
         PacketTransfers::kMemoryUnchanged},
        {"download", [this] { startDownload(); }, PacketTransfers::kDownloadLost, ""},
        {"Flash ROM upload",
         [this] {
             sim.setFlash(std::vector<std::string>(60, ":10000000000102030405060708090A0B0C0D0E0F78"));
             st.transfer.xfer_file_name = (dir / "rom.hex").string();
             st.transfer.xfer_state = XFER_FLASH_FROM_INSTRUMENT;
             packets->InitPackets();
         },
         PacketTransfers::kUploadLost, std::string(PacketTransfers::kUploadDiscarded) + "rom.hex"},
    };
    fillMemory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        goOnline();
        mainWindow.toggles = 0;
        ui.shown.clear();
        status.messages.clear();
        sim.applyFault("clear");
        c.start();
        const int sentBefore = recordsSent();
        ASSERT_TRUE(
            pump.waitUntil([&] { return packets->block_count() >= 5 || recordsSent() >= sentBefore + 5; }, 60000));
        const auto lostAt = clock.nowMs();
        port.lose("gone");
        runFor(1000);
        EXPECT_EQ(boxes(), (std::vector<std::string>{c.transferBox}));
        EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
        EXPECT_FALSE(st.window_flags[WF_PACKET_TRANSFER]);
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(tools.checked("mnuLive"));
        EXPECT_EQ(mainWindow.toggles, 1);
        EXPECT_EQ(strayFiles(), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(target));
        if (!c.notice.empty()) {
            EXPECT_TRUE(status.saw(c.notice));
        }
        // Nothing waited for the dead port.
        EXPECT_LT(clock.nowMs() - lostAt, 1500);
        pieces.clear();
    }
}

TEST_F(LinkFaults, DeviceGoneDuringIdentificationEndsItsWaitsAtOnce) {
    sim.applyFault("silence=all");
    int steps = 0;
    auto deliver = clock.onIdle;
    clock.onIdle = [&] {
        deliver();
        if (++steps == 200) port.lose("gone");  // 2 s into the first wait for the name
    };
    const auto t0 = clock.nowMs();
    EXPECT_FALSE(id->InitForProduct());
    EXPECT_LT(clock.nowMs() - t0, 4000);  // not the two 5 s waits for the name
    EXPECT_FALSE(ui.sawText(ServiceLink::kNoResponse));
    EXPECT_TRUE(ui.sawText(portLostBox("gone")));
}

TEST_F(LinkFaults, ABoxLeftOpenAtADownloadsEndHoldsThePacketTimeOut) {
    fillMemory();
    int stateAtLoad = -1;
    host.loader = [&](const std::string& f) {
        if (stateAtLoad < 0) stateAtLoad = st.transfer.xfer_state;  // the download's file, not the fetch-back's
        return files->LoadParams(f);
    };
    std::string sentDuringBox;
    ui.whileOpen[PacketTransfers::kParamsLoaded] = [&] {
        const auto before = port.written.size();
        runFor(30000);  // well past the 10 s packet time-out of a download's end
        sentDuringBox = port.written.substr(before);
    };
    startDownload();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(sentDuringBox, "");  // no wake-up, no end of packet mode under the box
    EXPECT_EQ(stateAtLoad, XFER_CLOSING);
    EXPECT_TRUE(ui.sawText(PacketTransfers::kParamsLoaded));
    EXPECT_FALSE(ui.sawText(PacketTransfers::kUploadLost));
    // One end from the download's finish, two from the fetch-back's end.
    EXPECT_EQ(count("\\24\\"), 3);
    EXPECT_TRUE(tools.checked("mnuLive"));
    EXPECT_EQ(WireTrim(defs.dc[1].values.get(1, 1)), "7.101");  // fetched back
}

TEST_F(LinkFaults, AnUploadRightAfterAFetchBackGetsTheWholeSet) {
    fillMemory();
    startDownload();
    // The fetch-back into memory ends at the first E record; the rest of the
    // instrument's block is still on its way when the next upload starts.
    ASSERT_TRUE(pump.waitUntil([&] { return st.transfer.xfer_state == XFER_IDLE && !st.window_flags[WF_PACKET_TRANSFER]; },
                               600000));
    ASSERT_FALSE(pieces.empty());
    startToFile();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(target), expectedUpload());
    EXPECT_TRUE(ui.shown.size() == 1 && ui.shown[0].text == PacketTransfers::kParamsLoaded);
}

TEST_F(LinkFaults, AnUploadFileTakesItsNameOnlyWhenWhole) {
    kvtest::writeBytes(target, "the last set");
    // Under way: the old file is still there, the new one under another name.
    startToFile();
    ASSERT_TRUE(pump.waitUntil([&] { return packets->block_count() >= 5; }, 60000));
    EXPECT_EQ(slurp(target), "the last set");
    const auto part = packets->partFile();
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(std::filesystem::path(part).parent_path(), dir);
    EXPECT_TRUE(std::filesystem::exists(part));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(target), expectedUpload());
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
    // An upload that never ends leaves the last whole file and says so.
    kvtest::writeBytes(target, "the last set");
    sim.applyFault("packetsilence=25");
    startToFile();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(ui.sawText(PacketTransfers::kUploadLost));
    EXPECT_EQ(slurp(target), "the last set");
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
    EXPECT_TRUE(status.saw(std::string(PacketTransfers::kUploadDiscarded) + "upload.prm"));
    // Nor does an upload the program leaves unfinished when it ends.
    sim.applyFault("clear");
    goOnline();
    startToFile();
    ASSERT_TRUE(pump.waitUntil([&] { return packets->block_count() >= 5; }, 60000));
    const auto unfinished = packets->partFile();
    ASSERT_TRUE(std::filesystem::exists(unfinished));
    link->setPacketTransfer(nullptr);
    packets.reset();
    EXPECT_FALSE(std::filesystem::exists(unfinished));
    EXPECT_EQ(slurp(target), "the last set");
}

TEST_F(LinkFaults, ValuesThatCannotBeSentAreNamed) {
    fillMemory();
    defs.dc[1].values.set(2, 1, FixedText("1\\2", 20));           // P001
    defs.dc[4].values.set(1, 1, FixedText(std::string("a\x02" "b"), 20));  // P348
    startDownload();
    ASSERT_TRUE(runUntilIdle());
    const std::string told = std::string(PacketTransfers::kUnsent) + "\r\nP001 point 2 mark 1\r\nP348 point 1 mark 1";
    EXPECT_EQ(boxes(), (std::vector<std::string>{PacketTransfers::kParamsLoaded, told}));
    EXPECT_EQ(sim.value("P001", 1, 1), "7.101");  // the others arrived
    EXPECT_EQ(sim.value("P001", 2, 1), "2.1001");  // the instrument kept its own
}
