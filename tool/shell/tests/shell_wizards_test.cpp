// The quick-start wizards in the whole program: the start-up wizard of the
// model's family when the tick box was ticked (cancelled, and finished
// off-line into the parameter table), the Quick Start tool, and on-line the
// Finish that sends the "Basic Setup" page to the simulated instrument.
#include "OnlineFixture.h"

#include "ShellWizardHost.h"
#include "PageRules.h"
#include "ParamFiles.h"
#include "views/LevelWizardForm.h"
#include "views/QmiWizardForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <map>

using namespace kv::shell;
using kv::wizards::wizLevelQS;
using kv::wizards::wizQmiQS;
using shelltest::OnlineFixture;

namespace {

// Picks the model and ticks "Run Quick Start Wizard on startup".
kv::shell::DialogRunner chooseWithWizard(const std::string& model) {
    return [model](ChooseInstrumentDialog& d) {
        d.show();
        QApplication::processEvents();
        d.cmbProduct()->setCurrentIndex(d.cmbProduct()->findText(QString::fromStdString(model)));
        d.chkRunQSWonStartup()->click();
        d.cmdOK_Click();
        d.hide();
    };
}

// Runs act on the quick-start wizard once it is up as the modal window.
// Gives up (act never runs) after about 4 s.
void whenWizard(std::function<void(kv::wizards::WizardForm*)> act, bool* ran) {
    *ran = false;
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, ran, act = std::move(act)] {
        auto* form = qobject_cast<kv::wizards::WizardForm*>(QApplication::activeModalWidget());
        if (!form && ++*tries < 800) return;
        timer->stop();
        timer->deleteLater();
        if (form) {
            *ran = true;
            act(form);
        }
    });
    timer->start();
}

// Types into a box as the user does: a click into it selects its value,
// which the typed text replaces.
void typeInto(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
    QTest::keyClicks(box, text);
}

// Next until the last page (Finish): unless typing is off, the two level
// distances and the mass-integration design rate are typed on their pages
// on the way.
bool walkToFinish(kv::wizards::WizardForm* form, bool typing = true) {
    for (int i = 0; i < 25; ++i) {
        if (form->btnCancel()->text() == QStringLiteral("&Finish")) return true;
        if (!typing) {
        } else if (auto* level = qobject_cast<wizLevelQS*>(form)) {
            if (level->model().page() == kv::wizards::LevelWizard::Empty) typeInto(level->txtEmpty(), "5.5");
            if (level->model().page() == kv::wizards::LevelWizard::Span) typeInto(level->txtSpan(), "4");
        } else if (auto* qmi = qobject_cast<wizQmiQS*>(form)) {
            if (qmi->model().pages().index() == qmi->model().steps.stepDesignRate)
                typeInto(qmi->txtDesignRate(), "1500");
        }
        if (!form->btnNext()->isEnabled()) {
            qWarning("Next disabled at step %d", form->pageWalk().index());
            return false;
        }
        form->btnNext()->click();
    }
    return false;
}

// The keyboard as the user has it: every key goes to the widget that has
// the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    QVERIFY2(w, "no widget has the focus");
    QTest::keyClick(w, static_cast<Qt::Key>(key), modifiers);
}

// The entry boxes of the page on show, in the order Tab reaches them.
std::vector<QLineEdit*> boxesOnShow(kv::wizards::WizardForm* form) {
    std::vector<QLineEdit*> out;
    for (QLineEdit* b : form->findChildren<QLineEdit*>())
        if (b->isEnabled() && b->isVisibleTo(form) && form->rect().contains(b->mapTo(form, QPoint(0, 0))))
            out.push_back(b);
    return out;
}

// What a walk by keyboard found.
struct KeyWalk {
    QStringList problems;
    int boxes = 0;       // entry boxes typed into
    bool finished = false;
    bool escaped = false;
};

