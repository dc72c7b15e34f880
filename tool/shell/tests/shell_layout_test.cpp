// The program's windows for every bundled model keep the layout rules
// (inside their parent, no overlap, no cut caption): the main window at the
// start-up size and two others with every echo window and the Communication
// Monitor open in its workspace (placed inside it, nothing over the menus
// or the toolbar), the resizable echo windows at their smallest and largest,
// and each dialog the model has. Pictures of every window land in the
// test's screenshot folder, by model. The parameter editor's pages have a
// test of their own (shell_editor_layout_test).
#include "ShellAppFixture.h"

#include "views/About.h"
#include "views/KavelinSplash.h"
#include "LayoutCheck.h"
#include "Screenshots.h"
#include "ShellParameterEditor.h"
#include "ShellEchoCommands.h"
#include "ShellSubsystems.h"
#include "views/ShellPictures.h"
#include "views/FindParam.h"
#include "StartupRules.h"
#include "HelpLayer.h"
#include "StatusPanels.h"

#include "views/EchoDialogs.h"
#include "views/EchoDisplayOptions.h"
#include "views/FeaturesDialog.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "views/PortSettingsDialog.h"
#include "views/QuinmarkOptionsDialog.h"
#include "views/WizardForm.h"
#include "ScriptReader.h"
#include "ChildWindow.h"
#include "views/HorizontalEchoWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

using namespace kv::shell;
using namespace kv::echo;
using kv::test::checkLayout;
using kv::test::saveLayoutShot;
using shelltest::fileSafe;
using shelltest::sampleModels;
using shelltest::ShellAppFixture;

class ShellLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    QString model_;

    ShellAppFixture& fx() { return *fx_; }
    bool level() const { return fx_->app->defs().product_type != "QMI"; }
    ShellEchoCommands* echo() { return fx().app->subsystems()->echo(); }

    // Starts the program on a model; the product-option dialog some models
    // show during the start is answered with OK.
    void start(kv::shell::ShellOptions o) {
        shelltest::answerProductOptions(model_);
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
    }

    QStringList problems_;

    // The wizard's pages not on show are parked far outside by design; the
    // splash's product name stands on its logo. (Every page of the
    // parameter editor is checked by shell_editor_layout_test; here its
    // first page, among the other windows.)
    kv::test::LayoutCheckOptions options() {
        kv::test::LayoutCheckOptions o;
        o.skip = [](const QWidget* w) { return !w->isEnabled() && w->pos() == QPoint(-25000, -25000); };
        o.overlapAllowed = [](const QWidget* a, const QWidget* b) {
            return a->objectName() == QStringLiteral("lblProductName") && b->objectName() == QStringLiteral("imgLogo");
        };
        return o;
    }

    // Checks a window and saves its picture under the model's name; what
    // breaks a rule is collected and reported at the end of the test.
    void verify(QWidget* w, const QString& name) {
        if (!w) {
            problems_ << name + QStringLiteral(": window missing");
            return;
        }
        QApplication::processEvents();
        saveLayoutShot(w, kvtest::screenshotPath(fileSafe(model_) + QLatin1Char('/') + name + QStringLiteral(".png")));
        for (const QString& p : checkLayout(w, options())) problems_ << name + QStringLiteral(": ") + p;
    }
    void report() {
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join(QLatin1Char('\n'))));
    }

    // A dialog placed by its own code is whole on the screen.
    void verifyOnScreen(QWidget* w, const QString& name) {
        const QRect screen = w->screen()->availableGeometry();
        if (!screen.contains(w->frameGeometry()))
            problems_ << QStringLiteral("%1 at (%2,%3 %4x%5) is not whole on the screen")
                             .arg(name)
                             .arg(w->x())
                             .arg(w->y())
                             .arg(w->width())
                             .arg(w->height());
    }

    // The window shows the program's icon in its title bar.
    void verifyIcon(QWidget* w, const QString& name) {
        const QImage want = programIcon().pixmap(QSize(16, 16)).toImage();
        if (w->windowIcon().isNull() || w->windowIcon().pixmap(QSize(16, 16)).toImage() != want)
            problems_ << name + QStringLiteral(": not the program's icon");
    }
    // A dialog of fixed size: no resizing, no minimise or maximise box.
    void verifyFixedFrame(QWidget* d, const QString& name) {
        const Qt::WindowFlags f = d->windowFlags();
        if (!(f & Qt::CustomizeWindowHint) || (f & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)))
            problems_ << name + QStringLiteral(": offers a minimise or maximise box");
        if (d->minimumSize() != d->maximumSize()) problems_ << name + QStringLiteral(": can be resized");
    }

    // Shows a modal dialog (with exec() stubbed out), checks it and closes it.
    void verifyDialog(QDialog& d, const QString& name, bool centred, bool fixed = true) {
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        verify(&d, name);
        verifyOnScreen(&d, name);
        verifyIcon(&d, name);
        if (fixed) verifyFixedFrame(&d, name);
        if (centred) {
            const QRect screen = d.screen()->availableGeometry();
            if (std::abs(d.frameGeometry().center().x() - screen.center().x()) > 1 ||
                std::abs(d.frameGeometry().center().y() - screen.center().y()) > 1)
                problems_ << name + QStringLiteral(" is not centred on the screen");
        }
        d.close();
    }

    // The echo windows and the Communication Monitor, opened as the user
    // does, all inside the workspace together.
    void openChildWindows() {
        MainWindow* main = fx().main();
        if (level()) {
            main->barMain_Click("tlbVelmora");
            main->barMain_Click("tlbVlmDetail");
            echo()->showReadingMonitor();
        }
        main->barMain_Click("mnuCommMon");
        QApplication::processEvents();
    }
    void closeChildWindows() {
        if (level()) {
            echo()->unloadVerticalView();
            echo()->unloadHorizontalView();
            if (auto* r = echo()->suite().readingMonitor()) kv::closeChildWindow(r);
        }
        if (fx().app->tools().checked("mnuCommMon")) fx().main()->barMain_Click("mnuCommMon");
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init() {
        fx_ = std::make_unique<ShellAppFixture>();
        problems_.clear();
    }
    void cleanup() { fx_.reset(); }

    void mainWindowAndChildWindows_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<QSize>("size");
        for (const auto& sample : sampleModels()) {
            const char* m = sample.name.c_str();
            // The start-up size, a 640 x 480 screen's, a large screen's.
            QTest::addRow("%s default", m) << QString(m) << 768 << QSize();
            QTest::addRow("%s small screen", m) << QString(m) << 480 << QSize();
            QTest::addRow("%s large", m) << QString(m) << 1200 << QSize(1900, 1150);
        }
    }
    void mainWindowAndChildWindows() {
        QFETCH(QString, model);
        QFETCH(int, screenHeight);
        QFETCH(QSize, size);
        model_ = model;
        auto o = fx().options(model.toStdString());
        o.screenHeight = screenHeight;
        start(o);
        MainWindow* main = fx().main();
        // The vertical view lays itself out for the screen it is on.
        fx().app->defs().decsep.screen_height = static_cast<std::int16_t>(screenHeight);
        if (size.isValid()) main->resize(size);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        openChildWindows();
        const QString tag = QStringLiteral("main-%1x%2").arg(main->width()).arg(main->height());
        verify(main, tag);

        // Nothing covers the menus or the toolbar: the workspace lies below them.
        const QRect work(main->mdiArea()->mapTo(main, QPoint(0, 0)), main->mdiArea()->size());
        QVERIFY(work.top() >= main->menuBar()->geometry().bottom());
        QVERIFY(work.top() >= main->toolbar()->geometry().bottom());
        const QStringList shown = [&] {
            QStringList names;
            for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
                if (s->isVisible() && s->widget()) names << s->widget()->objectName();
            return names;
        }();
        // The program's icon on the main window and on every child window's frame.
        verifyIcon(main, tag);
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
            if (s->isVisible()) verifyIcon(s, tag + QLatin1Char('-') + (s->widget() ? s->widget()->objectName() : QString()));
        if (level()) {
            for (const char* name : {"frmVertEcho", "frmHorizEcho", "frmReading"})
                QVERIFY2(shown.contains(QString::fromLatin1(name)), name);
            verify(echo()->suite().vertical(), tag + QStringLiteral("-vertical"));
            verify(echo()->suite().horizontal(), tag + QStringLiteral("-horizontal"));
            verify(echo()->suite().readingMonitor(), tag + QStringLiteral("-reading"));

            // The resizable ones at their smallest and filling the workspace.
            for (QWidget* w : {static_cast<QWidget*>(echo()->suite().horizontal()),
                               static_cast<QWidget*>(echo()->suite().readingMonitor())}) {
                QWidget* frame = kv::windowFrame(w);
                frame->resize(frame->minimumSizeHint());
                verify(w, tag + QStringLiteral("-%1-smallest").arg(w->objectName()));
                static_cast<QMdiSubWindow*>(frame)->showMaximized();
                verify(w, tag + QStringLiteral("-%1-maximised").arg(w->objectName()));
                static_cast<QMdiSubWindow*>(frame)->showNormal();
            }
            // The vertical view without its gauges.
            auto* v = echo()->suite().vertical();
            v->chkTankMimic->setChecked(false);
            v->chkMamp->setChecked(false);
            verify(v, tag + QStringLiteral("-vertical-no-gauges"));
            verify(main, tag + QStringLiteral("-vertical-no-gauges-main"));
        }
        closeChildWindows();
        report();
    }

    // Every tool on the toolbar shows a picture of its own, drawn for the
    // program (scalable: re-drawn, not blown up, at twice the size) with a
    // greyed look when disabled; its tip is still its description. The
    // popups show the same pictures; the menu bar shows words only.
    void toolbarPictures() {
        model_ = QStringLiteral("RHT 300");
        start(fx().options("RHT 300"));
        MainWindow* main = fx().main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        std::vector<QImage> seen;
        for (QAction* a : main->toolbar()->actions()) {
            if (a->isSeparator()) continue;
            const std::string tool = a->objectName().toStdString();
            QVERIFY2(!a->icon().isNull(), tool.c_str());
            const QString resource = toolPictureResource(tool);
            QVERIFY2(QFile::exists(resource), tool.c_str());
            const QImage small = a->icon().pixmap(QSize(24, 24), 1.0).toImage();
            const QImage large = a->icon().pixmap(QSize(48, 48), 1.0).toImage();
            QCOMPARE(large.size(), QSize(48, 48));
            QVERIFY2(large != small.scaled(48, 48), tool.c_str());
            const QImage disabled = a->icon().pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
            QVERIFY2(disabled != small, tool.c_str());
            // Greyed: every opaque pixel of the disabled picture is grey.
            bool grey = true;
            for (int y = 0; y < disabled.height(); ++y)
                for (int x = 0; x < disabled.width(); ++x) {
                    const QColor c = disabled.pixelColor(x, y);
                    if (c.alpha() > 0 && (std::abs(c.red() - c.green()) > 12 || std::abs(c.green() - c.blue()) > 12))
                        grey = false;
                }
            QVERIFY2(grey, tool.c_str());
            // Each tool's picture differs from every other's.
            for (const QImage& other : seen) QVERIFY2(other != small, tool.c_str());
            seen.push_back(small);
            QVERIFY2(!a->toolTip().isEmpty(), tool.c_str());
        }
        QCOMPARE(seen.size(), std::size_t(20));
        QCOMPARE(main->toolAction("tlbbandPalvex", "tlbVlmDetail")->toolTip(),
                 QStringLiteral("Display horizontal echo profile(s)"));
        for (QAction* a : main->menuBar()->actions()) QVERIFY(a->icon().isNull());
        QVERIFY(!main->toolAction("pupFile", "mnuOpen")->icon().isNull());
        saveLayoutShot(main->toolbar(), kvtest::screenshotPath(QStringLiteral("toolbar.png")));
    }

    // F1 on a parameter's point list (where the model's help file is the
    // current one) when the model has no help installed: the status bar
    // names the model's help file.
    void helpNamesTheModelsFile() {
        model_ = QStringLiteral("Quinmark 200");  // a model with point lists
        start(fx().options("Quinmark 200"));
        MainWindow* main = fx().main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        auto& params = fx().app->paramsEditor()->params();
        QCOMPARE(params.productHelpFile(), std::string("quin200.hlp"));
        QComboBox* list = nullptr;
        const auto& defs = fx().app->defs();
        for (int page = 1; page <= defs.nr_of_frames() && !list; ++page) {
            fx().app->paramsEditor()->ShowFrame(defs.fm[page].name);
            QApplication::processEvents();
            for (int n = 1; n < 200 && !list; ++n)
                if (QComboBox* c = params.controls().cmbPoint(n); c && c->isVisible()) list = c;
        }
        QVERIFY(list);
        QApplication::setActiveWindow(main);
        list->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        QCOMPARE(fx().app->help().helpFile(), std::string("quin200.hlp"));
        QTest::keyClick(list, Qt::Key_F1);
        QCOMPARE(QString::fromStdString(fx().app->panels().text(2)),
                 QStringLiteral("No help is installed for quin200.hlp."));
    }

    void dialogs_data() {
        QTest::addColumn<QString>("model");
        for (const auto& m : sampleModels()) QTest::addRow("%s", m.name.c_str()) << QString::fromStdString(m.name);
    }
    void dialogs() {
        QFETCH(QString, model);
        model_ = model;
        start(fx().options(model.toStdString()));
        MainWindow* main = fx().main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));

        {
            KavelinSplash splash(fx().app->shell().app_version);
            splash.showWarning();
            splash.SetProgres(1);
            verifyDialog(splash, QStringLiteral("splash"), true, false);  // no title bar at all
        }
        {
            AboutBox about(fx().app->shell().app_version, "", main);
            verifyDialog(about, QStringLiteral("about"), false);
        }
        {
            ShellState state;
            ChooseInstrumentDialog chooser(
                (fx().programDir() / "products.dat").string(),
                [](const std::string& f, const std::string& s, const std::string& k, std::string& v) {
                    return kv::NReadIniString(f, s, k, v);
                },
                state, [] {}, [] {});
            verifyDialog(chooser, QStringLiteral("chooser"), false);
        }
        {
            kv::COMMPORTINFO comport = fx().app->link().comport;
            kv::FunctionPortDialogLink link;
            kv::PortSettingsDialog port(comport, link, fx().ui, fx().programDir() / "k.ini", main);
            verifyDialog(port, QStringLiteral("port-settings"), false);
        }
        if (fx().app->defs().product_name == "VQK 500") {
            kv::FeaturesDialog features(main);
            verifyDialog(features, QStringLiteral("features"), false);
        }
        if (model.startsWith(QStringLiteral("Quinmark"))) {
            kv::QuinmarkOptionsDialog options(main);
            verifyDialog(options, QStringLiteral("product-options"), false);
        }
        if (level()) {
            EchoProfiles& p = echo()->profiles();
            auto& st = fx().app->link();
            EchoDisplayOptions display(p, st, [] {}, [] {}, main);
            for (int tab = 0; tab < 2; ++tab) {
                display.tbsOptions->setCurrentIndex(tab);
                verifyDialog(display, QStringLiteral("display-options-%1").arg(tab), true, false);
            }
            EchoInfoEditor info(p.user_info, st, main);
            verifyDialog(info, QStringLiteral("echo-info"), true);
            TimedMeasureSetup timed(p, st, fx().ui, {}, main);
            verifyDialog(timed, QStringLiteral("timed-measure"), true);
            TvtSlider slider(main);
            slider.InitSlider(-50, 40);
            slider.popUp(QPoint(0, 0));
            verify(&slider, QStringLiteral("tvt-slider"));
            verifyOnScreen(&slider, QStringLiteral("tvt-slider"));
            slider.hide();
        }
        {
            main->barMain_Click("tlbFindParam");
            QWidget* find = fx().app->paramsEditor()->params().findParamDialog();
            QVERIFY(find);
            QVERIFY(QTest::qWaitForWindowExposed(find));
            verify(find, QStringLiteral("find-parameter"));
            verifyOnScreen(find, QStringLiteral("find-parameter"));
            verifyIcon(find, QStringLiteral("find-parameter"));
            verifyFixedFrame(find, QStringLiteral("find-parameter"));
            find->close();
        }
        // The quick-start wizard of the model's family, every page it walks.
        bool seen = false;
        shelltest::whenModal([&](QWidget* w) {
            seen = true;
            auto* form = qobject_cast<kv::wizards::WizardForm*>(w);
            QVERIFY(form);
            verifyOnScreen(form, QStringLiteral("wizard"));
            verifyIcon(form, QStringLiteral("wizard"));
            verifyFixedFrame(form, QStringLiteral("wizard"));
            int page = form->host()->painter().Index();
            for (int guard = 0; guard < 20; ++guard) {
                verify(form, QStringLiteral("wizard-page%1").arg(page, 2, 10, QLatin1Char('0')));
                if (!form->btnNext()->isEnabled()) break;
                form->btnNext()->click();
                QApplication::processEvents();
                const int now = form->host()->painter().Index();
                if (now == page) break;  // the page's check keeps it (a value it wants)
                page = now;
            }
            form->close();
        });
        main->barMain_Click("mnuQuickStartWiz");
        QVERIFY(seen);
        report();
    }
};

QTEST_MAIN(ShellLayoutTest)
#include "shell_layout_test.moc"
