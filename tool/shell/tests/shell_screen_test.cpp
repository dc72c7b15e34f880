// The main window on a small screen, as the user sees it with a window
// manager (window frames) or without one: for every sample model it starts
// at the size the start-up gives it where that fits the screen's available
// area, else as large as the area, its frame at the area's top left corner;
// it stays inside the area maximised and normal, while a long status text
// shows and after each child window is raised (the parameter editor,
// "Find Parameter", the two echo views, the reading monitor, the
// Communication Monitor); every child window can be reached in the
// workspace (scrolled into view where it is larger) and keeps the layout
// rules; the quick-start wizard opens whole on the screen. One run per
// screen (KV_TEST_SCREEN); pictures land in the test's screenshot folder, by
// screen and model.
#include "ShellAppFixture.h"

#include "Windows1252.h"

#include "LayoutCheck.h"
#include "OffscreenScreen.h"
#include "ShellParameterEditor.h"
#include "Screenshots.h"
#include "ShellEchoCommands.h"
#include "ShellSubsystems.h"
#include "StartupRules.h"
#include "ToolLayout.h"

#include "views/About.h"
#include "views/EchoSuite.h"
#include "views/FindParam.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "views/WizardForm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTest>

using namespace kv::shell;
using kv::test::checkLayout;
using kv::test::saveLayoutShot;
using shelltest::fileSafe;
using shelltest::sampleModels;
using shelltest::ShellAppFixture;

namespace {

kvtest::TestScreen g_screen;

using kvtest::rectText;

// The longest description a tool shows in the message panel.
QString longestToolDescription() {
    QString longest;
    for (const Band& band : barLayout())
        for (const ToolPlacement& p : band.tools)
            if (kv::fromAnsi(p.description).size() > longest.size()) longest = kv::fromAnsi(p.description);
    return longest;
}

} // namespace

class ShellScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    QString model_;
    QStringList problems_;

    ShellAppFixture& fx() { return *fx_; }
    MainWindow* main() { return fx().main(); }
    bool level() const { return fx_->app->defs().product_type != "QMI"; }
    ShellEchoCommands* echo() { return fx().app->subsystems()->echo(); }
    QRect area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    QString shotName(const QString& what) const {
        return kvtest::screenshotPath(g_screen.name() + QLatin1Char('/') + fileSafe(model_) + QLatin1Char('/') + what +
                                      QStringLiteral(".png"));
    }

    // The wizard's pages not on show are parked far outside by design.
    static kv::test::LayoutCheckOptions options() {
        kv::test::LayoutCheckOptions o;
        o.skip = [](const QWidget* w) { return !w->isEnabled() && w->pos() == QPoint(-25000, -25000); };
        return o;
    }

    // The main window whole inside the available area; its child windows
    // reachable in the workspace and every window keeping the layout rules.
    void checkMain(const QString& when) {
        kvtest::settleWindows();
        const QRect frame = main()->frameGeometry();
        if (!area().contains(frame))
            problems_ << QStringLiteral("%1: main window %2 outside the screen's area %3")
                             .arg(when, rectText(frame), rectText(area()));
        for (const QString& p : checkLayout(main(), options())) problems_ << when + QStringLiteral(": ") + p;
        saveLayoutShot(main(), shotName(when));
    }

    // A window of its own (a dialog) whole on the screen.
    void checkOnScreen(QWidget* w, const QString& what) {
        if (!w) {
            problems_ << what + QStringLiteral(": missing");
            return;
        }
        kvtest::settleWindows();
        if (!area().contains(w->frameGeometry()))
            problems_ << QStringLiteral("%1 %2 not whole on the screen %3")
                             .arg(what, rectText(w->frameGeometry()), rectText(area()));
    }

    // Raises each child window as the user does, checking the main window
    // after each.
    void raiseEachChild(const QString& state) {
        MainWindow* m = main();
        m->barMain_Click("tlbParams");
        checkMain(state + QStringLiteral("-editor"));
        m->barMain_Click("tlbFindParam");
        checkOnScreen(fx().app->paramsEditor()->params().findParamDialog(), state + QStringLiteral(" Find Parameter"));
        checkMain(state + QStringLiteral("-find"));
        if (auto* find = fx().app->paramsEditor()->params().findParamDialog()) find->close();
        if (level()) {
            m->barMain_Click("tlbVelmora");
            checkMain(state + QStringLiteral("-vertical"));
            m->barMain_Click("tlbVlmDetail");
            checkMain(state + QStringLiteral("-horizontal"));
            echo()->showReadingMonitor();
            checkMain(state + QStringLiteral("-reading"));
        }
        if (!fx().app->tools().checked("mnuCommMon")) m->barMain_Click("mnuCommMon");
        checkMain(state + QStringLiteral("-monitor"));
        // The editor raised again over the others.
        m->barMain_Click("tlbParams");
        checkMain(state + QStringLiteral("-editor-again"));
    }

