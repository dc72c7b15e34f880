// Packet-mode uploads of the parameter set, into a file and into memory,
// against the simulator with the fake clock; the simulator's faults.
#include "TransferFixture.h"

#include <LogCapture.h>

using namespace kv;
using namespace kv::test;

namespace {

// Runs uploads on simulated time and compares the resulting file, byte for byte, with one built
// from the simulator's memory.
class Upload : public TransferFixture {
protected:
    std::filesystem::path target;

    // The base SetUp runs first, so that the target is formed from a directory that is ready.
    void SetUp() override {
        TransferFixture::SetUp();
        target = dir / "upload.prm";
    }

    void startToFile() { startUploadToFile(target); }

    // The file an upload of the simulator's memory must give (records up to,
    // not including, the first E record when stopAtE).
    std::string expectedFile(bool stopAtE) const {
        // The values are looked up in the simulator instead of being kept as constants, so the
        // expectation follows whatever its memory holds.
        return ExpectedUpload(
            ModelSpecs(), [this](const std::string& n, int p, int m) { return sim.value(n, p, m); }, stopAtE);
    }
};

} // namespace

TEST_F(Upload, ToFileWritesHeaderAndEveryRecordWithProgress) {
    startToFile();
    ASSERT_TRUE(runUntilIdle());
    const std::string file = slurp(target);
    // The header takes the same 44 bytes as a record, hence the 1 added to the number of cells.
    ASSERT_EQ(file.size(), 44u * (1 + cellCount()));
    // The name is padded with blanks to 20 characters and followed by four zero bytes. The
    // explicit length 4 is needed because a string made from the bare literal would end at its
    // first zero.
    EXPECT_EQ(file.substr(0, 24), std::string("Testmodel           ") + std::string("\0\0\0\0", 4));
    EXPECT_EQ(file, expectedFile(false));  // E records too
    // The whole sequence is compared, so an extra or missing progress step fails too; the closing
    // 0 clears the display.
    EXPECT_EQ(status.progress, (std::vector<int>{5, 1, 1, 100, 0}));
    EXPECT_EQ(count("\\20\\20\\0\\"), 1);
    EXPECT_EQ(count("\\22\\20\\"), 2);
    EXPECT_GE(count("\\24\\"), 2);  // from the end of data and from the finish
    // A file upload enters program mode for the transfer and goes back afterwards, one mode
    // command each way.
    EXPECT_EQ(count("\\60\\S002\\1\\"), 1);
    EXPECT_EQ(count("\\60\\S002\\0\\"), 1);  // the mode it had before
    EXPECT_EQ(st.status.run_cal_mode, 0);
    EXPECT_EQ(host.loads, std::vector<std::string>{target.string()});
    EXPECT_FALSE(st.transfer.link_busy);
    EXPECT_FALSE(st.transfer.param_xfr_in_progress);
    EXPECT_TRUE(status.saw(PacketTransfers::kTransferEnd));
    EXPECT_FALSE(sim.inPacketMode());
}

TEST_F(Upload, TransferTraceFollowsStartBlocksAndFinish) {
    // The capture must exist before the upload starts, or the "start:" line expected at the front
    // would be missed.
    LogCapture log(QStringLiteral("kv.transfer.debug=true"));
    startToFile();
    ASSERT_TRUE(runUntilIdle());
    const auto trace = log.texts("kv.transfer");
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(trace.front().rfind("start: state", 0), 0u) << trace.front();
    EXPECT_NE(trace.front().find(target.string()), std::string::npos);
    // rfind with position 0 matches only at the beginning of the text, so this counts lines with
    // that prefix. Two blocks are stored.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const std::string& t) { return t.rfind("parameter block stored", 0) == 0; }),
              2);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "parameter upload ended, end of data: true"), trace.end());
    EXPECT_EQ(trace.back(), "finished");
}