// Walks the wizard by keys alone: on each page Tab goes round the controls;
// in every entry box it reaches a digit is typed (replacing the selected
// value), Tab leaves the box, Shift+Tab comes back to it. Enter in the
// page's last box, or Alt+N on a page without one, presses Next. On the
// last page Return presses the focused Finish. With escape, Escape in the
// first box reached closes the wizard instead.
KeyWalk walkByKeys(kv::wizards::WizardForm* form, bool escape) {
    KeyWalk walk;
    static const char* const kDigits = "95321468";
    int typed = 0;
    auto where = [form] { return QStringLiteral("step %1").arg(form->pageWalk().index()); };
    QApplication::setActiveWindow(form);
    for (int guard = 0; guard < 25 && form->isVisible(); ++guard) {
        if (form->btnCancel()->text() == QStringLiteral("&Finish")) {
            if (QApplication::focusWidget() != form->btnCancel())
                walk.problems << where() + QStringLiteral(": the focus is not on Finish");
            press(Qt::Key_Return);
            walk.finished = form->isHidden();
            return walk;
        }
        const int step = form->pageWalk().index();
        const std::vector<QLineEdit*> boxes = boxesOnShow(form);
        std::vector<QLineEdit*> reached;
        // Each page starts with the focus on Next; Tab goes into the page.
        if (!boxes.empty()) {
            form->btnNext()->setFocus(Qt::OtherFocusReason);
            press(Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            const bool onPage = now && now->window() == form && !qobject_cast<QPushButton*>(now) &&
                                form->rect().contains(now->mapTo(form, QPoint(0, 0)));
            if (!onPage)
                walk.problems << where() + QStringLiteral(": Tab from Next goes to ") +
                                     (now ? now->metaObject()->className() + QStringLiteral(" ") + now->objectName()
                                          : QStringLiteral("nothing"));
            press(Qt::Key_Tab, Qt::ShiftModifier);
        }
        // Round the page's controls once: every box is reached.
        for (int k = 0; k < 40 && reached.size() < boxes.size(); ++k) {
            press(Qt::Key_Tab);
            auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (!box || std::find(reached.begin(), reached.end(), box) != reached.end()) continue;
            reached.push_back(box);
            const QString digit = QString(QLatin1Char(kDigits[typed++ % 8]));
            QTest::keyClicks(box, digit);
            if (box->text() != digit)
                walk.problems << where() + QStringLiteral(": %1 holds \"%2\" after typing %3")
                                               .arg(box->objectName(), box->text(), digit);
            ++walk.boxes;
            if (escape) {
                const auto before = form->pageWalk().index();
                press(Qt::Key_Escape);
                walk.escaped = form->isHidden();
                if (!walk.escaped) walk.problems << QStringLiteral("Escape left the wizard open at step %1").arg(before);
                return walk;
            }
            press(Qt::Key_Tab);
            if (QApplication::focusWidget() == box)
                walk.problems << where() + QStringLiteral(": Tab stays in ") + box->objectName();
            press(Qt::Key_Tab, Qt::ShiftModifier);
            if (QApplication::focusWidget() != box)
                walk.problems << where() + QStringLiteral(": Shift+Tab does not come back to ") + box->objectName();
            if (box->text() != digit)
                walk.problems << where() + QStringLiteral(": %1 lost its value").arg(box->objectName());
        }
        if (reached.size() != boxes.size())
            walk.problems << where() + QStringLiteral(": Tab reached %1 of %2 boxes").arg(reached.size()).arg(boxes.size());
        if (!reached.empty()) {
            // Enter in a box presses Next.
            reached.back()->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Return);
        } else {
            press(Qt::Key_N, Qt::AltModifier);  // the mnemonic clicks after a short flash
            (void)QTest::qWaitFor([&] { return form->pageWalk().index() != step || !form->isVisible(); }, 2000);
        }
        if (form->isVisible() && form->pageWalk().index() == step) {
            walk.problems << where() + QStringLiteral(": Next not pressed");
            return walk;
        }
    }
    return walk;
}

std::string paramValue(kv::Definitions& defs, const std::string& name, int point = 1) {
    std::string v;
    defs.getparamvalue(name, v, point, 1);
    return v;
}

} // namespace

class ShellWizardsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OnlineFixture> fx_;
    OnlineFixture& fx() { return *fx_; }

    kv::shell::ShellApplication::Outcome startWithWizard(const std::string& model) {
        auto o = fx().options(model);
        o.chooserRunner = chooseWithWizard(model);
        return fx().start(std::move(o));
    }

