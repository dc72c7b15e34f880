// End to end: identification, mode switch and packet transfers over a real
// serial device (a pseudo-terminal served by the kv_sim executable). Time
// runs ten times faster than the wall clock, so the transfers' time-outs
// pass quickly while the simulator still answers in real time.
#include "QtSerialPortControl.h"
#include "SimPty.h"
#include "TransferRig.h"

#include <QSerialPort>

#include <cstdio>

using namespace kv;
using namespace kv::test;

namespace {

// Each entry is a name, its points and its marks, so the set has 4 + 1 + 30 + 1 + 1 = 37 cells.
// E100 stands last because an upload into memory stops at the first E record, and everything
// before it must still arrive.
const std::vector<ParamSpec> kCells = {{"P001", 2, 2}, {"P005", 1, 1}, {"P010", 3, 10}, {"P020", 1, 1}, {"E100", 1, 1}};

std::vector<std::string> hexLines(int n, unsigned seed) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        char b[64];
        std::snprintf(b, sizeof b, ":10%04X00%08X%08X%08X%08X%02X", i * 16, i * seed, i * 104729u + seed, ~i * 3u,
                      i * 31u + seed, (i * 13) & 0xFF);
        lines.push_back(b);
    }
    return lines;
}
// Ends every line with CR LF, the last one included, because the tests compare whole files byte
// for byte.
std::string asFile(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

class TransfersPty : public TransferRig {
protected:
    kvtest::SimPty sim;
    // Created in SetUp, since the ini file it is built from is written by the running simulator.
    std::unique_ptr<QtSerialPortControl> port;
    kvtest::ScaledClock clock{10};
    // Takes the clock by reference at construction, so it must stay declared after it.
    EventPump pump{clock};

    // The order matters: the model, profile and ROM files must exist before the simulator is
    // started with their paths, the port needs the simulator's ini file, and identification needs
    // an open port.
    void SetUp() override {
        const auto model = useModel(kCells);
        // The profile gives the simulator a value for each cell under a name/point/mark key, such
        // as P001/2/1. The values come from CellValue, which the tests also use for what they
        // expect.
        std::string profile = "[Status]\r\nS004=0022\r\nS002=0\r\n[Values]\r\n";
        for (const auto& c : kCells)
            for (int p = 1; p <= c.points; ++p)
                for (int m = 1; m <= c.marks; ++m)
                    profile += std::string(c.name) + "/" + std::to_string(p) + "/" + std::to_string(m) + "=" +
                               CellValue(c.name, p, m) + "\r\n";
        const auto profileFile = folder.write("profile.ini", profile);
        const auto rom = folder.write("rom.hex", asFile(hexLines(45, 7919)));
        // A failed ASSERT here leaves SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown, so TearDown has to cope with a rig that was never wired.
        ASSERT_TRUE(sim.start(dir, {"--definition", QString::fromStdString(model.string()), "--profile",
                                    QString::fromStdString(profileFile), "--flash", QString::fromStdString(rom),
                                    "--piece-delay", "0"}))
            << sim.error();
        port = std::make_unique<QtSerialPortControl>(sim.writeProgramIni(dir / "KavelinPlus_150.ini"));
        wire(*port, pump);
        packets->setRestartWaitSeconds(2);
        // As in the program: the port tells the link its bytes have
        // arrived, and every wait drains it too.
        pump.setSerialDrain([this] { link->DrainPort(); });
        // The flag says what is wanted and OpenCloseComm carries it out: set here it opens the
        // port, cleared in TearDown it closes it.
        st.comport.enabled = true;
        ASSERT_EQ(link->OpenCloseComm(), COMM_OPEN) << port->lastError();
        link->setConnection(ConnectionState::OnlineRun);
        ASSERT_TRUE(id->InitForProduct());
    }

    // Takes things down in the reverse direction: the transfers first, then the port while the
    // simulator still serves the other end, then the simulator. The link is tested because SetUp
    // may have stopped before wire().
    void TearDown() override {
        packets.reset();
        if (link) {
            st.comport.enabled = false;
            link->OpenCloseComm();
        }
        sim.stop();
        TransferRig::TearDown();
    }

    // The simulator echoes an accepted command after "OK ". An ASSERT in a helper leaves only the
    // helper, so after a failure the test is marked failed but its body goes on.
    void simCommand(const std::string& line) { ASSERT_EQ(sim.command(line), "OK " + line); }
    // A transfer counts as over only when the state is idle and the window flag is down as well.
    // False means the limit passed first. An aborted transfer also ends idle, so callers must
    // check the outcome themselves.
    bool runUntilIdle() {
        return pump.waitUntil([this] { return st.transfer.xfer_state == XFER_IDLE && !st.window_flags[WF_PACKET_TRANSFER]; },
                              400000);
    }
    // InitPackets starts whichever transfer xfer_state names, so the target, file name and state
    // are set before it.
    void uploadToFile(const std::filesystem::path& file) {
        st.transfer.upload_to_file = true;
        st.transfer.xfer_file_name = file.string();
        st.transfer.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
        packets->InitPackets();
        ASSERT_TRUE(runUntilIdle());
    }
    // The upload of the instrument holding want(name, point, mark).
    template <typename F>
    std::string expectedFile(F want) const {
        return ExpectedUpload(kCells, want);
    }
};

} // namespace

