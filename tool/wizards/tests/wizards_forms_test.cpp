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
#include <memory>

#include "Screenshots.h"
#include "WizLevelQS.h"
#include "WizQmiQS.h"
#include "WizardTestSupport.h"

using namespace kv;
using namespace kv::wizards;
using namespace kv::wizards::test;

namespace {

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
    QCoreApplication::processEvents();
    return kvtest::screenshotPath(name);
}

} // namespace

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
};

void WizardFormsTest::levelRadarTexts() {
    Rig rig;
    levelModel(rig.defs, 1);
    rig.defs.input_device = "ANTENNA";
    wizLevelQS form(rig.context());
    QStringList texts;
    for (QLabel* l : form.page(7)->findChildren<QLabel*>()) texts << l->text();
    QVERIFY(texts.contains("ANTENNA TYPE"));
    QVERIFY(texts.contains("Select the antenna type which is attached to the Radar instrument."));
    QCOMPARE(form.cmbTransducer()->toolTip(), QString("help of P004"));
    form.close();
}

void WizardFormsTest::levelFrameAndWalk() {
    Rig rig;
    levelModel(rig.defs, 2);
    wizLevelQS form(rig.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Quick Start Wizard"));
    QCOMPARE(form.page(1)->pos(), QPoint(13, 13));
    QCOMPARE(form.page(2)->pos(), QPoint(-25000, -25000));
    QVERIFY(form.btnCancel()->x() > form.btnNext()->x());
    QVERIFY(form.btnNext()->x() > form.btnBack()->x());
    QVERIFY(form.btnBack()->x() > form.btnHelp()->x());
    QVERIFY(!form.btnBack()->isEnabled());
    QCOMPARE(form.pbProgress()->maximum(), 10);
    QVERIFY(rig.host.window_flags[9]);
    form.grab().save(shotPath("level-page01.png"));

    for (int page = 2; page <= 9; ++page) {
        form.btnNext()->click();
        QCOMPARE(form.model().page(), page);
        QCOMPARE(form.page(page)->pos(), QPoint(13, 13));
        QCOMPARE(form.pbProgress()->value(), page);
        form.grab().save(shotPath(QString("level-page%1.png").arg(page, 2, 10, QChar('0'))));
    }
    QVERIFY(form.lblPointNr()->isVisible());
    QCOMPARE(form.lblEmptyUnits()->text(), QString("m."));
    form.btnNext()->click();
    QCOMPARE(form.model().page(), 10);
    QCOMPARE(form.btnCancel()->text(), QString("&Finish"));
    QVERIFY(!form.btnNext()->isEnabled());
    form.grab().save(shotPath("level-page10.png"));

    rig.ui.answers = {MsgResult::No};
    form.btnCancel()->click();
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
    QCOMPARE(QString::fromStdString(rig.host.help_file), QString::fromStdString((rig.dir / "model.hlp").string()));
    QTest::keyClicks(form.txtEmpty(), "1a2,-5 .");
    QCOMPARE(form.txtEmpty()->text(), QString("12,5."));
    QCOMPARE(form.model().txtEmpty, std::string("12,5."));
    QTest::keyClick(form.txtEmpty(), Qt::Key_F1);
    QCOMPARE(rig.host.helpShown.back().second, 1006);
    form.btnHelp()->setFocus();
    QCOMPARE(QString::fromStdString(rig.host.help_file), QString::fromStdString((rig.dir / "kv.hlp").string()));
    form.btnHelp()->click();
    QCOMPARE(rig.host.helpShown.back().second, 41100);
    form.txtEmpty()->clear();
    QVERIFY(!form.model().txtEmpty.size());
    form.close();
}

void WizardFormsTest::levelTitleBarCloseWritesNothing() {
    Rig rig;
    levelModel(rig.defs, 1);
    const auto before = rig.defs.dc;
    {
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
        if (step == 7) {
            QTest::keyClicks(form.txtDesignRate(), "x1.5");
        }
        form.btnNext()->click();
        QCOMPARE(form.model().pages().index(), step);
        form.grab().save(shotPath(QString("qmi-step%1.png").arg(step, 2, 10, QChar('0'))));
    }
    QCOMPARE(form.btnCancel()->text(), QString("&Finish"));
    form.btnCancel()->click();
    QCOMPARE(value(rig.defs, "P011"), std::string("1201.5"));
    QVERIFY(rig.ui.sawText(QmiWizard::kLocalText));
    QVERIFY(form.isHidden());
}

// Both wizards open in the middle of the screen, whole on it.
void WizardFormsTest::openCentredOnTheScreen() {
    for (bool qmi : {false, true}) {
        Rig rig;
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
        const QRect screen = form->screen()->availableGeometry();
        QVERIFY(screen.contains(form->frameGeometry()));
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
    QCOMPARE(area->x(), (50 + 7) / 15);
    const int outer = form.height() + form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &form) +
                      2 * form.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &form);
    const int pagesBottom = form.page(1)->mapTo(&form, QPoint(0, form.page(1)->height())).y();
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
    QCOMPARE(value(rig.defs, "P006"), std::string("6"));
}

QTEST_MAIN(WizardFormsTest)
#include "wizards_forms_test.moc"
