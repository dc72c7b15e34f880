#pragma once
// The quick-start wizards inside the program: the wizard host answered by
// the real main window, the connection controller, the link, the product
// options, the echo views and the parameter editor window, and the
// WizardLauncher service that shows the wizard of the model's family.
#include "ShellServices.h"

#include "WizardHost.h"

#include <functional>
#include <memory>
#include <string>

namespace kv {
namespace editor {
class frmParams;
}
struct Definitions;
struct LinkState;
class ProductOptionsController;
class ServiceLink;
class UserInteraction;
} // namespace kv

namespace kv::shell {

class ConnectionController;
class HelpLayer;
class MainWindow;
class ShellParameterEditor;
class ToolStateModel;
struct ShellState;

// Where the wizards reach the program. The getters of services answer what
// the commands call (the program's own or a test's fake); the main window's
// answers null until the start-up made it.
struct ShellWizardContext {
    kv::Definitions& defs;
    kv::LinkState& link;
    ShellState& shell;
    kv::ServiceLink& service;
    kv::UserInteraction& ui;
    ToolStateModel& tools;
    HelpLayer& help;
    std::function<MainWindow*()> main;
    std::function<OnlineController*()> online;
    ConnectionController& connection;
    std::function<ProductOptions*()> options;
    // The options controller behind the Modules and Features tool.
    kv::ProductOptionsController& optionsController;
    std::function<EchoCommands*()> echo;
};

// The wizards' host: the main window, the link and the parameter editor
// window, whose page, point and units operations it calls.
class ShellWizardHost final : public kv::wizards::WizardHost {
public:
    ShellWizardHost(ShellWizardContext context, kv::editor::frmParams& editor);

    // main window and link
    bool online() const override;
    bool portEnabled() const override;
    int xferState() const override;
    bool warnAndGetResponse() override;
    void toggleConnection(bool skipWarning) override;
    void setConnectInProgress(bool on) override;
    void pumpEvents() override;
    bool vqk500Phase2Instrument() const override;
    void getHardwareFeaturesForRaradiz() override;
    void setToolBarModulesAndFeatures() override;
    void setRunCalMode(int mode) override;
    void uploadAllParams() override;
    void updateGraphs() override;
    bool windowFlag(int index) const override;
    void setWindowFlag(int index, bool on) override;
    void focusMainWindow() override;
    // parameter editor
    void setParamsChanged(bool on) override;
    void setBuildingPage(bool on) override;
    void showFrame(const std::string& frameName) override;
    void refreshSendPage(bool send, int pointRequest) override;
    void showPoint(int idyna, int point) override;
    void updateGlobalUnits(int unitsCode) override;
    std::string curUnits() const override;
    void setPrevUnits(const std::string& units) override;
    void setUnitsLabel(int idyna, const std::string& units) override;
    void updateControls() override;
    // help
    void setHelpFile(const std::string& path) override;
    std::string helpFile() const override;
    void showHelpContext(int contextId) override;

private:
    ShellWizardContext ctx_;
    kv::editor::frmParams& editor_;
};

// The quick-start tool and the start-up wizard, on the pages of the
// program's own parameter editor window (made before any wizard can run).
class QuickStartService final : public WizardLauncher {
public:
    QuickStartService(ShellWizardContext context, std::function<ShellParameterEditor*()> editorWindow);
    ~QuickStartService() override;

    void runQuickStart(bool massIntegration, QWidget* owner) override;
    // How many wizards were shown so far (tests).
    int shown() const { return shown_; }

private:
    ShellWizardContext ctx_;
    std::function<ShellParameterEditor*()> editorWindow_;
    int shown_ = 0;
};

} // namespace kv::shell
