// The start-up sequence, the main window's dispatch and the exit, offscreen,
// with a temporary program directory holding the bundled sample models.
#include "views/About.h"
#include "CommandTable.h"
#include "views/KavelinSplash.h"
#include "views/MainWindow.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "ShellParameterEditor.h"
#include "Screenshots.h"
#include "ShellApplication.h"
#include "StartupRules.h"
#include "ShellFakes.h"
#include "TempFolder.h"

#include "EventPump.h"
#include "PrintPage.h"
#include "ProgramDirectory.h"
#include "SerialPortControl.h"
#include "TabrelLoader.h"
#include "UserInteraction.h"
#include "ServiceLink.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

#include <filesystem>
#include <fstream>

using namespace kv::shell;
using namespace shelltest;
namespace fs = std::filesystem;

namespace {

// Runs the chooser without a modal loop: shows it (its load fills the list)
// and then does one scripted action.
struct ChooserScript {
    // Takes one action for each expected showing of the chooser, in order.
    explicit ChooserScript(std::vector<std::string> a) : actions(std::move(a)) {}
    // "" closes the dialog with its close box; "Cancel" clicks Cancel; any
    // other text picks that model and clicks OK.
    std::vector<std::string> actions;
    // Moves on by one at each showing. Once the actions are used up the runner clicks Cancel, so a
    // chooser that keeps coming back cannot loop for ever.
    std::size_t next = 0;
    // Takes effect only where a model is picked; closing or cancelling leaves the box alone.
    bool wizardBox = false;
    QString grabPath;  // where to save a picture of the dialog (to look at)
    // One entry per showing, read before the action touches the dialog, so it holds the state the
    // dialog itself set up.
    std::vector<bool> tickedAtShowing;

    // The returned function keeps a pointer to this script, so the script must stay alive for as
    // long as the chooser may be shown, that is, until start() has returned.
    DialogRunner runner() {
        return [this](ChooseInstrumentDialog& d) {
            d.show();
            // Lets the events that follow the showing run before the box is read and the picture
            // is taken.
            QApplication::processEvents();
            tickedAtShowing.push_back(d.chkRunQSWonStartup()->isChecked());
            if (!grabPath.isEmpty()) d.grab().save(grabPath);
            const std::string a = next < actions.size() ? actions[next++] : std::string("Cancel");
            if (a.empty()) {
                d.close();
            } else if (a == "Cancel") {
                d.cmdCancel_Click();
            } else {
                // The model must be current before OK is clicked. A name that is not in the list
                // gives index -1, which leaves nothing selected.
                d.cmbProduct()->setCurrentIndex(d.cmbProduct()->findText(QString::fromStdString(a)));
                // click() acts as the user does and sends the clicked signal too, which setting
                // the state directly would not.
                if (wizardBox) d.chkRunQSWonStartup()->click();
                d.cmdOK_Click();
            }
            // With no modal loop to end, the dialog is taken down here whatever the action left on
            // show.
            d.hide();
        };
    }
};

} // namespace

// Starts a new ShellApplication for nearly every case on fakes that record what the shell asks of
// them, then drives it through menu names and compares panels, tools and recorded calls. The shell
// gets plain pointers to the fakes. They are declared before app_, so app_ is destroyed first, and
// cleanup() drops it before init() renews them. Data that shapes the start, such as the ini file,
// the script or withEchoAndReports_, must be set before startWith().
class ShellStartupTest : public QObject {
    Q_OBJECT

    kvtest::TempFolder dir_;
    // Answers the message boxes: each box lands in shown, replies are taken from answers and file
    // names from fileAnswers.
    kv::ScriptedUserInteraction ui_;
    kv::FakeSerialPort port_;
    // Not renewed by init(), so a test notes the time first and compares the difference.
    kv::FakeClock clock_{10};
    FakeModbusLayer modbus_;
    FakeOnline online_;
    FakeWizards wizards_;
    FakeOptions options_;
    FakeReports reports_;
    FakeEcho echo_;
    // Read while the options are built, so setting it after startWith() has no effect on that run.
    bool withEchoAndReports_ = false;
    // Counts the modal dialogs asked for. The runner returns 0 at once without showing them, so no
    // test blocks.
    int modals_ = 0;
    std::unique_ptr<ShellApplication> app_;

