// The host widget with real Qt widgets: the wizard frame's geometry, page
// switching by mouse and keyboard, the scroll buttons, and screenshots of
// both demonstration hosts for checking by eye.
#include "PainterDemo.h"
#include "Screenshots.h"

#include <QPixmap>
#include <QTest>

using namespace kv::painter;

// Sends real Qt events to the demonstration hosts and checks the painter's state record against
// what the widgets then show. Page handles from that record are turned into widgets through the
// host's window system, so position and enabled state can be compared directly. Within a slot the
// steps build on each other: each click or key starts from the selection left by the one before.
class PainterHostTest : public QObject {
    Q_OBJECT

private slots:
    void wizardFrameMatchesTheWorkedExample() {
        demo::WizardDemo d = demo::makeWizardDemo();
        TabHostWidget* host = d.host.get();
        QCOMPARE(host->size(), QSize(427, 361));
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        // Paints at once instead of queuing, so the backing image is up to date when its pixels
        // are read below.
        host->repaint();
        const clsYourBasicTab& tab = host->painter();
        QWidget* p1 = host->windowSystem().widget(tab.state().PagehWnd[1]);
        QWidget* p2 = host->windowSystem().widget(tab.state().PagehWnd[2]);
        QWidget* p4 = host->windowSystem().widget(tab.state().PagehWnd[4]);
        QVERIFY(p1 && p2 && p4);
        QCOMPARE(p1->pos(), QPoint(13, 13));
        QVERIFY(p1->isEnabled());
        // A page that is not selected is parked at far-off coordinates and disabled.
        QCOMPARE(p2->pos(), QPoint(-25000, -25000));
        QVERIFY(!p2->isEnabled());
        // The buttons share one row at a pitch of 82: 340, 258, 176, 94.
        QCOMPARE(d.cancel->pos(), QPoint(340, 326));
        QCOMPARE(d.next->pos(), QPoint(258, 326));
        QCOMPARE(d.back->pos(), QPoint(176, 326));
        QCOMPARE(d.help->pos(), QPoint(94, 326));
        // The etched line under the page area, in the backing image.
        const QImage& img = host->surface().image();
        const QColor upper = img.pixelColor(200, 313);
        const QColor lower = img.pixelColor(200, 314);
        QCOMPARE(fromQColor(upper), host->windowSystem().sysColor(syscolor::BtnShadow));
        QCOMPARE(fromQColor(lower), host->windowSystem().sysColor(syscolor::BtnHighlight));

        QTest::mouseClick(d.next, Qt::LeftButton);
        QCOMPARE(tab.Index(), 2);
        QCOMPARE(p2->pos(), QPoint(13, 13));
        QCOMPARE(p1->pos(), QPoint(-25000, -25000));
        QVERIFY(d.back->isEnabled());
        QTest::mouseClick(d.next, Qt::LeftButton);  // page 3 is disabled
        QCOMPARE(tab.Index(), 4);
        QCOMPARE(p4->pos(), QPoint(13, 13));
        QTest::mouseClick(d.back, Qt::LeftButton);
        QCOMPARE(tab.Index(), 2);
        // Two clicks from 2 pass over disabled page 3 again: 2 to 4, then 4 to 5.
        QTest::mouseClick(d.next, Qt::LeftButton);
        QTest::mouseClick(d.next, Qt::LeftButton);
        QCOMPARE(tab.Index(), 5);
        QVERIFY(!d.next->isEnabled());
        host->grab().save(kvtest::screenshotPath("wizard_frame.png"));
    }

    void stripSwitchesPagesByMouseAndKeyboard() {
        auto host = demo::makeStripDemo();
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        clsYourBasicTab& tab = host->painter();
        // A live reference, so later reads see the state after each event.
        const tTab& c = tab.state();
        QCOMPARE(tab.Index(), 2);
        QVERIFY(c.TabsWidth > c.Width);  // scroll buttons showing
        host->grab().save(kvtest::screenshotPath("tab_strip.png"));

        QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(c.TabLeft[1] + 6, c.Top + 8));
        QCOMPARE(tab.Index(), 1);
        QWidget* p1 = host->windowSystem().widget(c.PagehWnd[1]);
        // One pixel inside the frame: 12 + 1 across, and the tab row's height further down.
        QCOMPARE(p1->pos(), QPoint(13, 12 + c.TabHeight + 1));

        QTest::keyClick(host.get(), Qt::Key_O, Qt::AltModifier);
        QCOMPARE(tab.Index(), 2);
        QTest::keyClick(host.get(), Qt::Key_R, Qt::AltModifier);  // tab 4 is disabled
        // The refused key leaves 2 selected, which is where the arrow keys start.
        QCOMPARE(tab.Index(), 2);
        QTest::keyClick(host.get(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(tab.Index(), 3);
        QTest::keyClick(host.get(), Qt::Key_Right, Qt::AltModifier);  // skips 4
        QCOMPARE(tab.Index(), 5);
        QTest::keyClick(host.get(), Qt::Key_T, Qt::AltModifier);
        QCOMPARE(tab.Index(), 10);
        QCOMPARE(c.EndTab, 10);
        // The run must have left tab 1, because the left scroll button does nothing at the start
        // of the range.
        QVERIFY(c.StartTab > 1);

        // The left scroll button: pressed takes the capture, released lets go.
        const int start = c.StartTab;
        const QPoint leftButton(c.Right - 24, c.Top + 12);
        QTest::mousePress(host.get(), Qt::LeftButton, {}, leftButton);
        QVERIFY(tab.captured());
        // A press moves the visible run by one tab and leaves the selection alone.
        QCOMPARE(c.StartTab, start - 1);
        QCOMPARE(tab.Index(), 10);
        QTest::mouseRelease(host.get(), Qt::LeftButton, {}, leftButton);
        QVERIFY(!tab.captured());
        host->grab().save(kvtest::screenshotPath("tab_strip_scrolled.png"));
    }

    void keyMapping() {
        // Letters and digits map to their character codes, the arrows to the 37 and 39 that
        // KeyDown expects.
        QCOMPARE(TabHostWidget::virtualKeyOf(Qt::Key_A), 65);
        QCOMPARE(TabHostWidget::virtualKeyOf(Qt::Key_7), 55);
        QCOMPARE(TabHostWidget::virtualKeyOf(Qt::Key_Left), 37);
        QCOMPARE(TabHostWidget::virtualKeyOf(Qt::Key_Right), 39);
        QCOMPARE(TabHostWidget::virtualKeyOf(Qt::Key_Escape), 0);
        // Alt is 4 and Ctrl is 2, giving 6; the cast gives QCOMPARE two operands of one type.
        QCOMPARE(TabHostWidget::shiftMaskOf(Qt::AltModifier | Qt::ControlModifier), std::int16_t(6));
    }
};

QTEST_MAIN(PainterHostTest)
#include "painter_host_test.moc"
