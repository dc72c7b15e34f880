// Flash ROM images up and down in packet mode, against the simulator with
// the fake clock.
#include "FlashFile.h"
#include "TransferFixture.h"

#include <cstdio>

using namespace kv;
using namespace kv::test;

namespace {

// The text depends on i alone, so two calls with the same n give equal lines and a test can
// rebuild what it expects. Each line has 43 characters: 3 for :10, 4 for the address, 2 for 00, 32
// in four words and 2 at the end. Four address digits suffice up to 4096 lines.
std::vector<std::string> hexLines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        char b[64];
        std::snprintf(b, sizeof b, ":10%04X00%08X%08X%08X%08X%02X", i * 16, i * 7919u, i * 104729u, ~i * 3u,
                      i * 31u + 5u, (i * 13) & 0xFF);
        lines.push_back(b);
    }
    return lines;
}

std::string asFile(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

class Flash : public TransferFixture {
protected:
    std::filesystem::path image;
    void SetUp() override {
        TransferFixture::SetUp();
        image = dir / "image.hex";
    }
    void startUpload() {
        st.transfer.xfer_file_name = image.string();
        st.transfer.xfer_state = XFER_FLASH_FROM_INSTRUMENT;
        packets->InitPackets();
    }
    void startDownload(const std::vector<std::string>& lines) {
        {
            // The inner braces close the stream, so the whole image is written out before
            // InitPackets uses it. Binary mode keeps CR LF as written where text mode could change
            // it.
            std::ofstream out(image, std::ios::binary);
            out << asFile(lines);
        }
        st.transfer.xfer_file_name = image.string();
        st.transfer.xfer_state = XFER_FLASH_TO_INSTRUMENT;
        packets->InitPackets();
    }
};

} // namespace

TEST_F(Flash, UploadGivesAnIdenticalFile) {
    const auto lines = hexLines(45);
    for (const char* fault : {"", "damage=5", "damage=46", "packetcut=30", "loseblock=1", "packetpause=3"}) {
        SCOPED_TRACE(fault);
        sim.applyFault("clear");
        if (*fault) sim.applyFault(fault);
        sim.setFlash(lines);
        goOnline();
        ui.shown.clear();
        startUpload();
        ASSERT_TRUE(runUntilIdle());
        // Whatever was damaged, lost or late, the file must hold each line once and in order.
        EXPECT_EQ(slurp(image), asFile(lines));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "Upload to file, of instrument's Flash ROM, is complete.");
        EXPECT_EQ(st.status.flash_rom_size, 524288);
        EXPECT_TRUE(tools.checked("mnuLive"));
        // Each 43-character line counts 16.5 bytes (once when nothing was resent).
        if (!*fault) {
            // 45 * 33 is 1485, halved 742.5: the 2.0 keeps the half that integer division would
            // drop.
            EXPECT_DOUBLE_EQ(packets->xfer_byte_count(), 45 * (43 - 10) / 2.0);
        }
    }
}

TEST_F(Flash, UploadStartedOffLineEndsOffLine) {
    host.was_online = false;
    sim.setFlash(hexLines(3));
    startUpload();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(image), asFile(hexLines(3)));
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_EQ(mainWindow.toggles, 1);
    EXPECT_FALSE(st.window_flags[WF_PACKET_TRANSFER]);
}

TEST_F(Flash, UploadSilenceDeletesThePartialImage) {
    sim.setFlash(hexLines(45));
    sim.applyFault("packetsilence=22");
    startUpload();
    ASSERT_TRUE(runUntilIdle());
    // A cut-off image must not stay behind where it could pass for a whole one.
    EXPECT_FALSE(std::filesystem::exists(image));
    EXPECT_TRUE(shown(PacketTransfers::kUploadLost));
    EXPECT_FALSE(tools.checked("mnuLive"));
}

TEST_F(Flash, DownloadLineForLineThenRestartAndIdentify) {
    const auto lines = hexLines(45);
    host.was_online = false;
    // Set before the start, so that the wait for the restart takes 3 seconds of the fake clock.
    packets->setRestartWaitSeconds(3);
    sim.applyFault("damage=7");  // one block is asked for again
    startDownload(lines);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(sim.flash(), lines);
    EXPECT_EQ(sim.restarts(), 1);
    EXPECT_EQ(sim.blocksResent(), 1);
    EXPECT_TRUE(status.saw(PacketTransfers::kWaitingRestart));
    EXPECT_TRUE(shown(PacketTransfers::kFlashDownloaded));
    // Identified again after the restart, then back off-line.
    const auto r = received();
    const auto end = std::find(r.begin(), r.end(), "\\31\\");
    ASSERT_NE(end, r.end());
    // The search starts at the end record, so an identification sent before the download cannot
    // satisfy it.
    EXPECT_NE(std::find(end, r.end(), "\\50\\S000\\"), r.end());
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_FALSE(packets->flashFileOpen());
    EXPECT_EQ(status.progress.back(), 0);
}

