// The "Features and Hardware Options" and "Product Options" dialogs,
// offscreen: texts, enabling rules, the state kept between showings, and
// which ways out write the flags.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "DefinitionsTestSupport.h"
#include "views/FeaturesDialog.h"
#include "views/QuinmarkOptionsDialog.h"
#include "ScriptIniIndex.h"
#include "ScriptReader.h"

using namespace kv;

namespace {

// Finds a control by type and object name, at any depth below w. findChild returns null for a
// wrong type as well as a wrong name; qFatal then ends the run, so callers may use the pointer
// without a check. Renaming a control in a dialog breaks these tests.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// The order must match the texts array in featuresTexts, which is read with the same index.
const char* const kBoards[5] = {"DigitalInputBoardRB", "AnalogInputOutputBoardRB", "AnalogInputBoardRB",
                                "AnalogOutputBoardRB", "SuperInputOutputBoardRB"};

// Runs body once the modal dialog's loop runs.
void whenShown(std::function<void()> body) { QTimer::singleShot(0, std::move(body)); }

// Clicks near the left edge at half height, where a check box or radio button has its indicator.
// The default position is the centre of the widget, which on a wide control with a short text can
// lie outside the area that reacts.
void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2)); }

} // namespace

// Qt Test runs each private slot as a test, in the order declared. The slots share no members;
// each builds its own dialogs and flags.
class OptionsDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void featuresTexts();
    void featuresEnablingAndPersistence();
    void featuresOnlyOkLeaves();
    void featuresHelp();
    void quinmarkDialog();
    void quinmarkCloseBoxLeavesFlags();
    void startUpWithTheRealDialogs();
};

void OptionsDialogsTest::featuresTexts()
{
    // The dialog is never shown in this test; texts, ticks and enabled states can be read without
    // an event loop.
    FeaturesDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("VQK 500 Phase II"));
    // There is no close button because OK is the way out of this dialog; featuresOnlyOkLeaves
    // checks the same rule for Escape and close().
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(d.windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(child<QGroupBox>(&d, "Frame1")->title(), QStringLiteral("Features and Hardware Options"));
    QCOMPARE(child<QRadioButton>(&d, "OnlineRB")->text(),
             QStringLiteral("Values will be obtained from instrument when you request Online operation"));
    QCOMPARE(child<QRadioButton>(&d, "OfflineRB")->text(), QStringLiteral("Set values below for Offline operation"));
    QCOMPARE(child<QCheckBox>(&d, "DualPointOperationCB")->text(), QStringLiteral("Dual Point Operation"));
    QCOMPARE(child<QCheckBox>(&d, "DataLoggingCB")->text(),
             QStringLiteral("Data Logging (requires Expansion Memory in VQK500)"));
    QCOMPARE(child<QCheckBox>(&d, "AuxiliaryHardwareCB")->text(), QStringLiteral("Auxiliary Hardware Options"));
    const char* const texts[5] = {"8 Digital Inputs", "2 Analog Inputs / 2 Analog Outputs", "4 Analog Inputs",
                                  "4 Analog Outputs", "8 Digital Inputs / 2 Analog Inputs / 2 Analog Outputs"};
    for (int i = 0; i < 5; ++i) QCOMPARE(child<QRadioButton>(&d, kBoards[i])->text(), QString::fromLatin1(texts[i]));
    QCOMPARE(child<QPushButton>(&d, "cmdHelp")->text(), QStringLiteral("Help"));
    QCOMPARE(child<QPushButton>(&d, "cmdOK")->text(), QStringLiteral("OK"));

    // A new dialog: off-line choice, boxes clear and enabled, boards off.
    QVERIFY(child<QRadioButton>(&d, "OfflineRB")->isChecked());
    QVERIFY(!child<QRadioButton>(&d, "OnlineRB")->isChecked());
    for (const char* n : {"DualPointOperationCB", "DataLoggingCB", "AuxiliaryHardwareCB"}) {
        QVERIFY(child<QCheckBox>(&d, n)->isEnabled());
        QVERIFY(!child<QCheckBox>(&d, n)->isChecked());
    }
    // The boards depend on the auxiliary box, which starts clear, so they start disabled although
    // the off-line choice is active.
    for (const char* n : kBoards) {
        QVERIFY(!child<QRadioButton>(&d, n)->isEnabled());
        QVERIFY(!child<QRadioButton>(&d, n)->isChecked());
    }
}

