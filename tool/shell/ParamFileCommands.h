#pragma once
// The parameter files and the reports as the main window reaches them: the
// host that the parameter-file code asks about the windows around it, the
// service link as the units resend of a download needs it, the off-line file
// commands "Load Parameters from File . . ." and "Save Parameters to File
// . . .", and the report commands on the report export.
#include <ReplyOutcome.h>
#include "ShellServices.h"

#include "ParamFiles.h"
#include "ReportExport.h"
#include "UserInteraction.h"

#include <functional>
#include <string>

namespace kv {
class ServiceLink;
}

namespace kv::shell {

struct ShellState;

// The main window's file dialog for one command: its title and filter, the
// program folder to start in, and what the previous file command left (the
// default extension and the file name chosen last).
kv::FileDialogRequest fileDialogRequest(const ShellState& shell, std::string title, std::string filter);
// The same with the command's own default extension: a command never takes
// over another command's extension (a parameter file never lands in a
// ".raw" file because an echo profile was saved before).
kv::FileDialogRequest fileDialogRequest(const ShellState& shell, std::string title, std::string filter,
                                        std::string defaultExt);
// The chosen name with the default extension added when it has none (as
// the dialog itself does when the user types a bare name).
std::string withDefaultExtension(const std::string& path, const std::string& defaultExt);
// Keeps the chosen file's name for the next file dialog.
void rememberDialogFile(ShellState& shell, const std::string& path);

// What the parameter-file code needs of the program: the link's state and
// status bar, the editor's units and page, the units system of the
// mass-integration family.
class ShellParamFileHost final : public kv::ParamFileHost {
public:
    ShellParamFileHost(kv::ServiceLink& service, std::function<ParameterEditor*()> editor);

    bool isOnline() const override;
    int xferState() const override;
    std::string instBootRevision() const override;
    std::string unitsLabel() const override;
    void UpdateGlobalUnits(int units_value) override;
    void UpdateQmiUnits() override;
    void tabProps_Update() override;
    void setUnitsCode(int16_t units_code) override;
    void UpdateStatusMsg(const std::string& message) override;

private:
    kv::ServiceLink& service_;
    std::function<ParameterEditor*()> editor_;
};

// The service link's write of one value and its wait, for the units record
// that a download from a file sends ahead of the packets.
class LinkParamValueLink final : public kv::ParamValueLink {
public:
    explicit LinkParamValueLink(kv::ServiceLink& service) : service_(service) {}

    kv::ReplyOutcome writeAndWait(const kv::prm::ParamRecord& pv, double limitSecs) override;

private:
    kv::ServiceLink& service_;
};

// What the whole-set transfers need of the connection: the lock register,
// the start of a packet transfer, the full upload into memory.
class InstrumentTransfers {
public:
    virtual ~InstrumentTransfers() = default;
    virtual void GetSecurityLock() = 0;
    virtual void InitPackets(const std::string& xfer_file_name) = 0;
    virtual void UploadAllParams() = 0;
};

// The four parameter-file commands: "Load Parameters from File . . ." (on
// an idle on-line link it offers to download the file too), "Save
// Parameters to File . . .", "Upload Parameters from Instrument to File
// . . ." and "Download Parameters to Instrument from File . . .".
//
// The download checks the instrument's lock before anything is written to
// it, and asks for the file and checks it before the master reset, so a
// Cancel or a wrong file never leaves a reset instrument behind.
class ParamFileCommands final : public FileCommands {
public:
    static constexpr const char* kFilter = "Parameters files   (*.prm) |*.prm| All Files  (*.*)|*.*";
    static constexpr const char* kUploadFilter = "Parameter files   (*.prm) |*.prm| All Files  (*.*)|*.*";
    static constexpr const char* kLoadTitle = "Load Parameters from File";
    static constexpr const char* kSaveTitle = "Save Parameters To File";
    static constexpr const char* kUploadTitle = "Upload Parameters from Instrument to File";
    static constexpr const char* kDownloadTitle = "Download Parameters To Instrument From File";
    static constexpr const char* kExtension = "prm";
    static constexpr const char* kProgramTitle = kv::kProgramTitle;
    static constexpr const char* kAlsoDownloadTitle = "Also download parameters to instrument ?";
    static constexpr const char* kAlsoDownloadText =
        "Because you are currently in 'On-line Mode', requesting a Parameter File\r\n"
        "will automatically download the file contents to the instrument,\r\n"
        "overwriting the existing parameter values.\r\n"
        "\r\n"
        "Do you want to proceed with the download?";
    static constexpr const char* kOverwriteTitle = "Overwrite parameters in instrument?";
    static constexpr const char* kOverwriteText =
        "This operation will overwrite the parameters in the connected instrument.\r\n"
        "Please make sure that the current parameters have been saved to a file.\r\n"
        "\r\n"
        "Do you want to proceed with the download?";
    static constexpr const char* kLocked = "Instrument is locked - download operation not allowed.";
    static constexpr const char* kUnitsNote =
        "Note - For this instrument type, when parameters are uploaded to disk,\r\n"
        "the distance related parameters are always saved in units of 'meters'.\r\n"
        "Therefore, when you use the file for a download to an instrument,\r\n"
        "remember to reselect the desired Units,\r\n"
        "after the parameter download is complete.";
    static constexpr const char* kResetRequested = "Instrument global reset requested..";
    static constexpr const char* kNoResponse = kv::outcomeMessage(kv::ReplyOutcome::NoReply);
    static constexpr const char* kResetUpload =
        "Because a reset request was sent to instrument, the parameters will be uploaded.";
    static constexpr const char* kDownloading = "Parameters downloading from file...";
    static constexpr const char* kUploading = "Parameters uploading to file...";
    static constexpr const char* kNotOnline = "Not connected to the instrument - transfer not started.";
    static constexpr const char* kTransferBusy = kv::kTransferBusyText;
    static constexpr double kResetWaitSecs = 60.0;
    // Save mode of the command: only values that are set and differ from the
    // factory defaults.
    static constexpr int16_t kSaveChangedOnly = 2;

    // The models whose uploads keep distances in metres.
    static bool unitsNoteModel(const std::string& product_name);

    ParamFileCommands(kv::ParamFiles& files, kv::ServiceLink& service, ShellState& shell,
                      InstrumentTransfers& transfers);

    void mnuOpen_Click() override;
    void mnuSave_Click() override;
    void mnuUpload_Click() override;
    void mnuDownload_Click() override;

private:
    bool linkIdleOnline() const;
    // After a box or dialog the user may have sat in: the link is still on-
    // line, its port in use and idle. Otherwise the command ends: with the
    // reason in the status bar, the loss of the port being told by the link.
    bool stillIdleOnline();
    void loadOnline();
    void loadOffline(const std::string& file);
    void resetUpload();

    kv::ParamFiles& files_;
    kv::ServiceLink& service_;
    ShellState& shell_;
    InstrumentTransfers& transfers_;
};

// The two report commands: memory against a chosen file, memory against
// the factory set.
class ExportReportCommands final : public ReportCommands {
public:
    explicit ExportReportCommands(kv::ReportExport& exporter) : export_(exporter) {}
    void GenerateReports(const std::string& param_path) override { export_.GenerateReports(param_path); }

private:
    kv::ReportExport& export_;
};

} // namespace kv::shell
