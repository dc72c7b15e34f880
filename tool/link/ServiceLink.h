#pragma once
// The instrument service link: the port and send path, the receive path and
// dispatch, the 500 ms link tick and the parameter value messages. What it
// shows and enables around it (status bar, tools, mouse pointer, graphs) is
// its ToolsAndIndicators.
//
// One ServiceLink serves the program. It works on the LinkState, the
// Definitions tables and the port it is given, and reaches the windows
// around it through the interfaces of LinkNeighbours.h and PacketTransferInterface.h.
#include "ConnectionState.h"
#include "LinkNeighbours.h"
#include "LinkWire.h"
#include "SerialPortControl.h"
#include "ServiceFrame.h"
#include "PacketTransferInterface.h"
#include "LinkState.h"
#include "ToolsAndIndicators.h"
#include "TransferFlags.h"
#include "ValueMessages.h"

#include <Definitions.h>
#include <ParamValue.h>
#include <UserInteraction.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kv {

class Clock;
class EventPump;
class MonitorSink;

// OpenCloseComm results.
enum OpenCloseResult : int { COMM_FAILED = 0, COMM_OPEN = 2, COMM_DISABLED = 3 };

class ServiceLink final : private IndicatedLink {
public:
    ServiceLink(LinkState& state, Definitions& defs, SerialPortControl& port, EventPump& pump,
                UserInteraction& ui, ToolStates& tools, StatusBar& statusBar);
    ~ServiceLink();
    ServiceLink(const ServiceLink&) = delete;
    ServiceLink& operator=(const ServiceLink&) = delete;

    // Neighbours; each may be left unset (a null stand-in answers).
    void setMainWindow(LinkWindowHost* w) { main_ = w ? w : &nullMain_; }
    void setEditor(LinkReplyHost* e) { editor_ = e ? e : &nullEditor_; }
    void setEcho(LinkEchoHost* e) { echo_ = e ? e : &nullEcho_; }
    void setPacketTransfer(PacketTransfer* p) { packets_ = p ? p : &nullPackets_; }
    void setMonitor(MonitorSink* m) { monitor_ = m; }

    LinkState& state() { return st_; }
    Definitions& definitions() { return defs_; }
    SerialPortControl& port() { return port_; }
    EventPump& pump() { return pump_; }
    // The status bar, the tools, the mouse pointer and the graphs.
    ToolsAndIndicators& indicators() { return indicators_; }
    // The boxes and file dialogs of the link and of its callers. While one of
    // them is open the packet time-out stands still: the user is reading,
    // not the instrument failing to answer, and the transfer's states stay
    // as they are until the box is answered.
    UserInteraction& ui() { return ui_; }
    LinkWindowHost& mainWindow() { return *main_; }
    // The owner of the wire: every frame goes out through it, one at a time,
    // and every request that waits for its answer is one of its exchanges.
    LinkWire& wire() { return wire_; }
    // The writer of the transfer group of the state: claiming the link for a
    // job, starting and ending transfers, the editor's flags.
    TransferFlags& transferFlags() { return transfers_; }

    // ---- The connection: its one owner ----
    // Off-line; connecting (the switch is on, the instrument not yet
    // identified); on-line in run or in program mode, as the instrument last
    // reported its mode. The link shows it: "mnuLive" is checked in every
    // state but Off-line, and nobody else writes that check mark.
    ConnectionState connection() const;
    // Not off-line ("mnuLive" checked).
    bool isOnline() const { return stage_ != Stage::Offline; }
    // The one setter of the state. OnlineRun and OnlineProgram both mean
    // identified and on-line; which of the two connection() answers follows
    // the mode the instrument reports (setInstrumentMode).
    void setConnection(ConnectionState state);
    // The change notice: after every change of connection() the check mark
    // follows, then each listener is told the new state, in the order they
    // were added. Nothing is told when the state stays as it was.
    using ConnectionListener = std::function<void(ConnectionState)>;
    int addConnectionListener(ConnectionListener listener);  // the handle to remove it by
    void removeConnectionListener(int handle);
    // Port use (comport.enabled): while off nothing is sent, every wait on
    // the wire ends and OpenCloseComm leaves the port closed. Its one writer.
    void setPortUse(bool on);
    bool portInUse() const { return st_.comport.enabled; }
    // The port itself is open.
    bool portOpen() const { return port_.isOpen(); }
    // The operating system's words for the last failure to open the port
    // (empty when it gave none).
    std::string portFailureReason() const { return port_.lastReason(); }
    // At the program's end: port use off and the port closed at once (no
    // frame is finished first; nothing waits any more).
    void releasePortAtExit();
    // The mode the instrument reported (status.run_cal_mode: 0 run,
    // 1 program, -1 not reported). Its one writer; on-line, a change between
    // run and program is a change of connection().
    void setInstrumentMode(std::int16_t mode);

