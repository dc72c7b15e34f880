#pragma once
// The whole program with its own serial port on a pseudo-terminal served by
// the kv_sim executable (SimPty): what the wire tests that run the real
// program share. Each test starts the simulator with its own options.
#include "ShellAppFixture.h"

#include "ShellParameterEditor.h"
#include "ShellSubsystems.h"
#include "views/EditorWindow.h"
#include "views/PageControls.h"
#include "views/ValueDisplay.h"

#include "ServiceLink.h"
#include "SimPty.h"
#include "WireRecord.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

class WirePtyFixture : public ::testing::Test {
protected:
    std::unique_ptr<ShellAppFixture> fx = std::make_unique<ShellAppFixture>();
    kvtest::ScaledClock clock;
    kvtest::SimPty sim;
    std::vector<std::string> messages;  // every status-bar message, in order

    void TearDown() override {
        fx.reset();
        sim.stop();
    }

    std::filesystem::path dir() const { return fx->programDir(); }
    std::filesystem::path recordFile() const { return dir() / "received.bin"; }
    kv::LinkState& link() { return fx->app->link(); }
    kv::shell::ToolStateModel& tools() { return fx->app->tools(); }
    kv::EventPump& pump() { return fx->app->pump(); }
    kv::ServiceLink& service() { return fx->app->service(); }
    kv::shell::MainWindow* main() { return fx->main(); }
    kv::editor::frmParams& params() { return fx->app->paramsEditor()->params(); }

    bool idle() { return link().transfer.xfer_state == kv::XFER_IDLE && !link().window_flags[kv::WF_PACKET_TRANSFER]; }
    bool saw(const std::string& m) const { return std::find(messages.begin(), messages.end(), m) != messages.end(); }

    void tickAutoRefresh(const char* name) { setAutoRefresh(name, true); }
    void untickAutoRefresh(const char* name) { setAutoRefresh(name, false); }

private:
    void setAutoRefresh(const char* name, bool on) {
        const auto& d = fx->app->defs().dc[fx->app->defs().getdynactlbyname(name)];
        params().controls().chkAuto(d.chkAuto)->setChecked(on);
        params().values().chkAuto_Click(d.chkAuto);
    }
};

} // namespace shelltest
