// Port and send path.
#include "ServiceLink.h"

#include "CommMonitorLog.h"

#include <ErrorReporter.h>
#include <LogCategories.h>
#include <EventPump.h>
#include <UserInteraction.h>


namespace kv {

// The indicators are given ui_, the counting wrapper, and not the plain ui, so the boxes they show
// also count as open and hold back the handling of a lost port.
ServiceLink::ServiceLink(LinkState& state, Definitions& defs, SerialPortControl& port, EventPump& pump,
                         UserInteraction& ui, ToolStates& tools, StatusBar& statusBar)
    : st_(state), defs_(defs), port_(port), pump_(pump), ui_(ui), indicators_(*this, state, defs, ui_, tools, statusBar) {
    port_.setLostHandler([this](const std::string& why) { PortLost(why); });
    port_.setArrivedHandler([this] { Comm1_OnComm(); });
}

// The port is only referenced and may outlive the link; a handler left installed would then call
// into a destroyed object.
ServiceLink::~ServiceLink() {
    port_.setArrivedHandler(nullptr);
    port_.setLostHandler(nullptr);
}

// Runs one box or dialog, counted as open while it is.
template <typename F>
static auto whileOpen(int& open, F&& show) {
    // Counting in a constructor and destructor brings the number down again even when show throws;
    // a count left too high would keep a port loss pending for good.
    struct Open {
        int& n;
        explicit Open(int& c) : n(c) { ++n; }
        ~Open() { --n; }
    } counted(open);
    return show();
}

MsgResult ServiceLink::CountingUi::message(const std::string& text, const std::string& title, MsgButtons buttons,
                                           MsgIcon icon) {
    return whileOpen(open, [&] { return inner_.message(text, title, buttons, icon); });
}

std::optional<std::string> ServiceLink::CountingUi::openFile(const FileDialogRequest& request) {
    return whileOpen(open, [&] { return inner_.openFile(request); });
}

std::optional<std::string> ServiceLink::CountingUi::saveFile(const FileDialogRequest& request) {
    return whileOpen(open, [&] { return inner_.saveFile(request); });
}

// Run or program is not stored with the stage but read from run_cal_mode, where any value other
// than 1 counts as Run.
ConnectionState ServiceLink::connection() const {
    switch (stage_) {
    case Stage::Offline: return ConnectionState::Offline;
    case Stage::Connecting: return ConnectionState::Connecting;
    case Stage::Online: break;
    }
    return st_.status.run_cal_mode == 1 ? ConnectionState::OnlineProgram : ConnectionState::OnlineRun;
}

// Both on-line states set the same stage. Asking for OnlineProgram while run_cal_mode is 0
// therefore still reports OnlineRun, until setInstrumentMode changes the mode.
void ServiceLink::setConnection(ConnectionState state) {
    switch (state) {
    case ConnectionState::Offline: stage_ = Stage::Offline; break;
    case ConnectionState::Connecting: stage_ = Stage::Connecting; break;
    case ConnectionState::OnlineRun:
    case ConnectionState::OnlineProgram: stage_ = Stage::Online; break;
    }
    tellConnection();
}

// Callers may come here after any change, since a state already told is dropped. told_ is set
// before anyone hears of it, so a listener that leads back here with the same state does not start
// another round.
void ServiceLink::tellConnection() {
    const ConnectionState now = connection();
    if (now == told_) return;
    told_ = now;
    qCDebug(kv::lcLink) << "connection:" << connectionStateName(now);
    indicators_.FollowConnection(now);
    // A listener may add or remove listeners: the list is walked by copy.
    const auto listeners = connectionListeners_;
    for (const auto& [handle, listener] : listeners) listener(now);
}

// Handles are counted up and not given out again after a removal, so an old handle cannot remove a
// newer listener.
int ServiceLink::addConnectionListener(ConnectionListener listener) {
    connectionListeners_.emplace_back(++nextListener_, std::move(listener));
    return nextListener_;
}

void ServiceLink::removeConnectionListener(int handle) {
    std::erase_if(connectionListeners_, [handle](const auto& l) { return l.first == handle; });
}

// Only sets the flag; the port itself opens or closes when OpenCloseComm next runs.
void ServiceLink::setPortUse(bool on) { st_.comport.enabled = on; }

// Closes the port directly, without the message box and the caption change that endPortUse brings.
void ServiceLink::releasePortAtExit() {
    setPortUse(false);
    if (port_.isOpen()) port_.close();
}

void ServiceLink::setInstrumentMode(std::int16_t mode) {
    st_.status.run_cal_mode = mode;
    tellConnection();
}

// With port use off, OpenCloseComm stops after its closing step and returns COMM_DISABLED; any
// other result here means that the port would not close.
void ServiceLink::endPortUse() {
    setPortUse(false);
    if (OpenCloseComm() != COMM_DISABLED) ui_.message("COM port close error", st_.app_title);
    main_->setCaption(st_.app_title + " - " + defs_.product_name);
}

// An open port is closed first in every case, then opened again if port use is enabled, so this is
// also how changed settings take effect. Returns COMM_DISABLED when the port is left closed on
// purpose, COMM_OPEN when it is open, and COMM_FAILED when closing, a setting or the opening
// failed.
int ServiceLink::OpenCloseComm() {
    // A frame going out a character at a time ends before the port closes
    // (at most one frame, within its own length).
    if (port_.isOpen()) wire_.finishPaced();
    if (port_.isOpen() && !port_.close()) {
        ErrorReporter::log(kv::lcLink(), "OpenCloseComm: COM" + std::to_string(port_.commPort()) + " would not close");
        return COMM_FAILED;
    }
    if (!st_.comport.enabled) return COMM_DISABLED;

    const int previousPort = port_.commPort();
    // Puts back the port number only, not the settings or the handshaking. A busy port is the
    // quiet case and leaves no line in the log.
    auto fail = [&](bool quiet) {
        if (!quiet)
            ErrorReporter::log(kv::lcLink(), "OpenCloseComm: COM" + std::to_string(st_.comport.CommPort) + ": " +
                               port_.lastError());
        port_.setCommPort(previousPort);
        return COMM_FAILED;
    };
    if (port_.commPort() != st_.comport.CommPort) port_.setCommPort(st_.comport.CommPort);
    if (port_.settings() != st_.comport.Settings && !port_.setSettings(st_.comport.Settings))
        return fail(false);
    if (port_.handshaking() != st_.comport.Handshaking && !port_.setHandshaking(st_.comport.Handshaking))
        return fail(false);
    if (!port_.isOpen()) {
        switch (port_.open()) {
        case PortOpenResult::Ok: break;
        case PortOpenResult::Busy: return fail(true);
        case PortOpenResult::Failed: return fail(false);
        }
    }
    st_.comport.CommID = port_.commId();
    qCDebug(lcLink).noquote() << "COM" << st_.comport.CommPort << "open," << QString::fromStdString(st_.comport.Settings);
    // An answer awaited on the earlier opening will not come any more; a flag left set would make
    // PutsComQvrt drop its requests.
    st_.wire.reply_pending = false;
    st_.wire.reply_ticks = 0;
    wire_.portOpened();
    return COMM_OPEN;
}

void ServiceLink::PutsCom(const std::string& msg) { wire_.write(msg); }

// The flags are set and stale input is discarded before the write, so that an answer arriving at
// once is neither wiped nor taken for an older one. Each frame sent also restarts the keep-alive
// count at 200 ticks.
void ServiceLink::writeFrame(const std::string& msg) {
    if (!port_.isOpen()) return;
    st_.comport.lastsent = msg;
    st_.comport.replyflag = false;
    port_.clearInput();
    port_.write(msg);
    st_.wire.keepalive_ticks = 200;
    UpdateMonitor("tx:" + msg);
}

// A request made while another reply is pending is dropped, not queued, and the caller is not
// told. Callers have to check the effect and try again, as SetRunCalMode does by testing
// run_cal_mode after each try.
void ServiceLink::PutsComQvrt(int mt, const std::string& cmd, int tmout) {
    if (st_.wire.reply_pending) return;
    // Off-line nobody counts the time-out down: do not wait at all.
    if (tmout <= 0 || !st_.comport.enabled) {
        PutsCom(BuildPacket(mt, cmd));
        return;
    }
    wire_.timedRequest(BuildPacket(mt, cmd), tmout);
}

void ServiceLink::PortLost(const std::string& why) {
    ErrorReporter::log(kv::lcLink(), "Service port lost: " + why);
    // The port is closed; nothing waits for it any more.
    if (port_.isOpen()) port_.close();
    // Read before setPortUse clears it; it decides whether the user hears of the loss. A loss
    // while port use is off, or while one is still pending, only resets the state.
    const bool wasInUse = st_.comport.enabled;
    setPortUse(false);
    st_.wire.reply_pending = false;
    st_.wire.reply_ticks = 0;
    st_.transfer.param_xfr_in_progress = false;
    if (!wasInUse || portLossPending_) return;
    portLossPending_ = true;
    portLossTold_ = false;
    portLossWhy_ = why;
    handlePortLoss();
}

// Called when a message has already told the user of the loss, so that finishPortLoss leaves out
// its own box.
void ServiceLink::portLossTold() {
    if (portLossPending_) portLossTold_ = true;
}

void ServiceLink::handlePortLoss() {
    // A box or dialog is open: the user reads it first; the next tick after
    // it has closed goes on from here.
    if (!portLossPending_ || inPortLoss_ || ui_.open > 0) return;
    // Keeps a call that comes in while packets_ is still dealing with the loss from starting the
    // same work again.
    inPortLoss_ = true;
    // A transfer says first what it has lost; an echo profile is abandoned.
    packets_->PortLost();
    if (st_.transfer.xfer_state == XFER_ECHO_PROFILE) {
        st_.transfer.xfer_state = XFER_IDLE;
        st_.wire.echo_ticks = 0;
    }
    // Cleared before finishPortLoss, which returns at once while the flag is set. If a transfer is
    // still not idle, the loss stays pending for a later call.
    inPortLoss_ = false;
    if (st_.transfer.xfer_state == XFER_IDLE) finishPortLoss();
}

void ServiceLink::finishPortLoss() {
    if (!portLossPending_ || inPortLoss_ || ui_.open > 0) return;
    // Cleared first, so that a call made while the box below is open does not handle the same loss
    // twice.
    portLossPending_ = false;
    inPortLoss_ = true;
    indicators_.SetMousePointer(kv::POINTER_DEFAULT);
    if (isOnline()) main_->ToggleConnection(true);
    // One box for one loss: a transfer that has said so says it for the link.
    if (!portLossTold_)
        ui_.message(kPortLost + portLossWhy_ + "\r\n\r\n" + kPortLostOffline, st_.app_title, MsgButtons::Ok,
                    MsgIcon::Warning);
    portLossTold_ = false;
    inPortLoss_ = false;
}

void ServiceLink::WakeupProduct() {
    if (!st_.comport.enabled) return;
    wire_.wakeUp();
}

// Adding 0.5 rounds to the nearest millisecond before the cast cuts off the fraction: 0.0016 s is
// 1.6 ms and gives 2, not 1.
void ServiceLink::WaitAndAllowEvents(double duration_in_secs, int /*check_type*/) {
    const auto ms = static_cast<std::int64_t>(duration_in_secs * 1000.0 + 0.5);
    pump_.waitFor(ms);
}

// Each chunk goes to the debug log; the monitor gets it only when its window flag is set and a
// monitor is attached.
void ServiceLink::UpdateMonitor(const std::string& msg) {
    // The direction in front, then the bytes (a long chunk shortened).
    const std::size_t dir = msg.rfind("tx:", 0) == 0 || msg.rfind("rx:", 0) == 0 ? 3 : 0;
    qCDebug(lcLink).noquote() << QString::fromLatin1(msg.data(), static_cast<qsizetype>(dir)) +
                                     wireTraceText(msg.substr(dir));
    if (!st_.window_flags[WF_COMM_MONITOR] || !monitor_) return;
    monitor_->addMonitorLine(msg);
}

} // namespace kv
