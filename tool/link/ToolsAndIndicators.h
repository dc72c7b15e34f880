#pragma once
// What the service link shows and enables around it while it works: the
// status bar (transient messages, the connection indicator, transfer
// progress), the tools that need a connected or an idle link, the mouse
// pointer and the echo graphs, and the abort that takes the port out of use.
//
// The ServiceLink owns one and reaches the tool states and the status bar
// only through it; the windows call it for the same things. It reads the
// link's state and the model's tables and reaches the link itself only
// through IndicatedLink.
#include "ConnectionState.h"
#include "LinkNeighbours.h"
#include <Indicators.h>
#include "LinkState.h"

#include <cstdint>
#include <string>

namespace kv {

struct Definitions;
class UserInteraction;

// What the indicators reach of the link they sit beside.
class IndicatedLink {
public:
    // The echo views to redraw (a stand-in when none is open).
    virtual LinkEchoHost& echoViews() = 0;
    // Port use ends and the port closes; the caption loses the connection.
    virtual void endPortUse() = 0;

protected:
    ~IndicatedLink() = default;
};

class ToolsAndIndicators {
public:
    ToolsAndIndicators(IndicatedLink& link, const LinkState& state, const Definitions& defs, UserInteraction& ui,
                       ToolStates& tools, StatusBar& statusBar);
    ToolsAndIndicators(const ToolsAndIndicators&) = delete;
    ToolsAndIndicators& operator=(const ToolsAndIndicators&) = delete;

    ToolStates& tools() const { return tools_; }
    StatusBar& statusBar() const { return status_; }

    // Status-bar panel 2, blanked by StatusMessageTick after four ticks.
    void UpdateStatusMsg(const std::string& message);
    // The main window's 500 ms timer, status part: blanks panel 2 when the
    // count reaches 0 and counts down. The shell runs the link's CommTimer
    // after it while the link is active.
    void StatusMessageTick();
    // Panel 3: text and picture for a CommsStatus code.
    void IndicateCommsStatus(int comms_status);
    // The controls that need an idle link on or off (only those that change).
    void EnableAll();
    void DisableAll();
    // The connection tools, less the Flash ROM ones the model cannot use.
    void CommsRelatedToolsEnable(bool EnableState);
    // The tools as every way off-line leaves them: the idle-link controls
    // off, the connection tools on, and the mode tool no longer showing a
    // program mode that no instrument reports any more.
    void OfflineToolStates();
    // The parameter file tools ("mnuOpen", "mnuSave"): off while a
    // connection is being made.
    void FileToolsEnable(bool on);
    // The check mark of "mnuLive" shows the connection state (the link's
    // change notice calls it first).
    void FollowConnection(ConnectionState state);
    void SetMousePointer(int mouse_status);
    // Redraws the echo views that are open.
    void UpdateGraphs();
    // Port use ends and the port closes; the caption loses the connection.
    void AbortSettings();
    // Transfer progress in status-bar panel 4 (0..100).
    void UpdateProgress(int percent);

private:
    IndicatedLink& link_;
    const LinkState& st_;
    const Definitions& defs_;
    UserInteraction& ui_;
    ToolStates& tools_;
    StatusBar& status_;
    // Ticks left before the status message is blanked.
    std::int16_t status_msg_ticks = 0;
};

} // namespace kv