TEST_F(Flash, DownloadBlocksFollowTheRequests) {
    host.was_online = true;
    packets->setRestartWaitSeconds(0.5);
    // 40 is a multiple of twenty, the most one request gets, and 45 is not, so the end record is
    // tried both after a full block of that size and after a short one.
    for (int n : {40, 45}) {
        SCOPED_TRACE(n);
        // received() still holds the earlier round; only what comes after this count belongs to
        // the current one.
        const auto before = received().size();
        startDownload(hexLines(n));
        ASSERT_TRUE(runUntilIdle());
        const auto all = received();
        std::vector<std::string> r(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // Lines in order, then the end record right after the last line.
        std::vector<std::string> sent;
        // Keeps data lines and end records and drops other traffic, so that an identification does
        // not disturb the order check.
        for (const auto& p : r)
            if (p.rfind("\\32\\2\\", 0) == 0 || p == "\\31\\") sent.push_back(p);
        // n lines and one end record, 46 for 45 lines. Being an ASSERT, it also keeps the index
        // below in range.
        ASSERT_EQ(sent.size(), static_cast<std::size_t>(n + 1));
        for (int i = 0; i < n; ++i) EXPECT_EQ(sent[static_cast<std::size_t>(i)], "\\32\\2\\" + hexLines(n)[i] + "\\");
        EXPECT_EQ(sent.back(), "\\31\\");
        EXPECT_TRUE(tools.checked("mnuLive"));  // started on-line, ends on-line
        EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    }
}

TEST_F(Flash, EmptyImageIsRefusedBeforeTheTransfer) {
    host.was_online = false;
    startDownload({});
    EXPECT_TRUE(shown(PacketTransfers::kEmptyFlashFile));
    EXPECT_EQ(count("\\26\\2\\"), 0);
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_FALSE(st.window_flags[WF_PACKET_TRANSFER]);
    EXPECT_FALSE(st.transfer.link_busy);
    EXPECT_FALSE(tools.checked("mnuLive"));  // it had connected just for this
    EXPECT_FALSE(packets->flashFileOpen());
}

// A line that would end or split its frame, or a line longer than any
// firmware line, refuses the whole image before anything is sent.
TEST_F(Flash, ImageWithUnsendableLinesIsRefusedBeforeTheTransfer) {
    // The STX case is joined from pieces because the digits 00 right after \x02 in one literal
    // would be read as part of the hex escape. The last text is one character over kMaxFlashLine
    // because of its colon.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"backslash", ":10\\0000"}, {"STX", std::string(":10") + '\x02' + "00"}, {"CR inside", ":10\r00"},
        {"too long", ":" + std::string(kMaxFlashLine, '0')}};
    for (const auto& [what, bad] : cases) {
        SCOPED_TRACE(what);
        // Connected for the command, as its quick connection leaves it.
        if (!st.comport.enabled) goOnline();
        host.was_online = false;
        ui.shown.clear();
        auto lines = hexLines(3);
        lines.insert(lines.begin() + 1, bad);
        startDownload(lines);
        ASSERT_FALSE(ui.shown.empty());
        // Only the start of the text is compared; the reason after the line number depends on the
        // case.
        EXPECT_EQ(ui.shown.back().text.rfind(std::string(PacketTransfers::kFlashFileRefused) + "line 2 ", 0), 0u)
            << ui.shown.back().text;
        EXPECT_EQ(count("\\26\\2\\"), 0);
        EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
        EXPECT_FALSE(packets->flashFileOpen());
    }
    // CR LF line ends are line ends, not content.
    EXPECT_EQ(CheckFlashLines(":10AB\r\n:10CD\r\n"), "");
    // Only one CR belongs to the line end; the other counts as content.
    EXPECT_EQ(CheckFlashLines(":10AB\r\r\n"), "line 1 holds a character that cannot be sent (\\ or a control character)");
}

TEST_F(Flash, DownloadSilenceEndsItAndClosesTheImage) {
    host.was_online = false;
    sim.applyFault("packetsilence=10");
    startDownload(hexLines(45));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(shown(PacketTransfers::kDownloadLost));
    EXPECT_FALSE(packets->flashFileOpen());
    EXPECT_FALSE(tools.checked("mnuLive"));
    // The image did not arrive whole, so the instrument must not have restarted.
    EXPECT_EQ(sim.restarts(), 0);
}

TEST_F(Flash, ProgressIsClampedAndRoundedHalfToEven) {
    // Input outside 0 to 100 is cut to the nearer end. 49.5 and 50.5 both give 50, the even
    // neighbour; rounding halves up would give 51 for the second.
    const std::pair<double, int> cases[] = {{110, 100}, {250, 100}, {-5, 0}, {49.5, 50}, {50.5, 50}, {33.3, 33}};
    for (const auto& [in, out] : cases) {
        packets->UpdateProgress(in);
        EXPECT_EQ(status.progress.back(), out) << in;
    }
}

TEST_F(Flash, InstrumentStoppingADownloadClosesTheImageAndIdentifiesAgain) {
    sim.applyFault("loseblock=2");
    startDownload(hexLines(45));
    runFor(100);
    ASSERT_EQ(st.transfer.xfer_state, XFER_FLASH_TO_INSTRUMENT);
    // Taken just before the stop, so that exactly one further identification can be put down to
    // it.
    const auto before = count("\\50\\S000\\");
    port.inject(Frame("\\24\\"));
    link->CommEvents(2);
    EXPECT_TRUE(shown(PacketTransfers::kDownloadStopped));
    EXPECT_FALSE(packets->flashFileOpen());
    EXPECT_EQ(count("\\50\\S000\\"), before + 1);
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
    EXPECT_FALSE(st.window_flags[WF_PACKET_TRANSFER]);
}
