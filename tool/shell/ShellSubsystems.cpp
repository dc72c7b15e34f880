/*
 * Creates the program's own subsystems, wires them to each other and fills the service table with
 * them. install has to run first, since the other calls use the objects it makes; attachMainWindow
 * also needs the editor window to exist. Many links are callbacks that look up their target when
 * called, which lets objects refer to ones made later and lets a fake in the table be picked up.
 * Teardown runs in a fixed order because the objects hold references to one another.
 */
#include "ShellSubsystems.h"

#include "ConnectionController.h"
#include "HelpLayer.h"
#include "views/MainWindow.h"
#include "ParamFileCommands.h"
#include "ShellParameterEditor.h"
#include "views/EditorWindow.h"
#include "ProductOptionsService.h"
#include "ShellEchoCommands.h"
#include "ShellModbusHost.h"
#include "ShellState.h"
#include "ShellWizardHost.h"
#include "StatusPanels.h"
#include "ToolStates.h"
#include "modbus/ModbusConnection.h"
#include "modbus/ModbusFlashDownload.h"
#include "modbus/ModbusShellLayer.h"

#include "LibModbusKit.h"
#include "ParamFiles.h"
#include "views/PortSettingsDialog.h"
#include "QtSerialPortControl.h"
#include "ReportExport.h"
#include "ServiceLink.h"

