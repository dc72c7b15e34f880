// The firmware download over Modbus on a fake kit whose answers come from
// the loader simulator: the block layouts, the read-back cycle, rewind,
// restart and abort, the identity and hardware checks, cancel, and the
// failure paths that must never end as a success.
#include "FakeModbusHost.h"
#include "FakeModbusKit.h"
#include "FlashLoaderSim.h"
#include "ModbusAddressing.h"
#include "ModbusFlashDownload.h"
#include "TempFolder.h"
#include "UserInteraction.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kv::shell;
using kv::modbus::FakeModbusKit;
using kv::sim::FlashLoaderSim;
namespace fs = std::filesystem;

namespace {

// Runs whole download commands in memory, with requests, answers and time all advanced by a single
// loop. The fixture's responder turns requests from the fake kit into calls on the simulated
// loader and hands back status and words, while tests provoke faults through the simulator's
// settings, the fixture's hooks or a responder wrapped around the first. The checks then compare
// what the simulator recorded with what the user and the host were shown. A test that downloads
// twice resets the simulator in between, because its image and block log would otherwise carry
// over.
std::vector<std::uint8_t> testImage(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after very short
        // periods, which could make two blocks look alike and hide a block stored at the wrong
        // offset.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return v;
}

struct Download : ::testing::Test {
    FakeModbusKit kit;
    ModbusState st;
    test::FakeModbusHost host;
    kv::ScriptedUserInteraction ui;
    // The connection is built from the members above it and the download from the connection, so
    // this declaration order has to stay: members are constructed from top to bottom.
    ModbusConnection conn{kit.kit(), st, host, ui};
    ModbusFlashDownload dl{conn};
    FlashLoaderSim sim;
    kvtest::TempFolder folder;
    // Fault hooks: a status for the next reads of the block control.
    int failedReadbacks = 0;
    bool foreignReadbackWords = false;  // a read-back answers other words 0 and 1
    std::vector<std::int32_t> readbackExpectations;  // flash_file_pos at each read-back
    // Holds one entry per write to address 49000, taken when the request is answered, so a link
    // released halfway through a download would show up.
    std::vector<bool> linkBusyAtWrites;

    void SetUp() override {
        host.connection = &conn;
        host.pendingFlag = &st.mb_request_pending;
        host.deliver = [this] { kit.deliverOne(); };
        host.idle = [this] { return kit.queued() == 0; };
        // Decides the outcome of a request: an empty optional means the slave stays silent, and an
        // answer carries a status, with words for a read. The hooks are consulted here, so a test
        // can set them at any time before its run.
        kit.responder = [this](const FakeModbusKit::Request& r) -> std::optional<FakeModbusKit::Answer> {
            const int pdu = static_cast<int>(kv::modbus::pduAddress(r.address));
            FakeModbusKit::Answer a;
            int rc;
            if (r.read) {
                if (r.address == 49000) {
                    // The position is noted before the failure hook is looked at, so read-backs
                    // that are made to fail are listed too.
                    readbackExpectations.push_back(dl.flash_file_pos);
                    if (failedReadbacks > 0) {
                        --failedReadbacks;
                        // Returning here keeps the request away from the simulator, which
                        // therefore neither compares nor counts this read-back.
                        return FakeModbusKit::Answer{4, {}};
                    }
                }
                rc = sim.readHolding(pdu, r.length, a.words);
                // Only the first two words are replaced, so the rest of the read-back still
                // matches. The size test covers answers that bring no words.
                if (r.address == 49000 && foreignReadbackWords && a.words.size() >= 2) {
                    a.words[0] = 9;
                    a.words[1] = 12345;
                }
            } else {
                if (r.address == 49000) linkBusyAtWrites.push_back(host.linkBusy);
                rc = sim.writeHolding(pdu, r.words);
            }
            // Silence must become a missing answer rather than a status, because a status would
            // start the retry path while a missing answer leaves the request pending for the
            // watchdog.
            if (rc == FlashLoaderSim::kSilent) return std::nullopt;
            a.status = rc;
            return a;
        };
        host.online = false;
    }

