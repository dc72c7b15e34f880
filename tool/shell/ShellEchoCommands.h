#pragma once
// The echo-profile windows and file commands behind the main window's
// EchoCommands: one profile state for the program, registered with the
// service link (reception, decoding, logging, redraws), and the echo windows
// with what they need of the editor, the on-line controller and the help.
#include "ShellServices.h"

#include <EchoProfiles.h>
#include "views/EchoSuite.h"

#include <functional>
#include <memory>

namespace kv {
struct Definitions;
struct LinkState;
class ServiceLink;
class UserInteraction;
} // namespace kv

namespace kv::shell {

class HelpLayer;
class MainWindow;
struct ShellState;

class ShellEchoCommands final : public EchoCommands {
public:
    struct Context {
        kv::Definitions& defs;
        kv::LinkState& link;
        ShellState& shell;
        kv::ServiceLink& service;
        kv::UserInteraction& ui;
        HelpLayer& help;
        std::function<ParameterEditor*()> editor;
        std::function<OnlineController*()> online;
        std::function<MainWindow*()> main;
    };

    explicit ShellEchoCommands(Context context);
    ~ShellEchoCommands() override;

    kv::echo::EchoProfiles& profiles() { return *profiles_; }
    kv::echo::EchoSuite& suite() { return *suite_; }

    void InitEncryptArray() override;
    void mnuLdVelmora_Click() override;
    void mnuSvVelmora_Click() override;
    bool verticalViewOpen() const override;
    void unloadVerticalView() override;
    void mnuVelmora_Click() override;
    bool horizontalViewOpen() const override;
    void unloadHorizontalView() override;
    void showHorizontalView() override;
    void showVerticalView() override;
    void showReadingMonitor() override;
    void showEchoInfoEditor() override;
    void measure() override;
    void printHorizontalChart(kv::PrintJob& job, const QRectF& inches) override;
    void setTimedMeasureEnabled(bool on) override;
    void showGaugeOffline() override;
    void prepareModeGauge() override;
    void setModeGauge(std::uint32_t rgb, const std::string& caption) override;
    void updateGraphs() override;
    // The vertical view's gauge update when the view is open.
    void SetGauges();

private:
    Context ctx_;
    std::unique_ptr<kv::echo::EchoProfiles> profiles_;
    std::unique_ptr<kv::echo::EchoSuite> suite_;
};

} // namespace kv::shell
