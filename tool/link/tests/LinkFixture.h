#pragma once
// A service link on a fake port, a fake clock and recording neighbours.
#include "ServiceLink.h"

#include <EventPump.h>
#include <UserInteraction.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kv::test {

inline std::string Frame(const std::string& payload) { return BuildPacket(9, payload); }

struct RecordingEditor final : LinkReplyHost {
    struct Update {
        int i, point, mark;
    };
    std::vector<Update> updates;
    std::string curUnits;
    bool accepts = true;  // the reply display's verdict
    bool UpdateControl(int i, int point, int mark) override {
        updates.push_back({i, point, mark});
        return accepts;
    }
    void setCurUnits(const std::string& u) override { curUnits = u; }
};

// Goes off-line the way the main window does, as far as the link sees it.
struct FakeMainWindow final : LinkWindowHost {
    ServiceLink* link = nullptr;
    int toggles = 0;
    std::string caption;
    void ToggleConnection(bool) override {
        ++toggles;
        auto& st = link->state();
        st.transfer.link_busy = false;
        st.comport.enabled = false;
        link->OpenCloseComm();
        link->indicators().IndicateCommsStatus(COMMS_OFFLINE);
        link->indicators().DisableAll();
        link->indicators().CommsRelatedToolsEnable(true);
        st.transfer.param_xfr_in_progress = false;
        link->indicators().tools().setChecked("mnuLive", false);
    }
    void setCaption(const std::string& c) override { caption = c; }
};

class LinkFixture : public ::testing::Test {
protected:
    LinkState st;
    Definitions defs;
    FakeSerialPort port;
    FakeClock clock{10};
    EventPump pump{clock};
    ScriptedUserInteraction ui;
    MapToolStates tools;
    RecordingStatusBar status;
    RecordingEditor editor;
    FakeMainWindow mainWindow;
    std::unique_ptr<ServiceLink> link;

    void SetUp() override {
        defs.product_name = "Testmodel";
        defs.redimParams(5);
        const char* names[] = {"P001", "P005", "P010", "P999", "P020"};
        for (int i = 1; i <= 5; ++i) {
            defs.dc[i].name = names[i - 1];
            defs.dc[i].nr_of_points = 2;
            defs.dc[i].nr_of_marks = 20;
        }
        defs.dc[3].mapPTM = true;  // P010
        defs.decsep.win_dec_separator = ".";
        link = std::make_unique<ServiceLink>(st, defs, port, pump, ui, tools, status);
        link->setEditor(&editor);
        mainWindow.link = link.get();
        link->setMainWindow(&mainWindow);
        pump.setProcessQtEvents(false);
        pump.setSerialDrain([this] { link->DrainPort(); });
        pump.setMainTick([this] { link->CommTimer(); });
    }

    // On-line with the port open, as after going on-line.
    void goOnline() {
        st.comport.enabled = true;
        ASSERT_EQ(link->OpenCloseComm(), COMM_OPEN);
        tools.setChecked("mnuLive", true);
        port.written.clear();
    }

    // Bytes arrive and the receive event runs.
    void receive(const std::string& bytes) {
        port.inject(bytes);
        link->CommEvents(2);
    }

    std::string value(int i, int point = 1, int mark = 1) { return defs.dc[i].values.get(point, mark); }
};

} // namespace kv::test