    std::string writeFile(const std::vector<std::uint8_t>& bytes, const std::string& name = "image.BSR") {
        return folder.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Starts the command and runs the event loop until nothing moves; when
    // only time can help, the watchdog ticks.
    void run(const std::optional<std::string>& file) {
        // An empty optional stands for a user who cancels the file dialog.
        ui.fileAnswers.push_back(file);
        dl.DnloadFlashViaModbus();
        // The bound stops a download that repeats forever, so the test goes on to its checks
        // instead of hanging.
        for (int guard = 0; guard < 100000; ++guard) {
            // Queued answers go first, and time moves only when none is left. The watchdog can
            // therefore not expire while an answer is still waiting.
            if (kit.deliverOne()) continue;
            // Without both a running timer and a pending request, time would change nothing, so
            // the command has ended.
            if (host.timerEnabled && st.mb_request_pending) {
                host.passTime(1000);
                continue;
            }
            break;
        }
    }
    bool shown(const std::string& text) const { return ui.sawText(text); }
    int countShown(const std::string& text) const {
        int n = 0;
        // Compares the full text and adds 1 for a match, so repeated messages can be counted.
        for (const auto& s : ui.shown) n += s.text == text;
        return n;
    }
};

} // namespace

TEST_F(Download, OneByteFileGoesAsOneBlockThenChecksumThenOffline) {
    run(writeFile({0xC3}));
    // One header, one data block and one checksum block.
    ASSERT_EQ(sim.blockWrites.size(), 3u);
    const auto& header = sim.blockWrites[0];
    EXPECT_EQ(header, (std::vector<std::uint16_t>{1, 30000, 0, 0, 0, 0, 0, 0, 1}));
    const auto& data = sim.blockWrites[1];
    // Nine control words and 100 data words: the block keeps its full length even when it carries
    // a single byte.
    ASSERT_EQ(data.size(), 109u);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 30005);
    // Words 6 and 7 hold the byte offset, high word first, and word 8 the number of bytes that
    // count in this block.
    EXPECT_EQ(data[6], 0);
    EXPECT_EQ(data[7], 0);
    EXPECT_EQ(data[8], 1);
    // The first byte of a pair fills the upper half of the word, and the missing second byte is
    // sent as zero.
    EXPECT_EQ(data[9], 0xC300);
    const auto& sum = sim.blockWrites[2];
    ASSERT_EQ(sum.size(), 9u);
    EXPECT_EQ(sum[2], 0);
    // The checksum is the sum of the file's bytes, high word first, so a file of one byte yields
    // that byte.
    EXPECT_EQ(sum[3], 0xC3);
    // A zero in word 8 marks the checksum block. The tests below that spoil only this block
    // recognise it by this zero and the length of nine words.
    EXPECT_EQ(sum[8], 0);

    EXPECT_EQ(sim.image, std::vector<std::uint8_t>{0xC3});
    EXPECT_TRUE(sim.checksumOk);
    EXPECT_TRUE(sim.switchedBack);
    EXPECT_TRUE(shown("Firmware download complete."));
    EXPECT_EQ(host.enteredValues, std::vector<std::string>{"P770(1,1)=3"});
    EXPECT_TRUE(host.consistentlyOffline());
    EXPECT_EQ(host.progress, 0);
    // The link stays busy through every block write (the service port is closed).
    EXPECT_TRUE(host.linkBusyAtEnterNewValue);
    for (bool busy : linkBusyAtWrites) EXPECT_TRUE(busy);
    // The dialog.
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].title, "Download Firmware to Instrument");
    EXPECT_EQ(ui.fileRequests[0].filter, "Binary S-Records (*.BSR) | *.BSR|All files (*.*) | *.*");
}

