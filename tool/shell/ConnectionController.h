#pragma once
// Going on-line and off-line: the switch of the tool "mnuLive" (whose check
// mark shows the link's connection state, set here through the link), the quick
// connection of the Flash ROM commands, the plain close, the firmware
// download over the service protocol, and the start of packet transfers.
// It owns the identification, the run/program mode code and the packet
// transfers, and answers their questions about the windows (TransferHost).
//
// No main window is needed: the tools, panels and caption are reached
// through the service link, the editor and echo views through getters that
// may answer null, the Modbus port through two hooks. A test drives it
// headless against a simulated instrument.
//
// Going on-line, going off-line and the quick connection are tables of
// named steps (kv::ConnectionSteps,
// each logged on kv.link, the whole giving one outcome): the link's own
// steps, and around them this class's questions to the user, the Modbus
// port, the editor's tabs and the caption.
//
// Every wait in here runs the program's events, and the link tick may take
// the program off-line (or the port dialog may) while a connection is
// being made. Each switch counts an epoch; a call that finds the epoch
// moved on after one of its waits does not continue its own steps but
// leaves the program in the off-line state the other call chose.
#include <ConnectionSteps.h>
#include <ReplyOutcome.h>
#include "ParamFileCommands.h"
#include "ShellServices.h"

#include "TransferHost.h"

#include <functional>
#include <memory>
#include <string>
#include "UserInteraction.h"

namespace kv {
class Identification;
class PacketTransfers;
class RunCalMode;
class ServiceLink;
} // namespace kv

namespace kv::shell {

struct ShellState;

class ConnectionController final : public OnlineController, public InstrumentTransfers {
public:
    static constexpr const char* kProgramTitle = kv::kProgramTitle;
    static constexpr const char* kTransferBusy = kv::kTransferBusyText;
    static constexpr const char* kTransferBusyQuick = "Data transfer in progress - please wait.";
    static constexpr const char* kTrying = kv::ConnectionSteps::kTrying;
    static constexpr const char* kPortAdvice = "Close any program that is using the port, and try again.";
    static constexpr const char* kDifferentInstrument =
        "Connected instrument is different than the one you selected!\r\n'On-line' operation is not allowed.";
    static constexpr const char* kErrorTitle = "Error";
    static constexpr const char* kRevisionMismatch = kv::ConnectionSteps::kRevisionMismatch;
    static constexpr int kPortAttempts = 6;

    static constexpr const char* kFlashWarning =
        "It is important to backup your present software version to a file,\r\n"
        "before replacing it with a new one,\r\n"
        "by choosing 'Save Instrument's Flash ROM to file' from the 'File' menu.\r\n"
        "Do you wish to continue with download operation ?";
    static constexpr const char* kFlashLoadTitle = "Load Instrument's Flash ROM from file";
    static constexpr const char* kFlashFilter = "Flash ROM files   (*.hex) |*.hex| All Files  (*.*)|*.*";
    static constexpr const char* kFlashCancelled = "Flash download cancelled by user.";
    static constexpr const char* kDownloadingFlash = "Downloading software from file to instrument...";
    static constexpr const char* kFlashFileEmpty = "The Flash ROM file is empty - nothing to download.";

    // "Opening communication port #N FAILED!", the advice line and, when the
    // operating system gave one, its reason on a line of its own.
    static std::string portFailedMessage(int port, const std::string& reason = {});
    // The connection a Flash ROM command made or found is still there, its
    // port in use and no transfer running (after a box or dialog the user
    // may have sat in). Otherwise the reason goes to the status bar, the
    // link telling the loss of a port itself.
    bool stillConnected();
    static constexpr const char* kNotConnected = "Not connected to the instrument - transfer not started.";

