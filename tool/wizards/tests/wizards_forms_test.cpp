// The two wizard forms on the painter: page placement, buttons, key filter,
// field help, and a full walk to Finish; each page is rendered to PNG into
// the build tree (screenshots/) for a look.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

#include "Screenshots.h"
#include "views/LevelWizardForm.h"
#include "views/QmiWizardForm.h"
#include "WizardTestSupport.h"

using namespace kv;
using namespace kv::wizards;
using namespace kv::wizards::test;

namespace {

// Values are set for point 1 only. The number of points decides the walk: with two points Next
// visits page 3, with one it goes from page 2 to page 4. P004 = 1 selects BNV-3, whose section in
// the rig's trnsduc.cfg has max=8.0; the distances used in these tests stay below that.
void levelModel(Definitions& defs, int points) {
    defs.product_name = "VQK 500";
    defs.nr_of_points = static_cast<int16_t>(points);
    addParam(defs, "P001", "", {{"Level", 1}, {"Space", 2}, {"Distance", 3}}, points);
    addParam(defs, "P002", "", {{"Liquid", 1}, {"Solid", 2}}, points);
    addParam(defs, "P003", "", {{"Slow", 1}, {"Medium", 2}, {"Fast", 3}}, points);
    addParam(defs, "P004", "", {{"No transducer", 0}, {"BNV-3", 1}, {"BNV-12", 2}}, points);
    addParam(defs, "P005", "", {{"m", 1}, {"cm", 2}, {"mm", 3}, {"ft", 4}, {"in", 5}});
    addParam(defs, "P006", "m", {}, points);
    addParam(defs, "P007", "m", {}, points);
    setValue(defs, "P005", "1");
    setValue(defs, "P004", "1");
    setValue(defs, "P006", "6");
    setValue(defs, "P007", "4");
}

// Parameters with options store the option's value, so P004 = 2 reads Metric and P005 = 2 reads
// kg/hr. The other parameters have no options and feed the text boxes; of these only P011 gets a
// value here.
void qmiModel(Definitions& defs, const std::string& product) {
    defs.product_name = product;
    defs.product_type = "QMI";
    defs.nr_of_points = 1;
    addParam(defs, "P002", "", {{"E-cal", 0}, {"Test weight", 1}});
    addParam(defs, "P003", "", {{"One", 1}, {"Two", 2}});
    addParam(defs, "P004", "", {{"Imperial", 1}, {"Metric", 2}});
    addParam(defs, "P005", "", {{"tonnes/hr", 1}, {"kg/hr", 2}, {"kg/min", 3}, {"lb/min", 4}});
    for (const char* p : {"P008", "P009", "P011", "P014", "P015", "P016", "P017"}) addParam(defs, p);
    setValue(defs, "P004", "2");
    setValue(defs, "P005", "2");
    setValue(defs, "P011", "120");
}

QString shotPath(const QString& name) {
    // Handles waiting events, so that repaints and focus changes left by the last step are done
    // before the test goes on.
    QCoreApplication::processEvents();
    return kvtest::screenshotPath(name);
}

} // namespace

// Qt Test runs each private slot as a test of its own. Each one builds its own Rig, so no
// parameter value or recorded host call passes from one test to the next.
class WizardFormsTest : public QObject {
    Q_OBJECT
private slots:
    void levelFrameAndWalk();
    void levelKeyFilterAndHelp();
    void levelTitleBarCloseWritesNothing();
    void qmiWalkToFinish();
    void levelRadarTexts();
    void openCentredOnTheScreen();
    void qmiProgressAreaPlace();
    void returnPressesTheFocusedButton();
    void levelBoxesShowTheirValuesFromTheStart();
    void qmiBoxesShowTheirValuesFromTheStart();
};

namespace {

// A value as the table keeps it after an upload or a reply: padded with
// blanks to 20 characters.
std::string padded(const std::string& v) { return v + std::string(20 - v.size(), ' '); }

// The box shows the text from its first character: not scrolled, the
// cursor at the start (the whole text selected while it has the focus).
void checkShownFromStart(QLineEdit* box, const QString& text) {
    // A failed QCOMPARE returns from this helper only: the test is marked as failed, but the
    // calling function continues with its next line.
    QCOMPARE(box->displayText(), text);
    QCOMPARE(box->cursorPosition(), 0);
    if (box->hasFocus()) QCOMPARE(box->selectedText(), text);
}

} // namespace

