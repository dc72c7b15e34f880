// Identification, status registers and run/program mode against the
// simulator, with the fake clock.
#include "TransferFixture.h"

using namespace kv;
using namespace kv::test;

namespace {

// Forgets what the base fixture filled in (feature bits 1 and 5, mode 0), so that a test can tell
// whether the handshake itself found them.
class Identify : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        st.status.s004_features.fill(false);
        st.status.run_cal_mode = -1;
    }
    std::vector<std::string> statusReads() const {
        std::vector<std::string> regs;
        for (const auto& p : received())
            if (p.rfind("\\50\\", 0) == 0) regs.push_back(p.substr(4, 4));
        return regs;
    }
};

} // namespace

// Four hex digits of either case make one 16-bit mask, so 8001 sets bits 15 and 0. A bad digit in
// either half, as in XY26 or 00G2, gives 0 for the whole mask, not the half that could be read.
TEST_F(Identify, FeatureMaskReadsHighByteFirst) {
    const struct {
        const char* reply;
        std::uint16_t mask;
    } cases[] = {{"0026", 0x0026}, {"8001", 0x8001}, {"ffC0", 0xFFC0}, {"0000", 0},
                 {"XY26", 0},      {"00G2", 0},      {"0", 0},           {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(Identification::FeatureMask(c.reply), c.mask) << c.reply;
}

// 00C1 sets bits 0, 6 and 7, but the S004 array has six places, so only bit 0 arrives. Bit 3, set
// beforehand, must survive: SetFeatures adds to what is there, and ResetFeatures is what clears.
TEST_F(Identify, SetFeaturesOnlySetsTheBitsItsArrayHolds) {
    sim.setStatus("S004", "00C1");  // bits 0, 6, 7
    st.status.s004_features[3] = true;
    id->SetFeatures("S004");
    EXPECT_EQ(st.status.s004_features, (std::array<bool, 6>{true, false, false, true, false, false}));
    // A reply of 0 clears nothing.
    sim.setStatus("S004", "0000");
    id->SetFeatures("S004");
    EXPECT_TRUE(st.status.s004_features[0]);
    EXPECT_TRUE(st.status.s004_features[3]);
    sim.setStatus("S005", "0200");
    id->SetFeatures("S005");
    EXPECT_TRUE(st.status.s005_features[9]);
    id->ResetFeatures();
    EXPECT_FALSE(st.status.s004_features[0]);
    EXPECT_FALSE(st.status.s005_features[9]);
}

// 0026 is binary 0010 0110, so bits 1, 2 and 5 are set and decide which registers the handshake
// reads after S004. S010 depends on bit 9 of S005 instead: 0200 asks for it, 0000 does not.
TEST_F(Identify, Mask0026ReadsTheRegistersItsBitsName) {
    for (const char* s005 : {"0200", "0000"}) {
        SCOPED_TRACE(s005);
        sim.setStatus("S004", "0026");
        sim.setStatus("S005", s005);
        sim.setStatus("S010", "0001");
        sim.setStatus("S011", "B7");
        sim.setStatus("S002", "1");
        const auto before = sim.framesReceived().size();
        ASSERT_TRUE(id->InitForProduct());
        std::vector<std::string> regs;
        for (std::size_t k = before; k < sim.framesReceived().size(); ++k) {
            const auto& f = sim.framesReceived()[k];
            // These are whole frames, not payloads: three bytes stand before \50\, so the register
            // name begins at 3 + 4 = 7.
            if (f.find("\\50\\") != std::string::npos) regs.push_back(f.substr(7, 4));
        }
        std::vector<std::string> expected = {"S000", "S001", "S004", "S011", "S005", "S009"};
        // The 0200 pass runs first, so the second pass also shows that its bit 9 does not linger
        // and ask for S010 again.
        if (std::string(s005) == "0200") expected.push_back("S010");
        expected.push_back("S002");
        EXPECT_EQ(regs, expected);
        EXPECT_EQ(st.status.s004_features, (std::array<bool, 6>{false, true, true, false, false, true}));
        EXPECT_EQ(st.status.run_cal_mode, 1);
        EXPECT_EQ(mainWindow.caption, "Tolvane Kavelin Plus [ Testmodel 1.30 ] [Boot B7]");
        EXPECT_TRUE(st.status.s009_features[0] && st.status.s009_features[1]);
    }
}

// A mask with no bit set, or one that cannot be read, is no failure: InitForProduct succeeds, but
// S002 and S011 are skipped and the caption has no boot part.
TEST_F(Identify, MasksThatSetNothingStillSucceed) {
    for (const char* mask : {"0000", "XY26", "00G2"}) {
        SCOPED_TRACE(mask);
        sim.setStatus("S004", mask);
        st.status.run_cal_mode = 1;
        ASSERT_TRUE(id->InitForProduct());
        EXPECT_EQ(st.status.s004_features, (std::array<bool, 6>{}));
        EXPECT_EQ(st.status.run_cal_mode, 1);  // not read, not touched
        EXPECT_EQ(count("\\50\\S002\\"), 0);
        EXPECT_EQ(count("\\50\\S011\\"), 0);
        EXPECT_EQ(mainWindow.caption, "Tolvane Kavelin Plus [ Testmodel 1.30 ]");
    }
}

TEST_F(Identify, NoInstrumentTriesTwiceThenAborts) {
    sim.applyFault("silence=all");
    const auto t0 = clock.nowMs();
    EXPECT_FALSE(id->InitForProduct());
    EXPECT_EQ(count("\\50\\S000\\"), 2);
    EXPECT_EQ(statusReads().size(), 2u);
    EXPECT_TRUE(status.saw(Identification::kStillTrying));
    EXPECT_TRUE(shown(ServiceLink::kNoResponse));
    // The bound comes to 9000 ms of fake clock, so both tries must have waited rather than given
    // up at once.
    EXPECT_GE(clock.nowMs() - t0, 2 * 10 * 500 - 1000);
    EXPECT_FALSE(st.comport.enabled);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(mainWindow.caption, "Tolvane Kavelin Plus - Testmodel");
}

// A register named by the mask has to answer: after two silent tries the handshake fails and takes
// the link down, although S000 and S004 were answered.
TEST_F(Identify, MissingFeatureRegisterAborts) {
    // Bit 3 names S006, which this instrument does not answer.
    sim.setStatus("S004", "0008");
    EXPECT_FALSE(id->InitForProduct());
    EXPECT_EQ(count("\\50\\S006\\"), 2);
    EXPECT_FALSE(st.comport.enabled);
    EXPECT_EQ(mainWindow.caption, "Tolvane Kavelin Plus - Testmodel");
}

// The instrument reports one name in S000 while the model carries another, and P348 settles it:
// 0000 takes the model's name, whereas 8000 or an unreadable zz leaves the reported one.
TEST_F(Identify, TorvaleRenameFollowsP348) {
    const struct {
        const char* p348;
        const char* name;
    } cases[] = {{"0000", "Torvale 200"}, {"8000", "Quinmark 200"}, {"zz", "Quinmark 200"}};
    defs.product_name = "Torvale 200";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p348);
        sim.setStatus("S000", "Quinmark 200");
        sim.setValue("P348", 1, 1, c.p348);
        // P348 is the fourth parameter of the model, and the table counts from 1. Clearing it
        // keeps the last round's value from being taken for this round's reply.
        defs.dc[4].values.clear();
        ASSERT_TRUE(id->InitForProduct());
        EXPECT_EQ(st.status.inst_product_name, c.name);
        EXPECT_EQ(mainWindow.caption, std::string("Tolvane Kavelin Plus [ ") + c.name + " 1.30 ] [Boot 1.00]");
    }
    EXPECT_EQ(count("\\1\\P348\\"), 6);  // twice a handshake, answered or not
}