TEST_F(Download, BlockBoundariesAndReadBackPositions) {
    const auto image = testImage(8200);
    run(writeFile(image));
    EXPECT_EQ(sim.image, image);
    EXPECT_TRUE(sim.checksumOk);
    // Positions count from 1 and lie on block starts: 3801 is 19 * 200 + 1 and 8001 is 40 * 200 +
    // 1. Images that end before the first of these see no read-back at all.
    EXPECT_EQ(readbackExpectations, (std::vector<std::int32_t>{3801, 8001}));
    EXPECT_EQ(sim.headers, 1);
    // 8200 bytes at 200 per block make exactly 41 blocks, with no short one at the end.
    EXPECT_EQ(sim.dataBlocks, 41);
    EXPECT_TRUE(shown("Firmware download complete."));
    EXPECT_TRUE(host.consistentlyOffline());

    // 201 bytes: blocks of 200 and 1, the second at offset 200.
    sim.reset();
    // Messages of the first run would otherwise still be found after the second.
    ui.shown.clear();
    const auto small = testImage(201);
    host.online = false;
    run(writeFile(small, "small.BSR"));
    ASSERT_EQ(sim.blockWrites.size(), 4u);
    EXPECT_EQ(sim.blockWrites[1][8], 200);
    EXPECT_EQ(sim.blockWrites[2][6], 0);
    EXPECT_EQ(sim.blockWrites[2][7], 200);
    EXPECT_EQ(sim.blockWrites[2][8], 1);
    EXPECT_EQ(sim.image, small);
    EXPECT_TRUE(sim.checksumOk);
}

// A rewind sends some bytes again. If the running sum added them a second time, the checksum sent
// would exceed the sum of the stored image even though the image itself is right.
TEST_F(Download, OneMismatchRewindsWithoutCountingBytesTwice) {
    sim.mismatchedReadbacks = 1;
    const auto image = testImage(8200);
    run(writeFile(image));
    EXPECT_EQ(countShown("Error in flash download - trying again..."), 1);
    EXPECT_FALSE(shown("Flash d/l fatal error - starting from beginning!"));
    EXPECT_EQ(sim.image, image);
    EXPECT_TRUE(sim.checksumOk) << sim.checksumSent << " vs " << sim.imageSum();
    EXPECT_TRUE(shown("Firmware download complete."));
}

TEST_F(Download, TwoMismatchesRestartFromTheBeginning) {
    sim.mismatchedReadbacks = 2;
    const auto image = testImage(8200);
    run(writeFile(image));
    EXPECT_EQ(countShown("Error in flash download - trying again..."), 1);
    EXPECT_EQ(countShown("Flash d/l fatal error - starting from beginning!"), 1);
    // The second mismatch in a row gives up rewinding and begins again with a new header, hence
    // two headers in all.
    EXPECT_EQ(sim.headers, 2);
    EXPECT_EQ(sim.image, image);
    EXPECT_TRUE(sim.checksumOk);
    EXPECT_TRUE(shown("Firmware download complete."));
}

// Every read-back mismatches, so each pass uses up its rewind and then fails. The first three
// failures restart the download and the fourth ends it, which gives three restart messages and
// four headers.
TEST_F(Download, FourthExhaustionAbortsOfflineWithInstrumentLeftInModbus) {
    sim.mismatchedReadbacks = 1000;
    run(writeFile(testImage(8200)));
    EXPECT_EQ(countShown("Flash d/l fatal error - starting from beginning!"), 3);
    EXPECT_EQ(countShown("Flash download attempted multiple times - aborting!"), 1);
    EXPECT_EQ(sim.headers, 4);
    EXPECT_FALSE(sim.checksumReceived);
    EXPECT_FALSE(sim.switchedBack);
    EXPECT_FALSE(shown("Firmware download complete."));
    // The state must return to 0 on an abort as well, or the download would still look active.
    EXPECT_EQ(st.mb_download_state, 0);
    EXPECT_TRUE(host.consistentlyOffline());
}

