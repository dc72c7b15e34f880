// Connection indicator, status messages and control enabling.
#include "LinkFixture.h"

using namespace kv;
using namespace kv::test;

namespace {
// Checks what the user and the program's other parts learn of the link: status panels, enabled
// tools, message boxes, the on-line check mark and connection notices. The tests call the
// indicators or the link itself, then read the results from the fixture's fakes for the status
// bar, tools, user interface and port. The later tests follow the connection state, which decides
// the check mark first and the listeners' notices after it. Port use is a separate switch: it must
// be on before OpenCloseComm will open the port.
class LinkIndicators : public LinkFixture {};
} // namespace

TEST_F(LinkIndicators, ConnectionIndicator) {
    struct Case {
        int code, mode;
        const char* text;
        int picture;
    };
    // With code 3 the mode picks the word: 1 gives PROG, while 0 and the unreported -1 both give
    // RUN. Code 4 shows FLASH even with mode 1.
    const Case cases[] = {{1, 0, "OffLine", 1},      {2, 0, "Connecting...", 2}, {3, -1, "OnLine:RUN ", 3},
                          {3, 0, "OnLine:RUN ", 3},  {3, 1, "OnLine:PROG ", 3},  {4, 1, "OnLine:FLASH ", 3}};
    for (const auto& c : cases) {
        // The indicator takes the mode from the shared status, so it has to be set before the
        // call.
        st.status.run_cal_mode = static_cast<std::int16_t>(c.mode);
        link->indicators().IndicateCommsStatus(c.code);
        EXPECT_EQ(status.text[3], c.text);
        EXPECT_EQ(status.picture[3], c.picture);
    }
}

TEST_F(LinkIndicators, ConnectionToolsFollowFlashSupport) {
    struct Case {
        const char* support;
        bool state, down, up;
    };
    // The support text is compared with regard to case: the same word in lower case enables
    // neither Flash tool. The last row shows that a false state turns both off whatever the
    // support text says.
    const Case cases[] = {{"Kavelin", true, true, true},           {"Modbus", true, true, false},
                          {"Kavelin_down_only", true, true, false}, {"kavelin", true, false, false},
                          {"", true, false, false},                 {"Kavelin", false, false, false}};
    for (const auto& c : cases) {
        defs.flash_support = c.support;
        link->indicators().CommsRelatedToolsEnable(c.state);
        EXPECT_EQ(tools.enabled("mnuLive"), c.state);
        EXPECT_EQ(tools.enabled("tlbRunCalToggle"), c.state);
        EXPECT_EQ(tools.enabled("mnuComSet"), c.state);
        EXPECT_EQ(tools.enabled("mnuDownloadFlash"), c.down) << c.support;
        EXPECT_EQ(tools.enabled("mnuUploadFlash"), c.up) << c.support;
    }
}

TEST_F(LinkIndicators, EnableAllWritesOnlyChangesAndAddsFlashTools) {
    link->indicators().DisableAll();
    // Writes are counted because a tool is written only when its state changes; here there is
    // nothing to change.
    EXPECT_EQ(tools.writes, 0);  // all already off
    link->indicators().EnableAll();
    EXPECT_EQ(tools.writes, 10);
    EXPECT_TRUE(tools.enabled("RefreshTimer"));
    // The Flash tools wait for the features reported by the instrument, which are not set yet.
    EXPECT_FALSE(tools.enabled("mnuDownloadFlash"));
    link->indicators().EnableAll();
    // The second call finds the ten tools already on, so the count stays where it was.
    EXPECT_EQ(tools.writes, 10);
    st.status.s009_features = {true, true};
    link->indicators().EnableAll();
    EXPECT_TRUE(tools.enabled("mnuDownloadFlash"));
    EXPECT_TRUE(tools.enabled("mnuUploadFlash"));
    link->indicators().DisableAll();
    EXPECT_FALSE(tools.enabled("cmdRefreshAll"));
    // DisableAll leaves the Flash tools as they are; it is CommsRelatedToolsEnable(false) that
    // turns them off.
    EXPECT_TRUE(tools.enabled("mnuUploadFlash"));  // not touched
}

