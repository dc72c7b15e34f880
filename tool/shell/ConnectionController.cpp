/*
 * Takes the instrument link on-line and off-line and starts the transfers that run over it. Each
 * switch is a list of named steps run in order; a step either lets the sequence go on or ends it
 * with an outcome. Some steps wait for the user or the instrument, and another switch may begin
 * meanwhile, so each attempt takes a number from epoch_ and checks it after such waits. An attempt
 * that has been overtaken stops without disturbing the newer one. The quick connection uses a
 * shorter list, and the flash download builds on it.
 */
#include "ConnectionController.h"

#include "FlashFileDialog.h"
#include "ParamFileCommands.h"
#include "ShellState.h"

#include "ErrorReporter.h"
#include "Identification.h"
#include "LogCategories.h"
#include "PacketTransfers.h"
#include "RunCalMode.h"
#include "UserInteraction.h"
#include "ServiceLink.h"

#include <filesystem>

namespace kv::shell {
namespace {

kv::ErrorContext where(const std::string& signature, const std::string& args = {}) {
    return kv::ErrorContext{"frmMain", signature, args};
}

} // namespace

// What the identification, the mode switch and the packet transfers ask of
// the windows around them.
class ConnectionController::Host final : public kv::TransferHost {
public:
    explicit Host(ConnectionController& c) : c_(c) {}