TEST_F(Download, IdentityOtherThanOneEndsOffline) {
    sim.identity = 2;
    run(writeFile({1, 2, 3}));
    ASSERT_GE(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, "Instrument ID invalid - firmware download not possible!");
    EXPECT_EQ(ui.shown[1].text, "Switch to modbus mode failed - download aborted!");
    EXPECT_EQ(ui.shown[1].title, "Kavelin Plus");
    EXPECT_FALSE(sim.switchedBack);
    EXPECT_TRUE(sim.blockWrites.empty());
    // The identity is checked before the file dialog, so the user is never asked for a file that
    // could not be sent.
    EXPECT_TRUE(ui.fileRequests.empty());
    EXPECT_TRUE(host.consistentlyOffline());
}

TEST_F(Download, HardwareBelow102Refuses) {
    sim.hardware = 101;
    run(writeFile({1, 2, 3}));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "Instrument Flash Eprom is only 512K bytes.\r\nDownload would make instrumet non-functional!\r\n\r\n"
              "Contact Tolvane to arrange for hardware upgrade.");
    EXPECT_TRUE(sim.blockWrites.empty());
    EXPECT_FALSE(sim.switchedBack);
    EXPECT_TRUE(host.consistentlyOffline());
    // Status 4 has to appear exactly once in the history, which also catches an end routine that
    // runs twice.
    EXPECT_EQ(std::count(host.commsStatusHistory.begin(), host.commsStatusHistory.end(), 4), 1);
}

TEST_F(Download, Hardware102Proceeds) {
    sim.hardware = 102;
    run(writeFile({1, 2, 3}));
    EXPECT_TRUE(shown("Firmware download complete."));
    EXPECT_EQ(sim.image, (std::vector<std::uint8_t>{1, 2, 3}));
}

// With no request answered, only the ticks in the run loop can end the command.
TEST_F(Download, SilentIdentityEndsWithTheWatchdogAndOffline) {
    sim.silent = true;
    run(writeFile({1}));
    EXPECT_TRUE(shown("Modbus communications inactivity timeout!"));
    EXPECT_TRUE(shown("Switch to modbus mode failed - download aborted!"));
    EXPECT_FALSE(shown("Firmware download complete."));
    EXPECT_TRUE(host.consistentlyOffline());
}

TEST_F(Download, CancelWhileOnlineReopensTheServicePort) {
    host.online = true;
    host.portEnabled = true;
    host.servicePortOpen = true;
    host.was_online = true;
    run(std::nullopt);
    EXPECT_EQ(host.statusMessages.back(), "Flash download cancelled by user.");
    EXPECT_TRUE(sim.switchedBack);
    EXPECT_TRUE(host.online);
    EXPECT_TRUE(host.servicePortOpen);
    EXPECT_EQ(host.commsStatus, 3);
    EXPECT_FALSE(host.linkBusy);
    EXPECT_FALSE(kit.serial().deviceOpen());
    // The online state is restored without a toggle, whereas the offline cancel below needs
    // exactly one.
    EXPECT_EQ(host.toggles, 0);
}

TEST_F(Download, CancelWhileOfflineEndsOffline) {
    host.was_online = false;
    run(std::nullopt);
    EXPECT_EQ(host.statusMessages.back(), "Flash download cancelled by user.");
    EXPECT_TRUE(sim.switchedBack);
    EXPECT_EQ(host.toggles, 1);
    EXPECT_TRUE(host.consistentlyOffline());
}

TEST_F(Download, EmptyFileIsRefused) {
    run(writeFile({}));
    EXPECT_TRUE(shown(ModbusFlashDownload::kFileEmpty));
    EXPECT_TRUE(sim.blockWrites.empty());
    // The file is refused only after the instrument has entered Modbus mode, so the refusal has to
    // switch it back.
    EXPECT_TRUE(sim.switchedBack);
    EXPECT_TRUE(host.consistentlyOffline());
}

