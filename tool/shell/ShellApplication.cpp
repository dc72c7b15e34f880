/*
 * Builds the program's long-lived objects and runs its start-up once through start(). The
 * constructor makes the service link and the subsystems on shared state (definitions, link, shell
 * flags, tools, panels), and start() then walks a fixed list of steps that communicate through
 * that state. The chooser comes first because the editor is made from the chosen model; loading
 * the editor reads the definitions, and the port settings, units and tool adaptations after it
 * depend on them. A step that returns false ends the start-up with its own outcome. Callbacks look
 * up windows when called, since most are handed out before the windows exist.
 */
#include "ShellApplication.h"

#include "CommSetup.h"
#include "views/KavelinSplash.h"
#include "views/MainWindow.h"
#include "ConnectionController.h"
#include "ShellParameterEditor.h"
#include "ProductOptionsService.h"
#include "views/EditorWindow.h"
#include "views/ShellPictures.h"
#include "StartupRules.h"
#include "ModbusLayer.h"

#include "Windows1252.h"
#include "ErrorReporter.h"
#include <LogCategories.h>
#include "ProgramDirectory.h"
#include "QtSerialPortControl.h"
#include "UserInteraction.h"
#include "ServiceLink.h"
#include "ScriptReader.h"
#include "TabrelLoader.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QUrl>
#include <cmath>
#include <filesystem>

