// The parameter editor of every bundled model keeps the layout rules
// (inside the parent, no overlap, no cut caption) on every page, on a large
// screen, an 800 x 600 one and a 640 x 480 one (where the editor takes its
// small-screen layout): each page is opened by its tab as the user does and
// every visible widget of the editor is checked. The main window keeps the
// height the start-up gives it for the screen, the editor lies whole inside
// its workspace, and nothing covers the menus or the toolbar. Pictures of
// every page land in the test's screenshot folder, by model and screen.
#include "ShellAppFixture.h"

#include "LayoutCheck.h"
#include "ShellParameterEditor.h"
#include "Screenshots.h"
#include "ShellEchoCommands.h"
#include "ShellSubsystems.h"
#include "StartupRules.h"

#include "ChildWindow.h"
#include "views/EchoDialogs.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>

using namespace kv::shell;
using kv::test::checkLayout;
using kv::test::saveLayoutShot;
using shelltest::fileSafe;
using shelltest::sampleModels;
using shelltest::ShellAppFixture;

class ShellEditorLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    QStringList problems_;

    ShellAppFixture& fx() { return *fx_; }

    void start(const QString& model, int screenHeight) {
        shelltest::answerProductOptions(model);
        auto o = fx().options(model.toStdString());
        o.screenHeight = screenHeight;
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
    }

    void collect(const QString& where, const QStringList& found) {
        for (const QString& p : found) problems_ << where + QStringLiteral(": ") + p;
    }

private slots:
    void init() {
        fx_ = std::make_unique<ShellAppFixture>();
        problems_.clear();
    }
    void cleanup() { fx_.reset(); }

    void everyPage_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("screenHeight");
        for (const auto& m : sampleModels())
            for (int h : {768, 600, 480})
                QTest::addRow("%s %d", m.name.c_str(), h) << QString::fromStdString(m.name) << h;
    }
    void everyPage() {
        QFETCH(QString, model);
        QFETCH(int, screenHeight);
        start(model, screenHeight);
        MainWindow* main = fx().main();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QApplication::processEvents();

        // The main window has the height the start-up gives it for the screen.
        const auto wanted = mainWindowHeightForScreen(screenHeight);
        QVERIFY(wanted.has_value());
        if (main->height() != *wanted)
            problems_ << QStringLiteral("main window %1 px high, not %2").arg(main->height()).arg(*wanted);

        auto& editor = fx().app->paramsEditor()->params();
        QVERIFY(editor.editorVisible());
        const QString folder = fileSafe(model) + QStringLiteral("/screen%1/").arg(screenHeight);

        // The editor's window lies whole in the workspace, below the menus
        // and the toolbar. On a 640 x 480 screen a model whose tallest page
        // needs more than the workspace's height has it scrolled into view
        // (which the rules accept).
        auto* frame = qobject_cast<QMdiSubWindow*>(editor.parentWidget());
        QVERIFY(frame);
        QMdiArea* work = main->mdiArea();
        if (screenHeight >= 600 && !QRect(QPoint(0, 0), work->viewport()->size()).contains(frame->geometry()))
            problems_ << QStringLiteral("editor window (%1,%2 %3x%4) not whole in the workspace %5x%6")
                             .arg(frame->x())
                             .arg(frame->y())
                             .arg(frame->width())
                             .arg(frame->height())
                             .arg(work->viewport()->width())
                             .arg(work->viewport()->height());
        const QRect workInMain(work->mapTo(main, QPoint(0, 0)), work->size());
        QVERIFY(workInMain.top() >= main->menuBar()->geometry().bottom());
        QVERIFY(workInMain.top() >= main->toolbar()->geometry().bottom());
        collect(QStringLiteral("main window"), checkLayout(main));
        saveLayoutShot(main, kvtest::screenshotPath(folder + QStringLiteral("main.png")));

        // Every page, chosen by its tab.
        QTabBar* tabs = editor.tabProps();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            QCOMPARE(tabs->currentIndex(), i);
            const QString page = tabs->tabText(i);
            QVERIFY2(editor.pages().frame(i + 1)->isVisible(), qPrintable(page));
            const QString name = QStringLiteral("page%1-%2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(fileSafe(page));
            saveLayoutShot(&editor, kvtest::screenshotPath(folder + name + QStringLiteral(".png")));
            collect(page, checkLayout(&editor));
        }
        // Every broken rule is listed, not only the first few.
        for (const QString& p : problems_) qWarning().noquote() << p;
        QVERIFY2(problems_.isEmpty(), qPrintable(QStringLiteral("%1 layout problems (listed above)").arg(problems_.size())));
    }
};

QTEST_MAIN(ShellEditorLayoutTest)
#include "shell_editor_layout_test.moc"
