// The report preview on a small screen, as the user sees it with a window
// manager (window frames) or without one: it opens at the size it prefers
// where the screen's available area has room, else as large as that area,
// whole inside it; its buttons are all there and uncut (the layout rules),
// its pages get the room that is left, and it carries the program's icon.
// One run per screen (KV_TEST_SCREEN); pictures land in the test's
// screenshot folder.
#include "LayoutCheck.h"
#include "OffscreenScreen.h"
#include "ProgramIcon.h"
#include "Screenshots.h"
#include "UserInteraction.h"
#include "views/ReportPreviewDialog.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace kv::rpt;

namespace {

kvtest::TestScreen g_screen;

using kvtest::rectText;

RenderedReport sampleReport() {
    RenderedReport r;
    r.title = QStringLiteral("Kavelin Plus Parameter Comparison: Memory - Factory");
    r.landscape = true;
    r.columnHeadings = {"Parameter", "Description", "Memory Value", "Factory Value"};
    r.columnWidths = {15, 45, 20, 20};
    for (int i = 1; i <= 80; ++i)
        r.rows.push_back({QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Setting %1").arg(i),
                          QString::number(i * 1.5), QString::number(i)});
    return r;
}

} // namespace

class ReportsScreenTest : public QObject {
    Q_OBJECT

    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void theScreenIsTheOneAskedFor() { QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), g_screen.size); }

    void previewFitsTheScreenWithEveryButton_data() {
        QTest::addColumn<bool>("withParent");
        QTest::newRow("over the reports window") << true;
        QTest::newRow("on its own") << false;
    }
    void previewFitsTheScreenWithEveryButton() {
        QFETCH(bool, withParent);
        // The reports window it opens over, where the program puts it.
        QWidget parent;
        parent.setWindowTitle(QStringLiteral("Kavelin Plus Parameter Reports"));
        parent.resize(560, 300);
        if (withParent) {
            parent.show();
            QVERIFY(QTest::qWaitForWindowExposed(&parent));
        }
        kv::ScriptedUserInteraction ui;
        ReportPreviewDialog preview(sampleReport(), QStringLiteral("cfacmem.pdf"), ui, withParent ? &parent : nullptr);
        preview.generatePages(nullptr);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        kvtest::settleWindows();

        const QRect frame = preview.frameGeometry();
        QVERIFY2(area().contains(frame), qPrintable(rectText(frame) + QStringLiteral(" outside ") + rectText(area())));
        // The size it prefers where there is room; else the area, less the
        // frame, in the direction that lacks it.
        const QSize frameExtra = frame.size() - preview.size();
        const QSize want = ReportPreviewDialog::kPreferredSize;
        QCOMPARE(preview.width(), std::min(want.width(), area().width() - frameExtra.width()));
        QCOMPARE(preview.height(), std::min(want.height(), area().height() - frameExtra.height()));

        QStringList captions;
        for (QPushButton* b : preview.findChildren<QPushButton*>()) {
            QVERIFY2(b->isVisible(), qPrintable(b->text()));
            QVERIFY2(preview.rect().contains(QRect(b->mapTo(&preview, QPoint(0, 0)), b->size())), qPrintable(b->text()));
            QVERIFY2(b->width() >= b->minimumSizeHint().width(), qPrintable(b->text() + QStringLiteral(" is cut")));
            captions << b->text();
        }
        for (const char* c : {"Print...", "Save as PDF...", "Close", "Zoom In", "Zoom Out", "Fit Width", "<", ">"})
            QVERIFY2(captions.contains(QString::fromLatin1(c)), c);
        const QStringList problems = kv::test::checkLayout(&preview);
        for (const QString& p : problems) qWarning().noquote() << p;
        QVERIFY(problems.isEmpty());
        QVERIFY(preview.previewWidget()->height() >= 90);
        kv::test::saveLayoutShot(&preview, kvtest::screenshotPath(g_screen.name() + (withParent ? "-over-reports" : "-alone") +
                                                                  QStringLiteral(".png")));

        // The program's icon.
        QVERIFY(!preview.windowIcon().isNull());
        QCOMPARE(preview.windowIcon().pixmap(32, 32).toImage(), kv::programIcon().pixmap(32, 32).toImage());
        preview.close();
    }
};

int main(int argc, char** argv) {
    g_screen = kvtest::screenFromEnvironment();
    kvtest::useOffscreenScreen(g_screen);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ReportsScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "reports_screen_test.moc"
