// Connection indicator, status messages and control enabling.
#include "LinkFixture.h"

using namespace kv;
using namespace kv::test;

namespace {
class LinkIndicators : public LinkFixture {};
} // namespace

TEST_F(LinkIndicators, ConnectionIndicator) {
    struct Case {
        int code, mode;
        const char* text;
        int picture;
    };
    const Case cases[] = {{1, 0, "OffLine", 1},      {2, 0, "Connecting...", 2}, {3, -1, "OnLine:RUN ", 3},
                          {3, 0, "OnLine:RUN ", 3},  {3, 1, "OnLine:PROG ", 3},  {4, 1, "OnLine:FLASH ", 3}};
    for (const auto& c : cases) {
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
    EXPECT_EQ(tools.writes, 0);  // all already off
    link->indicators().EnableAll();
    EXPECT_EQ(tools.writes, 10);
    EXPECT_TRUE(tools.enabled("RefreshTimer"));
    EXPECT_FALSE(tools.enabled("mnuDownloadFlash"));
    link->indicators().EnableAll();
    EXPECT_EQ(tools.writes, 10);
    st.status.s009_features = {true, true};
    link->indicators().EnableAll();
    EXPECT_TRUE(tools.enabled("mnuDownloadFlash"));
    EXPECT_TRUE(tools.enabled("mnuUploadFlash"));
    link->indicators().DisableAll();
    EXPECT_FALSE(tools.enabled("cmdRefreshAll"));
    EXPECT_TRUE(tools.enabled("mnuUploadFlash"));  // not touched
}

TEST_F(LinkIndicators, StatusMessageLastsFourToFiveTicks) {
    link->indicators().StatusMessageTick();  // a tick with the count at 0 blanks the panel
    link->indicators().UpdateStatusMsg("Hello");
    int ticks = 0;
    while (status.text[2] == "Hello") {
        link->indicators().StatusMessageTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(status.text[2], " ");
}

TEST_F(LinkIndicators, AbortSettingsClosesAndResetsCaption) {
    defs.product_name = "VE300";
    goOnline();
    link->indicators().AbortSettings();
    EXPECT_FALSE(st.comport.enabled);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(mainWindow.caption, "Tolvane Kavelin Plus - VE300");
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(tools.checked("mnuLive"));  // the on-line tool is left alone
    port.failClose = true;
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
    EXPECT_EQ(echo.vert + echo.horiz, 0);
    st.window_flags[WF_HORIZ_ECHO] = true;
    link->indicators().UpdateGraphs();
    EXPECT_EQ(echo.horiz, 1);
    EXPECT_EQ(echo.vert, 0);
    link->indicators().SetMousePointer(11);
    EXPECT_EQ(ui.pointer, 11);
}
