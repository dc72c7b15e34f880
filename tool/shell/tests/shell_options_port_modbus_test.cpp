// The product options, the port settings dialog and the Modbus layer as the
// running program reaches them: the phase-II features dialog and the
// Quinmark dialog at start-up with their effect on the tables, "Modules and
// Features ", "COM Port Settings . . .", and the Modbus layer's watchdog and
// release at exit.
#include "ShellAppFixture.h"

#include "ProductOptionsService.h"
#include "ShellSubsystems.h"
#include "ShellFakes.h"
#include "modbus/ModbusConnection.h"

#include "PortSettings.h"
#include "QtSerialPortControl.h"
#include "views/PortSettingsDialog.h"
#include "ProductOptions.h"
#include "ServiceLink.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <atomic>
#include <fstream>
#include <sstream>

using namespace kv::shell;
using shelltest::ShellAppFixture;
using shelltest::whenModal;
namespace fs = std::filesystem;

namespace {

// Searches the dialog's whole tree of children by object name and type, so the same name on
// another kind of control is not found. The callers use the result at once, and the warning tells
// which name was wrong.
template <typename W>
W* child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(QString::fromLatin1(name));
    if (!c) qWarning("no control %s", name);
    return c;
}

// Off-line choice in the features dialog: auxiliary hardware with the given
// board (or none), then OK.
void answerFeatures(const char* board, bool* seen = nullptr) {
    // A modal dialog holds up the code that opens it, so the answer has to be arranged before that
    // code runs. Only the pointers are captured: seen must still exist when the dialog appears.
    whenModal([board, seen](QWidget* d) {
        if (seen) *seen = d->objectName() == QStringLiteral("frmFeaturesForRaradiz");
        // click() is used and not setChecked(), so the dialog receives the clicked signals a user
        // would cause.
        child<QRadioButton>(d, "OfflineRB")->click();
        auto* aux = child<QCheckBox>(d, "AuxiliaryHardwareCB");
        // Clicks only if the box differs from what is wanted. With a board given and the box
        // clear, false != true, so it is clicked on; with no board and the box still set from last
        // time, true != false, so it is clicked off.
        if (aux->isChecked() != (board != nullptr)) aux->click();
        if (board) child<QRadioButton>(d, board)->click();
        child<QPushButton>(d, "cmdOK")->click();
    });
}

// Reads the entry's present value, so a call after start() sees what the product options have
// changed in the table.
int points(const kv::Definitions& defs, const char* name) {
    return defs.dc[defs.getdynactlbyname(name)].nr_of_points;
}

} // namespace

class ShellOptionsPortModbusTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    ShellAppFixture& fx() { return *fx_; }