    // Builds the options for one start. The services are passed as addresses of the members, so a
    // test can read the calls afterwards and the members must outlive the application.
    ShellOptions options(ChooserScript& script, std::vector<std::string> args = {}) {
        ShellOptions o;
        o.ui = &ui_;
        o.port = &port_;
        o.clock = &clock_;
        o.chooserRunner = script.runner();
        o.modalRunner = [this](QDialog&) { ++modals_; return 0; };
        // False reports that no help page was opened.
        o.helpOpener = [](const std::string&) { return false; };
        o.arguments = std::move(args);
        // Fixes the screen height independently of the machine: 768 gives the main window a height
        // of 738, which the test of the QMI model checks.
        o.screenHeight = 768;
        o.services.modbus = &modbus_;
        o.services.online = &online_;
        o.services.options = &options_;
        o.services.wizards = &wizards_;
        if (withEchoAndReports_) {
            o.services.reports = &reports_;
            o.services.echo = &echo_;
        }
        return o;
    }

    // Replaces the application of an earlier start in the same test. The old one is deleted by the
    // assignment, before start() runs on the new one, but the fakes are not reset, so their counts
    // add up across the two.
    ShellApplication::Outcome startWith(ChooserScript& script, std::vector<std::string> args = {}) {
        app_ = std::make_unique<ShellApplication>(options(script, std::move(args)));
        auto outcome = app_->start();
        // There is no main window after a cancelled chooser or missing program files, hence the
        // check. The handler counts the program's end, so a test can see that it came exactly
        // once.
        if (app_->mainWindow()) app_->mainWindow()->setProgramEndHandler([this] { ++ends_; });
        return outcome;
    }

    int ends_ = 0;

private slots:
    void initTestCase() {
        const fs::path data = qEnvironmentVariable("KV_DATA_DIR").toStdString();
        // quin100.cfg is left out on purpose: the test of the missing definition script needs the
        // product list to name a file that the folder lacks.
        for (const char* f : {"products.dat", "va100.cfg", "rht300.cfg", "vqk500p2.cfg", "quin200.cfg", "torv200.cfg"})
            fs::copy_file(data / f, dir_.path() / f, fs::copy_options::overwrite_existing);
        // Must come before the first init(), which looks up the ini file through this folder.
        kv::setProgramDirectoryOverride(dir_.path());
    }

    // Drops the override before dir_ is destroyed, so the program directory does not stay pointed
    // at the temporary folder.
    void cleanupTestCase() { kv::setProgramDirectoryOverride({}); }

    // The fakes are renewed by assignment, so their addresses stay the same. No application is
    // using them at this point, because cleanup() has already destroyed the previous one.
    void init() {
        ui_ = kv::ScriptedUserInteraction{};
        online_ = FakeOnline{};
        options_ = FakeOptions{};
        modbus_ = FakeModbusLayer{};
        wizards_ = FakeWizards{};
        modals_ = 0;
        ends_ = 0;
        reports_ = FakeReports{};
        echo_ = FakeEcho{};
        withEchoAndReports_ = false;
        // One test writes Comport=3 here. Left in place, it would give port 3 to a later test that
        // expects the default 1. Removing a file that does not exist is no error.
        fs::remove(kv::programFile(kv::executableName() + ".ini"));
    }

    void cleanup() { app_.reset(); }

    void closingTheChooserAsksAgainUntilAModelIsChosen() {
        // Three closings and then a choice: the chooser must come up 3 + 1 = 4 times and ask after
        // each of the three.
        ChooserScript script{{"", "", "", "VA100"}};
        script.grabPath = kvtest::screenshotPath(QStringLiteral("kv_shell_chooser.png"));
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        QCOMPARE(app_->chooserShowings(), 4);
        int asks = 0;
        for (const auto& s : ui_.shown)
            if (s.text == ShellApplication::kMakeASelection) {
                ++asks;
                QCOMPARE(s.title, std::string("Kavelin Plus"));
            }
        QCOMPARE(asks, 3);
        // The display name picked in the list leads to the script's file name through the product
        // list.
        QCOMPARE(app_->shell().cfg_file_name, std::string("va100.cfg"));
        QCOMPARE(app_->shell().product_display_name, std::string("VA100"));
        // The box starts unticked at every showing.
        for (bool ticked : script.tickedAtShowing) QVERIFY(!ticked);
    }