namespace kv::shell {
namespace {

// Returns the caller's clock, which stays the caller's to destroy, or makes one and keeps it in
// own. The own pointer must be constructed before this call, so the class declares ownClock_ ahead
// of clock_; the same pairing holds for the user interaction and the port.
kv::Clock& pickClock(kv::Clock* given, std::unique_ptr<kv::Clock>& own) {
    if (given) return *given;
    own = std::make_unique<kv::SteadyClock>();
    return *own;
}

// The fallback is a QtUserInteraction, the one kind that later receives the main window as parent;
// createMainWindow and the destructor detect it with a dynamic_cast, so a given object of another
// kind is left alone.
kv::UserInteraction& pickUi(kv::UserInteraction* given, std::unique_ptr<kv::UserInteraction>& own) {
    if (given) return *given;
    own = std::make_unique<kv::QtUserInteraction>();
    return *own;
}

kv::SerialPortControl& pickPort(kv::SerialPortControl* given, std::unique_ptr<kv::SerialPortControl>& own) {
    if (given) return *given;
    own = std::make_unique<kv::QtSerialPortControl>();
    return *own;
}

// Gives the ini reader a plain four-argument form that can be handed over as a value, both to the
// program file check and to the chooser dialog.
int readProductKey(const std::string& file, const std::string& section, const std::string& key,
                   std::string& value) {
    return kv::NReadIniString(file, section, key, value);
}

} // namespace

// Members are initialised in the order of their declaration, not of this list: opts_ comes first
// because the others read it after the move, clock_ precedes the pump that uses it, and service_
// is already a null pointer when help_ receives a callback that tests it.
ShellApplication::ShellApplication(ShellOptions options)
    : opts_(std::move(options)),
      clock_(pickClock(opts_.clock, ownClock_)),
      pump_(clock_),
      ui_(pickUi(opts_.ui, ownUi_)),
      port_(pickPort(opts_.port, ownPort_)),
      help_(kv::programDirectory(),
            opts_.helpOpener ? opts_.helpOpener
                             : HelpLayer::Opener([](const std::string& url) {
                                   return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                               }),
            [this](const std::string& msg) {
                // A message raised before the service link is made in the constructor body is
                // dropped.
                if (service_) service_->indicators().UpdateStatusMsg(msg);
            }),
      services_(opts_.services) {
    shell_.app_version = programVersion();
    // Every window and dialog of the program shows its icon (the child
    // windows in the workspace as well).
    QApplication::setWindowIcon(programIcon());
    service_ = std::make_unique<kv::ServiceLink>(link_, defs_, port_, pump_, ui_, barTools_, panels_);
    // The pump calls this without a null test, so the drain may be set only while service_ exists;
    // the destructor removes it before the link goes.
    pump_.setSerialDrain([this] { service_->DrainPort(); });
    // The reporter keeps this pointer outside the object, so it has to be withdrawn before ui_
    // ends.
    kv::ErrorReporter::setUserInteraction(&ui_);
    // The editor, the on-line controller and the main window are passed as lookups because they
    // are not there yet or may be replaced. The rest are references into this object, which must
    // therefore outlive the subsystems.
    ShellSubsystems::Context sctx{defs_,
                                  link_,
                                  shell_,
                                  *service_,
                                  service_->ui(),
                                  tools_,
                                  panels_,
                                  help_,
                                  [this] { return services_.editor; },
                                  [this] { return editorWindow_.get(); },
                                  [this] { return services_.online; },
                                  [this] { return main_.get(); }};
    subsystems_ = std::make_unique<ShellSubsystems>(std::move(sctx), opts_.subsystems);
    // After this, start() uses the echo, modbus, online, options and wizards entries of services_
    // without null tests, so each has to be set by then; the editor entry may stay null until
    // createEditorWindow.
    subsystems_->install(services_);
}

// Outside pointers into this object are withdrawn first, then the windows go, then the subsystems.
// The explicit resets matter: subsystems_ is declared last and would otherwise be destroyed first,
// while the editor still holds callbacks with raw pointers to its parts.
ShellApplication::~ShellApplication() {
    kv::ErrorReporter::setUserInteraction(nullptr);
    pump_.setSerialDrain(nullptr);
    if (service_) {
        service_->setMainWindow(nullptr);
        service_->setEditor(nullptr);
    }
    if (splash_) delete splash_.data();
    // The parent is the main window, so it is cleared before main_ is destroyed; a user
    // interaction owned by the caller can outlive this object and would keep a dangling parent.
    if (auto* qtUi = dynamic_cast<kv::QtUserInteraction*>(&ui_)) qtUi->setParent(nullptr);
    main_.reset();
    editorWindow_.reset();
    subsystems_.reset();
}

// The QPointer turns null when the widget is deleted, so a deleted splash is made anew, while one
// that was only closed is used again.
KavelinSplash* ShellApplication::ensureSplash() {
    if (!splash_) splash_ = new KavelinSplash(shell_.app_version);
    return splash_;
}

void ShellApplication::closeSplash() {
    if (splash_) splash_->close();
}

// The option wins, then the primary screen; 768 is used when there is no screen at all. The
// chooser's layout source and placeMainWindow both ask here, so they work from the same height.
int ShellApplication::screenHeightPx() const {
    if (opts_.screenHeight) return *opts_.screenHeight;
    if (auto* s = QGuiApplication::primaryScreen()) return s->geometry().height();
    return 768;
}

// The order is part of the contract. Everything that reads defs_ for the model's type, name, baud
// rate or flash support stands after loadEditor, and the early returns leave the later objects
// unmade or the main window unshown.
ShellApplication::Outcome ShellApplication::start() {
    showSplashFirst();
    if (!checkProgramFiles()) return Outcome::ProgramFilesMissing;
    initEchoScrambler();
    if (!chooseInstrument()) return Outcome::Cancelled;
    createEditorWindow();
    createMainWindow();
    showSplashForTwoSeconds();
    showOfflineStatus();
    setTitleAndHelpFile();
    if (!loadEditor()) return Outcome::DefinitionsFailed;
    setEditorDefaults();
    loadDefaultParamFile();
    SetupComms();
    // The product type is known only once loadEditor has read the definitions, and the editor must
    // exist to take the units.
    if (defs_.product_type == "QMI") qmiUnits();
    service_->indicators().DisableAll();
    placeMainWindow();
    // The title bar's close box runs the exit command: MainWindow's close
    // handling, nothing to set up here.
    showProductOptions();
    // No echo tools for the mass-integration family.
    if (defs_.product_type == "QMI") main_->RemoveEchoMenu();
    if (shell_.run_wizard_on_startup) runStartupWizard();
    setFirmwareTools();
    // Comes after the steps that hide, remove or disable tools, so it works on their final state.
    tools_.recalcLayout();
    shell_.debug_mode = isDebugCommandLine(opts_.arguments);
    qCDebug(kv::lcShell) << "start-up: done";
    return Outcome::Running;
}

void ShellApplication::showSplashFirst() {
    // The splash is the first window; its first showing starts the rest.
    ensureSplash()->show();
    splash_->repaintNow();
    // No event loop runs during start(), so the pending window events are handled here; otherwise
    // the splash could stay unpainted through the steps that follow.
    QApplication::processEvents();
}

bool ShellApplication::checkProgramFiles() {
    // Without the library or a product list no model can be chosen: the
    // box names what is missing, and the program ends.
    const LibraryLoader load = opts_.loadLibrary ? opts_.loadLibrary : LibraryLoader([](std::string* why) {
        return kv::TabrelLibrary::instance().ensureLoaded(why);
    });
    // An empty result means that nothing is missing; otherwise it holds the text that goes to both
    // the log and the box.
    const auto problem = programFilesProblem(kv::programDirectory(), load, readProductKey);
    if (!problem) return true;
    kv::ErrorReporter::log(kv::lcShell(), *problem);
    closeSplash();
    ui_.message(*problem, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::Critical);
    return false;
}

void ShellApplication::initEchoScrambler() {
    // The echo-profile scrambler's tables.
    services_.echo->InitEncryptArray();
}

// Shows the chooser until it gives a usable answer: Cancelled returns false, Chosen leaves the
// loop, and any other result shows the reminder and starts over with a fresh dialog.
bool ShellApplication::chooseInstrument() {
    // Until a model with a definition script is chosen or the program is
    // cancelled.
    qCDebug(kv::lcShell) << "start-up: choosing the instrument";
    ModbusLayer& modbus = *services_.modbus;
    const std::string datFile = kv::programFile("products.dat").string();
    DialogRunner run = opts_.chooserRunner ? opts_.chooserRunner : DialogRunner([](ChooseInstrumentDialog& d) {
        d.exec();
    });
    for (;;) {
        ChooseInstrumentDialog dialog(
            datFile, readProductKey, shell_,
            [&] {
                closeSplash();
                modbus.ShowSvrApp(false);
                help_.setHelpFile("kv.hlp");
                // Done only while the separator is empty, so once it is filled a repeated showing
                // of the chooser skips the lookup.
                if (defs_.decsep.win_dec_separator.empty()) {
                    // The screen the start-up sizes the main window for is
                    // the one the editor and the echo views lay out for.
                    auto source = kv::LocaleInfoSource::system();
                    source.screenHeight = [this] { return static_cast<std::int32_t>(screenHeightPx()); };
                    defs_.decsep.GetWinDecSeparator(source);
                }
            },
            [&] { modbus.CloseSvrApp(); });
        // Counts showings, not choices: two confirmations without a selection followed by a valid
        // one give 3.
        ++chooserShowings_;
        const auto result = GetConfigFileName(dialog, run, shell_);
        if (result == ChoiceResult::Cancelled) {
            closeSplash();
            return false;
        }
        if (result == ChoiceResult::Chosen) break;
        ui_.message(kMakeASelection, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
    }
    subsystems_->modelChosen(shell_.product_display_name);
    // The model's help file follows from the chosen script alone; the
    // editor made next takes its name with it (for F1 on its fields).
    shell_.product_help_file = helpFileNameForScript(shell_.cfg_file_name);
    return true;
}

// Makes the editor and ties it to the subsystems in both directions: the editor gets the options
// controller, and the controller gets the editor's options view. It must run after the subsystems
// exist and before the main window.
void ShellApplication::createEditorWindow() {
    ShellParameterEditor::Context ectx{defs_,
                                       *service_,
                                     shell_,
                                     service_->ui(),
                                     tools_,
                                     help_,
                                     [this] { return splash_.data(); },
                                     [this](const std::string& c) {
                                         // The editor is made before the main window, so a caption
                                         // set in between has nowhere to go and is ignored.
                                         if (main_) main_->setCaption(c);
                                     }};
    ProductOptionsService* options = subsystems_->options();
    ectx.options = &options->controller();
    // This and the save callback copy a raw pointer when they are made, so the subsystems must
    // outlive the editor; initPackets instead looks up the on-line controller at each call.
    ectx.uploadAllParams = [connection = subsystems_->connection()] { connection->UploadAllParams(); };
    ectx.saveAllParams = [files = subsystems_->paramFiles()](const std::string& f) { return files->SaveParams(f, 1); };
    ectx.initPackets = [this](const std::string& f) { services_.online->InitPackets(f); };
    editorWindow_ = std::make_unique<ShellParameterEditor>(std::move(ectx));
    options->controller().setEditor(&editorWindow_->optionsView());
    // An editor supplied in the options stays the active one; the window above is still made, and
    // paramsEditor() returns it.
    if (!services_.editor) services_.editor = editorWindow_.get();
}

void ShellApplication::createMainWindow() {
    qCDebug(kv::lcShell) << "start-up: creating the main window";
    // The main window's controls exist from here (its timer runs).
    // Every box and file dialog goes through the link's count of open ones:
    // a port lost meanwhile is told once it has closed, never on top of it.
    MainWindow::Context mctx{defs_, link_, shell_, *service_, pump_, service_->ui(), tools_, panels_, help_,
                             services_};
    main_ = std::make_unique<MainWindow>(mctx);
    if (auto* qtUi = dynamic_cast<kv::QtUserInteraction*>(&ui_)) qtUi->setParent(main_.get());
    if (opts_.modalRunner) main_->setModalRunner(opts_.modalRunner);
    subsystems_->attachMainWindow(main_.get());
    // However the process is asked to end, the port and timers are released.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, main_.get(), [this] {
        // Cleared before unloading so that unloadMain finds no program end handler to call while
        // the application is already quitting.
        main_->setProgramEndHandler(nullptr);
        main_->unloadMain();
    });
    service_->setMainWindow(main_.get());
}

