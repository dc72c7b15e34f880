// The parameter editor window, offscreen, on the sample Phase II model:
// load (script with progress, then cache), tabs and pages, pixel places and
// focus order, point and mark picking, replies, page changes, the Global
// Index, Close, and a screenshot of two pages.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <filesystem>
#include <memory>

#include "Windows1252.h"
#include "ErrorReporter.h"
#include "CommitTestSupport.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "Screenshots.h"
#include "TempFolder.h"
#include "UserInteraction.h"
#include "DefinitionCache.h"

using namespace kv;
using namespace kv::editor;
namespace fs = std::filesystem;

namespace {

fs::path dataDir() {
    const QByteArray env = qgetenv("KV_DATA_DIR");
    return env.isEmpty() ? fs::path(KV_SOURCE_DIR) / "data" : fs::path(env.toStdString());
}

// One editor on its own copy of the sample model.
struct Editor {
    Definitions defs;
    EditorFlags flags;
    RecordingEditorHost host;
    ScriptedUserInteraction ui;
    int progressSteps = 0;
    int rangeMax = 0;
    bool splashWarned = false;
    bool splashUnloaded = false;
    // The link's shared flags (no_send, getall_warned), for the editors that
    // are given a link.
    kv::editor::test::FakeEditorLink link;
    std::unique_ptr<frmParams> w;

    Editor(const fs::path& dir, const std::string& cfg = "vqk500p2.cfg",
           const std::string& display = "Sabrevane VQK500 Phase II", bool withLink = false) {
        defs.decsep.win_dec_separator = ".";
        frmParams::Context ctx{defs, flags, host, ui, cfg, display, "vqk500p2.hlp", {}, {}, dir, nullptr};
        if (withLink) ctx.link = &link;
        ctx.splash.showWarning = [this] { splashWarned = true; };
        ctx.splash.progress.setRange = [this](int maximum, int) { rangeMax = maximum; };
        ctx.splash.progress.SetProgres = [this](int) { ++progressSteps; };
        ctx.splash.unload = [this] { splashUnloaded = true; };
        w = std::make_unique<frmParams>(std::move(ctx));
        link.w = w.get();
        link.host = &host;
    }
    int param(const char* name) const { return getdynactlbyname(name, defs.dc); }
    const DynaControl& d(const char* name) const { return defs.dc[param(name)]; }
    int page(const char* name) const { return getframebyname(name, defs.fm); }
    // A user's pick in a list: the selection and its activated signal.
    static void userPick(QComboBox* c, int position) {
        c->setCurrentIndex(position);
        emit c->activated(position);
    }
    // A user's click on a tab.
    void userTab(const char* name) { w->tabProps()->setCurrentIndex(page(name) - 1); }
};

} // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

private:
    kvtest::TempFolder tmp_;
    fs::path dir_;

    std::unique_ptr<Editor> loaded(bool withLink = false) {
        auto e = std::make_unique<Editor>(dir_, "vqk500p2.cfg", "Sabrevane VQK500 Phase II", withLink);
        if (!e->w->load()) return nullptr;
        return e;
    }