void OptionsDialogsTest::featuresEnablingAndPersistence()
{
    // One dialog object serves all three showings. Its controls keep their state between runs, so
    // each stage starts where the one before ended and the stages cannot be reordered.
    FeaturesDialog d;
    // The flags start out set, so finding them clear after the first run proves that OK wrote
    // them.
    ProductOptionFlags flags{.options_known = true, .dual_point_operation = true};

    // First showing: tick everything, pick a board, then choose on-line.
    whenShown([&] {
        QVERIFY(d.isVisible());
        click(child<QCheckBox>(&d, "DualPointOperationCB"));
        click(child<QCheckBox>(&d, "DataLoggingCB"));
        click(child<QCheckBox>(&d, "AuxiliaryHardwareCB"));
        // Ticking the auxiliary box enables the boards at once, before OK.
        for (const char* n : kBoards) QVERIFY(child<QRadioButton>(&d, n)->isEnabled());
        click(child<QRadioButton>(&d, "AnalogInputBoardRB"));
        QVERIFY(child<QRadioButton>(&d, "AnalogInputBoardRB")->isChecked());
        click(child<QRadioButton>(&d, "OnlineRB"));
        for (const char* n : {"DualPointOperationCB", "DataLoggingCB", "AuxiliaryHardwareCB"}) {
            // The on-line choice disables the boxes but keeps their ticks, which is what lets the
            // second showing bring the earlier choices back.
            QVERIFY(!child<QCheckBox>(&d, n)->isEnabled());
            QVERIFY(child<QCheckBox>(&d, n)->isChecked());
        }
        for (const char* n : kBoards) QVERIFY(!child<QRadioButton>(&d, n)->isEnabled());
        // runFeaturesDialog returns once the dialog is closed, so the body has to finish with a
        // click on OK.
        click(child<QPushButton>(&d, "cmdOK"));
    });
    // The body must be queued before this call, which blocks in the dialog's own event loop until
    // OK.
    d.runFeaturesDialog(flags);
    // options_known is cleared too: on-line, the options are still to come from the instrument.
    QVERIFY(flags == ProductOptionFlags{});  // the on-line choice clears every flag
    QVERIFY(!d.isVisible());

    // Second showing: everything as left, ticks still shown (disabled).
    whenShown([&] {
        QVERIFY(child<QRadioButton>(&d, "OnlineRB")->isChecked());
        QVERIFY(child<QCheckBox>(&d, "DualPointOperationCB")->isChecked());
        QVERIFY(!child<QCheckBox>(&d, "DualPointOperationCB")->isEnabled());
        QVERIFY(child<QRadioButton>(&d, "AnalogInputBoardRB")->isChecked());
        // Back to off-line: the boards come back because auxiliary is ticked.
        click(child<QRadioButton>(&d, "OfflineRB"));
        QVERIFY(child<QCheckBox>(&d, "DualPointOperationCB")->isEnabled());
        for (const char* n : kBoards) QVERIFY(child<QRadioButton>(&d, n)->isEnabled());
        click(child<QPushButton>(&d, "cmdOK"));
    });
    d.runFeaturesDialog(flags);
    // The flags come from ticks made in the first showing; the second did no more than switch to
    // off-line. The selected board counts because the auxiliary box is ticked.
    QVERIFY(flags == (ProductOptionFlags{.options_known = true, .dual_point_operation = true, .data_logging = true,
                                        .auxiliary_hardware = true, .analog_input_board = true}));

    // Third showing: clear auxiliary; the (disabled) board stays selected but
    // sets no flag.
    whenShown([&] {
        // The box is still ticked from the first showing, so this click clears it.
        click(child<QCheckBox>(&d, "AuxiliaryHardwareCB"));
        for (const char* n : kBoards) QVERIFY(!child<QRadioButton>(&d, n)->isEnabled());
        QVERIFY(child<QRadioButton>(&d, "AnalogInputBoardRB")->isChecked());
        // On-line and back to off-line: the boards stay disabled.
        click(child<QRadioButton>(&d, "OnlineRB"));
        click(child<QRadioButton>(&d, "OfflineRB"));
        // The boards need both the off-line choice and the auxiliary tick; returning to off-line
        // alone does not enable them.
        for (const char* n : kBoards) QVERIFY(!child<QRadioButton>(&d, n)->isEnabled());
        click(child<QPushButton>(&d, "cmdOK"));
    });
    d.runFeaturesDialog(flags);
    // The board's radio button is still checked, yet analog_input_board is false because the
    // auxiliary box is clear.
    QVERIFY(flags == (ProductOptionFlags{.options_known = true, .dual_point_operation = true, .data_logging = true}));
}