TEST_F(Upload, AnOldTargetIsReplacedNotAppendedTo) {
    {
        // The inner scope closes the stream, so the old contents are on disk before the upload
        // opens the same file.
        std::ofstream old(target, std::ios::binary);
        old << std::string(44 * 70, 'x');
    }
    startToFile();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(target), expectedFile(false));
}

// An upload into memory also goes through a file, tmp.prm, which the host then loads into the
// table. Unlike an upload to a chosen file, it leaves the instrument in program mode.
TEST_F(Upload, IntoMemoryStopsAtTheFirstERecord) {
    modes->UploadAllParams();
    ASSERT_TRUE(runUntilIdle());
    const auto tmp = (dir / "tmp.prm").string();
    EXPECT_EQ(slurp(tmp), expectedFile(true));
    EXPECT_EQ(host.loads, std::vector<std::string>{tmp});
    EXPECT_EQ(count("\\1\\P005\\1\\1\\\\"), 1);  // the units first
    EXPECT_EQ(count("\\60\\S002\\1\\"), 1);
    EXPECT_EQ(st.status.run_cal_mode, 1);  // it stays in program mode
    EXPECT_FALSE(st.transfer.no_send);
    EXPECT_TRUE(status.saw(RunCalMode::kUploading));
    // The table holds the instrument's memory up to the first E parameter.
    for (int i = 1; i <= defs.dc.size(); ++i) {
        const auto& p = defs.dc[i];
        for (int point = 1; point <= p.nr_of_points; ++point)
            for (int mark = 1; mark <= p.nr_of_marks; ++mark) {
                // E parameters must stay empty, which shows that the load took nothing beyond the
                // point where the upload stopped.
                const std::string want = p.name[0] == 'E' ? "" : sim.value(p.name, point, mark);
                EXPECT_EQ(WireTrim(p.values.get(point, mark)), want) << p.name << " " << point << "/" << mark;
            }
    }
}

// One simulator serves all the cases, so each round clears the previous fault, file and progress
// before it starts. The exact comparison catches records written twice after a resend as well as
// lost ones.
TEST_F(Upload, RecoverableFaultsWriteEveryRecordExactlyOnce) {
    const char* faults[] = {"damage=5", "damage=21", "damage=51", "loseblock=1", "loseblock=2",
                            "packetpause=7", "packetcut=30", "split=7"};
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        sim.applyFault("clear");
        // Checked so that a misspelt fault cannot pass as a run without faults.
        ASSERT_TRUE(sim.applyFault(fault));
        std::filesystem::remove(target);
        status.progress.clear();
        startToFile();
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(slurp(target), expectedFile(false));
        EXPECT_TRUE(tools.checked("mnuLive"));
        EXPECT_EQ(status.progress.back(), 0);
        goOnline();  // a new port write log for the next case
    }
}

TEST_F(Upload, DamagedRecordIntoMemoryIsAskedAgain) {
    sim.applyFault("damage=44");  // in the last block, before the E record
    modes->UploadAllParams();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(status.saw(ServiceLink::kRequestAgain));
    EXPECT_EQ(slurp(dir / "tmp.prm"), expectedFile(true));
    // One damaged record costs one repeated block, and the file still matches without duplicates.
    EXPECT_EQ(sim.blocksResent(), 1);
}

// The first five silences each give a beep and a new request; the sixth gives up with a single
// message box. A silent instrument and a hung-up line must end alike.
TEST_F(Upload, SixSilencesAbortDeleteThePartialFileAndGoOffLine) {
    for (const char* fault : {"packetsilence=25", "hangup=25"}) {
        SCOPED_TRACE(fault);
        sim.applyFault("clear");
        sim.applyFault(fault);
        ui.shown.clear();
        ui.beeps = 0;
        status.messages.clear();
        // The case before ended off line, so the connection has to be made again.
        goOnline();
        startToFile();
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(std::count(status.messages.begin(), status.messages.end(), PacketTransfers::kResent), 5);
        EXPECT_EQ(ui.beeps, 5);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text,
                  "Lost Communication during transfer of data from instrument to disk!\r\n\r\n"
                  "Kavelin Plus is switching back to 'Off-line' mode.");
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(st.transfer.xfer_file_name.empty());
        EXPECT_FALSE(tools.checked("mnuLive"));
        EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
        EXPECT_FALSE(st.window_flags[WF_PACKET_TRANSFER]);
        EXPECT_FALSE(st.transfer.link_busy);
        // Nothing was loaded, so the records of an incomplete upload did not reach the table.
        EXPECT_TRUE(host.loads.empty());
    }
}