TEST_F(Download, FailedHeaderWriteIsResentAsAHeader) {
    sim.failedBlockWrites = 1;
    host.debug = true;
    const auto image = testImage(450);
    run(writeFile(image));
    // The simulator logs refused writes too, so entry 0 is the failed header and entry 1 its
    // repeat. Sending the first data block instead would leave the loader without a header.
    ASSERT_GE(sim.blockWrites.size(), 2u);
    EXPECT_EQ(sim.blockWrites[1][1], 30000);
    EXPECT_EQ(sim.blockWrites[1].size(), 9u);
    // The 4 is the status of the refused write, worded by the same status texts that the tables
    // test checks.
    EXPECT_NE(std::find(host.statusMessages.begin(), host.statusMessages.end(),
                        "Modbus error: Slave Exception - 4 - retrying..."),
              host.statusMessages.end());
    EXPECT_EQ(sim.image, image);
    EXPECT_TRUE(sim.checksumOk);
    EXPECT_TRUE(shown("Firmware download complete."));
}

TEST_F(Download, BlockWriteFailingEveryRepeatTerminates) {
    sim.failedBlockWrites = 1000;
    run(writeFile(testImage(300)));
    EXPECT_EQ(sim.blockWrites.size(), 6u);  // the header and five repeats
    EXPECT_TRUE(shown("Block write failed retries - terminating flash download!"));
    EXPECT_FALSE(shown("Firmware download complete."));
    // Giving up on writes still switches the instrument back, unlike the abort after repeated
    // mismatches.
    EXPECT_TRUE(sim.switchedBack);
    EXPECT_TRUE(host.consistentlyOffline());
}

TEST_F(Download, FailedChecksumWriteIsNeverReportedAsComplete) {
    const auto image = testImage(300);
    // Fail only the checksum block, every time.
    auto inner = kit.responder;
    kit.responder = [&](const FakeModbusKit::Request& r) -> std::optional<FakeModbusKit::Answer> {
        // Length alone would also match the header, which has nine words too, so the zero in word
        // 8 is needed as well.
        if (!r.read && r.address == 49000 && r.words.size() == 9 && r.words[8] == 0)
            return FakeModbusKit::Answer{263, {}};
        return inner(r);
    };
    run(writeFile(image));
    EXPECT_TRUE(shown("Block write failed retries - terminating flash download!"));
    EXPECT_FALSE(shown("Firmware download complete."));
    EXPECT_TRUE(host.consistentlyOffline());
}

// The image of 4200 bytes is just long enough to reach the read-back at 3801. A failed read says
// nothing about the stored data, so it must not trigger a rewind.
TEST_F(Download, FailedReadBackIsNoAnswerNotAMismatch) {
    failedReadbacks = 1;
    const auto image = testImage(4200);
    run(writeFile(image));
    EXPECT_FALSE(shown("Error in flash download - trying again..."));
    EXPECT_NE(std::find(host.statusMessages.begin(), host.statusMessages.end(),
                        "No response to Modbus update request!"),
              host.statusMessages.end());
    EXPECT_EQ(sim.image, image);
    EXPECT_TRUE(sim.checksumOk);
    EXPECT_TRUE(shown("Firmware download complete."));
}

TEST_F(Download, UnansweredChecksumWriteEndsByTheWatchdogNotAsComplete) {
    const auto image = testImage(300);
    auto inner = kit.responder;
    kit.responder = [&](const FakeModbusKit::Request& r) -> std::optional<FakeModbusKit::Answer> {
        // No answer at all, in contrast to the error status in the test before last, so no retry
        // starts and the watchdog has to end the command.
        if (!r.read && r.address == 49000 && r.words.size() == 9 && r.words[8] == 0) return std::nullopt;
        return inner(r);
    };
    run(writeFile(image));
    EXPECT_TRUE(shown("Modbus communications inactivity timeout!"));
    EXPECT_FALSE(shown("Firmware download complete."));
    EXPECT_TRUE(host.consistentlyOffline());
}

