// The echo-profile tools in the whole program, off-line: the vertical and
// horizontal views from the toolbar, the echo-profile file commands (save
// refused without a profile, a trio saved and loaded back into the views)
// and the reading monitor; the parameter editor's gauge follow-up and the
// vertical view's look-up of P740 in the editor.
#include "ShellAppFixture.h"

#include "ShellParameterEditor.h"
#include "ShellEchoCommands.h"
#include "ShellSubsystems.h"
#include "ServiceLink.h"
#include "StartupRules.h"

#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"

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
#include <QPrinter>
#include <QTest>

#include "PdfPages.h"
#include "Screenshots.h"

#include <algorithm>
#include <vector>

using namespace kv::shell;
using namespace kv::echo;
using namespace kv::echo::test;
using shelltest::ShellAppFixture;

namespace {

// What a page or a screen picture of the horizontal chart shows, found by
// colour: the frame of the plot area (long dark lines), the highest point of
// the echo's trace (navy) and the extent of the axis numbers under the frame.
struct ChartOnPicture {
    QRect frame;
    QPoint peak{-1, -1};
    int numbersLeft = -1, numbersRight = -1;
};

bool dark(QRgb c) { return qGray(c) < 160; }
// The echo trace's navy, smoothed or not; not the blue of the window marks
// nor the red and cyan of the others.
bool navy(QRgb c) { return qBlue(c) - qRed(c) > 30 && qBlue(c) - qGreen(c) > 30 && qBlue(c) < 235; }

ChartOnPicture findChart(const QImage& image) {
    ChartOnPicture out;
    const int w = image.width(), h = image.height();
    std::vector<int> rows(static_cast<std::size_t>(h)), columns(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (dark(image.pixel(x, y))) {
                ++rows[static_cast<std::size_t>(y)];
                ++columns[static_cast<std::size_t>(x)];
            }
    const int longest = *std::max_element(rows.begin(), rows.end());
    const int tallest = *std::max_element(columns.begin(), columns.end());
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < h; ++y)
        if (rows[static_cast<std::size_t>(y)] > longest * 0.8) (top < 0 ? top : bottom) = y;
    for (int x = 0; x < w; ++x)
        if (columns[static_cast<std::size_t>(x)] > tallest * 0.8) (left < 0 ? left : right) = x;
    if (top < 0 || bottom < 0 || left < 0 || right < 0) return out;
    out.frame = QRect(QPoint(left, top), QPoint(right, bottom));
    for (int y = top; y <= bottom && out.peak.y() < 0; ++y) {
        int sum = 0, n = 0;
        for (int x = left; x <= right; ++x)
            if (navy(image.pixel(x, y))) {
                sum += x;
                ++n;
            }
        if (n > 0) out.peak = QPoint(sum / n, y);
    }
    for (int y = bottom + 3; y < std::min(h, bottom + 20); ++y)
        for (int x = 0; x < w; ++x)
            if (dark(image.pixel(x, y))) {
                if (out.numbersLeft < 0 || x < out.numbersLeft) out.numbersLeft = x;
                out.numbersRight = std::max(out.numbersRight, x);
            }
    return out;
}

} // namespace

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
        editor->params().controls().txtValue(box)->setText(QString::fromStdString(text));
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
        st.status.run_cal_mode = 1;
        fx().app->service().setConnection(online ? kv::ConnectionState::OnlineRun : kv::ConnectionState::Offline);
        typeValue(*view, name.toStdString(), "5");
        const std::string expected = updated ? "(not in Run)" : kUntouched;
        QCOMPARE(view->LGmaOut->model().caption, expected);
        fx().app->service().setConnection(kv::ConnectionState::Offline);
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
        st.status.inst_product_name = "RHT 300";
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

    // "Print Horizontal Profile . . ." through the main window's print path
    // into a PDF: the rasterised page shows the chart 1 inch from the top
    // left of the printable area, its frame, axis numbers and echo peak
    // where the view on the screen shows them at the printed size.
    void horizontalProfilePrintsWhereTheScreenShowsIt() {
        EchoProfiles& p = echo().profiles();
        TVelmoraFile& v = p.cur_profile;
        AddEntry(v, "AA", "XPL");
        AddEntry(v, "AH", "344");
        std::string samples(60, char(20));
        samples[20] = char(200);  // the one peak, at 100 %
        MakeBlock(v.P0, Header(12, 60), samples);
        MakeBlock(v.P2, Header(12, 60), std::string(60, char(60)));
        v.valid = true;
        p.CreateVelmoraText();
        p.ExtractRawAndTvt();
        QVERIFY(p.raw.valid && p.tvt.valid);

        for (const auto orientation : {QPageLayout::Landscape, QPageLayout::Portrait}) {
            const bool landscape = orientation == QPageLayout::Landscape;
            const QString pdf = kvtest::screenshotPath(landscape ? "horizontal_print_landscape.pdf"
                                                                 : "horizontal_print_portrait.pdf");
            QFile::remove(pdf);
            QRectF paintInches;
            int dialogs = 0;
            fx().main()->setPrintDialogRunner([&](QPrinter& printer, bool setupOnly) {
                ++dialogs;
                if (setupOnly) return false;
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                printer.setPageOrientation(orientation);
                paintInches = printer.pageLayout().paintRect(QPageLayout::Inch);
                return true;
            });
            // With the view closed the command opens it and prints it drawn.
            echo().unloadHorizontalView();
            QCoreApplication::processEvents();
            fx().main()->barMain_Click("tlbPrint");
            QCOMPARE(dialogs, 1);
            QVERIFY(echo().horizontalViewOpen());

            QString error;
            const QImage page = kvtest::RasterisePdfPage(pdf, 1, 96, &error);
            QVERIFY2(!page.isNull(), qPrintable(error));
            page.save(kvtest::screenshotPath(landscape ? "horizontal_print_landscape.png"
                                                       : "horizontal_print_portrait.png"));
            // The view's chart on the screen at the printed size (96 dpi).
            auto* chart = echo().suite().horizontal()->Strip1;
            const QSize size = landscape ? QSize(720, 576) : QSize(576, 384);
            chart->resize(size);
            const QImage screen = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
            screen.save(kvtest::screenshotPath(landscape ? "horizontal_screen_landscape.png"
                                                         : "horizontal_screen_portrait.png"));

            const ChartOnPicture onScreen = findChart(screen);
            QVERIFY(!onScreen.frame.isEmpty());
            QVERIFY(onScreen.peak.y() >= 0);
            const QPoint origin(qRound((paintInches.left() + 1) * 96), qRound((paintInches.top() + 1) * 96));
            const QRect chartOnPage(origin, size);
            const QRect printable(qRound(paintInches.left() * 96), qRound(paintInches.top() * 96),
                                  qRound(paintInches.width() * 96), qRound(paintInches.height() * 96));
            QVERIFY(printable.contains(chartOnPage));
            const ChartOnPicture printed = findChart(page.copy(chartOnPage));
            QVERIFY2(!printed.frame.isEmpty(), "the chart's frame is on the page");
            auto near = [](int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; };
            const QRect f = printed.frame, s2 = onScreen.frame;
            QVERIFY2(near(f.left(), s2.left(), 2) && near(f.top(), s2.top(), 2) && near(f.right(), s2.right(), 2) &&
                         near(f.bottom(), s2.bottom(), 2),
                     qPrintable(QString("frame printed %1,%2 %3x%4, on screen %5,%6 %7x%8")
                                    .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
                                    .arg(s2.x()).arg(s2.y()).arg(s2.width()).arg(s2.height())));
            QVERIFY2(near(printed.peak.x(), onScreen.peak.x(), 2) && near(printed.peak.y(), onScreen.peak.y(), 2),
                     qPrintable(QString("peak printed %1,%2, on screen %3,%4")
                                    .arg(printed.peak.x()).arg(printed.peak.y())
                                    .arg(onScreen.peak.x()).arg(onScreen.peak.y())));
            QVERIFY(onScreen.numbersLeft >= 0 && printed.numbersLeft >= 0);
            QVERIFY(near(printed.numbersLeft, onScreen.numbersLeft, 3));
            QVERIFY(near(printed.numbersRight, onScreen.numbersRight, 3));
            // Nothing of the chart lies outside its rectangle on the page.
            int outside = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (!chartOnPage.adjusted(-1, -1, 1, 1).contains(x, y) && page.pixel(x, y) != qRgb(255, 255, 255))
                        ++outside;
            QCOMPARE(outside, 0);
        }
    }
};

QTEST_MAIN(ShellEchoTest)
#include "shell_echo_test.moc"
