// The echo-profile tools in the whole program, off-line: the vertical and
// horizontal views from the toolbar, the echo-profile file commands (save
// refused without a profile, a trio saved and loaded back into the views)
// and the reading monitor; the parameter editor's gauge follow-up and the
// vertical view's look-up of P740 in the editor.
#include "ShellAppFixture.h"

#include "ParamsEditorWindow.h"
#include "ShellEchoCommands.h"
#include "ShellSubsystems.h"
#include "StartupRules.h"

#include "views/Params.h"

#include "EchoStreams.h"
#include "VerticalEchoLogic.h"
#include "ChildWindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace kv::shell;
using namespace kv::echo;
using namespace kv::echo::test;
using shelltest::ShellAppFixture;

class ShellEchoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    ShellAppFixture& fx() { return *fx_; }
    ShellEchoCommands& echo() { return *fx_->app->subsystems()->echo(); }

    static constexpr const char* kUntouched = "untouched";

    // Types into the value box of name on its page (the view's mA gauge
    // caption set aside first), as the user would.
    void typeValue(VerticalEchoWindow& view, const std::string& name, const std::string& text) {
        auto* editor = fx().app->paramsEditor();
        const auto& defs = fx().app->defs();
        const int i = defs.getdynactlbyname(name);
        QVERIFY2(i > 0, name.c_str());
        editor->ShowFrame(defs.dc[i].tabname);
        const int box = defs.dc[i].txtValue;
        QVERIFY2(box > 0, name.c_str());
        // Only the follow-up may change the mA gauge from here on.
        view.LGmaOut->setCaption(kUntouched);
        editor->params().txtValue(box)->setText(QString::fromStdString(text));
    }