// The distances stored with their padding show without it; a box that takes
// the focus by Tab or by a click has its value selected, so that typing
// replaces it; what is committed is what the box shows.
void WizardFormsTest::levelBoxesShowTheirValuesFromTheStart() {
    Rig rig;
    levelModel(rig.defs, 1);
    // "6.5" is stored with 17 blanks behind it. The checks below expect both the box and the model
    // to hold the bare "6.5".
    setValue(rig.defs, "P006", padded("6.5"));
    setValue(rig.defs, "P007", padded("4"));
    wizLevelQS form(rig.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    checkShownFromStart(form.txtEmpty(), "6.5");
    checkShownFromStart(form.txtSpan(), "4");
    QCOMPARE(form.model().txtEmpty, std::string("6.5"));

    // Six clicks reach page 8 because the one-point model leaves out page 3.
    for (int i = 0; i < 6; ++i) form.btnNext()->click();  // 1 -> 2 -> 4 -> 5 -> 6 -> 7 -> 8
    QCOMPARE(form.model().page(), 8);
    form.txtEmpty()->setFocus(Qt::TabFocusReason);
    QCOMPARE(form.txtEmpty()->selectedText(), QString("6.5"));
    // Taking the focus away must drop the selection and put the cursor back at the start. The
    // helper looks at the selection only while the box has the focus, hence the separate check
    // after it.
    form.btnNext()->setFocus(Qt::TabFocusReason);
    checkShownFromStart(form.txtEmpty(), "6.5");
    QVERIFY(!form.txtEmpty()->hasSelectedText());
    // A click anywhere in the box selects the value; typing replaces it.
    QTest::mouseClick(form.txtEmpty(), Qt::LeftButton, {}, QPoint(form.txtEmpty()->width() - 3, 5));
    QCOMPARE(form.txtEmpty()->selectedText(), QString("6.5"));
    form.grab().save(shotPath("level-empty-selected.png"));
    // The keys go to a box whose whole text is selected, so the result is "7.25" and not a mix
    // with the old "6.5".
    QTest::keyClicks(form.txtEmpty(), "7.25");
    QCOMPARE(form.txtEmpty()->text(), QString("7.25"));
    QCOMPARE(form.model().txtEmpty, std::string("7.25"));
    // The page's check writes the accepted distance in its format.
    form.btnNext()->click();
    QCOMPARE(form.model().page(), 9);
    // Leaving the page rewrites the typed "7.25" with three decimals, and the next page quotes
    // that same text in its label.
    checkShownFromStart(form.txtEmpty(), "7.250");
    QCOMPARE(form.model().lblEmptyforSpan, std::string("Empty = 7.250 m."));
    QTest::mouseClick(form.txtSpan(), Qt::LeftButton);
    QCOMPARE(form.txtSpan()->selectedText(), QString("4"));
    QTest::keyClicks(form.txtSpan(), "5");
    form.btnNext()->click();
    QCOMPARE(form.btnCancel()->text(), QString("&Finish"));
    form.btnCancel()->click();
    // The table receives the formatted text: the typed "7.25" and "5" arrive as "7.250" and
    // "5.000", without the padding the old values had.
    QCOMPARE(value(rig.defs, "P006"), std::string("7.250"));
    QCOMPARE(value(rig.defs, "P007"), std::string("5.000"));
}

void WizardFormsTest::qmiBoxesShowTheirValuesFromTheStart() {
    Rig rig;
    qmiModel(rig.defs, "RI500");
    // Eight boxes are fed by seven parameters: P017 appears in both txtTestLoad and txtTestRateZN.
    const std::pair<const char*, const char*> boxes[] = {
        {"txtDesignRate", "P011"}, {"txtDesignSpeed", "P014"}, {"txtSpeedConstant", "P015"},
        {"txtBeltLength", "P016"}, {"txtTestLoad", "P017"},    {"txtTestRateZN", "P017"},
        {"txtDate", "P008"},       {"txtTime", "P009"}};
    const std::map<std::string, std::string> values = {{"P011", "120"},  {"P014", "1.25"},       {"P015", "88.4"},
                                                       {"P016", "30"},   {"P017", "45.5"},       {"P008", "06-01-2024"},
                                                       {"P009", "10-30-00"}};
    // Keyed by parameter, so P017 is stored once and looked up twice below. A box whose parameter
    // is not in the map would make values.at throw.
    for (const auto& [param, v] : values) setValue(rig.defs, param, padded(v));
    wizQmiQS form(rig.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.btnNext()->click();  // leaving the welcome page fills the boxes
    form.grab().save(shotPath("qmi-boxes-filled.png"));
    for (const auto& [name, param] : boxes) {
        // The lookup goes by the widget's object name, so renaming a box in the form breaks this
        // test at run time, not when it is compiled.
        auto* box = form.findChild<QLineEdit*>(QString::fromLatin1(name));
        QVERIFY2(box, name);
        checkShownFromStart(box, QString::fromStdString(values.at(param)));
    }
    QCOMPARE(form.model().txtDesignRate, std::string("120"));
    // On its page, the design rate box takes the focus by Tab with its
    // value selected.
    while (form.model().pages().index() != form.model().steps.stepDesignRate) form.btnNext()->click();
    form.txtDesignRate()->setFocus(Qt::TabFocusReason);
    QCOMPARE(form.txtDesignRate()->selectedText(), QString("120"));
    form.grab().save(shotPath("qmi-design-rate-selected.png"));
    // The selected "120" is replaced by the first key, and the model follows the box with each
    // change, without waiting for Next.
    QTest::keyClicks(form.txtDesignRate(), "1500");
    QCOMPARE(form.model().txtDesignRate, std::string("1500"));
    form.close();
}

void WizardFormsTest::levelRadarTexts() {
    Rig rig;
    levelModel(rig.defs, 1);
    // Set before the form is built, because the labels are read straight after construction and
    // the form is never shown.
    rig.defs.input_device = "ANTENNA";
    wizLevelQS form(rig.context());
    QStringList texts;
    for (QLabel* l : form.page(7)->findChildren<QLabel*>()) texts << l->text();
    QVERIFY(texts.contains("ANTENNA TYPE"));
    QVERIFY(texts.contains("Select the antenna type which is attached to the Radar instrument."));
    // addParam writes "help of " and the name as each parameter's help, so this shows that the
    // tooltip comes from the table and not from a fixed text.
    QCOMPARE(form.cmbTransducer()->toolTip(), QString("help of P004"));
    form.close();
}

void WizardFormsTest::levelFrameAndWalk() {
    Rig rig;
    // Two points, so that the loop below meets each page from 2 to 9 with none skipped.
    levelModel(rig.defs, 2);
    wizLevelQS form(rig.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Quick Start Wizard"));
    QCOMPARE(form.page(1)->pos(), QPoint(13, 13));
    // Pages that are not current are parked far outside the window, so the position tells which
    // page is showing.
    QCOMPARE(form.page(2)->pos(), QPoint(-25000, -25000));
    QVERIFY(form.btnCancel()->x() > form.btnNext()->x());
    QVERIFY(form.btnNext()->x() > form.btnBack()->x());
    QVERIFY(form.btnBack()->x() > form.btnHelp()->x());
    QVERIFY(!form.btnBack()->isEnabled());
    QCOMPARE(form.pbProgress()->maximum(), 10);
    // Flag 9 is kWizardOpenFlag: set while the form is open and cleared again by the unload, which
    // the end of this test checks.
    QVERIFY(rig.host.window_flags[9]);
    form.grab().save(shotPath("level-page01.png"));

    for (int page = 2; page <= 9; ++page) {
        form.btnNext()->click();
        QCOMPARE(form.model().page(), page);
        QCOMPARE(form.page(page)->pos(), QPoint(13, 13));
        QCOMPARE(form.pbProgress()->value(), page);
        // The page number is padded to two digits, for example "level-page02.png", so that the
        // pictures sort in page order.
        form.grab().save(shotPath(QString("level-page%1.png").arg(page, 2, 10, QChar('0'))));
    }
    QVERIFY(form.lblPointNr()->isVisible());
    QCOMPARE(form.lblEmptyUnits()->text(), QString("m."));
    form.btnNext()->click();
    QCOMPARE(form.model().page(), 10);
    QCOMPARE(form.btnCancel()->text(), QString("&Finish"));
    // Page 10 is the last one: Next is off and the Cancel button has become Finish.
    QVERIFY(!form.btnNext()->isEnabled());
    form.grab().save(shotPath("level-page10.png"));

    // The answer must be in place before the click, because click() runs the whole Finish step
    // before it returns.
    rig.ui.answers = {MsgResult::No};
    form.btnCancel()->click();
    // The distance was never edited, yet "6" comes back as "6.000": walking through the pages and
    // finishing is enough to reformat it.
    QCOMPARE(value(rig.defs, "P006"), std::string("6.000"));
    QVERIFY(rig.host.called("uploadAllParams"));
    QVERIFY(form.isHidden());
    QVERIFY(!rig.host.window_flags[9]);
}

void WizardFormsTest::levelKeyFilterAndHelp() {
    Rig rig;
    levelModel(rig.defs, 1);
    wizLevelQS form(rig.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int i = 0; i < 5; ++i) form.btnNext()->click();  // 1 -> 2 -> 4 -> 5 -> 6 -> 7
    form.btnNext()->click();
    QCOMPARE(form.model().page(), 8);
    form.txtEmpty()->clear();
    form.txtEmpty()->setFocus();
    QVERIFY(form.txtEmpty()->hasFocus());
    // The focus change alone switches the help file, before any help is asked for.
    QCOMPARE(QString::fromStdString(rig.host.help_file), QString::fromStdString((rig.dir / "model.hlp").string()));
    // The filter works key by key: "a", "-" and the blank are dropped, while both separators pass.
    // "12,5." is therefore accepted as typing although ReadNumber would refuse it.
    QTest::keyClicks(form.txtEmpty(), "1a2,-5 .");
    QCOMPARE(form.txtEmpty()->text(), QString("12,5."));
    QCOMPARE(form.model().txtEmpty, std::string("12,5."));
    QTest::keyClick(form.txtEmpty(), Qt::Key_F1);
    // F1 in the box opens the field's own topic, 1006, while the Help button further down opens
    // the wizard's general topic, 41100.
    QCOMPARE(rig.host.helpShown.back().second, 1006);
    // Moving the focus to another widget is what brings the general help file back.
    form.btnHelp()->setFocus();
    QCOMPARE(QString::fromStdString(rig.host.help_file), QString::fromStdString((rig.dir / "kv.hlp").string()));
    form.btnHelp()->click();
    QCOMPARE(rig.host.helpShown.back().second, 41100);
    // clear() sends no key press, so this shows that the model follows each text change and not
    // only typing.
    form.txtEmpty()->clear();
    QVERIFY(!form.model().txtEmpty.size());
    form.close();
}

void WizardFormsTest::levelTitleBarCloseWritesNothing() {
    Rig rig;
    levelModel(rig.defs, 1);
    // A full copy of the parameter table, so that the comparison at the end notices a change to
    // any parameter and not just to the ones on the visited pages.
    const auto before = rig.defs.dc;
    {
        // The inner block destroys the form before the comparison, so anything its destructor did
        // to the table would be noticed too.
        wizLevelQS form(rig.context());
        form.show();
        form.btnNext()->click();
        form.close();
        QVERIFY(form.model().closed);
    }
    QVERIFY(rig.defs.dc == before);
    QVERIFY(!rig.host.window_flags[9]);
}

void WizardFormsTest::qmiWalkToFinish() {
    Rig rig;
    qmiModel(rig.defs, "RI500");
    wizQmiQS form(rig.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.pbProgress()->maximum(), 11);
    form.grab().save(shotPath("qmi-step01.png"));
    for (int step = 2; step <= 11; ++step) {
        // The step counts the page about to be reached, so at this moment page 6, the one with the
        // design rate box, is still showing.
        if (step == 7) {
            // A click into the box selects its value; the typed text
            // (past the key filter) replaces it.
            QTest::mouseClick(form.txtDesignRate(), Qt::LeftButton);
            QCOMPARE(form.txtDesignRate()->selectedText(), QString("120"));
            // The click has selected "120"; the filter drops "x" and the remaining keys replace
            // the selection with "1.5".
            QTest::keyClicks(form.txtDesignRate(), "x1.5");
        }
        form.btnNext()->click();
        QCOMPARE(form.model().pages().index(), step);
        form.grab().save(shotPath(QString("qmi-step%1.png").arg(step, 2, 10, QChar('0'))));
    }
    QCOMPARE(form.btnCancel()->text(), QString("&Finish"));
    form.btnCancel()->click();
    // The design rate is stored as typed, without the fixed three decimals the level wizard gives
    // its distances.
    QCOMPARE(value(rig.defs, "P011"), std::string("1.5"));
    QVERIFY(rig.ui.sawText(QmiWizard::kLocalText));
    QVERIFY(form.isHidden());
}

// Both wizards open in the middle of the screen, whole on it.
void WizardFormsTest::openCentredOnTheScreen() {
    for (bool qmi : {false, true}) {
        Rig rig;
        // Held through the common base class, so that the same checks run on both wizards.
        std::unique_ptr<WizardForm> form;
        if (qmi) {
            qmiModel(rig.defs, "RI500");
            form = std::make_unique<wizQmiQS>(rig.context());
        } else {
            levelModel(rig.defs, 1);
            form = std::make_unique<wizLevelQS>(rig.context());
        }
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The area left free by the desktop's own bars. It is compared with frameGeometry, which
        // includes the title bar and borders.
        const QRect screen = form->screen()->availableGeometry();
        QVERIFY(screen.contains(form->frameGeometry()));
        // One pixel of tolerance, since halving an odd width or height in whole pixels rounds.
        QVERIFY(std::abs(form->frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(std::abs(form->frameGeometry().center().y() - screen.center().y()) <= 1);
        form->close();
    }
}

// The mass wizard's progress area: 50 twips from the left edge and 1000
// twips above the form's outer bottom edge, clear of the pages and the
// buttons and inside the form.
void WizardFormsTest::qmiProgressAreaPlace() {
    Rig rig;
    qmiModel(rig.defs, "VA100");
    wizQmiQS form(rig.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QFrame* area = form.progressArea();
    // Twips become pixels at 15 to one, and adding 7 rounds to the nearest: 57 / 15 gives 3
    // pixels.
    QCOMPARE(area->x(), (50 + 7) / 15);
    // height() leaves out the window frame, so the title bar and both borders are added from the
    // style to get the outer height.
    const int outer = form.height() + form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form) +
                      2 * form.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &form);
    const int pagesBottom = form.page(1)->mapTo(&form, QPoint(0, form.page(1)->height())).y();
    // 1000 twips round to 67 pixels above the outer bottom edge. The clamp then keeps the area
    // below the pages and inside the form, whatever frame sizes the style reports.
    QCOMPARE(area->y(), std::clamp(outer - (1000 + 7) / 15, pagesBottom, form.height() - area->height()));
    QVERIFY(form.rect().contains(area->geometry()));
    QVERIFY(area->y() >= pagesBottom);
    for (QPushButton* b : {form.btnHelp(), form.btnBack(), form.btnNext(), form.btnCancel()})
        QVERIFY(!area->geometry().intersects(b->geometry()));
    // The level wizard keeps its progress area where its frame puts it.
    Rig level;
    levelModel(level.defs, 1);
    wizLevelQS lform(level.context());
    QCOMPARE(lform.progressArea()->x(), 12);
}

// Return (and the keypad's Enter) on a focused Next, Back, Cancel or
// Finish presses it, as Space does.
void WizardFormsTest::returnPressesTheFocusedButton() {
    // The two keys have different codes in Qt, so each needs its own run from a fresh rig.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        Rig rig;
        levelModel(rig.defs, 1);
        wizLevelQS form(rig.context());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.btnNext()->setFocus();
        QTest::keyClick(form.btnNext(), key);
        QCOMPARE(form.model().page(), 2);
        form.btnBack()->setFocus();
        QTest::keyClick(form.btnBack(), key);
        QCOMPARE(form.model().page(), 1);
        // On the last page Cancel reads "&Finish": Return finishes.
        for (int page = 2; page <= 10; ++page) form.btnNext()->click();
        // The loop clicks nine times, but with page 3 left out eight are enough to reach page 10.
        // The ninth lands on a disabled Next button and does nothing.
        QCOMPARE(form.btnCancel()->text(), QString("&Finish"));
        rig.ui.answers = {MsgResult::No};
        form.btnCancel()->setFocus();
        QTest::keyClick(form.btnCancel(), key);
        QVERIFY(form.isHidden());
        QVERIFY(!rig.host.window_flags[9]);
    }
    // Cancel on the first page: the wizard ends without writing.
    Rig rig;
    levelModel(rig.defs, 1);
    wizLevelQS form(rig.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.btnCancel()->setFocus();
    QTest::keyClick(form.btnCancel(), Qt::Key_Return);
    QVERIFY(form.isHidden());
    // Still "6": a finished wizard would have written "6.000", so the text itself shows that
    // nothing was committed.
    QCOMPARE(value(rig.defs, "P006"), std::string("6"));
}

// Supplies main() with an application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(WizardFormsTest)
#include "wizards_forms_test.moc"