namespace kv::shell {

ShellSubsystems::ShellSubsystems(Context context, SubsystemOptions options)
    : ctx_(std::move(context)), opts_(std::move(options)) {}

ShellSubsystems::~ShellSubsystems() {
    echo_.reset();
    quickStart_.reset();
    // The connection goes before the Modbus objects, since its callbacks use them.
    connection_.reset();
    // The Modbus layer first: its port thread may still post completions.
    modbusDownload_.reset();
    // The layer and the download both refer to the Modbus connection, which in turn uses the kit,
    // so users go before what they use.
    modbusLayer_.reset();
    modbusConnection_.reset();
    modbusKit_.reset();
    // The dialog was given the port link by reference, so it is deleted before the members are
    // destroyed.
    if (commProps_) delete commProps_.data();
}

void ShellSubsystems::install(ShellServices& services) {
    // The callbacks below keep this pointer, so the table must outlive the subsystems that hold
    // them.
    ShellServices* svc = &services;
    paramHost_ = std::make_unique<ShellParamFileHost>(ctx_.service, ctx_.editor);
    paramLink_ = std::make_unique<LinkParamValueLink>(ctx_.service);
    paramFiles_ = std::make_unique<kv::ParamFiles>(ctx_.defs, ctx_.ui, *paramHost_, paramLink_.get());
    // Message boxes without a title of their own show the program's title.
    paramFiles_->setMessageTitle(kProgramTitle);

    // A reports program from the options is borrowed; otherwise one is made here and owned by this
    // object.
    kv::ReportsProgram* program = opts_.reportsProgram;
    if (!program) {
        ownReportsProgram_ = std::make_unique<kv::ProcessReportsProgram>();
        program = ownReportsProgram_.get();
    }
    reportExport_ = std::make_unique<kv::ReportExport>(*paramFiles_, *program);
    reportCommands_ = std::make_unique<ExportReportCommands>(*reportExport_);

    options_ = std::make_unique<ProductOptionsService>(ctx_.defs, ctx_.tools, ctx_.service);

    auto link = std::make_unique<kv::FunctionPortDialogLink>();
    link->online = [this] { return ctx_.service.isOnline(); };
    link->transfer = [this] { return ctx_.link.transfer.xfer_state != kv::XFER_IDLE; };
    // connection_ is made further down. The callback reads the member when it runs, so it must not
    // be called before install has finished.
    link->kill = [this] { connection_->KillPacketOperation(); };
    // Resets the progress display and the packet transfer flag and then releases the link, so that
    // no sign of the ended transfer remains.
    link->clearIndicators = [this] {
        ctx_.panels.setProgress(0);
        ctx_.link.window_flags[kv::WF_PACKET_TRANSFER] = false;
        ctx_.service.transferFlags().releaseLink();
    };
    link->toggle = [this](bool skip_warning) {
        if (auto* main = ctx_.main()) main->ToggleConnection(skip_warning);
    };
    portLink_ = std::move(link);

    // A resolver from the options replaces the usual one, which finds the device path for a port
    // number through the program's ini file.
    auto resolver = opts_.modbusDevice ? kv::modbus::DeviceResolver(opts_.modbusDevice)
                                       : kv::modbus::DeviceResolver([](int port) {
                                             return kv::ComPortDevicePath(port, kv::programIniFile());
                                         });
    modbusKit_ = std::make_unique<kv::modbus::LibModbusKit>(std::move(resolver));
    modbusState_ = std::make_unique<ModbusState>();
    modbusHost_ = std::make_unique<ShellModbusHost>(
        ShellModbusHost::Context{ctx_.service, ctx_.shell, ctx_.tools, ctx_.online, ctx_.main});
    modbusConnection_ = std::make_unique<ModbusConnection>(modbusKit_->kit(), *modbusState_, *modbusHost_, ctx_.ui);
    modbusLayer_ = std::make_unique<ModbusShellLayer>(*modbusConnection_);
    modbusDownload_ = std::make_unique<ModbusFlashDownload>(*modbusConnection_);

    echo_ = std::make_unique<ShellEchoCommands>(ShellEchoCommands::Context{
        ctx_.defs, ctx_.link, ctx_.shell, ctx_.service, ctx_.ui, ctx_.help, ctx_.editor,
        [svc] { return svc->online; }, ctx_.main});

    // The echo entry is still empty here unless a fake was given. The lambda reads it at call time
    // and so gets whichever one the table finally holds.
    ConnectionController::Context cctx{ctx_.service, ctx_.shell, ctx_.editor, [svc] { return svc->echo; }};
    // Takes a plain pointer to the object that paramFiles_ owns; it stays valid because the
    // connection is destroyed first.
    cctx.loadParams = [files = paramFiles_.get()](const std::string& f) {
        return static_cast<int>(files->LoadParams(f));
    };
    cctx.releaseModbus = [this] { modbusConnection_->ReleaseForServicePort(); };
    cctx.hangupModbus = [this] { modbusConnection_->HangupCall(); };
    cctx.dnloadFlashViaModbus = [this] { modbusDownload_->DnloadFlashViaModbus(); };
    connection_ = std::make_unique<ConnectionController>(std::move(cctx));

    // Receives the program's own connection directly, so a fake in services.online does not reach
    // the file commands. The wizards below get it in the same way.
    fileCommands_ = std::make_unique<ParamFileCommands>(*paramFiles_, ctx_.service, ctx_.shell, *connection_);

    ShellWizardContext wctx{ctx_.defs,
                            ctx_.link,
                            ctx_.shell,
                            ctx_.service,
                            ctx_.ui,
                            ctx_.tools,
                            ctx_.help,
                            ctx_.main,
                            ctx_.online,
                            *connection_,
                            [svc] { return svc->options; },
                            options_->controller(),
                            [svc] { return svc->echo; }};
    quickStart_ = std::make_unique<QuickStartService>(std::move(wctx), ctx_.editorWindow);

    // A test's fake stands in front of the program's own subsystem.
    if (!services.files) services.files = fileCommands_.get();
    if (!services.reports) services.reports = reportCommands_.get();
    if (!services.options) services.options = options_.get();
    if (!services.showCommProps) services.showCommProps = [this] { showCommProps(); };
    if (!services.modbus) services.modbus = modbusLayer_.get();
    if (!services.echo) services.echo = echo_.get();
    if (!services.online) services.online = connection_.get();
    if (!services.wizards) services.wizards = quickStart_.get();
}

// Both objects keep the name for themselves, so a new choice of model has to be passed to each.
void ShellSubsystems::modelChosen(const std::string& product_display_name) {
    paramFiles_->setProductDisplayName(product_display_name);
    options_->setProductDisplayName(product_display_name);
}

void ShellSubsystems::attachMainWindow(MainWindow* main) {
    // The editor exists by now: its commits of the gauges' parameters
    // refresh the vertical view's gauges.
    ctx_.editorWindow()->setGaugeFollowUp([echo = echo_.get()] { echo->SetGauges(); });
    // The help file is looked up when help is opened, so a file set later is used.
    options_->attachDialogs(main, [this](int contextId) { ctx_.help.showContext(ctx_.help.helpFile(), contextId); });
}

kv::PortSettingsDialog* ShellSubsystems::commPropsDialog() const { return commProps_.data(); }

// The main window is asked for at each call, since it may not exist when the callback is stored.
void ShellSubsystems::showCommProps() {
    kv::ShowCommProps(commProps_, ctx_.link.comport, *portLink_, ctx_.ui, ctx_.main());
}

} // namespace kv::shell