    void prepareModeGauge() override {
        if (auto* e = echo()) e->prepareModeGauge();
    }
    void setModeGauge(std::uint32_t rgb, const std::string& caption) override {
        if (auto* e = echo()) e->setModeGauge(rgb, caption);
    }
    void resetGetAllButton() override {
        if (auto* e = editor()) e->setGetAllHighlight(false);
    }
    void enableParamTabs() override { c_.setTabsEnabled(true); }
    bool wasOnline() const override { return c_.ctx_.shell.was_online; }
    std::string productDisplayName() const override { return c_.ctx_.shell.product_display_name; }
    int LoadParams(const std::string& filename) override { return c_.ctx_.loadParams(filename); }

private:
    // Both the lookup function and the window it returns may be absent, and either case gives
    // nullptr. The window is looked up on each call, so no pointer to it is kept here.
    EchoCommands* echo() const { return c_.ctx_.echo ? c_.ctx_.echo() : nullptr; }
    ParameterEditor* editor() const { return c_.ctx_.editor ? c_.ctx_.editor() : nullptr; }
    ConnectionController& c_;
};

std::string ConnectionController::portFailedMessage(int port, const std::string& reason) {
    std::string text = "Opening communication port #" + std::to_string(port) + " FAILED!\r\n" + kPortAdvice;
    if (!reason.empty()) text += "\r\n" + reason;
    return text;
}

// True only when the link is on-line, the port is in use and open, and no transfer is running.
// Each refusal puts its own text in the status line; only the missing connection also resets the
// mouse pointer.
bool ConnectionController::stillConnected() {
    auto& s = ctx_.service;
    const auto& st = s.state();
    if (!online() || !s.portInUse() || !s.portOpen()) {
        s.indicators().UpdateStatusMsg(kNotConnected);
        s.indicators().SetMousePointer(kv::POINTER_DEFAULT);
        return false;
    }
    if (st.transfer.xfer_state != kv::XFER_IDLE) {
        s.indicators().UpdateStatusMsg(kTransferBusy);
        return false;
    }
    return true;
}

ConnectionController::ConnectionController(Context context) : ctx_(std::move(context)) {
    // The order follows the dependencies: the mode switch needs the host, the packet transfers
    // need host, identification and mode switch, and the steps need the last two.
    host_ = std::make_unique<Host>(*this);
    id_ = std::make_unique<kv::Identification>(ctx_.service);
    modes_ = std::make_unique<kv::RunCalMode>(ctx_.service, *host_);
    packets_ = std::make_unique<kv::PacketTransfers>(ctx_.service, *id_, *modes_, *host_);
    steps_ = std::make_unique<kv::ConnectionSteps>(ctx_.service, *id_, *modes_);
    // The service receives a bare pointer while packets_ keeps the ownership, which is why the
    // destructor takes the pointer back.
    ctx_.service.setPacketTransfer(packets_.get());
}

ConnectionController::~ConnectionController() { ctx_.service.setPacketTransfer(nullptr); }

bool ConnectionController::online() const { return ctx_.service.isOnline(); }

void ConnectionController::setOnline(bool on) {
    // Switching on only sets Connecting. ToggleConnection asks online() directly afterwards to
    // choose its direction, so isOnline() has to count Connecting as on-line.
    ctx_.service.setConnection(on ? kv::ConnectionState::Connecting : kv::ConnectionState::Offline);
}

void ConnectionController::setTabsEnabled(bool on) {
    if (auto* e = ctx_.editor ? ctx_.editor() : nullptr) e->setTabsEnabled(on);
}

void ConnectionController::setFileToolsEnabled(bool on) { ctx_.service.indicators().FileToolsEnable(on); }

void ConnectionController::restoreCaption() {
    auto& st = ctx_.service.state();
    ctx_.service.mainWindow().setCaption(st.app_title + " - " + ctx_.service.definitions().product_name);
}

void ConnectionController::offlineToolStates() { ctx_.service.indicators().OfflineToolStates(); }

// The common way back to a settled off-line state after an attempt has ended early. linkBusy
// chooses how the link flag is left: claimed after a failed identification or a different model,
// released after an overtaken attempt.
void ConnectionController::settleOffline(bool linkBusy) {
    auto& s = ctx_.service;
    id_->ResetFeatures();
    s.indicators().IndicateCommsStatus(kv::COMMS_OFFLINE);
    setOnline(false);
    if (linkBusy)
        s.transferFlags().claimLink();
    else
        s.transferFlags().releaseLink();
    s.wire().setQuietTimeouts(false);
    // Port use is cleared before OpenCloseComm, the same order as in CloseConnection and
    // quickCheckModel. The call takes no direction, so it is made only when the port is open.
    s.setPortUse(false);
    if (s.portOpen()) s.OpenCloseComm();
    ctx_.shell.link_active = false;
    s.indicators().SetMousePointer(kv::POINTER_DEFAULT);
    setTabsEnabled(true);
    offlineToolStates();
    setFileToolsEnabled(true);
    restoreCaption();
}

// ---------------------------------------------------------------- the switch

void ConnectionController::ToggleConnection(bool skip_warning) {
    kv::ErrorReporter::guard(where("Sub ToggleConnection", std::string("skip_warning=") +
                                                                (skip_warning ? "True" : "False")),
                             [&] {
                                 auto& s = ctx_.service;
                                 // A running transfer refuses the switch before any state has
                                 // changed, so there is nothing to undo.
                                 if (s.state().transfer.xfer_state != kv::XFER_IDLE) {
                                     s.indicators().UpdateStatusMsg(kTransferBusy);
                                     return;
                                 }
                                 setOnline(!online());
                                 // The new number makes every earlier attempt out of date. Steps
                                 // of an older sequence that are still waiting find this out at
                                 // their next moved() or overtaken() check.
                                 const int epoch = ++epoch_;
                                 s.indicators().CommsRelatedToolsEnable(false);
                                 if (online()) goOnline(skip_warning, epoch);
                                 else goOffline(skip_warning, epoch);
                             });
}

bool ConnectionController::overtaken(int epoch) {
    if (!moved(epoch)) return false;
    // The link is settled only if it is off-line now. When a newer attempt has already set it
    // on-line, the state belongs to that attempt and stays untouched.
    if (!online()) settleOffline(false);
    return true;
}

// ---------------------------------------------------------------- going on-line

void ConnectionController::goOnline(bool skip_warning, int epoch) {
    qCDebug(kv::lcShell) << "going on-line";
    auto& link = *steps_;
    constexpr StepEnd goOn = kv::ConnectionSteps::kGoOn;
    // The order matters: the overwrite question comes before anything is touched, the port is open
    // before the identification, and the model is known to match before the upload starts. The
    // last argument is the outcome when every step went on.
    lastOutcome_ = link.run(
        "going on-line",
        {
            {"ask before overwriting", [&] { return confirmOverwrite(skip_warning, epoch); }},
            {"show the connection being made", [&] {
                 link.showTrying();
                 link.showConnecting();
                 return goOn;
             }},
            {"release the Modbus port", [&] { return releaseModbusPort(epoch); }},
            {"enable port use", [&] {
                 link.enablePortUse();
                 // File tools are off from here; settleOffline turns them back on if the attempt
                 // fails after this point.
                 setFileToolsEnabled(false);
                 return goOn;
             }},
            {"open the port", [&] { return openPort(epoch); }},
            {"start the link tick", [&] {
                 startLinkTick();
                 return goOn;
             }},
            {"identify the instrument", [&] { return identifyInstrument(epoch); }},
            {"check the model", [&] { return checkModel(epoch); }},
            {"check the revision", [&] {
                 // skip_warning silences this check as well as the overwrite question.
                 if (!skip_warning) link.checkRevision();
                 return goOn;
             }},
            {"prepare the echo views", [&] {
                 prepareEchoViews();
                 return goOn;
             }},
            {"upload every parameter", [&] { return uploadAllParameters(epoch); }},
        },
        kv::ConnectOutcome::Connected);
}

ConnectionController::StepEnd ConnectionController::confirmOverwrite(bool skip_warning, int epoch) {
    // No question is asked when the caller wants none or when the shell marks a connection as
    // already in progress.
    if (skip_warning || ctx_.shell.connect_in_progress) return kv::ConnectionSteps::kGoOn;
    qCDebug(kv::lcShell) << "on-line: the overwrite question";
    // The answer 7 declines the connection. Only the on-line state and the tools have changed so
    // far, so undoing those two is enough.
    if (modes_->WarnAndGetResponse() == 7) {
        // Checked before the undo: a switch made while the question was open owns the state, and
        // setOnline(false) would take its connection down. moved() is enough here, as this attempt
        // has not opened a port that would need settling.
        if (moved(epoch)) return kv::ConnectOutcome::Overtaken;
        setOnline(false);
        ctx_.service.indicators().CommsRelatedToolsEnable(true);
        return kv::ConnectOutcome::Declined;
    }
    if (moved(epoch)) return kv::ConnectOutcome::Overtaken;
    return kv::ConnectionSteps::kGoOn;
}

ConnectionController::StepEnd ConnectionController::releaseModbusPort(int epoch) {
    // A Modbus connection left by a firmware download ends first.
    ctx_.releaseModbus();
    if (overtaken(epoch)) return kv::ConnectOutcome::Overtaken;
    return kv::ConnectionSteps::kGoOn;
}

ConnectionController::StepEnd ConnectionController::openPort(int epoch) {
    // Up to six attempts, the Modbus port told to let go after each failure.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        // The first success leaves the loop at once. After a failure the wait lets events run, so
        // the user can switch off-line between attempts; the check that follows ends the loop then
        // instead of trying again.
        if (steps_->openPort()) return kv::ConnectionSteps::kGoOn;
        ctx_.hangupModbus();
        ctx_.service.WaitAndAllowEvents(1.0, 0);
        if (overtaken(epoch)) return kv::ConnectOutcome::Overtaken;
    }
    reportPortNotOpened();
    return kv::ConnectOutcome::PortNotOpened;
}

