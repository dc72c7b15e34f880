// What the user sees and gets in the parameter editor, with the whole
// program against a simulated instrument, offscreen:
// - every value box of every page of every sample model shows its table
//   value from the first character after the start-up (the model's default
//   parameter file), a file load, the full upload when going on-line and
//   "Get Page";
// - a value typed into a box (a click, the keys, Enter) is exactly what is
//   stored, sent and saved, off-line and on-line;
// - an emptied box with a range is refused and shows its value again;
// - every value is shown whole, however long (every page of every model
//   with each value at its widest, values typed longer, a change of units);
// - a commit refused on a tab's click keeps the page, the box and its value;
// - a click anywhere on an option list opens it;
// - "Find Parameter" leaves the focus visibly on the found box.
#include "OnlineFixture.h"

#include "Windows1252.h"
#include "views/FindParam.h"
#include "LayoutCheck.h"
#include "ParamCommit.h"
#include "UnitsConversion.h"
#include "Validation.h"
#include "PageRules.h"
#include "ParamFiles.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "ShellParameterEditor.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

using kv::editor::frmParams;
using shelltest::OnlineFixture;

namespace {

// Type-1 parameters that a test may fill: not the master reset.
bool fillable(const kv::DynaControl& d) { return d.type == 1 && kv::trimBlanks(d.name) != "P999"; }

} // namespace

class ShellEditorScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<OnlineFixture> fx_;
    OnlineFixture& fx() { return *fx_; }
    kv::Definitions& defs() { return fx().app->defs(); }
    frmParams& editor() { return fx().app->paramsEditor()->params(); }
    kv::shell::ParamFileCommands& files() { return *fx().app->subsystems()->fileCommands(); }

    // Every visible value box of the page on display shows the table value
    // at the point and mark its lists show, scrolled to its start: the
    // cursor at 0 (or the whole text selected) and the first character
    // inside the box. Counts the boxes that show a value.
    void checkPage(const std::string& where, int& filled) {
        frmParams& w = editor();
        (void)w.grab();  // painted: each box scrolled as the user sees it
        for (int n = 1; n <= w.controls().count(kv::kTxtValue); ++n) {
            QLineEdit* b = w.controls().txtValue(n);
            const int i = kv::FindDynaStruct(n, kv::kTxtValue, defs().dc);
            if (!b || i < 1 || !b->isVisible()) continue;
            const kv::DynaControl& d = defs().dc[i];
            int point = 1, mark = 1;
            if (QComboBox* p = w.controls().cmbPoint(d.cmbPoint)) point = std::max(1, p->currentData().toInt());
            if (QComboBox* m = w.controls().cmbMark(d.cmbMark)) mark = std::max(1, m->currentData().toInt());
            const QString expected = kv::fromAnsi(kv::editor::BoxText(d.values.get(point, mark)));
            const std::string what = where + " " + d.name + " shows \"" + b->displayText().toStdString() +
                                     "\", table \"" + d.values.get(point, mark) + "\"";
            QVERIFY2(b->displayText() == expected, what.c_str());
            const bool wholeSelected = b->hasSelectedText() && b->selectedText() == b->text();
            QVERIFY2(b->cursorPosition() == 0 || wholeSelected, what.c_str());
            if (expected.isEmpty()) continue;
            ++filled;
            const QFontMetrics fm = b->fontMetrics();
            const QString shown = b->displayText();
            // The cursor's place on the box (cursorRect() as the input method sees it).
            const QRect cursor = b->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const int firstX = cursor.center().x() - fm.horizontalAdvance(shown.left(b->cursorPosition()));
            QVERIFY2(firstX >= 0 && firstX + fm.horizontalAdvance(shown.at(0)) <= b->width(), what.c_str());
        }
    }
    // The page on display first (as the command left it), then every page.
    void checkAllPages(const std::string& stage, int& filled) {
        checkPage(stage + " (page shown)", filled);
        if (QTest::currentTestFailed()) return;
        for (int page = 1; page <= defs().fm.size(); ++page) {
            editor().selectTab(page);
            QCOMPARE(int(fx().app->paramsEditor()->flags().cur_tab), page);
            checkPage(stage + " page " + defs().fm[page].name, filled);
            if (QTest::currentTestFailed()) return;
        }
    }
    // Starts the program on the model with the simulator playing its
    // script; the product options asked at start-up are answered off-line
    // with OK.
    bool start(const std::string& model, const std::string& script) {
        shelltest::answerProductOptions(QString::fromStdString(model));
        if (!fx().startWith(model, script)) return false;
        // The user works in the program's active window. (Offscreen, the
        // window system already has the main window focused after the
        // start-up dialogs, so only the application is told.)
        QApplication::setActiveWindow(fx().main());
        return QApplication::activeWindow() == fx().main();
    }
    // The whole text of a box lies inside it: with the cursor at its end,
    // the first character is still in sight and the cursor too.
    static bool shownWhole(QLineEdit* b) {
        const int keep = b->cursorPosition();
        b->setCursorPosition(static_cast<int>(b->text().size()));
        (void)b->grab();  // painted: scrolled as the user would see it
        const int cursorX = b->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        const int firstX = cursorX - b->fontMetrics().horizontalAdvance(b->displayText());
        const bool whole = firstX >= 0 && cursorX < b->width();
        b->setCursorPosition(keep);
        return whole;
    }
    std::vector<int> pageParams(int page) {
        std::vector<int> out;
        for (int i = 1; i <= defs().dc.size(); ++i)
            if (defs().dc[i].tabname == defs().fm[page].name && fillable(defs().dc[i])) out.push_back(i);
        return out;
    }

    // A click into the box near its right end, the keys, then Enter.
    void typeInto(QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QVERIFY(box->hasFocus());
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        fx().app->pump().waitFor(100);  // the queued Tab; on-line the commit's wait runs in it
    }
    QLineEdit* boxOf(const std::string& name) {
        const int i = kv::getdynactlbyname(name, defs().dc);
        if (i == 0) return nullptr;
        editor().ShowFrame(defs().dc[i].tabname);
        return editor().controls().txtValue(defs().dc[i].txtValue);
    }
    std::string stored(const std::string& name) {
        std::string v;
        defs().getparamvalue(name, v, 1, 1);
        return v;
    }
    // The value of name's record in a saved parameter file; nullopt when it has none.
    std::optional<std::string> savedValue(const std::string& name) {
        const auto path = (fx().programDir() / "typed.prm").string();
        fx().ui.fileAnswers.push_back(path);
        files().mnuSave_Click();
        const std::string bytes = kvtest::readBytes(path);
        const auto form = kv::prm::recordFormFor(fx().app->shell().product_display_name);
        const std::size_t len = kv::prm::recordLength(form);
        for (std::size_t at = len; at + len <= bytes.size(); at += len) {
            const auto rec = kv::prm::decodeRecord(std::string_view(bytes).substr(at, len), form);
            if (kv::trimBlanks(rec.name) == name) return std::string(kv::trimBlanks(rec.value));
        }
        return std::nullopt;
    }