// The caption and the run mode checked first are results of the identification in SetUp; the test
// itself begins with the switch to program mode.
TEST_F(TransfersPty, IdentifyProgramModeUploadIntoMemoryAndBackToRun) {
    EXPECT_EQ(mainWindow.caption, "Tolvane Kavelin Plus [ Testmodel 1.30 ] [Boot 1.00]");
    EXPECT_EQ(st.status.run_cal_mode, 0);
    modes->SetRunCalMode(1);
    ASSERT_EQ(st.status.run_cal_mode, 1);
    modes->UploadAllParams();
    ASSERT_TRUE(runUntilIdle());
    for (const auto& c : kCells)
        for (int p = 1; p <= c.points; ++p)
            for (int m = 1; m <= c.marks; ++m)
                EXPECT_EQ(WireTrim(defs.dc[getdynactlbyname(c.name, defs.dc)].values.get(p, m)),
                          c.name[0] == 'E' ? "" : CellValue(c.name, p, m))
                    << c.name << " " << p << "/" << m;
    modes->SetRunCalMode(0);
    EXPECT_EQ(st.status.run_cal_mode, 0);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(tools.checked("mnuLive"));
}

TEST_F(TransfersPty, ParameterSetsBothWaysUnderRecoverableFaults) {
    // Up, with a damaged record and a lost block request.
    simCommand("damage=6");
    simCommand("loseblock=1");
    uploadToFile(dir / "first.prm");
    // Comparing the whole file shows both that the damaged record was replaced and that the block
    // asked for again was not written twice.
    EXPECT_EQ(slurp(dir / "first.prm"), expectedFile(CellValue));
    // Down: new values in memory (a damaged record on the way), then up
    // again: the instrument holds exactly what memory held.
    for (int i = 1; i <= defs.dc.size(); ++i)
        for (int p = 1; p <= defs.dc[i].nr_of_points; ++p)
            for (int m = 1; m <= defs.dc[i].nr_of_marks; ++m)
                defs.dc[i].values.set(p, m, FixedText("7" + CellValue(defs.dc[i].name, p, m), 20));
    // Every cell in memory, E100 too, now has a "7" before its old value, so new contents cannot
    // be mistaken for those the simulator started with.
    simCommand("damage=3");
    // The download reads its values from this file, not from the table, so memory must be saved
    // first.
    ASSERT_TRUE(files->SaveParams((dir / "down.prm").string(), 1));
    st.transfer.xfer_file_name = (dir / "down.prm").string();
    st.transfer.xfer_state = XFER_PARAMS_TO_INSTRUMENT;
    packets->InitPackets();
    ASSERT_TRUE(runUntilIdle());  // the finish fetches everything back into memory
    EXPECT_TRUE(ui.sawText(PacketTransfers::kParamsLoaded));
    // Reads the instrument once more into a new file, which proves what it stored and not merely
    // what the table holds.
    uploadToFile(dir / "second.prm");
    EXPECT_EQ(slurp(dir / "second.prm"),
              expectedFile([](const std::string& n, int p, int m) { return "7" + CellValue(n, p, m); }));
    EXPECT_TRUE(tools.checked("mnuLive"));
}

TEST_F(TransfersPty, FlashImagesBothWaysUnderRecoverableFaults) {
    simCommand("damage=5");
    simCommand("packetcut=30");
    st.transfer.xfer_file_name = (dir / "up.hex").string();
    st.transfer.xfer_state = XFER_FLASH_FROM_INSTRUMENT;
    packets->InitPackets();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(dir / "up.hex"), slurp(dir / "rom.hex"));
    // A new image down, then up again.
    const auto image = asFile(hexLines(45, 104723));
    folder.write("new.hex", image);
    simCommand("damage=7");
    st.transfer.xfer_file_name = (dir / "new.hex").string();
    st.transfer.xfer_state = XFER_FLASH_TO_INSTRUMENT;
    packets->InitPackets();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(ui.sawText(PacketTransfers::kFlashDownloaded));
    EXPECT_EQ(st.status.run_cal_mode, 0);  // identified again after the restart
    st.transfer.xfer_file_name = (dir / "again.hex").string();
    st.transfer.xfer_state = XFER_FLASH_FROM_INSTRUMENT;
    packets->InitPackets();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(dir / "again.hex"), image);
}

// Giving up also leaves the transfer idle, so uploadToFile succeeds here. The loss shows in the
// message, the missing file, the unchecked menu item and the port, which the program has closed by
// itself.
TEST_F(TransfersPty, SilenceMidUploadEndsOffLineWithoutPartialFile) {
    simCommand("packetsilence=25");
    uploadToFile(dir / "lost.prm");
    EXPECT_TRUE(ui.sawText(PacketTransfers::kUploadLost));
    EXPECT_FALSE(std::filesystem::exists(dir / "lost.prm"));
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_FALSE(port->isOpen());
}