private slots:
    void init() { fx_ = std::make_unique<ShellAppFixture>(); }
    void cleanup() { fx_.reset(); }

    void phase2FeaturesDialogAtStartUpAndFromItsTool() {
        bool seen = false;
        // Arranged before start(), because the dialog opens during it. seen stays false if no
        // dialog came up or if it was a different one.
        answerFeatures("AnalogOutputBoardRB", &seen);
        QCOMPARE(fx().start("Sabrevane VQK500 Phase II"), ShellApplication::Outcome::Running);
        QVERIFY(seen);
        auto* options = fx().app->subsystems()->options();
        QVERIFY(options);
        QVERIFY(options->controller().flags().options_known);
        QVERIFY(options->controller().flags().analog_output_board);
        // The chosen board shows in the definitions as 4 outputs; after the second answer, without
        // a board, the number has to drop to 0. This proves that the dialog's result reaches the
        // tables both times.
        QCOMPARE(fx().app->defs().nr_of_mA_outs, std::int16_t(4));
        QVERIFY(fx().app->tools().visible("mnuModulesAndFeatures"));
        QVERIFY(fx().app->tools().enabled("mnuModulesAndFeatures"));
        // The dialog belongs to the main window and keeps its state hidden.
        auto* dialog = options->featuresHolder()->dialog();
        QVERIFY(dialog && dialog->parent() == fx().main() && !dialog->isVisible());

        // "Modules and Features ": the same dialog again; no board now.
        answerFeatures(nullptr);
        fx().main()->barMain_Click("mnuModulesAndFeatures");
        QVERIFY(!options->controller().flags().auxiliary_hardware);
        QCOMPARE(fx().app->defs().nr_of_mA_outs, std::int16_t(0));
        // The same pointer as before: the dialog is shown again and not rebuilt, which is how it
        // keeps the earlier choices.
        QCOMPARE(options->featuresHolder()->dialog(), dialog);
        QVERIFY(fx().ui.shown.empty());
    }

    void quinmarkProductOptionsAtStartUpSwitchToDualPoint() {
        bool seen = false;
        whenModal([&seen](QWidget* d) {
            seen = d->objectName() == QStringLiteral("frmQuinFeaturesForRaradiz");
            child<QRadioButton>(d, "optQuinOffline")->click();
            auto* dual = child<QCheckBox>(d, "chkQuinDual");
            // A click on a box already set would clear it, hence the test first.
            if (!dual->isChecked()) dual->click();
            child<QPushButton>(d, "cmdQuinOK")->click();
        });
        QCOMPARE(fx().start("Quinmark 200"), ShellApplication::Outcome::Running);
        QVERIFY(seen);
        const auto& flags = fx().app->subsystems()->options()->controller().flags();
        QVERIFY(flags.options_known && flags.dual_point_operation);
        QCOMPARE(points(fx().app->defs(), "P007"), 2);
        QCOMPARE(fx().app->defs().shared_xdcr, std::int16_t(0));
        // This model has product options too, yet the tool for the other features dialog must stay
        // hidden.
        QVERIFY(!fx().app->tools().visible("mnuModulesAndFeatures"));
    }

    void comPortSettingsOpensOneDialogAndStoresThePort() {
        QCOMPARE(fx().start("RHT 300"), ShellApplication::Outcome::Running);
        QVERIFY(fx().app->tools().enabled("mnuComSet"));
        // Opened once through the menu action and once through the bar's click below. Both ways
        // must end at one dialog, and it is not modal: the call returns while it is still visible.
        fx().main()->toolAction("pupOptions", "mnuComSet")->trigger();
        auto* dialog = fx().app->subsystems()->commPropsDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("CommPort Properties"));
        QCOMPARE(dialog->parent(), fx().main());
        fx().main()->barMain_Click("mnuComSet");
        QCOMPARE(fx().app->subsystems()->commPropsDialog(), dialog);

        auto* port = child<QComboBox>(dialog, "cboPort");
        // findText() gives -1 for a missing entry, which would leave the list without a choice and
        // make the port checks below fail.
        port->setCurrentIndex(port->findText(QStringLiteral("COM: 4")));
        dialog->cmdOK_Click();
        // The port is checked in both places: in the running link, where it counts at once, and in
        // the ini file, where the next start finds it.
        QCOMPARE(fx().app->link().comport.CommPort, std::int16_t(4));
        QCOMPARE(kv::ReadIniValue(kv::programIniFile(), "Communication", "Comport"), std::string("4"));
        QVERIFY(fx().ui.shown.empty());  // off-line: no connection to drop
        // The dialog is deleted later, not inside its own click handler. Qt holds such deletions
        // back until control returns to the event loop, so they are sent explicitly here before
        // the pointer is expected to be null.
        QTest::qWait(0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(fx().app->subsystems()->commPropsDialog() == nullptr);
    }

    void comPortSettingsOnlineDropsTheConnectionThroughTheMainWindow() {
        shelltest::FakeOnline online;
        auto o = fx().options("RHT 300");
        o.services.online = &online;
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
        // The state is set by hand, so no instrument or open port is needed to be on-line.
        fx().app->service().setConnection(kv::ConnectionState::OnlineRun);
        fx().main()->barMain_Click("mnuComSet");
        auto* dialog = fx().app->subsystems()->commPropsDialog();
        QVERIFY(dialog);
        // Confirmed without changing the port: being on-line is enough for the connection to be
        // dropped, through one toggle and with a message.
        dialog->cmdOK_Click();
        QCOMPARE(online.toggles, 1);
        QVERIFY(fx().ui.sawText(kv::kConnectionDropped));
    }

    void modbusLayerWatchdogAndReleaseAtExit() {
        // Written before start() so that the program finds port 3. The unnamed stream is closed at
        // the end of the statement, so the text is on disk by then.
        std::ofstream(kv::programFile(kv::executableName() + ".ini")) << "[Communication]\r\nComport=3\r\n";
        // Shared and atomic, so the callback can safely hold it beyond this function and write it
        // from another thread.
        auto asked = std::make_shared<std::atomic<int>>(0);
        auto o = fx().options("RHT 300");
        o.subsystems.modbusDevice = [asked, dir = fx().programDir()](int port) {
            *asked = port;
            // Names a file that does not exist, so no real device is opened on the machine running
            // the test.
            return (dir / "no-such-device").string();
        };
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
        auto* subsystems = fx().app->subsystems();
        QVERIFY(subsystems->modbusConnection() && fx().app->services().modbus);

        // The Modbus port takes the service link's settings and starts the watchdog.
        subsystems->modbusConnection()->Modbus_Init();
        QVERIFY(fx().main()->modbusWatchdogRunning());
        QCOMPARE(subsystems->modbusConnection()->kit().serial.Port, 3);
        // Polls for a while instead of checking once, because the device may be asked for only
        // after Modbus_Init() has returned.
        QTRY_COMPARE(asked->load(), 3);

        // A request left unanswered for the watchdog's last tick is given up.
        auto& st = *subsystems->modbusState();
        st.mb_request_pending = true;
        // With 1 tick left, the single call below is enough to reach the time-out; no real waiting
        // is needed.
        st.mb_timeout_ticks = 1;
        fx().app->services().modbus->watchdogTick();
        QVERIFY(fx().ui.sawText(ModbusConnection::kInactivityTimeout));
        QVERIFY(!st.mb_request_pending);
        QVERIFY(!fx().main()->modbusWatchdogRunning());

        // Exit releases the port and stops the timers; the program ends once.
        subsystems->modbusConnection()->Modbus_Init();
        // The answer to the question asked on exit, queued before the click that raises it.
        fx().ui.answers.push_back(kv::MsgResult::Yes);
        fx().main()->barMain_Click("mnuExit");
        QVERIFY(fx().main()->unloaded());
        QCOMPARE(fx().ends, 1);
        // The second Modbus_Init() started the watchdog again after the time-out had stopped it,
        // so this shows that the exit stopped it.
        QVERIFY(!fx().main()->modbusWatchdogRunning());
        QVERIFY(!subsystems->modbusConnection()->kit().serial.deviceOpen());
    }
};

QTEST_MAIN(ShellOptionsPortModbusTest)
#include "shell_options_port_modbus_test.moc"