TEST_F(LinkIndicators, StatusMessageLastsFourToFiveTicks) {
    link->indicators().StatusMessageTick();  // a tick with the count at 0 blanks the panel
    link->indicators().UpdateStatusMsg("Hello");
    int ticks = 0;
    // The loop also counts the tick that blanks the panel: the text outlasts four ticks and goes
    // on the fifth. A message that arrives just before a tick is therefore shown for little more
    // than four intervals.
    while (status.text[2] == "Hello") {
        link->indicators().StatusMessageTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 5);
    // The blanked panel holds one space, not an empty text.
    EXPECT_EQ(status.text[2], " ");
}

TEST_F(LinkIndicators, AbortSettingsClosesAndResetsCaption) {
    defs.product_name = "VE300";
    goOnline();
    link->indicators().AbortSettings();
    EXPECT_FALSE(st.comport.enabled);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(mainWindow.caption, "Tolvane Kavelin Plus - VE300");
    // A port that closes properly raises no box.
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(tools.checked("mnuLive"));  // the on-line tool is left alone
    port.failClose = true;
    // The first abort switched port use off and closed the port, so both are restored before the
    // failing close is tried.
    st.comport.enabled = true;
    ASSERT_EQ(port.open(), PortOpenResult::Ok);
    link->indicators().AbortSettings();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "COM port close error");
}

TEST_F(LinkIndicators, UpdateGraphsRedrawsOpenViewsOnly) {
    CountingEcho echo;
    link->setEcho(&echo);
    link->indicators().UpdateGraphs();
    // With no echo view flagged open, neither drawing is asked for, although an echo is set.
    EXPECT_EQ(echo.vert + echo.horiz, 0);
    st.window_flags[WF_HORIZ_ECHO] = true;
    link->indicators().UpdateGraphs();
    EXPECT_EQ(echo.horiz, 1);
    EXPECT_EQ(echo.vert, 0);
    link->indicators().SetMousePointer(11);
    EXPECT_EQ(ui.pointer, 11);
}

// ---------------------------------------------------------------- the connection

namespace {
// One notice together with the check mark at that moment, so that comparing lists also proves the
// mark was changed before the listener was called.
struct Told {
    ConnectionState state;
    bool checked;  // "mnuLive" as the listener finds it
    bool operator==(const Told&) const = default;
};
} // namespace

TEST_F(LinkIndicators, TheCheckMarkAndTheListenersFollowTheConnection) {
    std::vector<Told> told;
    link->addConnectionListener([&](ConnectionState s) { told.push_back({s, tools.checked("mnuLive")}); });
    EXPECT_EQ(link->connection(), ConnectionState::Offline);
    EXPECT_FALSE(link->isOnline());

    // The switch goes on: checked before anyone hears of it.
    link->setConnection(ConnectionState::Connecting);
    // Connecting already counts as on-line; only Offline does not.
    EXPECT_TRUE(link->isOnline());
    EXPECT_TRUE(tools.checked("mnuLive"));
    // The same state again tells nobody anything.
    link->setConnection(ConnectionState::Connecting);
    // While connecting, a mode the instrument reports is no new state.
    link->setPortUse(true);
    ASSERT_EQ(link->OpenCloseComm(), COMM_OPEN);
    receive(Frame("\\70\\S002\\1\\"));
    EXPECT_EQ(link->connection(), ConnectionState::Connecting);
    // Identified: run or program as the instrument last said.
    link->setConnection(ConnectionState::OnlineRun);
    // The caller asked for OnlineRun, but the mode 1 received while connecting was remembered and
    // decides the state.
    EXPECT_EQ(link->connection(), ConnectionState::OnlineProgram);
    receive(Frame("\\70\\S002\\0\\"));
    EXPECT_EQ(link->connection(), ConnectionState::OnlineRun);
    EXPECT_FALSE(tools.checked("tlbRunCalToggle"));
    receive(Frame("\\70\\S002\\1\\"));
    EXPECT_TRUE(tools.checked("tlbRunCalToggle"));
    // Off-line: unchecked first; the mode reported afterwards changes nothing.
    link->setConnection(ConnectionState::Offline);
    EXPECT_FALSE(tools.checked("mnuLive"));
    receive(Frame("\\70\\S002\\0\\"));

    // Eight steps lead to five notices. The repeated Connecting, the mode reported while
    // connecting and the mode reported after going off-line add none.
    const std::vector<Told> expected{{ConnectionState::Connecting, true},
                                     {ConnectionState::OnlineProgram, true},
                                     {ConnectionState::OnlineRun, true},
                                     {ConnectionState::OnlineProgram, true},
                                     {ConnectionState::Offline, false}};
    EXPECT_EQ(told, expected);
}

