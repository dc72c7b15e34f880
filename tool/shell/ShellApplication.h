#pragma once
// The program as a whole: owns the definitions, the link state and the
// service link, the tool states and status panels, the splash, the main
// window and the parameter editor, and runs the start-up in its fixed order:
// instrument choice, splash, editor load, link settings, model adaptations.
// The executable makes one with the real port, clock and dialogs; a test
// makes one with fakes and drives the dialogs.
#include "HelpLayer.h"
#include "views/KavelinSplash.h"
#include "ShellServices.h"
#include "ShellState.h"
#include "StartupRules.h"
#include "ShellSubsystems.h"
#include "views/ChooseInstrumentDialog.h"
#include "StatusPanels.h"
#include "ToolStates.h"

#include "EventPump.h"
#include "Definitions.h"
#include "LinkState.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;

namespace kv {
class SerialPortControl;
class ServiceLink;
class UserInteraction;
} // namespace kv

namespace kv::shell {

class KavelinSplash;
class MainWindow;
class ShellParameterEditor;

struct ShellOptions {
    kv::UserInteraction* ui = nullptr;     // null: Qt message boxes
    kv::SerialPortControl* port = nullptr;  // null: the real serial port
    kv::Clock* clock = nullptr;             // null: the steady clock
    // Runs "Choose Instrument" (null: modal exec).
    DialogRunner chooserRunner;
    // Runs other modal dialogs (null: exec).
    std::function<int(QDialog&)> modalRunner;
    // Opens a help page URL (null: the desktop's browser).
    HelpLayer::Opener helpOpener;
    // The command-line arguments after the program name.
    std::vector<std::string> arguments;
    // Screen height in pixels (null: the primary screen's).
    std::optional<int> screenHeight;
    // Loads libTabrel.so before anything else (null: the program's own
    // loader); a test gives its own.
    LibraryLoader loadLibrary;
    // Fakes of a test in place of the program's own subsystems (null: the
    // program's own; a null editor gets the parameter editor window).
    ShellServices services;
    // What the program's own subsystems are built on.
    SubsystemOptions subsystems;
};

class ShellApplication {
public:
    enum class Outcome { Running, Cancelled, DefinitionsFailed, ProgramFilesMissing };
    static constexpr const char* kMakeASelection = "You have to make a selection, or click [Cancel].";
    static constexpr const char* kWizardLoading = "Quick Start Wizard loading...";

    explicit ShellApplication(ShellOptions options = {});
    ~ShellApplication();

    // The start-up sequence. Running: the main window is up and idle.
    Outcome start();

    kv::Definitions& defs() { return defs_; }
    kv::LinkState& link() { return link_; }
    ShellState& shell() { return shell_; }
    ToolStateModel& tools() { return tools_; }
    StatusPanels& panels() { return panels_; }
    kv::ServiceLink& service() { return *service_; }
    kv::EventPump& pump() { return pump_; }
    HelpLayer& help() { return help_; }
    MainWindow* mainWindow() const { return main_.get(); }
    KavelinSplash* splash() const { return splash_; }
    ParameterEditor* editor() const { return services_.editor; }
    // The program's own parameter editor window (made by start()).
    ShellParameterEditor* paramsEditor() const { return editorWindow_.get(); }
    int chooserShowings() const { return chooserShowings_; }
    // The program's own subsystems.
    ShellSubsystems* subsystems() const { return subsystems_.get(); }
    const ShellServices& services() const { return services_; }

private:
    KavelinSplash* ensureSplash();
    void closeSplash();
    // The steps of start(), in their order. A step that answers false has
    // ended the start-up (the choice was cancelled, the definitions failed).
    void showSplashFirst();
    bool checkProgramFiles();
    void initEchoScrambler();
    bool chooseInstrument();
    void createEditorWindow();
    void createMainWindow();
    void showSplashForTwoSeconds();
    void showOfflineStatus();
    void setTitleAndHelpFile();
    bool loadEditor();
    void setEditorDefaults();
    void loadDefaultParamFile();
    void SetupComms();
    void qmiUnits();
    void placeMainWindow();
    void showProductOptions();
    void runStartupWizard();
    void setFirmwareTools();
    int screenHeightPx() const;

    ShellOptions opts_;
    kv::Definitions defs_;
    kv::LinkState link_;
    ShellState shell_;
    ToolStateModel tools_;
    BarToolStates barTools_{tools_};
    StatusPanels panels_;
    std::unique_ptr<kv::Clock> ownClock_;
    kv::Clock& clock_;
    kv::EventPump pump_;
    std::unique_ptr<kv::UserInteraction> ownUi_;
    kv::UserInteraction& ui_;
    std::unique_ptr<kv::SerialPortControl> ownPort_;
    kv::SerialPortControl& port_;
    std::unique_ptr<kv::ServiceLink> service_;
    HelpLayer help_;
    ShellServices services_;
    QPointer<KavelinSplash> splash_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<ShellParameterEditor> editorWindow_;
    int chooserShowings_ = 0;
    // Last: it refers to most of the above.
    std::unique_ptr<ShellSubsystems> subsystems_;
};

} // namespace kv::shell