void ShellApplication::showSplashForTwoSeconds() {
    qCDebug(kv::lcShell) << "start-up: the splash for 2 s";
    ensureSplash()->show();
    splash_->repaintNow();
    // Holds up start() for two seconds but keeps events running. The splash stays open afterwards;
    // loadEditor closes it on success and on failure.
    service_->WaitAndAllowEvents(2.0, 0);
}

void ShellApplication::showOfflineStatus() {
    // No progress picture; the off-line picture and text.
    panels_.setProgress(0);
    panels_.setPanelPicture(3, 1);
    panels_.setPanelText(3, "Off-line ");
}

void ShellApplication::setTitleAndHelpFile() {
    link_.app_title = kAppTitle;
    help_.setHelpFile("kv.hlp");
}

bool ShellApplication::loadEditor() {
    // Its load reads the definitions.
    qCDebug(kv::lcShell) << "start-up: loading the parameter editor";
    // The editor's window is placed in the main window before it loads, but the main window is
    // shown only after a successful load, so failed definitions do not bring it up.
    main_->addChildWindow(services_.editor->window(), Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    if (!services_.editor->load()) {
        closeSplash();
        return false;
    }
    services_.editor->showEditor();
    main_->show();
    closeSplash();
    return true;
}

// Has to stay ahead of qmiUnits, or this reset to "m" would follow the units chosen there.
void ShellApplication::setEditorDefaults() {
    services_.editor->setCurUnits("m");
    service_->setInstrumentMode(-1);
}

void ShellApplication::loadDefaultParamFile() {
    // The model's default parameter file, when it names one that exists.
    if (defs_.def_param_file.empty()) return;
    const auto path = kv::programFile(defs_.def_param_file);
    // A named file that does not exist is passed over silently and the start-up goes on with the
    // values already loaded.
    if (!std::filesystem::exists(path)) return;
    qCDebug(kv::lcShell) << "start-up: loading the default parameter file";
    subsystems_->paramFiles()->LoadParams(path.string());
}

void ShellApplication::placeMainWindow() {
    // Size and place by the screen height, kept inside the screen's
    // available area.
    const auto height = mainWindowHeightForScreen(screenHeightPx());
    main_->placeOnScreen(QSize(twipsToPixels(kMainDesignWidthTwips),
                               height ? *height : twipsToPixels(kMainDesignHeightTwips)));
    QApplication::processEvents();
}

void ShellApplication::showProductOptions() {
    qCDebug(kv::lcShell) << "start-up: product options";
    // One test decides both the menu entry and the form, so they agree. The check for the other
    // family below is independent of it.
    const bool vqk2 = isVqk500Phase2Offline(defs_.product_name, shell_.product_display_name);
    tools_.setVisible("mnuModulesAndFeatures", vqk2);
    if (vqk2) services_.options->ShowFeaturesForRaradizForm();
    if (isQuinmarkModel(defs_.product_name)) services_.options->ShowQuinFeaturesForRaradizForm();
    QApplication::processEvents();
}

void ShellApplication::setFirmwareTools() {
    // By the model's flash_support.
    const auto fw = firmwareToolsFor(defs_.flash_support);
    // Only switches tools off: for a model that supports the operation, the tool keeps the state
    // it had.
    if (!fw.downloadEnabled) tools_.setEnabled("mnuDownloadFlash", false);
    if (!fw.uploadEnabled) tools_.setEnabled("mnuUploadFlash", false);
}

void ShellApplication::SetupComms() {
    // The current baudindex is an input here and is overwritten below, so the values must be
    // computed before the copying starts.
    const auto v = setupCommValues(kv::GetCOMport(), defs_.default_baud_rate, link_.comport.baudindex);
    auto& c = link_.comport;
    c.CommPort = static_cast<std::int16_t>(v.CommPort);
    c.Settings = v.Settings;
    // The fields are 16 bits wide, so each value must fit -32768 to 32767; a buffer size of 40000
    // would arrive as -25536.
    c.InBufferSize = static_cast<std::int16_t>(v.InBufferSize);
    c.OutBufferSize = static_cast<std::int16_t>(v.OutBufferSize);
    c.InputLen = static_cast<std::int16_t>(v.InputLen);
    c.RThreshold = static_cast<std::int16_t>(v.RThreshold);
    c.Handshaking = static_cast<std::int16_t>(v.Handshaking);
    c.baudindex = static_cast<std::int16_t>(v.baudindex);
    c.databits = static_cast<std::int16_t>(v.databits);
    c.parityindex = static_cast<std::int16_t>(v.parityindex);
    c.stopbitsindex = static_cast<std::int16_t>(v.stopbitsindex);
    c.modbustimeout = static_cast<std::int16_t>(v.modbustimeout);
    c.rtsdelay1 = static_cast<std::int16_t>(v.rtsdelay1);
    c.rtsdelay2 = static_cast<std::int16_t>(v.rtsdelay2);
}

// Brings the editor's units in line with the parameter values of a QMI model: P004 first, for two
// products only, then P005, then the final update, which runs even when no units were found.
void ShellApplication::qmiUnits() {
    // Reads a leading number and rounds it, halves away from zero: "1.6" gives 2, "2.5" gives 3
    // and "3 m" gives 3. Empty or non-numeric text makes stod throw, which becomes "no value".
    auto toInt = [](const std::string& text) -> std::optional<int> {
        try {
            std::size_t used = 0;
            const double d = std::stod(text, &used);
            if (used == 0) return std::nullopt;
            return static_cast<int>(std::lround(d));
        } catch (...) {
            return std::nullopt;
        }
    };
    if (defs_.product_name == "RI500" || defs_.product_name == "ZA500") {
        std::string v;
        if (defs_.getparamvalue("P004", v, 1, 1))
            if (auto n = toInt(v)) services_.editor->setUnitsCode(static_cast<std::int16_t>(*n));
    }
    // The units of the option selected for "P005" on the editor's page; when
    // no list shows it, the table's value of "P005".
    std::optional<int> units = services_.editor->selectedOptionValue("P005");
    if (!units) {
        std::string v;
        if (defs_.getparamvalue("P005", v, 1, 1)) units = toInt(v);
    }
    if (units) services_.editor->UpdateGlobalUnits(*units);
    services_.editor->UpdateQmiUnits();
}

void ShellApplication::runStartupWizard() {
    qCDebug(kv::lcShell) << "start-up: the quick-start wizard";
    service_->indicators().SetMousePointer(kv::POINTER_HOURGLASS);
    service_->indicators().UpdateStatusMsg(kWizardLoading);
    const bool qmi = defs_.product_type == "QMI";
    services_.wizards->runQuickStart(qmi, main_.get());
    // Restores the pointer once the wizard call returns; the loading text in the status bar is not
    // cleared here.
    service_->indicators().SetMousePointer(kv::POINTER_DEFAULT);
}

} // namespace kv::shell
