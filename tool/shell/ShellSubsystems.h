#pragma once
// The subsystems the program installs behind the main window's service
// interfaces: the parameter files (the model's default set at start-up, the
// off-line Load and Save commands), the report export and the start of the
// reports program, the product options with their dialogs, the port
// settings dialog, the quick-start wizards, the echo-profile windows and
// files, the Modbus layer (so that the end of the program releases it) and
// going on-line. ShellApplication always makes one, and every subsystem in
// it; a service a test gave its own fake for keeps the fake, the program's
// subsystem standing unused behind it.
#include "ShellServices.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <string>

namespace kv {
struct Definitions;
struct LinkState;
class ParamFiles;
class PortSettingsDialog;
class ReportExport;
class ReportsProgram;
class ServiceLink;
class UserInteraction;
struct FunctionPortDialogLink;
namespace modbus {
class LibModbusKit;
}
} // namespace kv

namespace kv::shell {

class ConnectionController;
class ExportReportCommands;
class HelpLayer;
class LinkParamValueLink;
class MainWindow;
class ModbusConnection;
class ModbusFlashDownload;
class ModbusShellLayer;
class ParamFileCommands;
class ProductOptionsService;
class ShellParameterEditor;
class QuickStartService;
class ShellEchoCommands;
class ShellModbusHost;
class ShellParamFileHost;
class StatusPanels;
class ToolStateModel;
struct ModbusState;
struct ShellState;

struct SubsystemOptions {
    // The reports program (null: the real process beside the program).
    kv::ReportsProgram* reportsProgram = nullptr;
    // Device path of COM port n for the Modbus layer (null: as the service
    // port resolves it, through the program INI file's Device<n>= keys).
    std::function<std::string(int port)> modbusDevice;
};

class ShellSubsystems {
public:
    struct Context {
        kv::Definitions& defs;
        kv::LinkState& link;
        ShellState& shell;
        kv::ServiceLink& service;
        kv::UserInteraction& ui;
        ToolStateModel& tools;
        StatusPanels& panels;
        HelpLayer& help;
        // The editor the commands call (a test's fake or the program's own
        // window) and the program's own window (the wizards run on its
        // pages); both null until the start-up made them.
        std::function<ParameterEditor*()> editor;
        std::function<ShellParameterEditor*()> editorWindow;
        std::function<OnlineController*()> online;
        std::function<MainWindow*()> main;
    };

    ShellSubsystems(Context context, SubsystemOptions options);
    ~ShellSubsystems();
    ShellSubsystems(const ShellSubsystems&) = delete;
    ShellSubsystems& operator=(const ShellSubsystems&) = delete;

    // Makes every subsystem and points every service still null at the
    // program's own.
    void install(ShellServices& services);
    // After "Choose Instrument": the chosen model picks the parameter-file
    // record form and the phase-II options test.
    void modelChosen(const std::string& product_display_name);
    // The main window exists: the dialogs get it as their owner.
    void attachMainWindow(MainWindow* main);

    // "COM Port Settings . . .": opens the dialog or brings it forward.
    void showCommProps();
    kv::PortSettingsDialog* commPropsDialog() const;

    // The program's own subsystems (made by install()).
    kv::ParamFiles* paramFiles() const { return paramFiles_.get(); }
    ProductOptionsService* options() const { return options_.get(); }
    ModbusConnection* modbusConnection() const { return modbusConnection_.get(); }
    ModbusState* modbusState() const { return modbusState_.get(); }
    ConnectionController* connection() const { return connection_.get(); }
    ParamFileCommands* fileCommands() const { return fileCommands_.get(); }
    QuickStartService* quickStart() const { return quickStart_.get(); }
    ShellEchoCommands* echo() const { return echo_.get(); }

private:
    Context ctx_;
    SubsystemOptions opts_;

    std::unique_ptr<ShellParamFileHost> paramHost_;
    std::unique_ptr<LinkParamValueLink> paramLink_;
    std::unique_ptr<kv::ParamFiles> paramFiles_;
    std::unique_ptr<ParamFileCommands> fileCommands_;
    std::unique_ptr<kv::ReportsProgram> ownReportsProgram_;
    std::unique_ptr<kv::ReportExport> reportExport_;
    std::unique_ptr<ExportReportCommands> reportCommands_;
    std::unique_ptr<ProductOptionsService> options_;
    std::unique_ptr<kv::FunctionPortDialogLink> portLink_;
    QPointer<kv::PortSettingsDialog> commProps_;
    std::unique_ptr<kv::modbus::LibModbusKit> modbusKit_;
    std::unique_ptr<ModbusState> modbusState_;
    std::unique_ptr<ShellModbusHost> modbusHost_;
    std::unique_ptr<ModbusConnection> modbusConnection_;
    std::unique_ptr<ModbusShellLayer> modbusLayer_;
    std::unique_ptr<ModbusFlashDownload> modbusDownload_;
    std::unique_ptr<ConnectionController> connection_;
    std::unique_ptr<QuickStartService> quickStart_;
    std::unique_ptr<ShellEchoCommands> echo_;
};

} // namespace kv::shell