    void chosenQmiModelGivesCaptionPanelsEditorAndTools() {
        // Written before the start, since the port number is taken from this file while the shell
        // starts.
        std::ofstream(kv::programFile(kv::executableName() + ".ini")) << "[Communication]\r\nComport=3\r\n";
        ChooserScript script{{"VA100"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        auto* main = app_->mainWindow();
        QVERIFY(main && main->isVisible());
        QCOMPARE(main->windowTitle(), QStringLiteral("Tolvane Kavelin Plus - VA100"));
        QCOMPARE(app_->panels().text(3), std::string("Off-line "));
        QCOMPARE(app_->panels().picture(3), 1);
        QCOMPARE(main->panelLabel(3)->text(), QStringLiteral("Off-line "));
        // The script's name with its ending replaced: va100.cfg gives va100.hlp.
        QCOMPARE(app_->shell().product_help_file, std::string("va100.hlp"));
        QCOMPARE(app_->link().status.run_cal_mode, std::int16_t(-1));
        // The editor: one tab per page, shown.
        auto* editor = &app_->paramsEditor()->params();
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Instrument Parameters Display/Edit"));
        // The tabs follow the definitions loaded for the model. The next check rules out that both
        // counts are zero and so equal.
        QCOMPARE(editor->tabProps()->count(), app_->defs().fm.size());
        QVERIFY(editor->tabProps()->count() > 0);
        QVERIFY(editor->isVisible());
        QVERIFY(app_->link().window_flags[kv::WF_PARAMS_LOADED]);
        // The splash may be gone or merely hidden by now, and either is accepted.
        QVERIFY(app_->splash() == nullptr || !app_->splash()->isVisible());
        // The link settings.
        const auto& c = app_->link().comport;
        // The port comes from the ini file and the rate from the model: this one uses 19200, index
        // 7, while RHT 300 with no ini file gets port 1 and index 5.
        QCOMPARE(c.CommPort, std::int16_t(3));
        QCOMPARE(c.Settings, std::string("19200,N,8,1"));
        QCOMPARE(c.baudindex, std::int16_t(7));
        // The start only fills in the settings; the link is not switched on by it.
        QVERIFY(!c.enabled);
        // QMI: the fourteen echo tools are hidden, everywhere they stand.
        for (const auto& t : echoToolNames()) QVERIFY2(!app_->tools().visible(t), t.c_str());
        // The state kept by name and the actions in the menus and bars are separate, so the
        // actions are checked as well, in two different bands.
        QVERIFY(!main->toolAction("tlbbandPalvex", "tlbMeasure")->isVisible());
        QVERIFY(!main->toolAction("pupSetup", "mnuEchoProc")->isVisible());
        QVERIFY(main->toolAction("pupSetup", "mnuBasicSetup")->isVisible());
        // It is enough that one of the two is hidden, the popup's own entry or the tool that leads
        // to it.
        QVERIFY(!main->popup("pupDiagnostics")->menuAction()->isVisible() ||
                !main->toolAction("mnubandPalvex", "mnuDiagnostics")->isVisible());
        // Connection tools: off-line, DisableAll ran; firmware "Kavelin" keeps both.
        QVERIFY(app_->tools().enabled("mnuLive"));
        QVERIFY(!app_->tools().enabled("mnuUpload"));
        QVERIFY(!app_->tools().enabled("tlbRunCalToggle"));
        QVERIFY(app_->tools().enabled("mnuUploadFlash"));
        QVERIFY(app_->tools().enabled("mnuDownloadFlash"));
        QVERIFY(!app_->tools().visible("mnuModulesAndFeatures"));
        // Off-line the file commands and the wizard are at hand.
        QVERIFY(app_->tools().enabled("mnuOpen"));
        QVERIFY(app_->tools().enabled("mnuQuickStartWiz"));
        QVERIFY(main->toolAction("pupFile", "mnuOpen")->isEnabled());
        QVERIFY(app_->tools().enabled("mnuAbout"));
        QVERIFY(!app_->shell().debug_mode);
        QCOMPARE(main->height(), 738);
        QCOMPARE(main->pos(), QPoint(0, 0));

        // A look at it (not compared): the main window after start-up.
        QApplication::processEvents();
        main->grab().save(kvtest::screenshotPath(QStringLiteral("kv_shell_main.png")));
        for (const char* band : {"pupFile", "pupSetup", "pupHelp"}) {
            QMenu* menu = main->popup(band);
            // popup() returns at once, where exec() would wait for the user. The events processed
            // next let the menu draw itself before the picture is taken.
            menu->popup(QPoint(0, 0));
            QApplication::processEvents();
            menu->grab().save(kvtest::screenshotPath(QStringLiteral("kv_shell_%1.png").arg(QLatin1String(band))));
            menu->hide();
        }
    }

    void levelModelKeepsEchoToolsAndRunsTheStartupWizard() {
        ChooserScript script{{"RHT 300"}};
        // Has to be set before the start, because the chooser runs inside it.
        script.wizardBox = true;
        QCOMPARE(startWith(script, {"debug"}), ShellApplication::Outcome::Running);
        QVERIFY(app_->shell().run_wizard_on_startup);
        // The level family's wizard, owned by the main window.
        QCOMPARE(wizards_.runs.size(), std::size_t(1));
        QCOMPARE(wizards_.runs[0].first, false);
        QCOMPARE(wizards_.runs[0].second, static_cast<QWidget*>(app_->mainWindow()));
        QVERIFY(ui_.sawText(ShellApplication::kWizardLoading) == false);  // a status message, not a box
        QCOMPARE(app_->panels().text(2), std::string(ShellApplication::kWizardLoading));
        QVERIFY(app_->tools().visible("tlbMeasure"));
        QVERIFY(app_->tools().visible("mnuDiagnostics"));
        // No ini file exists in this test, so the port falls back to 1.
        QCOMPARE(app_->link().comport.CommPort, std::int16_t(1));
        QCOMPARE(app_->link().comport.baudindex, std::int16_t(5));
        QVERIFY(app_->shell().debug_mode);
        // This model has neither kind of product option, so neither service call may have been
        // made.
        QCOMPARE(options_.features, 0);
        QCOMPARE(options_.quin, 0);
    }

    void productOptionsAndFirmwareToolsByModel() {
        {
            // Each block starts the shell anew with another model, while options_ carries over:
            // features was counted in this start and quin is still 0 until the next one.
            ChooserScript script{{"Sabrevane VQK500 Phase II"}};
            QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
            QVERIFY(app_->tools().visible("mnuModulesAndFeatures"));
            QCOMPARE(options_.features, 1);
        }
        {
            ChooserScript script{{"Quinmark 200"}};
            QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
            // The tool was visible for the model before, so this also shows that visibility is
            // worked out again at each start.
            QVERIFY(!app_->tools().visible("mnuModulesAndFeatures"));
            QCOMPARE(options_.quin, 1);
            // "Kavelin_down_only": download only.
            QVERIFY(app_->tools().enabled("mnuDownloadFlash"));
            QVERIFY(!app_->tools().enabled("mnuUploadFlash"));
        }
    }

    void cancelEndsBeforeTheMainWindowExists() {
        // The first action closes the dialog and brings it back; the second cancels it, which
        // makes two showings.
        ChooserScript script{{"", "Cancel"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Cancelled);
        QVERIFY(app_->mainWindow() == nullptr);
        // The Modbus server is closed on this way out too, although no main window was ever made.
        QCOMPARE(modbus_.closes, 1);
        QCOMPARE(app_->chooserShowings(), 2);
    }

    void missingDefinitionScriptEndsWithItsMessage() {
        // products.dat names quin100.cfg, which the program folder lacks.
        ChooserScript script{{"Quinmark 100"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::DefinitionsFailed);
        QVERIFY(ui_.sawText(std::string(kv::editor::frmParams::kNoDefinitions) + "\n\nThe definition script " +
                            (dir_.path() / "quin100.cfg").string() + " is missing."));
        // Unlike after Cancel, the main window object exists by the time the definitions fail, but
        // it must not be shown.
        QVERIFY(!app_->mainWindow()->isVisible());
        QVERIFY(!app_->link().window_flags[kv::WF_PARAMS_LOADED]);
    }

    // Each program file the start-up needs, missing or damaged: one box
    // that names the file and the program folder, before any window, and
    // the program ends.
    void missingOrDamagedProgramFilesAreNamed() {
        // Each row fills an empty folder so that just one of the two files is absent or damaged.
        // The box can then be checked for the name of that file.
        struct Case {
            const char* name;
            std::function<void(const fs::path&)> make;  // the program folder's content
            std::string file;                            // the file the box must name
        };
        const fs::path data = qEnvironmentVariable("KV_DATA_DIR").toStdString();
        // Lays down one good file; the row then leaves out or spoils the other.
        auto withProducts = [data](const fs::path& d) { fs::copy_file(data / "products.dat", d / "products.dat"); };
        auto withLibrary = [](const fs::path& d) {
            // The variable is read when the row runs, so make must be called before the variable
            // is taken away below.
            fs::copy_file(qEnvironmentVariable("KV_TABREL_LIBRARY").toStdString(), d / "libTabrel.so");
        };
        const std::vector<Case> cases = {
            {"library missing", withProducts, "libTabrel.so"},
            {"library garbage",
             [&](const fs::path& d) {
                 withProducts(d);
                 // The file is there under the right name but cannot be loaded, so finding it is
                 // not enough to go on.
                 std::ofstream(d / "libTabrel.so") << "not a library";
             },
             "libTabrel.so"},
            {"product list missing", withLibrary, "products.dat"},
            {"product list garbage",
             [&](const fs::path& d) {
                 withLibrary(d);
                 // The length is passed because the text holds a null byte, at which a plain
                 // string would end. Binary mode keeps the line ends as written.
                 std::ofstream(d / "products.dat", std::ios::binary) << std::string("\x01\xFF\x7F\x00garbage\r\n=", 13);
             },
             "products.dat"},
            {"product list without models",
             [&](const fs::path& d) {
                 withLibrary(d);
                 // The sections are well formed, but the first product key is empty and ends the
                 // list at once. A list without models counts as damaged even when it has a
                 // language.
                 std::ofstream(d / "products.dat") << "[Products]\r\nprd1=\r\n[Languages]\r\nlng1=English\r\n";
             },
             "products.dat"},
            {"product list a folder",
             [&](const fs::path& d) {
                 withLibrary(d);
                 // A folder of that name passes a test for existence but has no content to read as
                 // a product list.
                 fs::create_directory(d / "products.dat");
             },
             "products.dat"},
        };
        // A copy of the value, kept so that it can be put back after each row.
        const QByteArray library = qgetenv("KV_TABREL_LIBRARY");
        for (const Case& c : cases) {
            kvtest::TempFolder folder;
            c.make(folder.path());
            // Has to precede start(), which looks for the program files in this folder.
            kv::setProgramDirectoryOverride(folder.path());
            // A loader of its own, finding the library the way the program
            // does: in the program folder (not by its name, which finds the
            // copy this test process has loaded already).
            kv::TabrelLibrary loader(false);
            // Taken away only after make has copied the library, and before the shell tries to
            // load it.
            qunsetenv("KV_TABREL_LIBRARY");
            ui_ = kv::ScriptedUserInteraction{};
            ChooserScript script{{"VA100"}};
            auto o = options(script);
            // Holds the loader of this pass by reference, so the application must be gone before
            // the pass ends.
            o.loadLibrary = [&loader](std::string* why) { return loader.ensureLoaded(why); };
            app_ = std::make_unique<ShellApplication>(std::move(o));
            const auto outcome = app_->start();
            // The variable and the folder are both put back before the first check. A failing
            // check leaves the test function at once and would otherwise hand the changed settings
            // to the tests that follow.
            qputenv("KV_TABREL_LIBRARY", library);
            kv::setProgramDirectoryOverride(dir_.path());
            QVERIFY2(outcome == ShellApplication::Outcome::ProgramFilesMissing, c.name);
            QVERIFY2(app_->mainWindow() == nullptr, c.name);
            // The program files are checked ahead of the chooser, so it never appears.
            QCOMPARE(app_->chooserShowings(), 0);
            QVERIFY2(ui_.shown.size() == 1, c.name);
            const std::string& text = ui_.shown[0].text;
            QVERIFY2(text.find(c.file) != std::string::npos, (std::string(c.name) + ": " + text).c_str());
            QVERIFY2(text.find(folder.path().string()) != std::string::npos, (std::string(c.name) + ": " + text).c_str());
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            QVERIFY2(text.rfind("Kavelin Plus cannot start: ", 0) == 0, text.c_str());
            QCOMPARE(ui_.shown[0].title, std::string("Kavelin Plus"));
            // Destroys the application while the loader, script and folder of this pass still
            // exist.
            app_.reset();
        }
        // All there: the chooser comes up.
        ui_ = kv::ScriptedUserInteraction{};
        ChooserScript script{{"VA100"}};
        // The same process and the shared folder now start normally, so the failures above came
        // from the folders' content and left nothing behind.
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        QCOMPARE(app_->chooserShowings(), 1);
    }

    void guardsStopCommandsBeforeTheyRun() {
        ChooserScript script{{"RHT 300"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        auto* main = app_->mainWindow();
        // Set by hand in place of a real transfer; the guard looks at this flag when a command
        // arrives.
        app_->link().transfer.param_xfr_in_progress = true;
        main->barMain_Click("mnuAbout");
        QCOMPARE(modals_, 0);
        QCOMPARE(app_->panels().text(2), std::string(kTransferInProgressMessage));
        // Exit is held back as well, before its question: no box appears and no answer is used up.
        main->barMain_Click("mnuExit");
        QVERIFY(ui_.shown.empty());
        app_->link().transfer.param_xfr_in_progress = false;
        main->barMain_Click("mnuAbout");
        QCOMPARE(modals_, 1);
        // COM Monitor passes a pending request and toggles its window.
        app_->link().transfer.param_xfr_in_progress = true;
        // The tool's tick and the window flag must change together, on at the first click and off
        // at the second.
        main->barMain_Click("mnuCommMon");
        QVERIFY(app_->tools().checked("mnuCommMon"));
        QVERIFY(app_->link().window_flags[kv::WF_COMM_MONITOR]);
        main->barMain_Click("mnuCommMon");
        QVERIFY(!app_->tools().checked("mnuCommMon"));
        QVERIFY(!app_->link().window_flags[kv::WF_COMM_MONITOR]);
        app_->link().transfer.param_xfr_in_progress = false;
        // A page tool shows the editor on that page.
        app_->paramsEditor()->params().hide();
        // The editor was hidden just before, so being visible afterwards is the work of this
        // command.
        main->barMain_Click("mnuBasicSetup");
        QVERIFY(app_->paramsEditor()->params().isVisible());
        // Help without pages says so in the status bar.
        main->barMain_Click("mnuKavelinHelp");
        QCOMPARE(app_->panels().text(2), std::string("No help is installed for Kv.hlp."));
    }

    void exitAnsweredNoChangesNothingYesEndsCleanly() {
        ChooserScript script{{"RHT 300"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        auto* main = app_->mainWindow();
        // Answers are used up in order, one per box, so each has to be queued before the click
        // that asks.
        ui_.answers.push_back(kv::MsgResult::No);
        main->barMain_Click("mnuExit");
        QCOMPARE(ui_.shown.size(), std::size_t(1));
        QCOMPARE(ui_.shown[0].text, std::string(MainWindow::kExitQuestion));
        QCOMPARE(ui_.shown[0].title, std::string("Kavelin Plus"));
        QVERIFY(ui_.shown[0].buttons == kv::MsgButtons::YesNo);
        QVERIFY(!main->unloaded());
        QVERIFY(main->isVisible());
        QVERIFY(!app_->shell().app_closing);
        // The title bar's close box asks the same question; No keeps the
        // program as it was.
        ui_.answers.push_back(kv::MsgResult::No);
        // close() returns false when the window refuses the close event, which is how a No shows
        // here.
        QVERIFY(!main->close());
        QCOMPARE(ui_.shown.size(), std::size_t(2));
        QCOMPARE(ui_.shown[1].text, std::string(MainWindow::kExitQuestion));
        QVERIFY(main->isVisible());
        QVERIFY(!main->unloaded());
        QVERIFY(!app_->shell().app_closing);

        // The port is opened by hand so that the exit has something to close.
        port_.setCommPort(1);
        QVERIFY(port_.open() == kv::PortOpenResult::Ok);
        ui_.answers.push_back(kv::MsgResult::Yes);
        main->barMain_Click("mnuExit");
        QVERIFY(main->unloaded());
        // Exactly one end is expected, and the two refused exits above must not have counted.
        QCOMPARE(ends_, 1);
        QVERIFY(app_->shell().app_closing);
        QVERIFY(!port_.isOpen());
        QCOMPARE(modbus_.closes, 1);
        QVERIFY(online_.modes.empty());  // off-line: no switch to Run mode
        QVERIFY(!main->isVisible());
    }

    // The title bar's close box answered Yes runs the exit: on-line in
    // program mode the instrument goes back to Run mode, 3 s pass, the
    // Modbus server is closed and the program ends.
    void closeBoxRunsTheExit() {
        ChooserScript script{{"RHT 300"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        auto* main = app_->mainWindow();
        // Both this state and the mode below are needed for the switch: the exit test that stays
        // off-line records none.
        app_->service().setConnection(kv::ConnectionState::OnlineRun);
        app_->link().status.run_cal_mode = 1;
        const auto before = clock_.nowMs();
        ui_.answers.push_back(kv::MsgResult::Yes);
        main->close();
        QCOMPARE(ui_.shown.size(), std::size_t(1));
        QCOMPARE(ui_.shown[0].text, std::string(MainWindow::kExitQuestion));
        // One switch and no more, with 0 standing for Run mode.
        QCOMPARE(online_.modes, std::vector<int>{0});
        // The wait is measured on the fake clock, so it is the shell's own waiting that has to
        // move it on by 3000 ms.
        QVERIFY(clock_.nowMs() - before >= 3000);
        QCOMPARE(modbus_.closes, 1);
        QVERIFY(main->unloaded());
        // The close box leads into the exit, which takes the window down itself. A count of one
        // shows that this does not run the exit a second time.
        QCOMPARE(ends_, 1);
        QVERIFY(app_->shell().app_closing);
        QVERIFY(!main->isVisible());
    }

    void exitOnlineInProgramModeSwitchesToRunAndWaits() {
        ChooserScript script{{"RHT 300"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        app_->service().setConnection(kv::ConnectionState::OnlineRun);
        app_->link().status.run_cal_mode = 1;
        const auto before = clock_.nowMs();
        // Takes the menu's way to the same switch and wait that the close box uses above. No reply
        // is queued for this click.
        main()->barMain_Click("mnuExit");
        QCOMPARE(online_.modes, std::vector<int>{0});
        QVERIFY(clock_.nowMs() - before >= 3000);
        QVERIFY(main()->unloaded());
    }

    void statusMessageTimesOutOnTheTick() {
        ChooserScript script{{"RHT 300"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        app_->service().indicators().UpdateStatusMsg("hello");
        // The tick is called directly, so no real time passes. The text has to survive four ticks,
        // and the fifth replaces it with a single space.
        for (int i = 0; i < 4; ++i) main()->Timer1_Timer();
        QCOMPARE(app_->panels().text(2), std::string("hello"));
        main()->Timer1_Timer();
        QCOMPARE(app_->panels().text(2), std::string(" "));
    }

    void removeEchoMenuTwiceEqualsOnce() {
        ChooserScript script{{"RHT 300"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        main()->RemoveEchoMenu();
        // A copy of the states, so the second call cannot change what it is compared with.
        const auto once = app_->tools().states();
        main()->RemoveEchoMenu();
        QVERIFY(app_->tools().states().size() == once.size());
        for (const auto& [name, s] : once) QCOMPARE(app_->tools().visible(name), s.visible);
        // The toolbar's last group is gone, and its separator with it.
        const auto acts = main()->toolbar()->actions();
        QVERIFY(!acts.last()->isVisible());
    }

    void reportsPopupOpensWithoutRunningTheReport() {
        // Must be set ahead of the start, or the shell would have no report or echo service to
        // call.
        withEchoAndReports_ = true;
        ChooserScript script{{"RHT 300"}};
        QCOMPARE(startWith(script), ShellApplication::Outcome::Running);
        // "View/Print Parameters" opens its popup; that is no report.
        QAction* opener = main()->toolAction("pupInstrumentData", "mnuReports");
        QVERIFY(opener && opener->menu() == main()->popup("pupReporting"));
        opener->trigger();
        QVERIFY(reports_.runs.empty());
        // "Memory - File" asks for the file first; Cancel runs nothing.
        ui_.fileAnswers.push_back(std::nullopt);
        // The file question has the empty answer queued above, which stands for Cancel.
        main()->toolAction("pupReporting", "mnuReports")->trigger();
        QVERIFY(reports_.runs.empty());
        QCOMPARE(ui_.fileRequests.back().title, std::string("Load prm file you wish to use for comparison report"));
        ui_.fileAnswers.push_back(std::string("/x/a.prm"));
        main()->toolAction("pupReporting", "mnuReports")->trigger();
        // The single entry shows that neither the opener nor the cancelled question left a run
        // behind.
        QCOMPARE(reports_.runs, std::vector<std::string>{"/x/a.prm"});
        QCOMPARE(app_->panels().text(2), std::string(MainWindow::kReportLoading));
        // "Memory - Factory" starts at once, with no file.
        main()->toolAction("tlbbandPalvex", "mnuPrintReports")->trigger();
        // An empty file name marks the report that compares with no file.
        QCOMPARE(reports_.runs.back(), std::string());
        // The echo print opens the view first; a cancelled print dialog prints nothing.
        int dialogs = 0;
        // Returning false stands for a cancelled dialog. The count shows that the dialog was
        // reached and not skipped.
        main()->setPrintDialogRunner([&](QPrinter&, bool) { ++dialogs; return false; });
        main()->barMain_Click("tlbPrint");
        // The view is opened before the dialog is answered, so it stays open even though nothing
        // is printed.
        QVERIFY(echo_.horizontalOpen);
        QCOMPARE(dialogs, 1);
        // The rectangle is filled in when the chart is printed, so a null one means no printing
        // took place.
        QVERIFY(echo_.printed.isNull());
    }

    void splashAndAboutTexts() {
        KavelinSplash splash("1.5.0");
        QCOMPARE(splash.lblVersion()->text(), QStringLiteral("Version: 1.5.0"));
        QCOMPARE(splash.lblCompanyProduct()->text(), QStringLiteral("Tolvane Presents:"));
        QCOMPARE(splash.lblProductName()->text(), QStringLiteral("Kavelin Plus"));
        QCOMPARE(splash.lblWarning()->text(),
                 QStringLiteral("Loading instrument parameter definitions.  This may take a few minutes..."));
        // The splash itself has not been shown, so isVisible() would be false for its children in
        // any case. isHidden() tells whether the label was hidden on its own account.
        QVERIFY(splash.lblWarning()->isHidden());
        QVERIFY(splash.pbLoaded()->isHidden());
        splash.setProgressRange(10, 1);
        // Reporting progress brings up the bar, which was hidden until then.
        splash.SetProgres(4);
        QVERIFY(!splash.pbLoaded()->isHidden());
        splash.showWarning();
        splash.grab().save(kvtest::screenshotPath(QStringLiteral("kv_shell_splash.png")));

        AboutBox about("1.5.0", "help@example.org");
        QCOMPARE(about.windowTitle(), QStringLiteral("About Kavelin Plus"));
        QCOMPARE(about.lblVersion()->text(), QStringLiteral("Version:  1.5.0"));
        // Only the fixed beginning is compared, as the build text after it may differ.
        QVERIFY(about.lblBuildDescription()->text().startsWith(QStringLiteral("Build:  ")));
        QCOMPARE(about.lblEmail()->text(), QStringLiteral("Questions or Feedback: help@example.org"));
        QCOMPARE(about.lblDescription()->text(), QStringLiteral("Configuration tool for Tolvane instruments"));
        about.show();
        about.grab().save(kvtest::screenshotPath(QStringLiteral("kv_shell_about.png")));
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
        // Shown again because Escape has just closed it, so that Return is tested on an open box.
        about.show();
        QTest::keyClick(&about, Qt::Key_Return);
        QVERIFY(!about.isVisible());
    }

    void echoChartPrintsAtOneInchBySize() {
        FakeEcho echo;
        // The chart's size depends on the orientation. Both passes print to a PDF file, which
        // needs no printer, and the second writes over the first.
        for (auto orientation : {QPageLayout::Landscape, QPageLayout::Portrait}) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(kvtest::screenshotPath(QStringLiteral("kv_shell_chart.pdf")));
            printer.setPageOrientation(orientation);
            // Called on the class with its own fake, so this test needs no started application.
            MainWindow::printEchoChart(printer, echo);
            // The rectangle gives left, top, width and height in inches: one inch in from both
            // edges, then 7.5 by 6 on a landscape page and 6 by 4 on a portrait one.
            if (orientation == QPageLayout::Landscape)
                QCOMPARE(echo.printed, QRectF(1, 1, 7.5, 6));
            else
                QCOMPARE(echo.printed, QRectF(1, 1, 6, 4));
            QVERIFY(QFileInfo(QString::fromStdString(printer.outputFileName().toStdString())).size() > 0);
        }
    }

private:
    // Null until a start gets as far as making the window, so it is used only after an outcome of
    // Running has been checked.
    MainWindow* main() { return app_->mainWindow(); }
};

// Creates the application object and runs the private slots as tests, with init() before and
// cleanup() after each.
QTEST_MAIN(ShellStartupTest)
#include "shell_startup_test.moc"
