#pragma once
// One service link with its neighbours for tests, fuzz targets and
// benchmarks alike: the link wired as the program wires it (main window,
// link tick, and on request identification, the mode switch and the packet
// transfers), on whatever port and clock the user brings: a fake port and
// fake clock, or a pseudo-terminal with a real one. The neighbours record
// what they were told (LinkFakes.h).
//
// The link's state, the user's answers and the tool states are the rig's
// own unless the user keeps them beyond one rig (Surroundings): windows
// built once hold references to them while one rig after another runs. A
// user that answers the boxes or hosts the transfers its own way hands its
// own to wire() and wireTransfers().
#include "LinkFakes.h"

#include <Identification.h>
#include <PacketTransfers.h>
#include <RunCalMode.h>
#include <SerialPortControl.h>
#include <UserInteraction.h>

#include <memory>
#include <string>

namespace kv::test {

class LinkRig {
public:
    // What a user may keep across rigs; reset() before each.
    struct Surroundings {
        LinkState st;
        ScriptedUserInteraction ui;
        TableToolStates tools;
        void reset() {
            st = LinkState{};
            ui = ScriptedUserInteraction{};
            tools.clear();
        }
    };

    // defs and kept, when given, outlive the rig; otherwise the rig's own.
    explicit LinkRig(Definitions* definitions = nullptr, Surroundings* kept = nullptr)
        : defs(definitions ? *definitions : ownDefs_), st((kept ? *kept : own_).st), ui((kept ? *kept : own_).ui),
          tools((kept ? *kept : own_).tools) {}
    LinkRig(const LinkRig&) = delete;
    LinkRig& operator=(const LinkRig&) = delete;
    // The link and its parts go before the port and clock they run on: a
    // user that holds those as its own members calls unwire() first.
    ~LinkRig() { unwire(); }

    // The link on this port and pump, the main window attached, the link
    // tick on the pump's main tick. The pump's drain is the user's: a wait
    // may bring the instrument's bytes before the link drains the port.
    // The link's boxes go to answers when the user brings its own (it
    // outlives the rig), otherwise to ui.
    ServiceLink& wire(SerialPortControl& port, EventPump& pump, UserInteraction* answers = nullptr) {
        link = std::make_unique<ServiceLink>(st, defs, port, pump, answers ? *answers : ui, tools, status);
        mainWindow.link = link.get();
        link->setMainWindow(&mainWindow);
        pump.setMainTick([this] { link->CommTimer(); });
        return *link;
    }

    // Identification, the mode switch and the packet transfers on the
    // wired link, talking to the user's own host when it brings one (it
    // outlives the rig), otherwise to host.
    void wireTransfers(TransferHost* own = nullptr) {
        TransferHost& to = own ? *own : host;
        id = std::make_unique<Identification>(*link);
        modes = std::make_unique<RunCalMode>(*link, to);
        packets = std::make_unique<PacketTransfers>(*link, *id, *modes, to);
        link->setPacketTransfer(packets.get());
    }

    // Takes down what wire() and wireTransfers() built, newest first.
    void unwire() {
        packets.reset();
        modes.reset();
        id.reset();
        link.reset();
    }

    // The port opened and the link on-line, as after going on-line; false
    // when the port did not open.
    bool openOnline() {
        link->setPortUse(true);
        if (link->OpenCloseComm() != COMM_OPEN) return false;
        link->setConnection(ConnectionState::OnlineRun);
        return true;
    }

private:
    Definitions ownDefs_;
    Surroundings own_;

public:
    Definitions& defs;
    LinkState& st;
    ScriptedUserInteraction& ui;
    TableToolStates& tools;
    TraceStatusBar status;
    FakeMainWindow mainWindow;
    TestHost host;
    std::unique_ptr<ServiceLink> link;
    std::unique_ptr<Identification> id;
    std::unique_ptr<RunCalMode> modes;
    std::unique_ptr<PacketTransfers> packets;
};

} // namespace kv::test
