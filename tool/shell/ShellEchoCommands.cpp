/*
 * Connects the echo windows to the rest of the shell. The constructor makes one profile state,
 * attaches it to the service link and builds the window suite on it, with a set of callbacks for
 * what the windows need of the editor, main window, on-line controller and help. The command
 * methods then pass straight to the suite, except that the table set-up goes to the profiles and
 * the gauge update to the vertical view.
 */
#include "ShellEchoCommands.h"

#include "HelpLayer.h"
#include "views/MainWindow.h"
#include "ShellState.h"

#include "StartupRules.h"

#include "ServiceLink.h"

#include "ChildWindow.h"

namespace kv::shell {
namespace {
// Where the editor goes (twips) before the vertical view finds a parameter in it.
constexpr int kFindEditorLeft = 50;
// A twip is 1/1440 inch, so at 96 dots per inch 300 twips are 20 pixels and the 50 above about 3.
constexpr int kFindEditorTop = 300;
} // namespace

// The profiles come first because the suite keeps working on them. The callbacks capture this and
// look up their targets at each call, so they can be handed over before the editor and main window
// exist, and the object must outlive the suite.
ShellEchoCommands::ShellEchoCommands(Context context) : ctx_(std::move(context)) {
    profiles_ = std::make_unique<kv::echo::EchoProfiles>(ctx_.link, ctx_.defs);
    profiles_->textEnv.app_title = kProgramTitle;
    profiles_->attachLink(ctx_.service);

    kv::echo::EchoEnvironment env;
    // Tests both the lookup function and its result, as the other callbacks do; with either
    // missing the window simply gets no parent.
    env.parent = [this]() -> QWidget* { return ctx_.main ? static_cast<QWidget*>(ctx_.main()) : nullptr; };
    env.adopt = [this](QWidget* w) {
        if (auto* main = ctx_.main ? ctx_.main() : nullptr) main->addChildWindow(w);
    };
    env.unitsCaption = [this] {
        auto* e = ctx_.editor ? ctx_.editor() : nullptr;
        return e ? e->unitsLabel() : std::string("m");
    };
    env.unitsPerUsec = [this] {
        auto* e = ctx_.editor ? ctx_.editor() : nullptr;
        // Without an editor there is no scale, and 0.0 reports that; a caller must not divide by
        // it unchecked.
        return e ? e->unitsPerUsec() : 0.0;
    };
    env.productDisplayName = [this] { return ctx_.shell.product_display_name; };
    env.enableEditorTabs = [this](bool on) {
        if (auto* e = ctx_.editor ? ctx_.editor() : nullptr) e->setTabsEnabled(on);
    };
    // The vertical view asks for a parameter (P740) when timed measurement
    // needs it changed: the editor comes up near the top left first, so that
    // it and the view (which moves to the top left) both stay in sight.
    env.findParameter = [this](const std::string& name) {
        auto* e = ctx_.editor ? ctx_.editor() : nullptr;
        if (!e) return;
        // Only the move needs a window; the search below runs for an editor without one too.
        if (QWidget* w = e->window())
            kv::moveChildWindow(w, QPoint(twipsToPixels(kFindEditorLeft), twipsToPixels(kFindEditorTop)));
        e->FindParameter(name);
    };
    // The help file is read at the moment of the call, so a later change of file is followed.
    env.showHelp = [this](int contextId) { ctx_.help.showContext(ctx_.help.helpFile(), contextId); };
    env.runCalToggle = [this] {
        if (auto* o = ctx_.online ? ctx_.online() : nullptr) o->RunCalToggle();
    };
    env.beginTvtWrite = [this](std::int16_t point, std::int16_t breakpoint) {
        if (auto* e = ctx_.editor ? ctx_.editor() : nullptr) e->beginTvtWrite(point, breakpoint);
    };
    suite_ = std::make_unique<kv::echo::EchoSuite>(*profiles_, ctx_.link, ctx_.defs, &ctx_.service, ctx_.ui,
                                                   std::move(env));
}

// The suite refers to the profiles and goes first. The link's echo pointer is then cleared while
// the profiles still exist, since they are destroyed only after this body.
ShellEchoCommands::~ShellEchoCommands() {
    suite_.reset();
    ctx_.service.setEcho(nullptr);
}

void ShellEchoCommands::InitEncryptArray() { profiles_->InitEncryptArray(); }
void ShellEchoCommands::mnuLdVelmora_Click() { suite_->mnuLdVelmora_Click(); }
void ShellEchoCommands::mnuSvVelmora_Click() { suite_->mnuSvVelmora_Click(); }
bool ShellEchoCommands::verticalViewOpen() const { return suite_->verticalViewOpen(); }
void ShellEchoCommands::unloadVerticalView() { suite_->unloadVerticalView(); }
void ShellEchoCommands::mnuVelmora_Click() { suite_->mnuVelmora_Click(); }
bool ShellEchoCommands::horizontalViewOpen() const { return suite_->horizontalViewOpen(); }
void ShellEchoCommands::unloadHorizontalView() { suite_->unloadHorizontalView(); }
void ShellEchoCommands::showHorizontalView() { suite_->showHorizontalView(); }
void ShellEchoCommands::showVerticalView() { suite_->showVerticalView(); }
void ShellEchoCommands::showReadingMonitor() { suite_->showReadingMonitor(); }
void ShellEchoCommands::showEchoInfoEditor() { suite_->showEchoInfoEditor(); }
void ShellEchoCommands::measure() { suite_->measure(); }
void ShellEchoCommands::printHorizontalChart(kv::PrintJob& job, const QRectF& inches) {
    suite_->printHorizontalChart(job, inches);
}
void ShellEchoCommands::setTimedMeasureEnabled(bool on) { suite_->setTimedMeasureEnabled(on); }
void ShellEchoCommands::showGaugeOffline() { suite_->showGaugeOffline(); }
void ShellEchoCommands::prepareModeGauge() { suite_->prepareModeGauge(); }
void ShellEchoCommands::setModeGauge(std::uint32_t rgb, const std::string& caption) {
    suite_->setModeGauge(rgb, caption);
}
void ShellEchoCommands::updateGraphs() { suite_->updateGraphs(); }
void ShellEchoCommands::SetGauges() {
    // vertical() gives null when there is no such view, and the update is then skipped.
    if (auto* v = suite_->vertical()) v->SetGauges();
}

} // namespace kv::shell
