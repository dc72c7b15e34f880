/*
 * Answers the quick-start wizards' requests by passing them to the running program, and carries
 * one wizard run from start to finish. For each run QuickStartService builds a host from its
 * stored context and the editor window's parameter form, starts the wizard with it, then puts the
 * pointer and the general help file back. The host caches nothing: its getters read the link, the
 * service and the editor at the moment of the call, and its setters write straight into them. Main
 * window, on-line commands, options and echo views are fetched through the context's functions on
 * every call and used without a null test, so they must exist before a wizard runs.
 */
#include "ShellWizardHost.h"

#include "ConnectionController.h"
#include "HelpLayer.h"
#include "views/MainWindow.h"
#include "ShellParameterEditor.h"
#include "ShellState.h"
#include "ToolStates.h"

#include "EventPump.h"
#include "views/EditorWindow.h"
#include "views/QuickStartWizard.h"
#include "views/ValueDisplay.h"
#include "ProductOptions.h"
#include "ProgramDirectory.h"
#include "RunCalMode.h"
#include "UserInteraction.h"
#include "ServiceLink.h"

#include <QTimer>

namespace kv::shell {

// The editor is kept by reference, so the parameter form must outlive the host.
ShellWizardHost::ShellWizardHost(ShellWizardContext context, kv::editor::frmParams& editor)
    : ctx_(std::move(context)), editor_(editor) {}

bool ShellWizardHost::online() const { return ctx_.service.isOnline(); }

bool ShellWizardHost::portEnabled() const { return ctx_.service.portInUse(); }

int ShellWizardHost::xferState() const { return ctx_.link.transfer.xfer_state; }

// Only the answer 6 gives true; any other result counts as a refusal.
bool ShellWizardHost::warnAndGetResponse() {
    return ctx_.connection.modes().WarnAndGetResponse() == 6;
}

void ShellWizardHost::toggleConnection(bool skipWarning) {
    ctx_.main()->ToggleConnection(skipWarning);
}

void ShellWizardHost::setConnectInProgress(bool on) { ctx_.shell.connect_in_progress = on; }

// One round as the program's own waits make it: events, the port, the tick
// when due, then the clock's idle step (so a loop of rounds does not spin,
// and a test's clock moves on to the link's time-outs).
void ShellWizardHost::pumpEvents() {
    auto& pump = ctx_.service.pump();
    pump.pumpOnce();
    pump.clock().idle();
}

bool ShellWizardHost::vqk500Phase2Instrument() const {
    return ctx_.optionsController.VQK500Phase2Instrument();
}

void ShellWizardHost::getHardwareFeaturesForRaradiz() {
    ctx_.options()->GetHardwareFeaturesForRaradiz();
}

void ShellWizardHost::setToolBarModulesAndFeatures() {
    ctx_.optionsController.SetToolBarModulesAndFeatures();
}

// Goes through the online() getter and so reaches a test's fake if there is one, while
// uploadAllParams() calls the connection controller directly.
void ShellWizardHost::setRunCalMode(int mode) {
    ctx_.online()->SetRunCalMode(mode);
}

void ShellWizardHost::uploadAllParams() {
    ctx_.connection.UploadAllParams();
}

void ShellWizardHost::updateGraphs() {
    ctx_.echo()->updateGraphs();
}

// An index outside the flags reads as false. The range tests come first because the indexing
// itself is reached only when they pass.
bool ShellWizardHost::windowFlag(int index) const {
    return index >= 0 && index < static_cast<int>(ctx_.link.window_flags.size()) && ctx_.link.window_flags[index];
}

// A write outside the flags is dropped; the container is not grown to fit.
void ShellWizardHost::setWindowFlag(int index, bool on) {
    if (index >= 0 && index < static_cast<int>(ctx_.link.window_flags.size())) ctx_.link.window_flags[index] = on;
}

void ShellWizardHost::focusMainWindow() {
    MainWindow* main = ctx_.main();
    main->raise();
    main->activateWindow();
}

void ShellWizardHost::setParamsChanged(bool on) { editor_.flags().params_changed = on; }
void ShellWizardHost::setBuildingPage(bool on) { editor_.flags().building_page = on; }
void ShellWizardHost::showFrame(const std::string& frameName) { editor_.ShowFrame(frameName); }
void ShellWizardHost::refreshSendPage(bool send, int pointRequest) { editor_.RefreshSendPage(send, pointRequest); }
void ShellWizardHost::showPoint(int idyna, int point) { editor_.values().ShowPoint(idyna, point); }
void ShellWizardHost::updateGlobalUnits(int unitsCode) { editor_.values().UpdateGlobalUnits(unitsCode); }
std::string ShellWizardHost::curUnits() const { return editor_.values().curUnits(); }
void ShellWizardHost::setPrevUnits(const std::string& units) { editor_.flags().prev_units = units; }
void ShellWizardHost::setUnitsLabel(int idyna, const std::string& units) {
    editor_.values().setUnitsLabel(idyna, units);
}
void ShellWizardHost::updateControls() { editor_.values().UpdateControls(); }

void ShellWizardHost::setHelpFile(const std::string& path) { ctx_.help.setHelpFile(path); }

std::string ShellWizardHost::helpFile() const { return ctx_.help.helpFile(); }

// Uses the help file in effect at the time of the call, so a wizard with its own help has to call
// setHelpFile() first.
void ShellWizardHost::showHelpContext(int contextId) { ctx_.help.showContext(ctx_.help.helpFile(), contextId); }

// Keeps the getter, not the window, so the service can be made before the editor window exists.
QuickStartService::QuickStartService(ShellWizardContext context,
                                     std::function<ShellParameterEditor*()> editorWindow)
    : ctx_(std::move(context)), editorWindow_(std::move(editorWindow)) {}

QuickStartService::~QuickStartService() = default;

void QuickStartService::runQuickStart(bool massIntegration, QWidget* owner) {
    ShellWizardHost host(ctx_, editorWindow_()->params());
    kv::wizards::WizardContext wctx{ctx_.defs, host, ctx_.ui, kv::programDirectory(), nullptr,
                                    ctx_.shell.product_help_file};
    // Counted before the wizard opens, so a test already sees the new number while the wizard is
    // up.
    ++shown_;
    // The busy pointer stays while the wizard loads; once it is up (its
    // modal loop runs) the normal pointer returns.
    if (owner) QTimer::singleShot(0, owner, [service = &ctx_.service] { service->indicators().SetMousePointer(kv::POINTER_DEFAULT); });
    kv::wizards::RunQuickStartWizard(massIntegration, owner, wctx);
    // Needed besides the timer: without an owner no timer was set, and a wizard that returns
    // before any event loop ran would leave the busy pointer standing.
    ctx_.service.indicators().SetMousePointer(kv::POINTER_DEFAULT);
    // The general help file is in effect again after the wizard.
    ctx_.help.setHelpFile("kv.hlp");
}

} // namespace kv::shell