private slots:
    void init() {
        fx_ = std::make_unique<ShellAppFixture>();
        QCOMPARE(fx().start("RHT 300"), ShellApplication::Outcome::Running);
        QVERIFY(fx().app->subsystems()->echo());
    }
    void cleanup() { fx_.reset(); }

    void viewsFromTheToolbar() {
        auto& st = fx().app->link();
        fx().main()->barMain_Click("tlbVelmora");
        QVERIFY(echo().verticalViewOpen());
        QVERIFY(st.window_flags[kv::WF_VERT_ECHO]);
        QCOMPARE(echo().suite().vertical()->windowTitle(), QString("Echo Profile/Tank Mimic/mAmp Meter Displays"));
        // Off-line: the mA gauge says so.
        QCOMPARE(echo().suite().vertical()->LGmaOut->model().caption, std::string(" (off-line)"));
        fx().main()->barMain_Click("tlbVlmDetail");
        QVERIFY(echo().horizontalViewOpen());
        QVERIFY(st.window_flags[kv::WF_HORIZ_ECHO]);
        // Again: a fresh view.
        auto* first = echo().suite().vertical();
        fx().main()->barMain_Click("tlbVelmora");
        QVERIFY(echo().verticalViewOpen());
        QVERIFY(echo().suite().vertical() != first);
        // The reading monitor (its tool is an on-line one).
        echo().showReadingMonitor();
        QVERIFY(st.window_flags[kv::WF_READING_MONITOR]);
    }

    // On-line, a change of one of the values the gauges show updates the open
    // vertical view's gauges; other values, off-line or a closed view do not.
    void gaugeFollowUp_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("viewOpen");
        QTest::addColumn<bool>("updated");
        QTest::newRow("P006 on-line") << "P006" << true << true << true;
        QTest::newRow("P911 on-line") << "P911" << true << true << true;
        QTest::newRow("P923 on-line") << "P923" << true << true << true;
        QTest::newRow("other parameter") << "P740" << true << true << false;
        QTest::newRow("off-line") << "P006" << false << true << false;
        QTest::newRow("view closed") << "P006" << true << false << false;
    }
    void gaugeFollowUp() {
        QFETCH(QString, name);
        QFETCH(bool, online);
        QFETCH(bool, viewOpen);
        QFETCH(bool, updated);
        auto& st = fx().app->link();
        fx().main()->barMain_Click("tlbVelmora");
        auto* view = echo().suite().vertical();
        QVERIFY(view);
        if (!viewOpen) st.window_flags[kv::WF_VERT_ECHO] = false;
        // In program mode on-line the gauge says it is not in run mode.
        st.run_cal_mode = 1;
        fx().app->tools().setChecked("mnuLive", online);
        typeValue(*view, name.toStdString(), "5");
        const std::string expected = updated ? "(not in Run)" : kUntouched;
        QCOMPARE(view->LGmaOut->model().caption, expected);
        fx().app->tools().setChecked("mnuLive", false);
    }

    // "No" to the timed measurement's P740 warning: the editor comes up at
    // 50, 300 twips on P740's page, the view goes to the top left.
    void timedMeasureP740() {
        auto& st = fx().app->link();
        fx().main()->barMain_Click("tlbVelmora");
        auto* view = echo().suite().vertical();
        QVERIFY(view);
        auto* editor = fx().app->paramsEditor();
        QWidget* w = editor->window();
        QWidget* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
        frame->move(200, 150);
        st.inst_product_name = "RHT 300";
        const int i = fx().app->defs().getdynactlbyname("P740");
        QVERIFY(i > 0);
        fx().app->defs().dc[i].values.set(1, 1, "1");  // peripheral communications on
        fx().ui.answers = {kv::MsgResult::No};
        view->chkTimed->setChecked(true);
        QVERIFY(fx().ui.sawText(P740Warning("RHT 300")));
        QCOMPARE(frame->pos(), QPoint(twipsToPixels(50), twipsToPixels(300)));
        QVERIFY(editor->params().editorVisible());
        QCOMPARE(fx().app->defs().fm[fx().app->paramsEditor()->flags().cur_tab].name,
                 fx().app->defs().dc[i].tabname);
        QVERIFY(!view->chkTimed->isChecked());
    }

    // The echo views, the reading monitor and the Communication Monitor are
    // child windows in the main window's workspace, each in a frame at the
    // place its load gives it, with the title-bar buttons its design has;
    // closing one by its frame unloads it, and the main window's unload
    // takes them all (their open flags clear).
    void childWindowsInTheWorkspace() {
        auto& st = fx().app->link();
        MainWindow* main = fx().main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->barMain_Click("tlbVelmora");
        main->barMain_Click("tlbVlmDetail");
        echo().showReadingMonitor();
        main->barMain_Click("mnuCommMon");
        QApplication::processEvents();
        struct Child {
            const char* name;
            QPoint at;  // twips to pixels
            bool maximise;
            bool minimise;
            int flag;
        };
        const Child children[] = {
            {"frmVertEcho", {Px(50), Px(300)}, false, true, kv::WF_VERT_ECHO},
            {"frmHorizEcho", {Px(10), Px(10)}, true, true, kv::WF_HORIZ_ECHO},
            {"frmReading", {Px(60), Px(345)}, true, true, kv::WF_READING_MONITOR},
            {"", {Px(8400), Px(275)}, false, false, kv::WF_COMM_MONITOR},  // the Communication Monitor
        };
        const QRect room = main->mdiArea()->viewport()->rect();
        for (const Child& c : children) {
            QMdiSubWindow* frame = nullptr;
            for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
                if (s->widget() && s->widget()->objectName() == QString::fromLatin1(c.name) &&
                    (c.name[0] || s->windowTitle() == QStringLiteral("Communication Monitor")))
                    frame = s;
            QVERIFY2(frame, c.name);
            QVERIFY2(frame->isVisible(), c.name);
            // Its load's place, moved in as far as needed to lie in the
            // workspace (on a narrower screen the main window is narrower).
            const QPoint at(std::clamp(c.at.x(), 0, std::max(0, room.width() - frame->width())),
                            std::clamp(c.at.y(), 0, std::max(0, room.height() - frame->height())));
            QCOMPARE(frame->pos(), at);
            QVERIFY2(room.contains(frame->geometry()), c.name);
            QCOMPARE(bool(frame->windowFlags() & Qt::WindowMaximizeButtonHint), c.maximise);
            QCOMPARE(bool(frame->windowFlags() & Qt::WindowMinimizeButtonHint), c.minimise);
            QVERIFY(frame->windowFlags() & Qt::WindowCloseButtonHint);
            // The frame fits its window.
            QCOMPARE(frame->widget()->geometry().size(), frame->contentsRect().size());
            QVERIFY(st.window_flags[c.flag]);
        }
        // A gauge hidden: the view narrows and its frame with it.
        auto* view = echo().suite().vertical();
        QWidget* vframe = kv::windowFrame(view);
        const int wide = vframe->width();
        view->chkMamp->setChecked(false);
        QCOMPARE(vframe->width(), wide - Px(1600));
        // The view's own Close button takes its frame along.
        view->cmdCloseVelmora->click();
        QApplication::processEvents();
        QVERIFY(!st.window_flags[kv::WF_VERT_ECHO]);
        QVERIFY(vframe->isHidden());
        // The Communication Monitor's close box unloads it and unchecks the tool.
        QMdiSubWindow* monitor = nullptr;
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
            if (s->windowTitle() == QStringLiteral("Communication Monitor")) monitor = s;
        QVERIFY(monitor);
        monitor->close();
        QApplication::processEvents();
        QVERIFY(!st.window_flags[kv::WF_COMM_MONITOR]);
        QVERIFY(!fx().app->tools().checked("mnuCommMon"));
        // The main window's unload closes the others.
        main->unloadMain();
        QVERIFY(!st.window_flags[kv::WF_HORIZ_ECHO]);
        QVERIFY(!st.window_flags[kv::WF_READING_MONITOR]);
    }

    void fileCommands() {
        fx().main()->barMain_Click("mnuSvVelmora");
        QVERIFY(fx().ui.sawText("There is no valid Echo Profile loaded!"));
        // Titled with the application's title.
        QCOMPARE(fx().ui.shown.back().title, std::string("Kavelin Plus"));
        QVERIFY(fx().ui.fileRequests.empty());

        // A profile in the program's state, saved as a trio.
        EchoProfiles& p = echo().profiles();
        TVelmoraFile& v = p.cur_profile;
        AddEntry(v, "AA", "XPL");
        AddEntry(v, "AH", "344");
        AddEntry(v, "AV", "1500");
        MakeBlock(v.P0, Header(12, 8), Bytes({10, 150, 90, 40, 30, 200, 40, 20}));
        MakeBlock(v.P2, Header(12, 8), Bytes({120, 100, 80, 70, 60, 60, 60, 60}));
        v.valid = true;
        p.CreateVelmoraText();
        p.ExtractRawAndTvt();
        const auto file = (fx().programDir() / "tank1.raw").string();
        fx().ui.fileAnswers = {file};
        fx().main()->barMain_Click("mnuSvVelmora");
        QCOMPARE(fx().ui.fileRequests.back().title, std::string("Save Echo Profile..."));
        QVERIFY(std::filesystem::exists(fx().programDir() / "tank1.msc"));
        QVERIFY(std::filesystem::exists(fx().programDir() / "tank1.txt"));

        // Loaded back: the vertical view opens and draws it at its first tick.
        p.cur_profile = TVelmoraFile{};
        p.ExtractRawAndTvt();
        fx().ui.fileAnswers = {file};
        fx().main()->barMain_Click("mnuLdVelmora");
        QVERIFY(p.raw.valid);
        QVERIFY(echo().verticalViewOpen());
        echo().suite().vertical()->tmrRefresh_Timer();
        QCOMPARE(echo().suite().vertical()->Strip1->plot().traces[1].points.size(), size_t(8));

        // With the horizontal view open a second load redraws it.
        fx().main()->barMain_Click("tlbVlmDetail");
        fx().ui.fileAnswers = {file};
        fx().main()->barMain_Click("mnuLdVelmora");
        QCOMPARE(echo().suite().horizontal()->Strip1->chart().traces[1].points.size(), size_t(8));
    }
};

QTEST_MAIN(ShellEchoTest)
#include "shell_echo_test.moc"
