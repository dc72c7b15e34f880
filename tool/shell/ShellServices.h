#pragma once
// The subsystems that the main window's commands call into: the parameter
// editor's pages, going on-line and the firmware transfers, the parameter and echo-profile file commands, the echo
// views, the quick-start wizards, the reports and the product options. Each
// is reached through one small interface here. The program always has every
// one of them: ShellApplication points each at the program's own subsystem
// unless a test gave a fake in its place, so none is ever null once the
// start-up has made the parameter editor.
#include "LinkNeighbours.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QRectF;
class QWidget;

namespace kv {
class PrintJob;
}

namespace kv::shell {

// The parameter editor window "Instrument Parameters Display/Edit".
class ParameterEditor {
public:
    virtual ~ParameterEditor() = default;
    // The window, a child of the main window's workspace.
    virtual QWidget* window() = 0;
    // Its load: the model's definitions from the binary cache when newer than
    // the script, else from the script with one splash progress step per
    // parameter; builds the tabs; sets the main caption; closes the splash.
    // false when the definitions cannot be loaded (the message has been shown
    // and the program must end).
    virtual bool load() = 0;
    // Shows the window (modeless) and brings it to the front.
    virtual void showEditor() = 0;
    // frmParams.ShowFrame: shows the editor and selects the named page when
    // the model has it.
    virtual void ShowFrame(const std::string& frameName) = 0;
    // A typed value waits for its commit (edit_pending).
    virtual bool editPending() const = 0;
    // The instrument value of the option selected in a parameter's option
    // list on the visible page; nullopt when it has no list there.
    virtual std::optional<int> selectedOptionValue(const std::string& paramName) const = 0;
    virtual void UpdateGlobalUnits(int units_value) = 0;
    virtual void UpdateQmiUnits() = 0;
    // The units caption as a value reply sets it (a "P005" caption also sets
    // the captions that follow it).
    virtual void setCurUnits(const std::string& units) = 0;
    // units_code, the mass-integration family's rate measurement system (the
    // value of "P004"): the editor keeps it, as UpdateGlobalUnits reads it.
    virtual void setUnitsCode(std::int16_t units_code) = 0;
    // The caption of the units label (lblCurUnits): what a loaded parameter
    // file's metre values are converted to.
    virtual std::string unitsLabel() const = 0;
    // Rebuilds the visible page from the parameter table (after a parameter
    // file was loaded or the product options changed the table).
    virtual void tabProps_Update() = 0;
    // The "Find Parameter" dialog.
    virtual void showFindParameter() = 0;
    // The main window unloads: really unload (not only hide).
    virtual void unload() = 0;
    // The tab strip (tabProps): disabled while going on-line identifies
    // the instrument and while a transfer runs.
    virtual void setTabsEnabled(bool on) = 0;
    // The "Get All" highlight (red, bold) while a full upload is advised.
    virtual void setGetAllHighlight(bool on) = 0;
    // Sound velocity in the units of the units label per microsecond (what
    // the echo views use for a profile without a velocity of its own).
    virtual double unitsPerUsec() const = 0;
    // frmFindParam.FindParameter: shows the editor with the named parameter.
    virtual void FindParameter(const std::string& name) = 0;
    // A threshold-breakpoint write ("P832") begins: the next reply of it is
    // checked against this point and mark.
    virtual void beginTvtWrite(std::int16_t point, std::int16_t breakpoint) = 0;
};

// Going on-line and off-line, the quick connection for Flash ROM transfers
// and the firmware downloads.
class OnlineController {
public:
    virtual ~OnlineController() = default;
    virtual void ToggleConnection(bool skip_warning) = 0;
    // Connects for a Flash ROM upload; true at once when already on-line.
    virtual bool QuickConnect(bool modbus) = 0;
    virtual void CloseConnection() = 0;
    // Starts the packet transfer that xfer_state selects, on the file
    // xfer_file_name.
    virtual void InitPackets(const std::string& xfer_file_name) = 0;
    virtual void DnloadFlashViaKavelin() = 0;
    virtual void DnloadFlashViaModbus() = 0;
    // The instrument's mode (0 Run, 1 program) and the toolbar's mode toggle.
    virtual void SetRunCalMode(int mode) = 0;
    virtual void RunCalToggle() = 0;
};

// Parameter-file and echo-profile-file commands of the File menu.
class FileCommands {
public:
    virtual ~FileCommands() = default;
    virtual void mnuOpen_Click() = 0;
    virtual void mnuSave_Click() = 0;
    virtual void mnuUpload_Click() = 0;
    virtual void mnuDownload_Click() = 0;
};

// The echo-profile windows and files.
class EchoCommands {
public:
    virtual ~EchoCommands() = default;
    // Fills the profile scrambler's tables (once, at start-up).
    virtual void InitEncryptArray() = 0;
    virtual void mnuLdVelmora_Click() = 0;
    virtual void mnuSvVelmora_Click() = 0;
    virtual bool verticalViewOpen() const = 0;
    virtual void unloadVerticalView() = 0;
    // mnuVelmora_Click: shows the vertical view.
    virtual void mnuVelmora_Click() = 0;
    virtual bool horizontalViewOpen() const = 0;
    virtual void unloadHorizontalView() = 0;
    virtual void showHorizontalView() = 0;
    virtual void showVerticalView() = 0;
    virtual void showReadingMonitor() = 0;
    virtual void showEchoInfoEditor() = 0;  // modal
    // frmVertEcho.cmdMeasure_Click (loads the view first when needed).
    virtual void measure() = 0;
    // The horizontal view's chart drawn on the job's page at a place and
    // size in inches.
    virtual void printHorizontalChart(kv::PrintJob& job, const QRectF& inches) = 0;
    // The vertical view's "Timed Measure" box (enabled only on-line).
    virtual void setTimedMeasureEnabled(bool on) = 0;
    // The vertical view's mA gauge: its off-line look (red, " (off-line)").
    virtual void showGaugeOffline() = 0;
    // The same gauge by the instrument's mode (run: green; program: red
    // "(not in Run)"), after the view's own preparation of the gauge.
    virtual void prepareModeGauge() = 0;
    virtual void setModeGauge(std::uint32_t rgb, const std::string& caption) = 0;
    // Redraws the open echo views (after the units of the distances changed).
    virtual void updateGraphs() = 0;
};

// The quick-start wizards, shown modally with the main window as owner.
class WizardLauncher {
public:
    virtual ~WizardLauncher() = default;
    virtual void runQuickStart(bool massIntegration, QWidget* owner) = 0;
};

class ReportCommands {
public:
    virtual ~ReportCommands() = default;
    // Exports the report tables and starts the reports program; an empty
    // name means a report without comparison file.
    virtual void GenerateReports(const std::string& param_path) = 0;
};

// The product options of the environmental phase-II and Quinmark models.
class ProductOptions {
public:
    virtual ~ProductOptions() = default;
    virtual void ShowFeaturesForRaradizForm() = 0;     // "Features and Hardware Options"
    virtual void ShowQuinFeaturesForRaradizForm() = 0;  // "Product Options"
    virtual void GetHardwareFeaturesForRaradiz() = 0;
    virtual void GetQuinHardwareFeaturesForRaradiz() = 0;
};

class ModbusLayer;

// In ShellOptions: the fakes a test puts in place of the program's own
// subsystems (null: the program's own). In the running program: every one
// set.
struct ShellServices {
    ParameterEditor* editor = nullptr;
    OnlineController* online = nullptr;
    FileCommands* files = nullptr;
    EchoCommands* echo = nullptr;
    WizardLauncher* wizards = nullptr;
    ReportCommands* reports = nullptr;
    ProductOptions* options = nullptr;
    ModbusLayer* modbus = nullptr;
    // The port settings dialog "CommPort Properties" (modeless).
    std::function<void()> showCommProps;
};

} // namespace kv::shell