// P500 is half of a thousand: 50 percent into memory, but 25 into a file, where the E parameters
// fill the second half. E100 then gives 50 + 5 = 55, and a name without a number gives 0.
TEST_F(Upload, ProgressFollowsTheParameterNumber) {
    const struct {
        bool toFile;
        const char* last;
        int percent;
    } cases[] = {{true, "E100", 55}, {false, "P500", 50}, {true, "P500", 25}, {true, "Pxyz", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        // A started upload whose records come from the test, not the simulator.
        sim.applyFault("clear");
        sim.applyFault("packetsilence=0");
        startToFile();
        // Changed only after the start, so the same running upload serves the memory case too.
        st.transfer.upload_to_file = c.toFile;
        // Twenty records complete a block, which is why block_count is back at 0 afterwards.
        for (int k = 0; k < 20; ++k)
            packets->SavePacketToDisk(Frame("\\30\\" + std::string(c.last) + "\\" + std::to_string(k + 1) + "\\\\\\1\\"),
                                      c.last);
        EXPECT_EQ(status.progress.back(), c.percent);
        EXPECT_EQ(packets->block_count(), 0);
    }
}

// No event loop is run here: the refusal happens inside the start call, which must undo its flags
// and pointer before it returns. The packet request itself is not sent.
TEST_F(Upload, StartRefusedWhenProgramModeIsNotReached) {
    sim.applyFault("silence=all");
    startToFile();
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_FALSE(st.window_flags[WF_PACKET_TRANSFER]);
    EXPECT_FALSE(st.transfer.link_busy);
    EXPECT_FALSE(st.transfer.param_xfr_in_progress);
    EXPECT_EQ(ui.pointer, 0);
    EXPECT_EQ(count("\\20\\20\\0\\"), 0);
}

TEST_F(Upload, InstrumentEndingPacketModeDeletesThePartialFile) {
    sim.applyFault("packetpause=5");
    startToFile();
    // The paused simulator keeps the upload open, and the ASSERT after this makes sure that the
    // end frame meets a running transfer.
    runFor(500);
    ASSERT_EQ(st.transfer.xfer_state, XFER_PARAMS_FROM_INSTRUMENT);
    port.inject(Frame("\\24\\"));
    // Called by hand so that the link handles the injected frame at once; the checks follow
    // without any further waiting.
    link->CommEvents(2);
    EXPECT_TRUE(shown(PacketTransfers::kUploadStopped));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_FALSE(st.window_flags[WF_PACKET_TRANSFER]);
}

TEST_F(Upload, StopRequestEndsAtTheBlockBoundaryAndDeletesThePartialFile) {
    sim.applyFault("packetpause=5");  // the first block waits for a resend
    startToFile();
    runFor(200);
    ASSERT_EQ(st.transfer.xfer_state, XFER_PARAMS_FROM_INSTRUMENT);
    // Counted beforehand, so that the check below sees only the end frame sent by the stop.
    const auto ends = count("\\24\\");
    packets->KillPacketOperation();
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(st.transfer.xfer_file_name.empty());
    EXPECT_EQ(count("\\24\\"), ends + 1);
    EXPECT_EQ(count("\\22\\20\\"), 0);  // no next block after the stop
    // The request stays set after the transfer has ended, so it still tells that it was stopped.
    EXPECT_TRUE(packets->xfer_stop_requested());
}
