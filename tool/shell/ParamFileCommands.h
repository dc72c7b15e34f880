#pragma once
// The parameter files and the reports as the main window reaches them: the
// host that the parameter-file code asks about the windows around it, the
// service link as the units resend of a download needs it, the off-line file
// commands "Load Parameters from File . . ." and "Save Parameters to File
// . . .", and the report commands on the report export.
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
// Keeps the chosen file's name for the next file dialog.
void rememberDialogFile(ShellState& shell, const std::string& path);

// What the parameter-file code needs of the program: the link's state and
// status bar, the editor's units and page, the units system of the
// mass-integration family.
class ShellParamFileHost final : public kv::ParamFileHost {
public:
    ShellParamFileHost(kv::ServiceLink& service, ShellState& shell, std::function<ParameterEditor*()> editor);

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
    ShellState& shell_;
    std::function<ParameterEditor*()> editor_;
};

// The service link's write of one value and its wait, for the units record
// that a download from a file sends ahead of the packets.
class LinkParamValueLink final : public kv::ParamValueLink {
public:
    explicit LinkParamValueLink(kv::ServiceLink& service) : service_(service) {}

    bool paramXfrInProgress() const override;
    void setParamXfrInProgress(bool on) override;
    bool EnterNewValue(const kv::prm::PARAMVALUE& pv) override;
    void WaitAndAllowEvents(double duration_in_secs, int check_type) override;

private:
    kv::ServiceLink& service_;
};

// "Load Parameters from File . . ." and "Save Parameters to File . . .".
// The whole-set transfers with the instrument (upload to a file, download
// from a file, and the download that loading a file while on-line offers)
// need the packet transfers, which this build does not install: their tools
// stay disabled, and loading a file always loads it into memory only.
class ParamFileCommands final : public FileCommands {
public:
    static constexpr const char* kFilter = "Parameters files   (*.prm) |*.prm| All Files  (*.*)|*.*";
    static constexpr const char* kLoadTitle = "Load Parameters from File";
    static constexpr const char* kSaveTitle = "Save Parameters To File";
    // Save mode of the command: only values that are set and differ from the
    // factory defaults.
    static constexpr int16_t kSaveChangedOnly = 2;

    ParamFileCommands(kv::ParamFiles& files, kv::ServiceLink& service, ShellState& shell);

    void mnuOpen_Click() override;
    void mnuSave_Click() override;
    void mnuUpload_Click() override {}
    void mnuDownload_Click() override {}
    bool transfersAvailable() const override { return false; }

private:
    kv::ParamFiles& files_;
    kv::ServiceLink& service_;
    ShellState& shell_;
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