void OptionsDialogsTest::featuresOnlyOkLeaves()
{
    FeaturesDialog d;
    ProductOptionFlags flags;
    // The outcomes are stored here and verified after the run. A failing QVERIFY returns from its
    // function, and inside the body that would skip the click on OK that ends the loop.
    bool stillShownAfterEscape = false, stillShownAfterClose = false;
    whenShown([&] {
        QTest::keyClick(&d, Qt::Key_Escape);
        // Pending events are handled before the visibility is read, so a delayed hide would be
        // noticed.
        QCoreApplication::processEvents();
        stillShownAfterEscape = d.isVisible();
        d.close();
        QCoreApplication::processEvents();
        stillShownAfterClose = d.isVisible();
        click(child<QPushButton>(&d, "cmdOK"));
    });
    d.runFeaturesDialog(flags);
    QVERIFY(stillShownAfterEscape);
    QVERIFY(stillShownAfterClose);
    // The first OK of a new dialog: options known, nothing fitted.
    QVERIFY(flags == ProductOptionFlags{.options_known = true});
}

void OptionsDialogsTest::featuresHelp()
{
    std::vector<int> asked;
    // The second argument receives the help requests, so the test can record the id without
    // opening any help.
    FeaturesDialog d(nullptr, [&](int id) { asked.push_back(id); });
    // show() does not block, so the click can follow directly, without whenShown.
    d.show();
    click(child<QPushButton>(&d, "cmdHelp"));
    // One click makes exactly one request, with id 31, and the dialog stays open.
    QVERIFY(asked == std::vector<int>{31});
    QVERIFY(d.isVisible());
}

void OptionsDialogsTest::quinmarkDialog()
{
    QuinmarkOptionsDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Product Options"));
    // Unlike the features dialog, this one has a close button: closing is a permitted way out that
    // leaves the flags as they were.
    QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(child<QGroupBox>(&d, "frmQuinoptions")->title(), QStringLiteral("Options"));
    QCOMPARE(child<QRadioButton>(&d, "optQuinOnline")->text(),
             QStringLiteral("Options will be obtained from instrument when you request Online operation"));
    QCOMPARE(child<QRadioButton>(&d, "optQuinOffline")->text(),
             QStringLiteral("Set values below for Offline operation"));
    QCOMPARE(child<QCheckBox>(&d, "chkQuinDual")->text(), QStringLiteral("Dual Point Operation"));
    QCOMPARE(child<QPushButton>(&d, "cmdQuinOK")->text(), QStringLiteral("OK"));

    ProductOptionFlags flags;
    whenShown([&] {
        QVERIFY(child<QRadioButton>(&d, "optQuinOffline")->isChecked());
        auto* dual = child<QCheckBox>(&d, "chkQuinDual");
        QVERIFY(dual->isEnabled() && !dual->isChecked());
        click(dual);
        // A detour through the on-line choice disables the box but must not lose its tick, since
        // the flag checked after the run depends on it.
        click(child<QRadioButton>(&d, "optQuinOnline"));
        QVERIFY(!dual->isEnabled());
        QVERIFY(dual->isChecked());
        click(child<QRadioButton>(&d, "optQuinOffline"));
        QVERIFY(dual->isEnabled());
        click(child<QPushButton>(&d, "cmdQuinOK"));
    });
    d.runQuinmarkDialog(flags);
    QVERIFY(flags == (ProductOptionFlags{.options_known = true, .dual_point_operation = true}));

    // The box is still ticked from the first run, so the empty flags below show that the on-line
    // choice outweighs the tick.
    whenShown([&] {
        click(child<QRadioButton>(&d, "optQuinOnline"));
        click(child<QPushButton>(&d, "cmdQuinOK"));
    });
    d.runQuinmarkDialog(flags);
    QVERIFY(flags == ProductOptionFlags{});
}