    // ---- Port and send path ----
    // Closes the port if open, then opens it with comport's settings while
    // port use is enabled: COMM_OPEN, COMM_DISABLED, or COMM_FAILED (a port
    // held elsewhere fails quietly; other failures are logged).
    int OpenCloseComm();
    // Writes one frame (or any text); dropped while the port is closed. A
    // frame given while a paced one is going out follows its last character.
    void PutsCom(const std::string& msg);
    // Frames payload cmd as type mt and sends it; with tmout > 0 it is an
    // exchange of the wire: sent when the wire is free, then waited for,
    // with events running, until a reply or the time-out of tmout link
    // ticks. Dropped while a timed request waits.
    void PutsComQvrt(int mt, const std::string& cmd, int tmout);
    // Five CR 0.1 s apart, then ESC and 1 s; bypasses PutsCom.
    void WakeupProduct();

    // ---- Receive path ----
    // One road for received bytes: the port tells the link that bytes have
    // arrived (the handler the link installs on it when it is built), and
    // the event pump's serial drain reads what waits inside every wait;
    // both come to Comm1_OnComm, which reads the port under the error guard
    // of an event handler.
    void Comm1_OnComm();
    // The port's receive event (event 2 = characters received): what
    // Comm1_OnComm runs.
    void CommEvents(int event = 2);
    // The event pump's serial drain: what is due of a paced frame goes out,
    // then Comm1_OnComm when the port holds input.
    void DrainPort();
    // The port failed in a way that means the device is gone (it has been
    // closed): port use ends at once; a running transfer ends with its own
    // lost-communication message, then the program goes off-line, saying
    // why unless the transfer has. A transfer that cannot end at once (the
    // restart wait after a Flash ROM download) takes the program off-line at
    // the first tick after it has ended. While a box or dialog is open the
    // rest waits for the first tick after it has closed: one box for one
    // loss, never one on top of another.
    void PortLost(const std::string& why);
    // A transfer has told the user that its port was lost.
    void portLossTold();
    static constexpr const char* kPortLost = "Communication with the instrument was lost: ";
    static constexpr const char* kPortLostOffline = "Kavelin Plus is now in 'Off-line' mode.";

    // ---- Link tick ----
    void CommTimer();
    void ResetPacketTimer();

    // ---- Parameter value messages ----
    // Requests that do not wait for their reply. Each takes its turn on the
    // wire first: a User request waits for it, a Periodic one is skipped
    // when the wire is busy (the result then false for EnterNewValue).
    // Read request (command 1); returns once sent.
    // Its answer holds the wire until it comes or replyLimitMs have passed
    // since the request left; an answer after that is dropped.
    void RequestValue(const PARAMVALUE& pv, LinkWire::Asker who = LinkWire::Asker::User,
                      std::int64_t replyLimitMs = LinkWire::kReadReplyMs);
    // Write request (command 11): pv.value is converted to instrument form in
    // place. A value that cannot travel in a frame (backslash, STX, CR) is
    // refused with a message box and nothing is sent; the result is false.
    bool EnterNewValue(PARAMVALUE& pv, LinkWire::Asker who = LinkWire::Asker::User);
    // Read request sent one character at a time, 0.1 s apart.
    void PacedRequestValue(const PARAMVALUE& pv, LinkWire::Asker who = LinkWire::Asker::User,
                           std::int64_t replyLimitMs = LinkWire::kReadReplyMs);
    // stxmsg one character at a time, dtxdelay before each; returns once
    // the last is out (a paced text already going out finishes first).
    void PutsComPaced(const std::string& stxmsg, double dtxdelay);
    // The payloads themselves are built and parsed by ValueMessages.h.
    static constexpr const char* kValueNotSendable =
        "The value contains a character that cannot be sent to the instrument (\\ or a control character) - not sent!";