TEST_F(Identify, SilentRegistersKeepTheirOldValues) {
    // Lock: two silent tries keep the previous value.
    st.status.security_lock = 1;
    sim.setStatus("S007", "0");
    sim.applyFault("silence=2");
    id->GetSecurityLock();
    EXPECT_EQ(st.status.security_lock, 1);
    EXPECT_EQ(count("\\50\\S007\\"), 2);
    // The two time-outs have taken the link off-line, so it is opened again before the next read.
    goOnline();
    id->GetSecurityLock();
    EXPECT_EQ(st.status.security_lock, 0);
    // Mode: a silent S002 gives back the mode it had.
    st.status.s004_features[1] = true;
    st.status.run_cal_mode = 1;
    sim.applyFault("silence=1");
    id->GetRunCalMode();  // second try answers
    EXPECT_EQ(st.status.run_cal_mode, 0);
    // Put back to 1 because the simulator reports 0; otherwise a kept value could not be told from
    // a read one.
    st.status.run_cal_mode = 1;
    sim.applyFault("silence=2");
    id->GetRunCalMode();
    EXPECT_EQ(st.status.run_cal_mode, 1);
}

// The first three rows read the reply as decimal, so 100 stays 100 where hex would give 256, and a
// text that is no number gives 524288. The Testmodel rows read hex: 80000 is 524288, and a bad
// digit gives 0.
TEST_F(Identify, FlashRomSizeIsDecimalOnlyForThreeModels) {
    const struct {
        const char* model;
        const char* reply;
        std::int64_t size;
    } cases[] = {{"RI500", "65536", 65536}, {"RI500", "abc", 524288}, {"ZA500", "100", 100},
                 {"Testmodel", "80000", 524288}, {"Testmodel", "12G4", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.reply);
        defs.product_name = c.model;
        sim.setStatus("S008", c.reply);
        st.status.s004_features[5] = true;
        st.status.flash_rom_size = 7;
        id->GetFlashRomSize();
        EXPECT_EQ(st.status.flash_rom_size, c.size);
    }
    // Without bit 5 the size is not read and keeps its value.
    st.status.s004_features[5] = false;
    st.status.flash_rom_size = 7;
    id->GetFlashRomSize();
    EXPECT_EQ(st.status.flash_rom_size, 7);
}