void OptionsDialogsTest::quinmarkCloseBoxLeavesFlags()
{
    QuinmarkOptionsDialog d;
    // A flag this dialog has no control for is set beforehand, so both a write and a reset on
    // closing would show up.
    ProductOptionFlags flags{.data_logging = true};
    whenShown([&] {
        // The tick makes the dialog differ from the flags; had closing written them,
        // dual_point_operation would be true.
        click(child<QCheckBox>(&d, "chkQuinDual"));
        d.close();
    });
    d.runQuinmarkDialog(flags);
    QVERIFY(flags == ProductOptionFlags{.data_logging = true});
}

// The start-up road: the Phase II model chosen off-line runs the features
// dialog once and the pages follow the chosen board; the dialog is kept.
void OptionsDialogsTest::startUpWithTheRealDialogs()
{
    Definitions d;
    ScriptIniIndex ini;
    QVERIFY(NLoadConfigFile(ini, (kvtest::dataDir() / "vqk500p2.cfg").string(), d));
    QWidget mainWindow;
    std::vector<int> help;
    FeaturesDialogHolder holder(&mainWindow, [&](int id) { help.push_back(id); });
    ProductOptionsController opts(d);
    // No shell is attached to this controller, so the model test goes by the display name set on
    // the next line. Without that name ShowFeaturesForRaradizForm would not run the dialog.
    opts.setProductDisplayName("Sabrevane VQK500 Phase II");
    opts.setFeaturesDialog(&holder);
    // The holder creates its dialog at the first showing, not when it is constructed.
    QVERIFY(holder.dialog() == nullptr);

    whenShown([&] {
        // The body asks the holder for the dialog while it runs, because no dialog exists yet when
        // the body is queued.
        QVERIFY(holder.dialog() && holder.dialog()->isVisible());
        click(child<QCheckBox>(holder.dialog(), "AuxiliaryHardwareCB"));
        click(child<QRadioButton>(holder.dialog(), "AnalogOutputBoardRB"));
        click(child<QPushButton>(holder.dialog(), "cmdOK"));
    });
    opts.ShowFeaturesForRaradizForm();
    // The output board gives four mA outputs, and that same board makes the "mA O/P" page
    // available.
    QCOMPARE(d.nr_of_mA_outs, int16_t(4));
    QVERIFY(opts.ShowThisFrame("mA O/P"));
    // Kept to show that the second showing reuses this object and does not build a new one.
    FeaturesDialog* first = holder.dialog();

    // "mnuModulesAndFeatures" again: the same dialog, as it was left.
    whenShown([&] {
        QVERIFY(child<QRadioButton>(holder.dialog(), "AnalogOutputBoardRB")->isChecked());
        click(child<QRadioButton>(holder.dialog(), "OnlineRB"));
        click(child<QPushButton>(holder.dialog(), "cmdOK"));
    });
    opts.ShowFeaturesForRaradizForm();
    QCOMPARE(holder.dialog(), first);
    // The on-line choice clears the board flag, so the output count falls from 4 to 0 and the page
    // is hidden again.
    QCOMPARE(d.nr_of_mA_outs, int16_t(0));
    QVERIFY(!opts.ShowThisFrame("mA O/P"));

    // The Quinmark holder likewise keeps its dialog.
    QuinmarkDialogHolder quin(&mainWindow);
    ProductOptionFlags flags;
    whenShown([&] { click(child<QPushButton>(quin.dialog(), "cmdQuinOK")); });
    quin.runQuinmarkDialog(flags);
    QVERIFY(flags.options_known);
    QVERIFY(quin.dialog() != nullptr);
}

// Creates the application object that widgets need and runs the slots. The include of the moc
// output below is required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(OptionsDialogsTest)
#include "options_dialogs_test.moc"