void ConnectionController::reportPortNotOpened() {
    // Nothing is connected, so port use and the busy flag end cleared (a
    // later switch starts clean).
    auto& s = ctx_.service;
    // The text names the port number and, when the service has one, the reason on a line of its
    // own.
    s.ui().message(portFailedMessage(s.state().comport.CommPort, s.portFailureReason()), kProgramTitle,
                   kv::MsgButtons::Ok, kv::MsgIcon::None);
    steps_->portNotOpened();
}

void ConnectionController::startLinkTick() {
    // From here the link tick runs and counts the identification's time-outs.
    ctx_.shell.link_active = true;
    steps_->claimLink();
    // The parameter tabs stay off during identification and upload. They come back through
    // settleOffline, through the off-line steps, through Host::enableParamTabs, or at the end of
    // uploadAllParameters when no upload began.
    setTabsEnabled(false);
}

ConnectionController::StepEnd ConnectionController::identifyInstrument(int epoch) {
    const bool identified = steps_->identify();
    // Taken off-line meanwhile (two unanswered requests): end there.
    if (overtaken(epoch)) return kv::ConnectOutcome::Overtaken;
    if (!identified) {
        settleOffline(true);
        return kv::ConnectOutcome::NotIdentified;
    }
    steps_->showOnline();
    return kv::ConnectionSteps::kGoOn;
}