    struct Context {
        kv::ServiceLink& service;
        ShellState& shell;
        std::function<ParameterEditor*()> editor;  // may answer null
        std::function<EchoCommands*()> echo;       // may answer null
        // Each of the following is required.
        // LoadParams of the parameter store (a finished parameter download
        // reads its file back).
        std::function<int(const std::string&)> loadParams{};
        // Ends a Modbus connection a firmware download may have left, so
        // the service port can take the device.
        std::function<void()> releaseModbus{};
        // The Modbus port gives the device up at once (between attempts).
        std::function<void()> hangupModbus{};
        // The firmware download over Modbus.
        std::function<void()> dnloadFlashViaModbus{};
    };

    explicit ConnectionController(Context context);
    ~ConnectionController() override;
    ConnectionController(const ConnectionController&) = delete;
    ConnectionController& operator=(const ConnectionController&) = delete;

    // OnlineController
    void ToggleConnection(bool skip_warning) override;
    bool QuickConnect(bool modbus) override;
    // Port use off, link tick off, port closed, no transfer running. The
    // tools and the on-line switch are left to the caller.
    void CloseConnection() override;
    void InitPackets(const std::string& xfer_file_name) override;
    void DnloadFlashViaKavelin() override;
    void DnloadFlashViaModbus() override;
    void SetRunCalMode(int mode) override;
    void RunCalToggle() override;

    // InstrumentTransfers (the parameter file commands).
    void GetSecurityLock() override;
    void UploadAllParams() override;
    // The port settings dialog's stop of a running transfer.
    void KillPacketOperation();

    kv::RunCalMode& modes() { return *modes_; }
    kv::PacketTransfers& packets() { return *packets_; }
    // Counts the switches made so far (tests).
    int epoch() const { return epoch_; }
    // What became of the switch (going on-line or off-line through
    // ToggleConnection) or the quick connection that ended last.
    kv::ConnectOutcome lastOutcome() const { return lastOutcome_; }

private:
    class Host;

    bool online() const;
    void setOnline(bool on);
    // Going on-line, step by step. A step that ends the run has ended the
    // call: the user declined, the port would not open, the instrument did
    // not answer or is another model, or another switch ran in a wait.
    using StepEnd = kv::ConnectionSteps::StepEnd;
    void goOnline(bool skip_warning, int epoch);
    StepEnd confirmOverwrite(bool skip_warning, int epoch);
    StepEnd releaseModbusPort(int epoch);
    StepEnd openPort(int epoch);
    void reportPortNotOpened();
    void startLinkTick();
    StepEnd identifyInstrument(int epoch);
    StepEnd checkModel(int epoch);
    void prepareEchoViews();
    StepEnd uploadAllParameters(int epoch);

    // The quick connection, step by step: one attempt at the port, no
    // question, no upload; a Modbus instrument's connection stays quiet.
    kv::ConnectOutcome quickConnection(bool modbus, int epoch);
    StepEnd quickOpenPort(bool modbus);
    StepEnd quickIdentify(bool modbus, int epoch);
    StepEnd quickCheckModel(int epoch);

    // Going off-line, step by step.
    void goOffline(bool skip_warning, int epoch);
    StepEnd returnToRunMode(bool skip_warning, int epoch);
    void showViewsOffline();
    // The off-line state after a nested switch or a failure: port use off,
    // port closed, tick off, switch unchecked and every tool back.
    void settleOffline(bool linkBusy);
    // The tools as every way off-line leaves them: the idle-link controls
    // off, the connection tools on, and the mode tool no longer showing a
    // program mode that no instrument reports any more.
    void offlineToolStates();
    void restoreCaption();
    void setTabsEnabled(bool on);
    void setFileToolsEnabled(bool on);
    bool moved(int epoch) const { return epoch_ != epoch; }
    // After a wait: another switch ran meanwhile (true, and the caller
    // stops); when it left the program off-line, its state is settled.
    bool overtaken(int epoch);

    Context ctx_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<kv::Identification> id_;
    std::unique_ptr<kv::RunCalMode> modes_;
    std::unique_ptr<kv::PacketTransfers> packets_;
    std::unique_ptr<kv::ConnectionSteps> steps_;
    int epoch_ = 0;
    kv::ConnectOutcome lastOutcome_ = kv::ConnectOutcome::WentOffline;
};

} // namespace kv::shell