private slots:
    void init() { fx_ = std::make_unique<OnlineFixture>(); }
    void cleanup() { fx_.reset(); }

    void everyBoxShowsItsValueFromTheFirstCharacter_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("script");
        const auto models = shelltest::sampleModels();
        QVERIFY(models.size() >= 8);
        for (const auto& m : models)
            QTest::newRow(m.name.c_str()) << QString::fromStdString(m.name) << QString::fromStdString(m.script);
    }
    void everyBoxShowsItsValueFromTheFirstCharacter() {
        QFETCH(QString, model);
        QFETCH(QString, script);
        QVERIFY(start(model.toStdString(), script.toStdString()));
        fx().sim.setStatus("S002", "1");

        // (a) Start-up: the model's default parameter file.
        int filled = 0;
        checkAllPages("start-up", filled);
        if (QTest::currentTestFailed()) return;

        // (b) "Load Parameters from File": values wider than the boxes.
        for (auto& d : defs().dc)
            if (fillable(d)) d.values.set(1, 1, "8765.4321");
        const auto file = (fx().programDir() / "wide.prm").string();
        fx().ui.fileAnswers.push_back(file);
        files().mnuSave_Click();
        for (auto& d : defs().dc)
            if (fillable(d)) d.values.set(1, 1, "0");
        fx().ui.fileAnswers.push_back(file);
        files().mnuOpen_Click();
        filled = 0;
        checkAllPages("load", filled);
        if (QTest::currentTestFailed()) return;
        QVERIFY(filled > 0);

        // (c) The full upload when going on-line: the replies' values come
        // padded to their field.
        for (const auto& d : defs().dc)
            if (fillable(d) && fx().sim.hasParam(d.name)) fx().sim.setValue(d.name, 1, 1, "1234.5678");
        fx().link_();
        QVERIFY(fx().tools().checked("mnuLive"));
        QVERIFY(fx().runUntilIdle());
        filled = 0;
        checkAllPages("upload", filled);
        if (QTest::currentTestFailed()) return;
        QVERIFY(filled > 0);

        // (d) "Get Page" on every page.
        for (int page = 1; page <= defs().fm.size(); ++page) {
            editor().selectTab(page);
            for (int i : pageParams(page))
                if (fx().sim.hasParam(defs().dc[i].name)) fx().sim.setValue(defs().dc[i].name, 1, 1, "5555.4444");
            editor().cmdRefreshPage_Click();
            int onPage = 0;
            checkPage("get page " + defs().fm[page].name, onPage);
            if (QTest::currentTestFailed()) return;
            for (int i : pageParams(page))
                if (defs().dc[i].txtValue > 0 && fx().sim.hasParam(defs().dc[i].name))
                    QCOMPARE(QString::fromStdString(std::string(kv::trimBlanks(stored(defs().dc[i].name)))),
                             QStringLiteral("5555.4444"));
        }
    }

    // Off-line and on-line: click, type, Enter; the table, the frame sent
    // and the saved file hold exactly what was typed.
    void aTypedValueIsWhatIsStoredSentAndSaved_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("online");
        struct Row {
            const char *model, *script, *param, *typed;
        };
        const Row rows[] = {
            {"RHT 300", "rht300.cfg", "P006", "5"},        // the Empty box once sent "0<blanks>5"
            {"RHT 300", "rht300.cfg", "P012", "2.5"},      // a decimal distance
            {"Torvale 200", "torv200.cfg", "P006", "7"},
            {"Sabrevane VQK500 Phase II", "vqk500p2.cfg", "P120", "7"},  // six points, the long records
            {"Sabrevane VQK500 Phase II", "vqk500p2.cfg", "P342", "READ"},  // an allowed text
        };
        for (const auto& r : rows)
            for (bool online : {false, true})
                QTest::newRow((std::string(r.model) + " " + r.param + (online ? " on-line" : " off-line")).c_str())
                    << r.model << r.script << r.param << r.typed << online;
    }
    void aTypedValueIsWhatIsStoredSentAndSaved() {
        QFETCH(QString, model);
        QFETCH(QString, script);
        QFETCH(QString, param);
        QFETCH(QString, typed);
        QFETCH(bool, online);
        QVERIFY(start(model.toStdString(), script.toStdString()));
        const std::string name = param.toStdString(), text = typed.toStdString();
        if (online) {
            fx().sim.setStatus("S002", "1");
            fx().link_();
            QVERIFY(fx().runUntilIdle());
            QVERIFY(fx().tools().checked("tlbRunCalToggle"));
        }
        QLineEdit* box = boxOf(name);
        QVERIFY(box);
        QVERIFY(!box->text().isEmpty());  // a value is there to be replaced
        const auto frames = fx().received().size();
        typeInto(box, typed);
        if (QTest::currentTestFailed()) return;

        QCOMPARE(QString::fromStdString(std::string(kv::trimBlanks(stored(name)))), typed);
        QCOMPARE(box->text(), typed);
        QVERIFY(!fx().app->paramsEditor()->flags().edit_pending);
        if (online) {
            // One write, carrying the typed text as its value field.
            std::vector<std::string> writes;
            const auto r = fx().received();
            for (std::size_t k = frames; k < r.size(); ++k)
                if (r[k].rfind("\\11\\" + name + "\\", 0) == 0) writes.push_back(r[k]);
            QCOMPARE(writes.size(), std::size_t(1));
            QVERIFY2(writes[0].size() > text.size() + 2 &&
                         writes[0].compare(writes[0].size() - text.size() - 2, text.size() + 2, "\\" + text + "\\") == 0,
                     writes[0].c_str());
            QCOMPARE(fx().sim.value(name), text);
            fx().link_();  // off-line, to save
            QVERIFY(!fx().tools().checked("mnuLive"));
        }
        QCOMPARE(savedValue(name), std::optional<std::string>(text));
    }

    // Typed into P120 of the VQK 500, then another page's tab: the typed
    // value is committed and sent. A click on the tab strip moves the focus
    // first (the box's focus loss commits, then the page changes); a tab
    // chosen while the box keeps the focus is refused with "Parameter has
    // been changed." and commits the value.
    void anotherTabCommitsTheTypedValue_data() {
        QTest::addColumn<bool>("click");
        QTest::newRow("click on the tab strip") << true;
        QTest::newRow("tab chosen, focus kept") << false;
    }
    void anotherTabCommitsTheTypedValue() {
        QFETCH(bool, click);
        QVERIFY(start("Sabrevane VQK500 Phase II", "vqk500p2.cfg"));
        fx().sim.setStatus("S002", "1");
        fx().link_();
        QVERIFY(fx().runUntilIdle());
        QLineEdit* box = boxOf("P120");
        QVERIFY(box);
        const int page = fx().app->paramsEditor()->flags().cur_tab;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QTest::keyClicks(box, "7");
        QVERIFY(fx().app->paramsEditor()->flags().edit_pending);
        QTabBar* tabs = editor().tabProps();
        const int other = page == 1 ? 1 : 0;  // a tab index other than the page's
        if (click) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
        else tabs->setCurrentIndex(other);
        fx().app->pump().waitFor(100);
        QCOMPARE(fx().sim.value("P120"), std::string("7"));
        QCOMPARE(std::string(kv::trimBlanks(stored("P120"))), std::string("7"));
        QVERIFY(!fx().app->paramsEditor()->flags().edit_pending);
        if (!click) {
            QVERIFY(fx().sawStatus(frmParams::kParameterChanged));
            QCOMPARE(int(fx().app->paramsEditor()->flags().cur_tab), page);
        }
    }

    // RHT 300 in feet, Measurement Setting 3 emptied and Enter: refused as
    // not numerical, and the value comes back on the screen.
    void anEmptiedRangedBoxIsRefusedAndShowsItsValueAgain_data() {
        QTest::addColumn<bool>("endThenBackspaces");
        QTest::newRow("selected text deleted") << false;
        QTest::newRow("End and Backspace until empty") << true;
    }
    void anEmptiedRangedBoxIsRefusedAndShowsItsValueAgain() {
        QFETCH(bool, endThenBackspaces);
        QVERIFY(start("RHT 300", "rht300.cfg"));
        const int p005 = kv::getdynactlbyname("P005", defs().dc);
        editor().ShowFrame(defs().dc[p005].tabname);
        QComboBox* units = editor().controls().cmbValue(defs().dc[p005].cmbValue);
        const int ft = units->findText(QStringLiteral("ft"));
        units->setFocus(Qt::MouseFocusReason);
        units->setCurrentIndex(ft);
        emit units->activated(ft);
        QCOMPARE(editor().values().curUnits(), std::string("ft"));
        QLineEdit* box = boxOf("P012");
        const QString before = box->text();
        QVERIFY(!before.isEmpty());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        if (endThenBackspaces) {
            QTest::keyClick(box, Qt::Key_End);
            for (int k = 0; k < 25; ++k) QTest::keyClick(box, Qt::Key_Backspace);
        } else {
            QTest::keyClick(box, Qt::Key_Backspace);
        }
        QVERIFY(box->text().isEmpty());
        QTest::keyClick(box, Qt::Key_Return);
        fx().app->pump().waitFor(100);
        const auto* refusal =
            fx().shownBox("The only acceptable values for P012 are numerical ones !\rPlease try again !");
        QVERIFY(refusal);
        QCOMPARE(refusal->title, std::string("Error"));
        QCOMPARE(box->text(), before);
        QCOMPARE(kv::fromAnsi(std::string(kv::trimBlanks(stored("P012")))), before);
        QVERIFY(box->hasFocus());
        QCOMPARE(box->selectedText(), before);  // typing replaces it again
    }

    // Every value is shown whole: on every page of every sample model, each
    // value box holding its widest text (a long number, a long negative
    // number, for a length the same in millimetres, an allowed text) shows
    // it from its first to its last character, the page keeping its layout.
    // Then a value longer than any the box has room for, typed or the
    // result of a change of units, gets its room at once.
    void everyValueIsShownWhole_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("script");
        for (const auto& m : shelltest::sampleModels())
            QTest::newRow(m.name.c_str()) << QString::fromStdString(m.name) << QString::fromStdString(m.script);
    }
    void everyValueIsShownWhole() {
        QFETCH(QString, model);
        QFETCH(QString, script);
        QVERIFY(start(model.toStdString(), script.toStdString()));
        frmParams& w = editor();
        // The widest text of each value box's parameter, at every point and mark.
        int set = 0;
        for (auto& d : defs().dc) {
            if (d.type != 1) continue;
            std::vector<std::string> texts = {"12345.678", "-1234.5678"};
            if (kv::editor::IsLengthUnit(std::string(kv::trimBlanks(d.units)))) texts.push_back("12345678.000");
            if (d.validation_type == 3 || d.validation_type == 4)
                for (const auto& t : kv::editor::SplitAllowedTexts(d.validation_string)) texts.push_back(t);
            const QFontMetrics fm(w.font());
            std::string widest;
            for (const auto& t : texts)
                if (fm.horizontalAdvance(kv::fromAnsi(t)) > fm.horizontalAdvance(kv::fromAnsi(widest))) widest = t;
            for (int p = 1; p <= std::max<int>(1, d.nr_of_points); ++p)
                for (int m = 1; m <= std::max<int>(1, d.nr_of_marks); ++m) d.values.set(p, m, widest);
            ++set;
        }
        QVERIFY(set > 0);
        int boxes = 0;
        QStringList problems;
        for (int page = 1; page <= defs().fm.size(); ++page) {
            w.selectTab(page);
            const QString where = QString::fromStdString(defs().fm[page].name);
            for (int n = 1; n <= w.controls().count(kv::kTxtValue); ++n) {
                QLineEdit* b = w.controls().txtValue(n);
                if (!b || !b->isVisible()) continue;
                ++boxes;
                if (!shownWhole(b)) problems << QStringLiteral("%1: \"%2\" cut in a box %3 px wide").arg(where, b->text()).arg(b->width());
            }
            for (const QString& p : kv::test::checkLayout(&w)) problems << where + QStringLiteral(": ") + p;
        }
        QVERIFY(boxes > 0);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The measured cases: 7.25 m shown in mm, and values typed longer than
    // the box: each shown whole at once and after its commit.
    void longerValuesGetTheirRoom_data() {
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("typed");
        QTest::newRow("12345.678") << "P006" << "12345.678";
        QTest::newRow("-1234.5678") << "P832" << "-1234.5678";
        QTest::newRow("7.25 m in mm") << "P006" << "";
    }
    void longerValuesGetTheirRoom() {
        QFETCH(QString, param);
        QFETCH(QString, typed);
        QVERIFY(start("Torvale 200", "torv200.cfg"));
        QLineEdit* box = boxOf(param.toStdString());
        QVERIFY(box);
        if (typed.isEmpty()) {
            typeInto(box, QStringLiteral("7.25"));
            const int p005 = kv::getdynactlbyname("P005", defs().dc);
            editor().ShowFrame(defs().dc[p005].tabname);
            QComboBox* units = editor().controls().cmbValue(defs().dc[p005].cmbValue);
            const int mm = units->findText(QStringLiteral("mm"));
            QVERIFY(mm >= 0);
            units->setFocus(Qt::MouseFocusReason);
            units->setCurrentIndex(mm);
            emit units->activated(mm);
            QCOMPARE(editor().values().curUnits(), std::string("mm"));
            box = boxOf("P006");
            QCOMPARE(box->text(), QStringLiteral("7250.000"));
            QVERIFY2(shownWhole(box), qPrintable(box->text()));
            return;
        }
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        for (const QChar c : typed) {
            QTest::keyClick(box, c.toLatin1());
            QVERIFY2(shownWhole(box), qPrintable(box->text()));
        }
        QCOMPARE(box->text(), typed);
        QTest::keyClick(box, Qt::Key_Return);
        fx().app->pump().waitFor(100);
        // Stored, or refused (out of range) and shown as before: whole.
        box = boxOf(param.toStdString());
        QVERIFY2(shownWhole(box), qPrintable(box->text()));
        QVERIFY(kv::test::checkLayout(&editor()).isEmpty());
    }

    // A commit refused on the focus loss a tab's click causes (off-line a
    // value out of its range; on-line the instrument in Run mode): the old
    // tab stays selected and the box keeps the focus with its value back,
    // selected. A second click, nothing typed, changes the page.
    void aRefusedCommitKeepsItsPage_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("off-line, out of range") << false << "Acceptable values between 0 and 99.999 ! ";
        QTest::newRow("on-line in Run mode") << true << kv::editor::ParamCommit::kProgramModeNeeded;
    }
    void aRefusedCommitKeepsItsPage() {
        QFETCH(bool, online);
        QFETCH(QString, refusal);
        QVERIFY(start("RHT 300", "rht300.cfg"));
        if (online) {
            fx().link_();
            QVERIFY(fx().runUntilIdle());
            QVERIFY(fx().tools().checked("mnuLive"));
            // Going on-line leaves the instrument in program mode: back to Run.
            if (fx().tools().checked("tlbRunCalToggle")) fx().main()->barMain_Click("tlbRunCalToggle");
            QVERIFY(fx().runUntilIdle());
            QVERIFY(!fx().tools().checked("tlbRunCalToggle"));
        }
        QLineEdit* box = boxOf("P012");
        QVERIFY(box);
        const QString before = box->text();
        const int page = fx().app->paramsEditor()->flags().cur_tab;
        const auto frames = fx().received().size();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QTest::keyClicks(box, "500");
        QTabBar* tabs = editor().tabProps();
        const int other = page == 1 ? 1 : 0;
        // The refusal's box takes the activation from the main window while
        // it is up, as a real one does; the window is active again after.
        fx().ui.whileOpen[refusal.toStdString()] = [] { QApplication::setActiveWindow(nullptr); };
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
        QApplication::setActiveWindow(fx().main());
        fx().app->pump().waitFor(100);
        QVERIFY(fx().shownBox(refusal.toStdString()));
        QCOMPARE(int(fx().app->paramsEditor()->flags().cur_tab), page);
        QCOMPARE(tabs->currentIndex(), page - 1);
        QCOMPARE(editor().controls().txtValue(defs().dc[kv::getdynactlbyname("P012", defs().dc)].txtValue), box);
        QCOMPARE(box->text(), before);
        QVERIFY(box->hasFocus());
        QCOMPARE(box->selectedText(), before);
        QCOMPARE(kv::fromAnsi(std::string(kv::trimBlanks(stored("P012")))), before);
        for (std::size_t k = frames; k < fx().received().size(); ++k)
            QVERIFY2(fx().received()[k].find("P012") == std::string::npos, fx().received()[k].c_str());
        // Nothing typed now: the click changes the page.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
        fx().app->pump().waitFor(100);
        QCOMPARE(int(fx().app->paramsEditor()->flags().cur_tab), other + 1);
    }

    // A click on the text part of an option list opens its list, as a click
    // on its arrow does.
    void aClickAnywhereOnAnOptionListOpensIt() {
        QVERIFY(start("RHT 300", "rht300.cfg"));
        const int p001 = kv::getdynactlbyname("P001", defs().dc);
        editor().ShowFrame(defs().dc[p001].tabname);
        QComboBox* list = editor().controls().cmbValue(defs().dc[p001].cmbValue);
        QVERIFY(list && list->lineEdit());
        QVERIFY(!list->view()->isVisible());
        // Through the window, as the pointer clicks: the press and the
        // release of the click.
        QWidget* window = list->window();
        QApplication::setActiveWindow(window);
        const QPoint at = list->lineEdit()->mapTo(window, QPoint(8, list->lineEdit()->height() / 2));
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        QVERIFY(list->view()->isVisible());
        list->hidePopup();
        QVERIFY(list->hasFocus() || list->lineEdit()->hasFocus());
        QVERIFY(!fx().app->paramsEditor()->flags().edit_pending);
    }

    // "Find Parameter" with 201: the editor is the active window on that
    // page, the box has the focus with its whole text selected.
    void findParameterLeavesTheFocusVisiblyOnTheBox() {
        QVERIFY(start("RHT 300", "rht300.cfg"));
        fx().main()->barMain_Click("tlbFindParam");
        auto* finder = editor().findParamDialog();
        QVERIFY(finder && finder->isVisible());
        finder->txtParamNum()->setText(QStringLiteral("201"));
        QTest::keyClick(finder->txtParamNum(), Qt::Key_Return);
        QVERIFY(!finder->isVisible());
        const int i = kv::getdynactlbyname("P201", defs().dc);
        QVERIFY(i > 0);
        QCOMPARE(defs().fm[fx().app->paramsEditor()->flags().cur_tab].name, defs().dc[i].tabname);
        QLineEdit* box = editor().controls().txtValue(defs().dc[i].txtValue);
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowActive(fx().main()));
        QCOMPARE(QApplication::focusWidget(), box);
        auto* sub = qobject_cast<QMdiSubWindow*>(editor().parentWidget());
        QVERIFY(sub && sub->mdiArea()->activeSubWindow() == sub);
        QVERIFY(!box->text().isEmpty());
        QCOMPARE(box->selectedText(), box->text());
        QCOMPARE(box->cursorPosition(), 0);
    }
};

QTEST_MAIN(ShellEditorScreenTest)
#include "shell_editor_screen_test.moc"