// ---------------------------------------------------------------- run / program mode

class Modes : public TransferFixture {};

TEST_F(Modes, SwitchSendsTheS002WriteUntilTheModeIsReported) {
    st.status.run_cal_mode = -1;
    modes->SetRunCalMode(1);
    EXPECT_EQ(st.status.run_cal_mode, 1);
    EXPECT_EQ(count("\\60\\S002\\1\\"), 1);
    // Mode 1 is program and 0 is run. The message belongs to the way back to run, so it must be
    // absent here.
    EXPECT_FALSE(status.saw(RunCalMode::kSwitchingToRun));
    // Already there: nothing.
    modes->SetRunCalMode(1);
    EXPECT_EQ(count("\\60\\S002\\1\\"), 1);
    modes->SetRunCalMode(0);
    EXPECT_EQ(st.status.run_cal_mode, 0);
    EXPECT_TRUE(status.saw(RunCalMode::kSwitchingToRun));
    status.messages.clear();
    modes->SetRunCalMode(0);
    EXPECT_FALSE(status.saw(RunCalMode::kSwitchingToRun));
    // Another mode number sends nothing.
    const auto n = received().size();
    modes->SetRunCalMode(2);
    EXPECT_EQ(received().size(), n);
}

TEST_F(Modes, NoSwitchWithoutTheFeatureOrOffLine) {
    st.status.s004_features[1] = false;
    modes->SetRunCalMode(1);
    EXPECT_EQ(count("\\60\\S002\\1\\"), 0);
    st.status.s004_features[1] = true;
    // Off-line: returns at once, sends nothing, waits for nothing.
    st.comport.enabled = false;
    // A wait would move the fake clock, so equal times show that none was entered.
    const auto t0 = clock.nowMs();
    modes->SetRunCalMode(1);
    EXPECT_EQ(clock.nowMs(), t0);
    EXPECT_EQ(count("\\60\\S002\\1\\"), 0);
    EXPECT_EQ(st.status.run_cal_mode, 0);
}