    // ---- Waiting with events running ----
    // Pumps events for duration_in_secs. The program waits the whole time
    // (check_type 0); a request waits for its own answer as one of the
    // wire's exchanges (LinkWire.h), the Modbus connection with its own wait.
    void WaitAndAllowEvents(double duration_in_secs, int check_type);

    // Texts of the link's messages.
    static constexpr const char* kNoResponse =
        "No response from device, check your communications settings and connections !";
    static constexpr const char* kRequestAgain = "Error in instrument response - requesting data again!";
    static constexpr const char* kEchoStill = "Echo profile still being uploaded...";
    static constexpr const char* kEchoOk = "Echo Profile received correctly.";
    static constexpr const char* kEchoFailed = "Echo Profile upload failed (timeout) - try again!";

private:
    // Counts the boxes and dialogs open through it (see ui()).
    class CountingUi final : public UserInteraction {
    public:
        explicit CountingUi(UserInteraction& inner) : inner_(inner) {}
        int open = 0;
        MsgResult message(const std::string& text, const std::string& title, MsgButtons buttons = MsgButtons::Ok,
                          MsgIcon icon = MsgIcon::None) override;
        std::optional<std::string> openFile(const FileDialogRequest& request) override;
        std::optional<std::string> saveFile(const FileDialogRequest& request) override;
        void beep() override { inner_.beep(); }
        void setMousePointer(int pointer) override { inner_.setMousePointer(pointer); }

    private:
        UserInteraction& inner_;
    };

    friend class LinkWire;
    // The connection's stage; run or program comes from the reported mode.
    enum class Stage { Offline, Connecting, Online };
    Stage stage_ = Stage::Offline;
    ConnectionState told_ = ConnectionState::Offline;  // the state last told
    std::vector<std::pair<int, ConnectionListener>> connectionListeners_;
    int nextListener_ = 0;
    // Tells the change of connection(), if any: the check mark, then the
    // listeners.
    void tellConnection();
    // One line for the Communication Monitor (only while it is open).
    void UpdateMonitor(const std::string& msg);
    // The receive path's steps: what the port holds into frames, and the
    // dispatch of one frame by its message type.
    void CommRxProcessor();
    void ProcessMT(const std::string& resp);
    // PutsCom's own work: the frame to the port, remembered and logged.
    void writeFrame(const std::string& msg);
    void handleValueReply();
    void handleStatusReply();
    // The link tick's steps, in the order CommTimer runs them.
    void toolsFollowLinkBusiness();  // idle-link controls on or off
    void echoReceptionTick();        // an echo profile arriving
    void replyTimeoutTick();         // a reply that does not come
    void packetTimeoutTick();        // a packet transfer that stalls
    void keepAliveTick();            // a frame after 200 quiet ticks
    // IndicatedLink: what the indicators reach of the link.
    LinkEchoHost& echoViews() override { return *echo_; }
    void endPortUse() override;
    // What a port loss ends, once no box is open.
    void handlePortLoss();
    // Off-line and the message, once no transfer runs any more.
    void finishPortLoss();
    bool portLossPending_ = false;
    bool portLossTold_ = false;
    bool inPortLoss_ = false;
    std::string portLossWhy_;

    LinkState& st_;
    TransferFlags transfers_{st_.transfer};
    Definitions& defs_;
    SerialPortControl& port_;
    EventPump& pump_;
    CountingUi ui_;
    ToolsAndIndicators indicators_;

    NullMainWindow nullMain_;
    NullEditor nullEditor_;
    NullEcho nullEcho_;
    NullPacketTransfer nullPackets_;
    LinkWindowHost* main_ = &nullMain_;
    LinkReplyHost* editor_ = &nullEditor_;
    LinkEchoHost* echo_ = &nullEcho_;
    PacketTransfer* packets_ = &nullPackets_;
    MonitorSink* monitor_ = nullptr;
    LinkWire wire_{*this};
};

} // namespace kv
