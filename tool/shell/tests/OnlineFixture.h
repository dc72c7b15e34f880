#pragma once
// The whole program (ShellAppFixture) with a simulated instrument on its
// port: every frame the program writes goes to the simulator, every reply
// lands in the port's input while the port is open, and the program's own
// waits read it. The simulator plays the chosen model's definition script.
#include "ShellAppFixture.h"

#include "ConnectionController.h"
#include "ShellSubsystems.h"

#include "InstrumentSim.h"
#include "LinkFakes.h"
#include "PacketTransfers.h"
#include "RunCalMode.h"
#include "ServiceLink.h"

#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>

namespace shelltest {

// The fake port with every open attempt counted.
class CountingPort final : public kv::ForwardingSerialPort {
public:
    using kv::ForwardingSerialPort::ForwardingSerialPort;
    int openCalls = 0;
    kv::PortOpenResult open() override {
        ++openCalls;
        return inner_.open();
    }
};

struct OnlineFixture : ShellAppFixture {
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ~OnlineFixture() { *alive_ = false; }
    kv::sim::InstrumentSim sim;
    CountingPort counting{port};
    // Runs after each reply the simulator sends (a test's fault switch).
    std::function<void(const std::string&)> afterReply;

    kv::shell::ShellOptions options(const std::string& model) {
        auto o = ShellAppFixture::options(model);
        o.port = &counting;
        // No Modbus device here: the clean-up before going on-line finds none.
        o.subsystems.modbusDevice = [dir = programDir()](int) { return (dir / "no-modbus-device").string(); };
        return o;
    }

    // Starts the program with the model and the simulator playing its script;
    // adjust may change the start options first.
    bool startWith(const std::string& model, const std::string& script,
                   const std::function<void(kv::shell::ShellOptions&)>& adjust = {}) {
        std::string error;
        if (!sim.loadDefinition(programDir() / script, &error)) {
            qWarning("%s", error.c_str());
            return false;
        }
        port.onWrite = [this](const std::string& bytes) { sim.feed(bytes); };
        // Replies arrive as the port's receive event does: queued, handled
        // by the next round of events (so also inside a wait that itself
        // runs in a receive handler).
        sim.setOutput([this, alive = alive_](const std::string& bytes) {
            QMetaObject::invokeMethod(
                qApp,
                [this, alive, bytes] {
                    if (!*alive) return;
                    if (port.isOpen()) port.deliver(bytes);
                    if (afterReply) afterReply(bytes);
                },
                Qt::QueuedConnection);
        });
        auto o = options(model);
        if (adjust) adjust(o);
        if (start(std::move(o)) != kv::shell::ShellApplication::Outcome::Running) return false;
        app->panels().setObserver([this](int panel) {
            if (panel == 2) statusLog.push_back(app->panels().text(2));
            if (panel == 3) connectionLog.push_back(app->panels().text(3));
            if (panel == 4) progressLog.push_back(app->panels().progress());
        });
        return true;
    }

    kv::LinkState& link() { return app->link(); }
    kv::shell::ToolStateModel& tools() { return app->tools(); }
    kv::shell::ConnectionController& connection() { return *app->subsystems()->connection(); }

    // Payloads ("\50\S000\") of the frames the simulator received, in order.
    std::vector<std::string> received() const { return kv::test::Payloads(sim.framesReceived()); }
    int count(const std::string& payload) const { return kv::test::CountOf(received(), payload); }
    int index(const std::string& payload) const {
        const auto r = received();
        const auto it = std::find(r.begin(), r.end(), payload);
        return it == r.end() ? -1 : static_cast<int>(it - r.begin());
    }
    int shownCount(const std::string& text) const {
        return static_cast<int>(std::count_if(ui.shown.begin(), ui.shown.end(),
                                              [&](const auto& s) { return s.text == text; }));
    }
    const kv::ScriptedUserInteraction::Shown* shownBox(const std::string& text) const {
        for (const auto& s : ui.shown)
            if (s.text == text) return &s;
        return nullptr;
    }
    // Every status message and progress value shown since the start.
    std::vector<std::string> statusLog;
    std::vector<int> progressLog;
    std::vector<std::string> connectionLog;  // panel 3
    bool sawConnection(const std::string& text) const {
        return std::find(connectionLog.begin(), connectionLog.end(), text) != connectionLog.end();
    }
    bool sawStatus(const std::string& text) const {
        return std::find(statusLog.begin(), statusLog.end(), text) != statusLog.end();
    }

    // Runs the program until no transfer runs.
    bool runUntilIdle(std::int64_t maxMs = 900000) {
        return app->pump().waitUntil(
            [this] { return link().transfer.xfer_state == kv::XFER_IDLE && !link().window_flags[kv::WF_PACKET_TRANSFER]; },
            maxMs);
    }

    // The "Link Instrument" tool, with Yes to the overwrite question.
    void link_() { main()->barMain_Click("mnuLive"); }

    std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
        const auto p = programDir() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

} // namespace shelltest