TEST_F(Modes, SilentInstrumentEndsTheSwitchWhenTheLinkDrops) {
    sim.applyFault("silence=all");
    // No reply ever reports mode 1, so the switch would go on trying; losing the link is what
    // stops it. The mode stays 0 because it follows what the instrument reports, not what was
    // asked for.
    modes->SetRunCalMode(1);
    EXPECT_EQ(count("\\60\\S002\\1\\"), 2);  // the second time-out takes the link off-line
    EXPECT_TRUE(shown(ServiceLink::kNoResponse));
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_EQ(st.status.run_cal_mode, 0);
}

TEST_F(Modes, ToggleRecoloursTheGaugeAndTheIndicator) {
    st.window_flags[WF_VERT_ECHO] = true;
    // From mode 0 the two toggles go to program and back to run. Each prepares and colours the
    // gauge once, which gives the two entries checked below.
    modes->RunCalToggle();
    EXPECT_EQ(st.status.run_cal_mode, 1);
    EXPECT_EQ(status.text[3], "OnLine:PROG ");
    modes->RunCalToggle();
    EXPECT_EQ(status.text[3], "OnLine:RUN ");
    ASSERT_EQ(host.gauge.size(), 2u);
    EXPECT_EQ(host.gauge[0], std::make_pair(std::uint32_t{0xFF0000}, std::string("(not in Run)")));
    EXPECT_EQ(host.gauge[1], std::make_pair(std::uint32_t{0x00C000}, std::string()));
    EXPECT_EQ(host.gaugePrepared, 2);
    // Off-line without the feature: the gauge follows, panel 3 does not.
    link->setConnection(ConnectionState::Offline);
    st.status.s004_features[1] = false;
    status.text[3] = "OffLine";
    modes->RunCalToggle();
    EXPECT_EQ(host.gauge.back().second, "(not in Run)");
    EXPECT_EQ(status.text[3], "OffLine");
}

TEST_F(Modes, WarningTextAndAnswers) {
    ui.answers = {MsgResult::No, MsgResult::Yes};
    // The results are the Windows message box numbers, 7 for No and 6 for Yes, in the order the
    // answers are queued.
    EXPECT_EQ(modes->WarnAndGetResponse(), 7);
    EXPECT_EQ(modes->WarnAndGetResponse(), 6);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].title, "Warning");
    EXPECT_EQ(ui.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(ui.shown[0].icon, MsgIcon::None);
    EXPECT_EQ(ui.shown[0].text,
              "You have requested 'On-line' operation, which will overwrite\r\n"
              "all parameters in Kavelin Plus memory, with those from the instrument.\r\n\r\n"
              "Make sure you have saved to a file, any parameter changes you\r\n"
              "made while you were working in 'Off-line' mode, by clicking [No],\r\n"
              "and then select 'File..Save Parameters to File'.\r\n\r\n"
              "Do you want to proceed with the overwrite?");
}

// Each half lets one condition fail while the other holds: first a busy transfer state on an open
// link, then an idle state with the link disabled.
TEST_F(Modes, UploadAllParamsOnlyWhenIdleAndOnLine) {
    st.transfer.xfer_state = XFER_ECHO_PROFILE;
    modes->UploadAllParams();
    EXPECT_TRUE(received().empty());
    st.transfer.xfer_state = XFER_IDLE;
    st.comport.enabled = false;
    modes->UploadAllParams();
    EXPECT_TRUE(received().empty());
    // Still idle, so the refused upload has not been left pending.
    EXPECT_EQ(st.transfer.xfer_state, XFER_IDLE);
}