ConnectionController::StepEnd ConnectionController::checkModel(int epoch) {
    // The model check is exact.
    if (steps_->modelMatches()) return kv::ConnectionSteps::kGoOn;
    qCDebug(kv::lcShell) << "on-line: a different model is connected";
    // The message waits for the user, so the attempt is checked again before it settles the link.
    ctx_.service.ui().message(kDifferentInstrument, kErrorTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
    if (overtaken(epoch)) return kv::ConnectOutcome::Overtaken;
    settleOffline(true);
    return kv::ConnectOutcome::OtherModel;
}

void ConnectionController::prepareEchoViews() {
    const auto& st = ctx_.service.state();
    auto* echo = ctx_.echo ? ctx_.echo() : nullptr;
    // Each view is touched only if its window flag is set: the vertical one starts its timed
    // measuring, the horizontal one is unloaded.
    if (echo && st.window_flags[kv::WF_VERT_ECHO]) echo->setTimedMeasureEnabled(true);
    if (echo && st.window_flags[kv::WF_HORIZ_ECHO]) echo->unloadHorizontalView();
}

ConnectionController::StepEnd ConnectionController::uploadAllParameters(int epoch) {
    // The full upload; its end gives the tools back.
    auto& s = ctx_.service;
    auto& st = s.state();
    modes_->UploadAllParams();
    if (overtaken(epoch)) return kv::ConnectOutcome::Overtaken;
    // Both conditions are needed to tell that nothing is under way: no transfer state and no
    // packet window. If either shows activity, the tools are left to the end of the upload.
    if (st.transfer.xfer_state == kv::XFER_IDLE && !st.window_flags[kv::WF_PACKET_TRANSFER]) {
        // The upload did not start (the instrument would not enter program
        // mode): nothing will end it, so the tools come back now.
        s.transferFlags().releaseLink();
        s.indicators().SetMousePointer(kv::POINTER_DEFAULT);
        setTabsEnabled(true);
        s.indicators().CommsRelatedToolsEnable(true);
    }
    return kv::ConnectionSteps::kGoOn;
}

// ---------------------------------------------------------------- going off-line

void ConnectionController::goOffline(bool skip_warning, int epoch) {
    qCDebug(kv::lcShell) << "going off-line";
    auto& link = *steps_;
    constexpr StepEnd goOn = kv::ConnectionSteps::kGoOn;
    // Run mode is restored first because the instrument can be reached only while the port is
    // open. The views and the caption follow once the port is closed.
    lastOutcome_ = link.run(
        "going off-line",
        {
            {"back to run mode", [&] { return returnToRunMode(skip_warning, epoch); }},
            {"close the port", [&] {
                 link.closePort();
                 ctx_.shell.link_active = false;
                 return goOn;
             }},
            {"show off-line", [&] {
                 link.showOffline();
                 setTabsEnabled(true);
                 return goOn;
             }},
            {"show the views off-line", [&] {
                 showViewsOffline();
                 return goOn;
             }},
            {"end the session", [&] {
                 link.endSession();
                 restoreCaption();
                 return goOn;
             }},
        },
        kv::ConnectOutcome::WentOffline);
}

ConnectionController::StepEnd ConnectionController::returnToRunMode(bool skip_warning, int epoch) {
    // An instrument in program mode goes back to Run first.
    if (skip_warning || ctx_.service.state().status.run_cal_mode != 1) return kv::ConnectionSteps::kGoOn;
    steps_->returnToRunMode();
    // The link is already marked off-line here, so overtaken() would settle it as well; moved()
    // just ends this sequence.
    if (moved(epoch)) return kv::ConnectOutcome::Overtaken;
    return kv::ConnectionSteps::kGoOn;
}

void ConnectionController::showViewsOffline() {
    const auto& st = ctx_.service.state();
    auto* echo = ctx_.echo ? ctx_.echo() : nullptr;
    if (echo && st.window_flags[kv::WF_VERT_ECHO]) echo->showGaugeOffline();
    if (auto* e = ctx_.editor ? ctx_.editor() : nullptr) e->setGetAllHighlight(false);
    // Stops the timed measuring that prepareEchoViews started.
    if (echo && st.window_flags[kv::WF_VERT_ECHO]) echo->setTimedMeasureEnabled(false);
}

// ---------------------------------------------------------------- quick connection

bool ConnectionController::QuickConnect(bool modbus) {
    // Stays false on a refusal or on any outcome but Connected.
    bool result = false;
    kv::ErrorReporter::guard(where("Function QuickConnect", std::string("ModbusFlag=") + (modbus ? "True" : "False")),
                             [&] {
                                 auto& s = ctx_.service;
                                 if (s.state().transfer.xfer_state != kv::XFER_IDLE) {
                                     s.ui().beep();
                                     s.indicators().UpdateStatusMsg(kTransferBusyQuick);
                                     return;
                                 }
                                 // An existing connection counts as success. It returns before a
                                 // new number is taken, so an attempt in progress is not overtaken
                                 // by the request.
                                 if (online()) {
                                     result = true;
                                     return;
                                 }
                                 const int epoch = ++epoch_;
                                 setOnline(true);
                                 s.indicators().CommsRelatedToolsEnable(false);
                                 result = quickConnection(modbus, epoch) == kv::ConnectOutcome::Connected;
                             });
    return result;
}

// Compared with goOnline this list asks no overwrite question, checks no revision and uploads
// nothing, and it leaves the parameter tabs and file tools as they are.
kv::ConnectOutcome ConnectionController::quickConnection(bool modbus, int epoch) {
    auto& s = ctx_.service;
    auto& link = *steps_;
    constexpr StepEnd goOn = kv::ConnectionSteps::kGoOn;
    lastOutcome_ = link.run(
        "connecting at once",
        {
            {"let the Modbus port go", [&] {
                 ctx_.hangupModbus();
                 s.WaitAndAllowEvents(2.0, 0);
                 // The explicit StepEnd gives both branches of the conditional one type. Nothing
                 // has been opened yet, so there is nothing to settle.
                 return moved(epoch) ? StepEnd(kv::ConnectOutcome::Overtaken) : goOn;
             }},
            {"enable port use", [&] {
                 link.enablePortUse();
                 return goOn;
             }},
            {"open the port", [&] { return quickOpenPort(modbus); }},
            {"start the link tick", [&] {
                 ctx_.shell.link_active = true;
                 link.showConnecting();
                 link.claimLink();
                 return goOn;
             }},
            {"identify the instrument", [&] { return quickIdentify(modbus, epoch); }},
            {"check the model", [&] { return quickCheckModel(epoch); }},
            {"give the link back", [&] {
                 // Without an upload to end the sequence, the link claimed two steps earlier and
                 // the tools disabled by QuickConnect are given back here.
                 s.transferFlags().releaseLink();
                 s.indicators().CommsRelatedToolsEnable(true);
                 return goOn;
             }},
        },
        kv::ConnectOutcome::Connected);
    return lastOutcome_;
}

ConnectionController::StepEnd ConnectionController::quickOpenPort(bool modbus) {
    // One attempt; a Modbus instrument's connection stays quiet.
    auto& s = ctx_.service;
    if (!modbus) steps_->showTrying();
    if (steps_->openPort()) return kv::ConnectionSteps::kGoOn;
    if (!modbus)
        s.ui().message(portFailedMessage(s.state().comport.CommPort, s.portFailureReason()), kProgramTitle,
                       kv::MsgButtons::Ok, kv::MsgIcon::None);
    // Undoes what QuickConnect and the earlier steps set. link_active needs no reset, because the
    // link tick starts only in the next step.
    setOnline(false);
    s.setPortUse(false);
    s.transferFlags().releaseLink();
    s.indicators().CommsRelatedToolsEnable(true);
    return kv::ConnectOutcome::PortNotOpened;
}

ConnectionController::StepEnd ConnectionController::quickIdentify(bool modbus, int epoch) {
    auto& s = ctx_.service;
    const bool identified = steps_->identify(modbus);
    // As in identifyInstrument, an overtaken attempt is recognised before the failure is handled,
    // so the reset below cannot strike a newer connection.
    if (overtaken(epoch)) return kv::ConnectOutcome::Overtaken;
    if (!identified) {
        id_->ResetFeatures();
        s.indicators().IndicateCommsStatus(kv::COMMS_OFFLINE);
        setOnline(false);
        s.transferFlags().claimLink();
        ctx_.shell.link_active = false;
        offlineToolStates();
        s.indicators().SetMousePointer(kv::POINTER_DEFAULT);
        return kv::ConnectOutcome::NotIdentified;
    }
    steps_->showOnline();
    return kv::ConnectionSteps::kGoOn;
}

ConnectionController::StepEnd ConnectionController::quickCheckModel(int epoch) {
    auto& s = ctx_.service;
    if (steps_->modelMatches()) return kv::ConnectionSteps::kGoOn;
    // Set before the message, so the mark remains on both ways out, whether the attempt was
    // overtaken or ended in OtherModel.
    ctx_.shell.instrument_mismatch = true;
    s.ui().message(kDifferentInstrument, kErrorTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
    if (overtaken(epoch)) return kv::ConnectOutcome::Overtaken;
    id_->ResetFeatures();
    s.indicators().IndicateCommsStatus(kv::COMMS_OFFLINE);
    s.indicators().SetMousePointer(kv::POINTER_DEFAULT);
    setOnline(false);
    s.transferFlags().claimLink();
    // Port use is cleared first, then the port is switched.
    s.setPortUse(false);
    s.OpenCloseComm();
    ctx_.shell.link_active = false;
    offlineToolStates();
    restoreCaption();
    return kv::ConnectOutcome::OtherModel;
}

void ConnectionController::CloseConnection() {
    auto& s = ctx_.service;
    // Raising the number makes a sequence that is still waiting stop at its next check instead of
    // working on with the closed port.
    ++epoch_;
    s.setPortUse(false);
    ctx_.shell.link_active = false;
    s.OpenCloseComm();
    s.transferFlags().endTransfer();
}

// ---------------------------------------------------------------- transfers

void ConnectionController::InitPackets(const std::string& xfer_file_name) {
    // InitPackets takes no argument, so the file name has to be in the transfer flags before it
    // runs.
    ctx_.service.transferFlags().setTransferFile(xfer_file_name);
    packets_->InitPackets();
}

void ConnectionController::GetSecurityLock() { id_->GetSecurityLock(); }
void ConnectionController::UploadAllParams() { modes_->UploadAllParams(); }
void ConnectionController::KillPacketOperation() { packets_->KillPacketOperation(); }
void ConnectionController::SetRunCalMode(int mode) { modes_->SetRunCalMode(mode); }
void ConnectionController::RunCalToggle() { modes_->RunCalToggle(); }

void ConnectionController::DnloadFlashViaModbus() { ctx_.dnloadFlashViaModbus(); }

void ConnectionController::DnloadFlashViaKavelin() {
    kv::ErrorReporter::guard(where("Sub DnloadFlashViaKavelin"), [&] {
        auto& s = ctx_.service;
        auto& st = s.state();
        auto& ui = s.ui();
        // A connection this command made for itself is undone on the way out.
        auto restore = [&] {
            // Compares the link with the state the shell remembers. With was_online false and the
            // link now on-line, it is switched off again; if both are true, nothing happens.
            // Passing true leaves out the questions and the return to Run mode.
            if (online() != ctx_.shell.was_online) ToggleConnection(true);
        };
        if (!QuickConnect(false)) return;
        s.indicators().UpdateStatusMsg(" ");
        // The connection is tested only after a Yes, and again because the link may have dropped
        // while the question was open.
        if (ui.message(kFlashWarning, kProgramTitle, kv::MsgButtons::YesNo, kv::MsgIcon::None) != kv::MsgResult::Yes ||
            !stillConnected()) {
            restore();
            return;
        }
        auto file = ui.openFile(flashFileDialogRequest(ctx_.shell, kFlashLoadTitle, kFlashFilter));
        if (!file) {
            s.indicators().UpdateStatusMsg(kFlashCancelled);
            restore();
            return;
        }
        // Remembered before the size is checked, so even a file refused below becomes the
        // remembered one.
        rememberFlashFile(ctx_.shell, *file);
        // An empty image would leave the instrument without firmware: refused
        // before anything is sent.
        std::error_code ec;
        // The error_code overload does not throw; a file that cannot be read sets ec and is
        // refused in the same way as an empty one.
        const auto size = std::filesystem::file_size(*file, ec);
        if (ec || size == 0) {
            ui.message(kFlashFileEmpty, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
            restore();
            return;
        }
        // The port may have gone while the dialog was open.
        if (!stillConnected()) return;
        // The direction and the file are recorded before InitPackets, which is told neither.
        s.transferFlags().beginTransfer(kv::XFER_FLASH_TO_INSTRUMENT, *file);
        s.transferFlags().markGetallWarned();
        s.indicators().UpdateStatusMsg(kDownloadingFlash);
        packets_->InitPackets();
        // A start that was refused leaves no upload owed.
        if (st.transfer.xfer_state == kv::XFER_IDLE) s.transferFlags().clearGetallWarned();
    });
}

} // namespace kv::shell