TEST_F(LinkIndicators, AListenerRemovedIsToldNoMore) {
    std::vector<std::string> heard;
    // Declared ahead of the first listener, which captures it by reference; its real number is
    // only known once the second listener is added.
    int second = 0;
    const int first = link->addConnectionListener([&](ConnectionState) {
        heard.push_back("first");
        link->removeConnectionListener(second);  // removed during a notice: still told this one
    });
    second = link->addConnectionListener([&](ConnectionState) { heard.push_back("second"); });
    link->setConnection(ConnectionState::Connecting);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    link->removeConnectionListener(first);
    link->setConnection(ConnectionState::Offline);
    // Both listeners are gone by now, so going off-line adds nothing to the two entries, yet the
    // check mark still follows.
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_FALSE(tools.checked("mnuLive"));
}

TEST_F(LinkIndicators, ModeRestoredByTheLinkIsToldOnLine) {
    std::vector<ConnectionState> told;
    goOnline();
    // Added after goOnline, so the notices of going on-line itself are not in the list.
    link->addConnectionListener([&](ConnectionState s) { told.push_back(s); });
    link->setInstrumentMode(1);
    link->setInstrumentMode(1);
    link->setInstrumentMode(-1);  // not reported: counted as run
    // Three calls give two notices: the repeated 1 is no change, and -1 moves the state from
    // program to run.
    EXPECT_EQ(told, (std::vector<ConnectionState>{ConnectionState::OnlineProgram, ConnectionState::OnlineRun}));
    // Only the connection state treats -1 as run; the stored mode keeps the value, so "not
    // reported" stays distinguishable from a reported 0.
    EXPECT_EQ(st.status.run_cal_mode, -1);
}

TEST_F(LinkIndicators, PortUseIsTheLinks) {
    link->setPortUse(true);
    EXPECT_TRUE(link->portInUse());
    ASSERT_EQ(link->OpenCloseComm(), COMM_OPEN);
    // This only withdraws the permission; the next OpenCloseComm acts on it and answers
    // COMM_DISABLED rather than COMM_FAILED.
    link->setPortUse(false);
    EXPECT_FALSE(link->portInUse());
    // Without port use the port closes and stays closed.
    EXPECT_EQ(link->OpenCloseComm(), COMM_DISABLED);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(LinkIndicators, ThePortAsItsNeighboursSeeIt) {
    // A failed opening: the system's words come through the link.
    port.missing = true;
    port.reason = "Permission denied";
    link->setPortUse(true);
    EXPECT_EQ(link->OpenCloseComm(), COMM_FAILED);
    EXPECT_FALSE(link->portOpen());
    EXPECT_EQ(link->portFailureReason(), "Permission denied");
    port.missing = false;
    // Port use is still on after the failed opening, or this second try would answer
    // COMM_DISABLED.
    ASSERT_EQ(link->OpenCloseComm(), COMM_OPEN);
    EXPECT_TRUE(link->portOpen());
    // At the program's end: port use off and the port closed at once.
    link->releasePortAtExit();
    // No OpenCloseComm is needed here, unlike after setPortUse(false): one call does both.
    EXPECT_FALSE(link->portInUse());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(link->portOpen());
}