private slots:
    void init() {
        fx_ = std::make_unique<ShellAppFixture>();
        problems_.clear();
    }
    void cleanup() { fx_.reset(); }

    void theScreenIsTheOneAskedFor() {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), g_screen.size);
    }

    void mainWindowStaysOnTheScreen_data() {
        QTest::addColumn<QString>("model");
        for (const auto& m : sampleModels()) QTest::newRow(m.name.c_str()) << QString::fromStdString(m.name);
    }
    void mainWindowStaysOnTheScreen() {
        QFETCH(QString, model);
        model_ = model;
        shelltest::answerProductOptions(model);
        auto o = fx().options(model.toStdString());
        o.screenHeight = g_screen.size.height();
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
        // The vertical view lays itself out for the screen it is on.
        fx().app->defs().decsep.screen_height = static_cast<std::int16_t>(g_screen.size.height());
        MainWindow* m = main();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        kvtest::settleWindows();

        // At the start-up: the size the start-up gives it where that fits,
        // else the area's; the frame at the area's top left corner.
        const QSize design(twipsToPixels(kMainDesignWidthTwips), *mainWindowHeightForScreen(g_screen.size.height()));
        const QRect frame = m->frameGeometry();
        const QSize frameExtra = frame.size() - m->size();
        QCOMPARE(frame.topLeft(), area().topLeft());
        QCOMPARE(frame.width(), std::min(design.width() + frameExtra.width(), area().width()));
        QCOMPARE(frame.height(), std::min(design.height() + frameExtra.height(), area().height()));
        checkMain(QStringLiteral("start"));

        // The longest tool description in the message panel does not widen it.
        QStatusTipEvent tip(longestToolDescription());
        QApplication::sendEvent(m, &tip);
        checkMain(QStringLiteral("status-text"));
        QCOMPARE(m->frameGeometry(), frame);

        raiseEachChild(QStringLiteral("normal"));
        QCOMPARE(m->frameGeometry().size(), frame.size());

        m->showMaximized();
        kvtest::settleWindows();
        QCOMPARE(m->frameGeometry(), area());
        checkMain(QStringLiteral("maximised"));
        raiseEachChild(QStringLiteral("maximised"));
        QApplication::sendEvent(m, &tip);
        checkMain(QStringLiteral("maximised-status-text"));

        m->showNormal();
        checkMain(QStringLiteral("normal-again"));

        // A size asked for that is larger than the area: the window keeps
        // to the area.
        m->resize(area().size() + QSize(200, 200));
        checkMain(QStringLiteral("too-large"));

        // The quick-start wizard opens whole on the screen.
        bool seen = false;
        shelltest::whenModal([&](QWidget* w) {
            seen = true;
            checkOnScreen(w, QStringLiteral("Quick Start Wizard"));
            if (auto* form = qobject_cast<kv::wizards::WizardForm*>(w)) {
                for (const QString& p : checkLayout(form, options())) problems_ << QStringLiteral("wizard: ") + p;
                saveLayoutShot(form, shotName(QStringLiteral("wizard")));
            }
            w->close();
        });
        m->barMain_Click("mnuQuickStartWiz");
        QVERIFY(seen);

        for (const QString& p : problems_) qWarning().noquote() << p;
        QVERIFY2(problems_.isEmpty(), qPrintable(QStringLiteral("%1 problems (listed above)").arg(problems_.size())));
    }

    // The About box stands over the middle of the main window, frame to
    // frame, wherever the main window is; where that would leave the
    // screen, whole inside the available area.
    void aboutBoxOverTheMainWindowsMiddle() {
        model_ = QStringLiteral("RHT 300");
        auto o = fx().options("RHT 300");
        o.screenHeight = g_screen.size.height();
        QRect about;
        int shown = 0;
        o.modalRunner = [&](QDialog& d) {
            if (!qobject_cast<AboutBox*>(&d)) return 0;
            d.show();
            kvtest::settleWindows();
            about = d.frameGeometry();
            ++shown;
            d.hide();
            return 0;
        };
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
        MainWindow* m = main();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        kvtest::settleWindows();
        const QSize small(420, 330);  // a main window the box fits inside
        const QPoint places[] = {area().topLeft(), area().topLeft() + QPoint(37, 23),
                                 area().bottomRight() - QPoint(small.width() + 20, small.height() + 20)};
        for (bool shrink : {false, true}) {
            if (shrink) m->resize(small);
            for (const QPoint& at : places) {
                m->move(at);
                kvtest::settleWindows();
                const int before = shown;
                m->barMain_Click("mnuAbout");
                QCOMPARE(shown, before + 1);
                const QRect outer = m->frameGeometry();
                const QString where = QStringLiteral("main %1, About %2").arg(rectText(outer), rectText(about));
                QVERIFY2(area().contains(about), qPrintable(where));
                // Over the middle, moved no more than the area asks.
                const int x = std::clamp(outer.left() + (outer.width() - about.width()) / 2, area().left(),
                                         area().right() + 1 - about.width());
                const int y = std::clamp(outer.top() + (outer.height() - about.height()) / 2, area().top(),
                                         area().bottom() + 1 - about.height());
                QVERIFY2(std::abs(about.left() - x) <= 1 && std::abs(about.top() - y) <= 1, qPrintable(where));
            }
        }
    }
};

int main(int argc, char** argv) {
    g_screen = kvtest::screenFromEnvironment();
    kvtest::useOffscreenScreen(g_screen);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ShellScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "shell_screen_test.moc"