private slots:
    void initTestCase() {
        dir_ = tmp_.path();
        for (const char* f : {"vqk500p2.cfg", "rht300.cfg", "tank.bmp", "vessel.bmp"})
            fs::copy_file(dataDir() / f, dir_ / f);
        // The cache counts as newer only in a later second than the script.
        for (const char* f : {"vqk500p2.cfg", "rht300.cfg"})
            fs::last_write_time(dir_ / f, fs::file_time_type::clock::now() - std::chrono::seconds(30));
    }

    void loadsFromScriptThenFromCache() {
        {
            Editor e(dir_, "vqk500p2.cfg", "Sabrevane VQK500 Phase II", true);
            e.link.getall = true;  // advised before: a load clears it
            QVERIFY(e.w->load());
            QCOMPARE(int(e.w->loadedFrom()), int(frmParams::Source::Script));
            QVERIFY(e.w->cacheWritten());
            QVERIFY(fs::exists(dir_ / "vqk500p2.bin"));
            QVERIFY(e.splashWarned);
            QVERIFY(e.splashUnloaded);
            QCOMPARE(e.progressSteps, e.defs.dc.size());
            QVERIFY(e.progressSteps > 300);
            QCOMPARE(e.w->tabProps()->count(), e.defs.fm.size());
            QCOMPARE(e.w->pages().frameCount(), e.defs.fm.size());
            for (int i = 1; i <= e.defs.fm.size(); ++i)
                QCOMPARE(e.w->tabProps()->tabText(i - 1), fromAnsi(e.defs.fm[i].name));
            QCOMPARE(e.w->tabProps()->currentIndex(), 0);
            QCOMPARE(int(e.flags.cur_tab), 1);
            QCOMPARE(e.host.caption, std::string("Tolvane Kavelin Plus - VQK 500"));
            QVERIFY(e.host.window_flags[0]);
            QVERIFY(!e.link.getall);
            QCOMPARE(e.w->button("cmdRefreshAll")->font().bold(), false);
            QCOMPARE(e.w->windowTitle(), QStringLiteral("Instrument Parameters Display/Edit"));
            // First page built, its first value control an option list.
            QCOMPARE(int(e.flags.first_value_kind), 2);
            QVERIFY(e.w->controls().cmbValue(1) != nullptr);
            QCOMPARE(e.d("P001").cmbValue, int16_t(1));
            // Pictures and labels on their pages, each picture at its own size.
            QCOMPARE(int(e.w->pictures().pbPicture().size()), 3);
            QLabel* tank = e.w->pictures().pbPicture()[1];
            QVERIFY(tank);
            QCOMPARE(tank->parentWidget(), e.w->pages().frame(e.page("Basic Setup")));
            QPixmap pm;
            QVERIFY(pm.load(QString::fromStdString((dir_ / "tank.bmp").string())));
            QCOMPARE(tank->size(), pm.size());
            // Its design row; its column moves right with the value boxes
            // left of it, which have room for their values in millimetres.
            QCOMPARE(tank->y(), 227);
            QVERIFY(tank->x() >= 410);
            QCOMPARE(e.w->pictures().pbPicture()[2]->parentWidget(), e.w->pages().frame(e.page("Volume")));
            QLabel* l1 = e.w->pictures().lbLabel()[1];
            QLabel* l2 = e.w->pictures().lbLabel()[2];
            QVERIFY(l1 && l2);
            QCOMPARE(l1->parentWidget(), e.w->pages().frame(e.page("Basic Setup")));
            QCOMPARE(l2->parentWidget(), e.w->pages().frame(e.page("Test")));
            QCOMPARE(l1->text(), QStringLiteral("Single point: one transducer serves the point"));
            QCOMPARE(l1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
            QCOMPARE(l2->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        }
        {
            // A restart reads the cache, without progress steps, to the same pages.
            Editor e(dir_);
            QVERIFY(e.w->load());
            QCOMPARE(int(e.w->loadedFrom()), int(frmParams::Source::Cache));
            QVERIFY(!e.w->cacheWritten());
            QCOMPARE(e.progressSteps, 0);
            QCOMPARE(e.w->tabProps()->count(), e.defs.fm.size());
            QVERIFY(e.w->pictures().pbPicture()[1] && e.w->pictures().lbLabel()[2]);
            QCOMPARE(e.w->pictures().lbLabel()[1]->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        }
    }

    void missingScriptEndsTheLoad() {
        Editor e(dir_, "nosuch.cfg");
        QVERIFY(!e.w->load());
        // The box names the file it looked for.
        QCOMPARE(e.ui.shown.back().text, std::string(frmParams::kNoDefinitions) + "\n\nThe definition script " +
                                             (dir_ / "nosuch.cfg").string() + " is missing.");
        QCOMPARE(e.ui.shown.back().title, std::string("Kavelin Plus"));
        QVERIFY(e.splashUnloaded);
        QVERIFY(!e.host.window_flags[0]);
    }

    void smallScreenLayout() {
        // A model whose pages fit the shrunk tab strip: the buttons at 5995
        // twips, 308 high; the window keeps them whole.
        Editor e(dir_, "rht300.cfg", "RHT 300");
        e.defs.decsep.screen_height = 599;
        QVERIFY(e.w->load());
        QCOMPARE(e.w->button("cmdCancel")->geometry(), QRect(399, 400, 77, 21));
        QVERIFY(e.w->height() > e.w->button("cmdCancel")->geometry().bottom());
        QVERIFY(e.w->height() < 450);
        auto* body = e.w->findChild<QFrame*>(QStringLiteral("tabPropsClientArea"));
        QVERIFY(body);
        QVERIFY(body->geometry().bottom() < e.w->button("cmdCancel")->geometry().top());
        Editor big(dir_, "rht300.cfg", "RHT 300");
        big.defs.decsep.screen_height = 600;
        QVERIFY(big.w->load());
        QCOMPARE(big.w->button("cmdCancel")->geometry(), QRect(399, 493, 77, 29));

        // A page whose label lies below the shrunk strip (the Phase II
        // model's "Basic Setup"): the strip grows to hold it, and the buttons
        // keep their distance below it.
        Editor tall(dir_);
        tall.defs.decsep.screen_height = 599;
        QVERIFY(tall.w->load());
        auto* tallBody = tall.w->findChild<QFrame*>(QStringLiteral("tabPropsClientArea"));
        QVERIFY(tallBody);
        QLabel* label = tall.w->pictures().lbLabel()[1];
        QVERIFY(label);
        QVERIFY(label->parentWidget()->rect().contains(label->geometry()));
        const QRect cancel = tall.w->button("cmdCancel")->geometry();
        QCOMPARE(cancel.size(), QSize(77, 21));
        QCOMPARE(cancel.top() - (tallBody->geometry().bottom() + 1), 400 - 383);
        QVERIFY(tall.w->height() > cancel.bottom());
    }

    void pixelPlacesAndFocusOrder() {
        auto e = loaded();
        QVERIFY(e);
        // P001 at 120, 240 twips: one point, one mark, an option list.
        // The description ends kFitGap before its auto-refresh box.
        QCOMPARE(e->w->controls().lblDescription(1)->geometry(), QRect(8, 19, 161 - kFitGap - 8, 15));
        QCOMPARE(e->w->controls().chkAuto(1)->geometry(),
                 QRect(161, 19, std::max(13, e->w->controls().chkAuto(1)->minimumSizeHint().width()), 15));
        QCOMPARE(e->w->controls().cmbValue(1)->geometry(), QRect(181, 16, 191, 21));
        QCOMPARE(e->w->controls().lblUnits(1)->geometry(), QRect(239, 19, 154, 13));
        // P003: a point list, the option list one list further right.
        QCOMPARE(e->w->controls().cmbPoint(1)->geometry(), QRect(181, 72, 41, 21));
        QCOMPARE(e->w->controls().cmbValue(3)->geometry(), QRect(229, 72, 191, 21));
        // The page container lies in the tab strip's client area.
        QWidget* page = e->w->pages().frame(1);
        QVERIFY(page->isVisibleTo(e->w.get()));
        QVERIFY(page->mapTo(e->w.get(), QPoint(0, 0)).y() > e->w->tabProps()->geometry().bottom());
        // Focus order: table order, and within a parameter box, lists, value.
        std::vector<QWidget*> expected = {
            e->w->controls().chkAuto(1), e->w->controls().cmbValue(1), e->w->controls().chkAuto(2), e->w->controls().cmbValue(2), e->w->controls().chkAuto(3),
            e->w->controls().cmbPoint(1), e->w->controls().cmbValue(3), e->w->controls().chkAuto(4), e->w->controls().cmbValue(4), e->w->controls().chkAuto(5),
            e->w->controls().cmbValue(5), e->w->controls().chkAuto(6), e->w->controls().cmbPoint(2), e->w->controls().txtValue(1), e->w->controls().chkAuto(7),
            e->w->controls().cmbPoint(3), e->w->controls().txtValue(2), e->w->controls().txtValue(3), e->w->controls().txtValue(4), e->w->controls().chkAuto(8),
            e->w->controls().cmbValue(6)};
        std::vector<QWidget*> chain;
        QWidget* start = e->w->controls().chkAuto(1);
        QWidget* w = start;
        do {
            if (w->parentWidget() == page && (w->focusPolicy() & Qt::TabFocus)) chain.push_back(w);
            w = w->nextInFocusChain();
        } while (w && w != start);
        QCOMPARE(chain.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) QVERIFY2(chain[k] == expected[k], qPrintable(QString::number(k)));
        // The records name exactly the controls made.
        QCOMPARE(FindDynaStruct(2, kTxtValue, e->defs.dc), e->param("P007"));
        QCOMPARE(e->d("P008").chkAuto, int16_t(0));
    }

    void pickingPointsAndMarksShowsStoredValues() {
        auto e = loaded(true);
        QVERIFY(e);
        auto& dc = e->defs.dc;
        dc[e->param("P006")].values.set(1, 1, "4.5");
        dc[e->param("P006")].values.set(2, 1, "7.25");
        dc[e->param("P003")].values.set(1, 1, "1");
        dc[e->param("P003")].values.set(2, 1, "3");
        e->w->values().UpdateControls();
        const DynaControl& p6 = e->d("P006");
        QLineEdit* t = e->w->controls().txtValue(p6.txtValue);
        QCOMPARE(t->text(), QStringLiteral("4.5"));
        Editor::userPick(e->w->controls().cmbPoint(p6.cmbPoint), 1);
        QCOMPARE(t->text(), QStringLiteral("7.25"));
        // An option parameter: the point pick selects the stored option, and
        // that program-made selection is no choice to commit: on-line,
        // nothing is written.
        e->host.isOnline = true;
        const DynaControl& p3 = e->d("P003");
        QComboBox* v = e->w->controls().cmbValue(p3.cmbValue);
        QCOMPARE(v->currentText(), QStringLiteral("Slow"));
        Editor::userPick(e->w->controls().cmbPoint(p3.cmbPoint), 1);
        QCOMPARE(v->currentText(), QStringLiteral("Fast"));
        QVERIFY(e->link.writes.empty());
        QVERIFY(!e->flags.ignore_value_click);
        QVERIFY(!e->link.no_send);
        QVERIFY(!e->host.param_xfr_in_progress);
        // A user's choice right after is his: written for the point shown.
        Editor::userPick(v, 0);
        QCOMPARE(int(e->link.writes.size()), 1);
        QCOMPARE(std::string(trimBlanks(e->link.writes[0].name)), std::string("P003"));
        QCOMPARE(int(e->link.writes[0].point), 2);
        QCOMPARE(v->currentText(), QStringLiteral("Slow"));
        e->host.isOnline = false;

        // While a point list has the focus the model's help file is current.
        e->w->showEditor();
        QApplication::setActiveWindow(e->w.get());
        e->w->controls().cmbPoint(p3.cmbPoint)->setFocus();
        QApplication::processEvents();
        if (e->w->controls().cmbPoint(p3.cmbPoint)->hasFocus()) {
            QCOMPARE(e->host.helpFile, std::string("vqk500p2.hlp"));
            e->w->button("cmdHelp")->setFocus();
            QApplication::processEvents();
            QCOMPARE(e->host.helpFile, std::string("kv.hlp"));
        }

        // Marks: the Volume page's breakpoints.
        e->w->ShowFrame("Volume");
        QCOMPARE(int(e->flags.cur_tab), e->page("Volume"));
        auto& p56 = dc[e->param("P056")];
        p56.values.set(1, 5, "12.5");
        QComboBox* marks = e->w->controls().cmbMark(p56.cmbMark);
        QVERIFY(marks);
        QCOMPARE(marks->count(), 32);
        Editor::userPick(marks, 4);
        QCOMPARE(e->w->controls().txtValue(p56.txtValue)->text(), QStringLiteral("12.5"));
        QVERIFY(!e->host.param_xfr_in_progress);
        // UpdateControls returns the lists to their first entry.
        e->w->values().UpdateControls();
        QCOMPARE(marks->currentIndex(), 0);
    }

    void repliesAreCheckedAgainstTheShownPoint() {
        auto e = loaded();
        QVERIFY(e);
        const int i = e->param("P006");
        auto& d = e->defs.dc[i];
        QLineEdit* t = e->w->controls().txtValue(d.txtValue);
        d.values.set(1, 1, "3");
        d.values.set(2, 1, "9");
        // A reply for point 2 while point 1 is on display.
        e->w->values().UpdateControl(i, 2, 1);
        QVERIFY(e->host.sawStatus("Parameter change not accepted!"));
        QCOMPARE(e->ui.beeps, 1);
        QVERIFY(e->flags.change_rejected);
        QCOMPARE(t->text(), QStringLiteral(""));
        // The matching reply shows the value and clears the verdict.
        e->w->values().UpdateControl(i, 1, 1);
        QVERIFY(!e->flags.change_rejected);
        QCOMPARE(t->text(), QStringLiteral("3"));
        // After the keep-alive, a reply goes unchecked and consumes the flag.
        e->host.keepalive_sent = true;
        e->w->values().UpdateControl(i, 2, 1);
        QVERIFY(!e->flags.change_rejected);
        QVERIFY(!e->host.keepalive_sent);
        // During a page transfer nothing is rejected.
        e->flags.page_xfer_active = true;
        e->w->values().UpdateControl(i, 2, 1);
        QVERIFY(!e->flags.change_rejected);
        e->flags.page_xfer_active = false;
        // An option value that is not a number empties the list and leaves no
        // flag to swallow the user's next choice.
        const int o = e->param("P001");
        e->defs.dc[o].values.set(1, 1, "abc");
        e->w->values().UpdateControl(o, 1, 1);
        QComboBox* v = e->w->controls().cmbValue(e->defs.dc[o].cmbValue);
        QCOMPARE(v->currentIndex(), -1);
        QCOMPARE(v->currentText(), QStringLiteral(""));
        QVERIFY(!e->flags.ignore_value_click);
        // A pending breakpoint write is answered only by the breakpoint reply.
        e->flags.tvt_update = true;
        e->w->values().UpdateControl(i, 1, 1);
        QVERIFY(e->flags.tvt_update);
    }

    void pageChangesAndRefusals() {
        auto e = loaded();
        QVERIFY(e);
        e->w->showEditor();
        // A transfer in flight keeps the page.
        e->host.param_xfr_in_progress = true;
        e->userTab("Volume");
        QCOMPARE(e->w->tabProps()->currentIndex(), 0);
        QCOMPARE(int(e->flags.cur_tab), 1);
        QVERIFY(e->host.sawStatus("Data transfer in progress - please wait..."));
        e->host.param_xfr_in_progress = false;
        // An uncommitted edit keeps the page and commits the value typed
        // into the box that last had the focus.
        const DynaControl& p6 = e->d("P006");
        QLineEdit* box = e->w->controls().txtValue(p6.txtValue);
        box->setText(QStringLiteral("3.25"));
        e->flags.focus_index = p6.txtValue;
        e->flags.edit_pending = true;
        e->userTab("Volume");
        QCOMPARE(e->w->tabProps()->currentIndex(), 0);
        QVERIFY(e->host.sawStatus("Parameter has been changed."));
        QCOMPARE(std::string(trimBlanks(p6.values.get(1, 1))), std::string("3.25"));
        QVERIFY(!e->flags.edit_pending);
        // Accepted: the new page is built, the old controls are gone.
        e->userTab("Volume");
        QCOMPARE(int(e->flags.cur_tab), e->page("Volume"));
        QVERIFY(e->w->pages().frame(e->page("Volume"))->isVisibleTo(e->w.get()));
        QVERIFY(!e->w->pages().frame(1)->isVisibleTo(e->w.get()));
        QCOMPARE(e->d("P001").cmbValue, int16_t(0));
        QVERIFY(e->d("P056").txtValue > 0);
        QVERIFY(!e->flags.building_page);
        // The page with no global index hides the frame.
        e->userTab("Display");
        QVERIFY(!e->w->globalIndex().fGlobalIndex()->isVisibleTo(e->w.get()));
        // Rebuild while hidden: shown on "Basic Setup", built once.
        e->w->hideEditor();
        e->w->tabProps_Update();
        QVERIFY(e->w->editorVisible());
        QCOMPARE(int(e->flags.cur_tab), e->page("Basic Setup"));
        QCOMPARE(e->w->controls().count(kLblDescription), 10);
        QCOMPARE(e->w->pages().pageLayout().count(kLblDescription), 10);
    }

    void globalIndexWithAndWithoutMemory() {
        auto e = loaded();
        QVERIFY(e);
        e->w->showEditor();
        QComboBox* g = e->w->globalIndex().cmbGlobal();
        QVERIFY(e->w->globalIndex().fGlobalIndex()->isVisibleTo(e->w.get()));
        QCOMPARE(g->count(), 2);
        QCOMPARE(g->currentText(), QStringLiteral("1"));
        QCOMPARE(e->w->globalIndex().lblCaption()->text(), QStringLiteral("Point #"));
        // Choosing 2 moves every point list of the page.
        Editor::userPick(g, 1);
        for (int n = 1; n <= e->w->controls().count(kCmbPoint); ++n) QCOMPARE(e->w->controls().cmbPoint(n)->currentText(), QStringLiteral("2"));
        // Buttons: next at the top does nothing, previous goes back to 1.
        e->w->globalIndex().cmdNext_Click();
        QCOMPARE(g->currentText(), QStringLiteral("2"));
        e->w->globalIndex().cmdPrevious_Click();
        QCOMPARE(g->currentText(), QStringLiteral("1"));
        QCOMPARE(e->w->controls().cmbPoint(1)->currentText(), QStringLiteral("1"));
        // Typing: a letter is refused with a beep, "0" becomes "1".
        g->setFocus();
        const int beeps = e->ui.beeps;
        QTest::keyClick(g, Qt::Key_A);
        QCOMPARE(e->ui.beeps, beeps + 1);
        g->lineEdit()->clear();
        QTest::keyClick(g, Qt::Key_0);
        QCOMPARE(g->currentText(), QStringLiteral("1"));

        // Without "Memory" the next page starts at 1.
        Editor::userPick(g, 1);
        e->userTab("Relays");
        QCOMPARE(int(e->flags.remembered_index), 2);
        QCOMPARE(g->currentText(), QStringLiteral("1"));
        // With "Memory" the number carries over ...
        e->w->globalIndex().chkRememberIndex()->setChecked(true);
        Editor::userPick(g, 4);
        e->userTab("Fail-safe");  // count 2: too small for 5
        QCOMPARE(g->currentText(), QStringLiteral("1"));
        QVERIFY(!e->w->globalIndex().chkRememberIndex()->isChecked());
        QVERIFY(e->host.sawStatus("Index too large for this tab - turning off 'Memory'"));
        e->w->globalIndex().chkRememberIndex()->setChecked(true);
        Editor::userPick(g, 1);
        e->userTab("Relays");  // count 6
        QCOMPARE(g->currentText(), QStringLiteral("2"));
        QVERIFY(e->w->globalIndex().chkRememberIndex()->isChecked());
    }

    void closeHidesAndPageToolsShowAgain() {
        auto e = loaded();
        QVERIFY(e);
        e->w->showEditor();
        auto& other = e->defs.dc[e->param("P056")];
        other.autorefresh = -1;  // ticked on another page
        QCheckBox* box = e->w->controls().chkAuto(1);
        box->click();
        QCOMPARE(e->d("P001").autorefresh, int16_t(-1));
        e->w->button("cmdCancel")->click();
        QVERIFY(!e->w->editorVisible());
        QCOMPARE(e->d("P001").autorefresh, int16_t(0));
        QCOMPARE(other.autorefresh, int16_t(-1));
        // Closing from the title bar only hides too.
        e->w->showEditor();
        QVERIFY(!e->w->close());
        QVERIFY(!e->w->editorVisible());
        e->w->ShowFrame("Volume");
        QVERIFY(e->w->editorVisible());
        QCOMPARE(int(e->flags.cur_tab), e->page("Volume"));
        // Help: topic 40700 of the current help file.
        e->w->button("cmdHelp")->click();
        QCOMPARE(e->host.helpShown.back().second, 40700);
        // The transfer buttons start disabled and follow the link's state.
        QVERIFY(!e->w->button("cmdRefreshAll")->isEnabled());
        e->w->setToolEnabled("cmdRefreshPage", true);
        QVERIFY(e->w->button("cmdRefreshPage")->isEnabled());
        e->w->setToolEnabled("cmdRefreshPage", false);
        QVERIFY(!e->w->button("cmdRefreshPage")->isEnabled());
        e->w->setToolEnabled("cmdHelp", false);  // not a link-driven control
        QVERIFY(e->w->button("cmdHelp")->isEnabled());
        // At exit the window really closes.
        e->host.app_closing = true;
        QVERIFY(e->w->close());
    }

    void screenshotsOfTwoPagesHaveNoOverlaps() {
        auto e = loaded();
        QVERIFY(e);
        auto& dc = e->defs.dc;
        dc[e->param("P006")].values.set(1, 1, "12.000");
        dc[e->param("P007")].values.set(1, 1, "10.5");
        dc[e->param("P001")].values.set(1, 1, "1");
        e->w->values().UpdateControls();
        e->w->showEditor();
        for (const char* name : {"Basic Setup", "Volume"}) {
            e->w->ShowFrame(name);
            QApplication::processEvents();
            QWidget* page = e->w->pages().frame(e->page(name));
            // Inputs never overlap one another and lie inside their page.
            std::vector<QWidget*> inputs;
            for (int kind : {kChkAuto, kCmbPoint, kCmbMark, kCmbValue, kTxtValue})
                for (int n = 1; n <= e->w->controls().count(kind); ++n) inputs.push_back(e->w->controls().control(kind, n));
            for (std::size_t a = 0; a < inputs.size(); ++a) {
                QVERIFY(page->rect().contains(inputs[a]->geometry()));
                for (std::size_t b = a + 1; b < inputs.size(); ++b)
                    QVERIFY2(!inputs[a]->geometry().intersects(inputs[b]->geometry()),
                             qPrintable(inputs[a]->objectName() + " / " + inputs[b]->objectName()));
            }
            // The Global Index frame and its caption lie inside the window.
            QWidget* gi = e->w->globalIndex().fGlobalIndex();
            QVERIFY(e->w->rect().contains(gi->geometry()));
            QLabel* cap = e->w->globalIndex().lblCaption();
            QVERIFY(cap->fontMetrics().horizontalAdvance(cap->text()) <= cap->width());
            QVERIFY(gi->rect().contains(cap->geometry()));
            // Descriptions fit their labels.
            for (int n = 1; n <= e->w->controls().count(kLblDescription); ++n) {
                QLabel* l = e->w->controls().lblDescription(n);
                QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
            }
            const QString file =
                kvtest::screenshotPath(QStringLiteral("editor_page_%1.png").arg(QString::fromLatin1(name).replace(' ', '_')));
            QVERIFY(e->w->grab().save(file));
        }
    }
};

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