private slots:
    void init() { fx_ = std::make_unique<OnlineFixture>(); }
    void cleanup() { fx_.reset(); }

    // The wizard of the family comes up at start-up; Cancel leaves the table.
    void startupWizardOfTheFamilyCancelled_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("mass");
        QTest::newRow("level") << "RHT 300" << false;
        QTest::newRow("mass integration") << "RI500" << true;
    }
    void startupWizardOfTheFamilyCancelled() {
        QFETCH(QString, model);
        QFETCH(bool, mass);
        bool ran = false;
        bool isMass = false, isLevel = false, flagWhileOpen = false;
        QString title;
        std::optional<kv::DynaTable> before;
        whenWizard(
            [&](kv::wizards::WizardForm* form) {
                isMass = qobject_cast<wizQmiQS*>(form) != nullptr;
                isLevel = qobject_cast<wizLevelQS*>(form) != nullptr;
                title = form->windowTitle();
                flagWhileOpen = fx().app->link().window_flags[kv::WF_QUICK_START];
                before = fx().app->defs().dc;
                form->btnCancel()->click();
            },
            &ran);
        QCOMPARE(startWithWizard(model.toStdString()), ShellApplication::Outcome::Running);
        QVERIFY(ran);
        QCOMPARE(isMass, mass);
        QCOMPARE(isLevel, !mass);
        QCOMPARE(title, QStringLiteral("Quick Start Wizard"));
        QVERIFY(flagWhileOpen);
        QVERIFY(!fx().app->link().window_flags[kv::WF_QUICK_START]);
        QCOMPARE(fx().app->subsystems()->quickStart()->shown(), 1);
        QCOMPARE(fx().ui.pointer, 0);
        // Nothing written into the parameter table.
        QVERIFY(before.has_value());
        QVERIFY(fx().app->defs().dc == *before);
    }

    // Finish off-line writes the wizard's values into the parameter table.
    void startupWizardFinishedOfflineCommitsTheTable_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("param");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("box");
        QTest::newRow("level") << "RHT 300" << "P006" << 5.5 << "txtEmpty";
        QTest::newRow("mass integration") << "RI500" << "P011" << 1500.0 << "txtDesignRate";
    }
    void startupWizardFinishedOfflineCommitsTheTable() {
        QFETCH(QString, model);
        QFETCH(QString, param);
        QFETCH(double, expected);
        QFETCH(QString, box);
        bool ran = false, walked = false, closed = false;
        QString shown;
        whenWizard(
            [&](kv::wizards::WizardForm* form) {
                walked = walkToFinish(form);
                if (auto* b = form->findChild<QLineEdit*>(box)) shown = b->text();
                fx().ui.answers = {kv::MsgResult::No};  // no other point
                form->btnCancel()->click();
                closed = form->isHidden();
            },
            &ran);
        QCOMPARE(startWithWizard(model.toStdString()), ShellApplication::Outcome::Running);
        QVERIFY(ran);
        QVERIFY(walked);
        QVERIFY(closed);
        QCOMPARE(QString::fromStdString(paramValue(fx().app->defs(), param.toStdString())).toDouble(), expected);
        // What is stored is the text the box showed (the typed text, or for
        // a level distance the page check's format of it).
        QCOMPARE(QString::fromStdString(paramValue(fx().app->defs(), param.toStdString())), shown);
        // Nothing went to the port.
        QVERIFY(fx().received().empty());
        QVERIFY(!fx().app->link().window_flags[kv::WF_QUICK_START]);
    }

    // Finish with nothing changed leaves memory equal to the factory set as
    // the user sees it: "Save Parameters to File" writes the header alone.
    void finishWithNothingChangedSavesNoValues_data() {
        QTest::addColumn<QString>("model");
        for (const char* m : {"VA100", "RI500", "ZA500"}) QTest::newRow(m) << QString::fromLatin1(m);
    }
    void finishWithNothingChangedSavesNoValues() {
        QFETCH(QString, model);
        bool ran = false, walked = false;
        whenWizard(
            [&](kv::wizards::WizardForm* form) {
                walked = walkToFinish(form, false);
                form->btnCancel()->click();
            },
            &ran);
        QCOMPARE(startWithWizard(model.toStdString()), ShellApplication::Outcome::Running);
        QVERIFY(ran);
        QVERIFY(walked);
        const std::string file = (fx().programDir() / "site.prm").string();
        fx().ui.fileAnswers.push_back(file);
        fx().main()->barMain_Click("mnuSave");
        QCOMPARE(std::filesystem::file_size(file), std::uintmax_t(kv::prm::kShortRecordLen));
    }

    void theToolOpensTheWizard() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        QVERIFY(fx().tools().enabled("mnuQuickStartWiz"));
        bool ran = false, isLevel = false, closedByPointer = false;
        std::vector<int> pagesByPointer;
        whenWizard(
            [&](kv::wizards::WizardForm* form) {
                isLevel = qobject_cast<wizLevelQS*>(form) != nullptr;
                // Clicks through the window, as the pointer makes them: the
                // button pressed takes the focus and keeps it to its release.
                auto pointerClick = [form](QPushButton* b) {
                    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, b->mapTo(form, b->rect().center()));
                };
                pointerClick(form->btnNext());
                pagesByPointer.push_back(form->pageWalk().index());
                pointerClick(form->btnBack());
                pagesByPointer.push_back(form->pageWalk().index());
                pointerClick(form->btnCancel());
                closedByPointer = form->isHidden();
                if (!closedByPointer) form->btnCancel()->click();
            },
            &ran);
        fx().main()->barMain_Click("mnuQuickStartWiz");
        QVERIFY(ran);
        QVERIFY(isLevel);
        QCOMPARE(pagesByPointer, (std::vector<int>{2, 1}));
        QVERIFY(closedByPointer);
        QCOMPARE(fx().ui.pointer, 0);
    }

    // The welcome page's on-line choice connects through the real link: the
    // warning, the identification and the full upload before the next page.
    void theWelcomePageConnects() {
        QVERIFY(fx().startWith("RHT 300", "rht300.cfg"));
        fx().sim.setValue("P001", 1, 1, "4");
        bool ran = false, onlineAfter = false, inProgressAfter = true;
        int stepAfter = 0;
        whenWizard(
            [&](kv::wizards::WizardForm* form) {
                form->optOffline(1)->click();
                form->btnNext()->click();
                onlineAfter = fx().tools().checked("mnuLive");
                inProgressAfter = fx().app->shell().connect_in_progress;
                stepAfter = form->pageWalk().index();
                form->btnCancel()->click();
            },
            &ran);
        fx().main()->barMain_Click("mnuQuickStartWiz");
        QVERIFY(ran);
        QCOMPARE(fx().shownCount(kv::RunCalMode::kWarningText), 1);  // asked once, by the wizard
        QVERIFY(onlineAfter);
        QVERIFY(!inProgressAfter);
        QCOMPARE(stepAfter, 2);
        QCOMPARE(fx().link().transfer.xfer_state, std::int16_t(kv::XFER_IDLE));
        QCOMPARE(QString::fromStdString(paramValue(fx().app->defs(), "P001")).trimmed(), QStringLiteral("4"));
        QVERIFY(fx().index("\\50\\S000\\") >= 0);
    }

    // Every value box of the model's wizard shows its parameter's value from
    // the first character, without the blanks that pad it in the table:
    // off-line the values of the table (padded here as an upload leaves
    // them), on-line the values the welcome page's connection uploads.
    void everyBoxShowsItsValueFromTheStart_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("online");
        for (const auto& m : shelltest::sampleModels())
            QTest::addRow("%s off-line", m.name.c_str())
                << QString::fromStdString(m.name) << QString::fromStdString(m.script) << false;
        QTest::newRow("RHT 300 on-line") << "RHT 300" << "rht300.cfg" << true;
        QTest::newRow("RI500 on-line") << "RI500" << "ri500.cfg" << true;
    }
    void everyBoxShowsItsValueFromTheStart() {
        QFETCH(QString, model);
        QFETCH(QString, script);
        QFETCH(bool, online);
        shelltest::answerProductOptions(model);
        QVERIFY(fx().startWith(model.toStdString(), script.toStdString()));
        auto& defs = fx().app->defs();
        // The value boxes, their parameters and the models that fill them.
        struct Box {
            const char* name;
            const char* param;
            bool filled;
        };
        const std::string product = defs.product_name;
        const bool za500 = product == "ZA500", qmiDate = product == "RI500" || za500;
        std::vector<Box> boxes =
            defs.product_type != "QMI"
                ? std::vector<Box>{{"txtEmpty", "P006", true}, {"txtSpan", "P007", true}}
                : std::vector<Box>{{"txtDesignRate", "P011", !za500}, {"txtDesignRateZN", "P011", za500},
                                   {"txtDesignSpeed", "P014", true},  {"txtSpeedConstant", "P015", true},
                                   {"txtBeltLength", "P016", true},   {"txtTestLoad", "P017", true},
                                   {"txtTestRateZN", "P017", true},   {"txtDate", "P008", qmiDate},
                                   {"txtTime", "P009", qmiDate}};
        // A parameter the model lacks leaves its box empty.
        for (Box& b : boxes) b.filled = b.filled && defs.getdynactlbyname(b.param) > 0;
        // The values the boxes are to show: in the table padded to 20
        // characters, or in the instrument (whose upload pads them).
        std::map<std::string, std::string> values;
        for (const Box& b : boxes) {
            if (!b.filled) continue;
            const std::string v = kv::editor::BoxText(paramValue(defs, b.param));
            const std::string shown = v.empty() || online ? "12.5" : v;
            values[b.param] = shown;
            if (online) fx().sim.setValue(b.param, 1, 1, shown);
            else defs.dc[defs.getdynactlbyname(b.param)].values.set(1, 1, shown + std::string(20 - shown.size(), ' '));
        }
        bool ran = false, padding = false;
        QStringList problems;
        whenWizard(
            [&](kv::wizards::WizardForm* form) {
                // Leaving the welcome page (connecting when on-line) loads the
                // boxes; its option buttons work once the page is on show.
                QVERIFY(QTest::qWaitForWindowExposed(form));
                QApplication::processEvents();
                if (online) form->optOffline(1)->click();
                form->btnNext()->click();
                for (const Box& b : boxes) {
                    auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(b.name));
                    if (!box) {
                        problems << QStringLiteral("%1 missing").arg(b.name);
                        continue;
                    }
                    const std::string stored = paramValue(defs, b.param);
                    const QString expected = b.filled ? QString::fromStdString(kv::editor::BoxText(stored)) : QString();
                    padding = padding || (b.filled && stored.size() > kv::editor::BoxText(stored).size());
                    if (b.filled && expected.toStdString() != values[b.param])
                        problems << QStringLiteral("%1: the table holds \"%2\"").arg(b.name, expected);
                    if (box->displayText() != expected || box->cursorPosition() != 0)
                        problems << QStringLiteral("%1 shows \"%2\" at %3, not \"%4\" from the start")
                                        .arg(b.name, box->displayText())
                                        .arg(box->cursorPosition())
                                        .arg(expected);
                }
                form->btnCancel()->click();
            },
            &ran);
        fx().main()->barMain_Click("mnuQuickStartWiz");
        QVERIFY(ran);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // The table held padded values: the boxes had blanks to leave out.
        QVERIFY(padding);
        QCOMPARE(fx().tools().checked("mnuLive"), online);
    }

    // The keyboard alone walks the wizard of every sample model to Finish:
    // Tab and Shift+Tab move in and out of every entry box, Enter in a box
    // and Alt+N press Next, Return presses Finish; what was typed is
    // written. Escape in an entry box ends the wizard as Cancel does,
    // writing nothing.
    void keyboardAloneWalksTheWizard_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("escape");
        const auto models = shelltest::sampleModels();
        QVERIFY(models.size() >= 8);
        for (const auto& m : models)
            for (bool escape : {false, true})
                QTest::addRow("%s%s", m.name.c_str(), escape ? " Escape" : "")
                    << QString::fromStdString(m.name) << QString::fromStdString(m.script) << escape;
    }
    void keyboardAloneWalksTheWizard() {
        QFETCH(QString, model);
        QFETCH(QString, script);
        QFETCH(bool, escape);
        shelltest::answerProductOptions(model);
        QVERIFY(fx().startWith(model.toStdString(), script.toStdString()));
        const kv::DynaTable before = fx().app->defs().dc;
        bool ran = false;
        KeyWalk walk;
        std::map<QString, QString> typed;  // box -> text when the wizard ended
        whenWizard(
            [&](kv::wizards::WizardForm* form) {
                QVERIFY(QTest::qWaitForWindowExposed(form));
                // Finish asks a level model with points left whether to go on: no.
                fx().ui.whileOpen[kv::wizards::LevelWizard::kContinueText] = [this] {
                    fx().ui.answers.push_front(kv::MsgResult::No);
                };
                walk = walkByKeys(form, escape);
                for (QLineEdit* b : form->findChildren<QLineEdit*>()) typed[b->objectName()] = b->text();
                if (form->isVisible()) form->btnCancel()->click();
            },
            &ran);
        fx().main()->barMain_Click("mnuQuickStartWiz");
        QVERIFY(ran);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join(QLatin1Char('\n'))));
        QVERIFY(walk.boxes >= 1);
        auto& defs = fx().app->defs();
        if (escape) {
            QVERIFY(walk.escaped);
            QVERIFY(defs.dc == before);
        } else {
            QVERIFY(walk.finished);
            // The first box's digit is in the table (the level distance as
            // its page formats it).
            const bool level = defs.product_type != "QMI";
            const char* param = level ? "P006" : "P011";
            const QString box = level ? QStringLiteral("txtEmpty")
                                      : defs.product_name == "ZA500" ? QStringLiteral("txtDesignRateZN")
                                                                     : QStringLiteral("txtDesignRate");
            QCOMPARE(QString::fromStdString(std::string(kv::trimBlanks(paramValue(defs, param)))), typed[box]);
            QCOMPARE(QString::fromStdString(paramValue(defs, param)).toDouble(), 9.0);
        }
        QVERIFY(!fx().app->link().window_flags[kv::WF_QUICK_START]);
    }

    // On-line, Finish sends the "Basic Setup" page to the instrument.
    void finishOnlineSendsTheBasicSetupPage_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("param");
        QTest::addColumn<double>("expected");
        QTest::newRow("level") << "RHT 300" << "rht300.cfg" << "P006" << 5.5;
        QTest::newRow("mass integration") << "RI500" << "ri500.cfg" << "P011" << 1500.0;
    }
    void finishOnlineSendsTheBasicSetupPage() {
        QFETCH(QString, model);
        QFETCH(QString, script);
        QFETCH(QString, param);
        QFETCH(double, expected);
        const std::string name = param.toStdString();
        QVERIFY(fx().startWith(model.toStdString(), script.toStdString()));
        // An instrument set to metric rate units (the wizard's lists start
        // from the instrument's values).
        if (model == "RI500") {
            fx().sim.setValue("P004", 1, 1, "2");
            fx().sim.setValue("P005", 1, 1, "1");
        }
        fx().link_();
        QVERIFY(fx().runUntilIdle());
        QVERIFY(fx().tools().checked("mnuLive"));
        QVERIFY(QString::fromStdString(fx().sim.value(name)).toDouble() != expected);
        bool ran = false, walked = false, onlineChoice = false;
        whenWizard(
            [&](kv::wizards::WizardForm* form) {
                onlineChoice = form->optOffline(1)->isChecked();
                walked = walkToFinish(form);
                fx().ui.answers = {kv::MsgResult::No};
                form->btnCancel()->click();
            },
            &ran);
        fx().main()->barMain_Click("mnuQuickStartWiz");
        QVERIFY(ran);
        QVERIFY(onlineChoice);
        QVERIFY(walked);
        QVERIFY(fx().runUntilIdle());
        // The instrument holds the new value, and so does memory after the
        // read-back that follows.
        QCOMPARE(QString::fromStdString(fx().sim.value(name)).toDouble(), expected);
        QCOMPARE(QString::fromStdString(paramValue(fx().app->defs(), name)).toDouble(), expected);
        if (model == "RHT 300") QCOMPARE(QString::fromStdString(fx().sim.value("P007")).toDouble(), 4.0);
        QVERIFY(fx().tools().checked("mnuLive"));
        QCOMPARE(fx().shownCount(kv::ServiceLink::kNoResponse), 0);
        QVERIFY(!fx().app->link().window_flags[kv::WF_QUICK_START]);
    }
};

QTEST_MAIN(ShellWizardsTest)
#include "shell_wizards_test.moc"