// The read-back answers 9 and 12345 in words 0 and 1. If the download reused its receive buffer
// for the next block, those values would replace 1 and 30005.
TEST_F(Download, ReadBackWordsNeverNameTheBlocksThatFollow) {
    foreignReadbackWords = true;
    const auto image = testImage(8200);
    run(writeFile(image));
    // Without at least one read-back the checks below would prove nothing.
    ASSERT_GT(sim.readbacks, 0);
    ASSERT_EQ(sim.blockWrites.size(), 43u);  // header, 41 data blocks, checksum
    // Starts at 1 because the header carries 30000 in word 1.
    for (std::size_t i = 1; i < sim.blockWrites.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sim.blockWrites[i][0], 1);
        EXPECT_EQ(sim.blockWrites[i][1], 30005);
    }
    EXPECT_EQ(sim.image, image);
    EXPECT_TRUE(sim.checksumOk);
    EXPECT_TRUE(shown("Firmware download complete."));
}

TEST_F(Download, SilentSlaveDuringDataEndsWithTheWatchdog) {
    // Answer the header and three data blocks, then nothing.
    auto inner = kit.responder;
    int writes = 0;
    kit.responder = [&](const FakeModbusKit::Request& r) -> std::optional<FakeModbusKit::Answer> {
        // The counter sits last in the condition, so it advances only for block writes. The image
        // needs ten data blocks, so the silence falls in the middle of the data.
        if (!r.read && r.address == 49000 && ++writes > 4) return std::nullopt;
        return inner(r);
    };
    run(writeFile(testImage(2000)));
    EXPECT_TRUE(shown("Modbus communications inactivity timeout!"));
    EXPECT_FALSE(shown("Firmware download complete."));
    EXPECT_TRUE(host.consistentlyOffline());
}

TEST_F(Download, QuickConnectOutcomes) {
    // Another model: the command ends there.
    host.quickConnectMismatch = true;
    ui.fileAnswers.push_back(writeFile({1}));
    // Called directly rather than through the loop, since the command must end before it touches
    // the kit.
    dl.DnloadFlashViaModbus();
    EXPECT_EQ(kit.initializes, 0);
    EXPECT_TRUE(host.enteredValues.empty());

    // No answer over the service protocol: the command goes on over Modbus.
    host.quickConnectMismatch = false;
    host.quickConnectResult = false;
    // The refused command never opened the dialog, so its file answer is still queued and would be
    // used by the next run.
    ui.fileAnswers.clear();
    run(writeFile({7, 8}));
    EXPECT_TRUE(host.enteredValues.empty());
    EXPECT_TRUE(shown("Firmware download complete."));
    EXPECT_EQ(sim.image, (std::vector<std::uint8_t>{7, 8}));

    // The instrument does not answer the P770 write.
    sim.reset();
    host.quickConnectResult = true;
    host.instrumentAnswersP770 = false;
    // Set beforehand so that the check below can see the command clear it, even though the
    // instrument did not answer.
    host.ignore_value_click = true;
    ui.beeps = 0;
    run(writeFile({9}));
    EXPECT_NE(std::find(host.statusMessages.begin(), host.statusMessages.end(),
                        "No response from instrument via Kavelin mode"),
              host.statusMessages.end());
    EXPECT_GE(ui.beeps, 1);
    EXPECT_FALSE(host.param_xfr_in_progress);
    EXPECT_FALSE(host.ignore_value_click);
    // The missing answer costs a message and a beep but does not stop the download, which still
    // goes through over Modbus.
    EXPECT_EQ(sim.image, std::vector<std::uint8_t>{9});
}
