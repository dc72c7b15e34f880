// The Communication Monitor: its log rules and its window.
#include "views/CommMonitorWindow.h"

#include <LinkRig.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

using namespace kv;

// Checks the monitor's log by itself and then its window attached to a link on a fake port. Qt
// Test runs the slots in order on one object, so port, link and flags carry over from slot to
// slot: the port opened in closedMonitorKeepsNothing is still open when the window test sends.
// Frames pass through PutsCom and CommEvents and are read back from the window's text box.
class LinkMonitorTest : public QObject {
    Q_OBJECT

    FakeSerialPort port;
    FakeClock clock;
    // Members are initialised in order of declaration: the pump needs the clock, and the link
    // below needs port, pump and rig.
    EventPump pump{clock};
    kv::test::LinkRig rig;
    LinkState& st = rig.st;
    kv::test::TableToolStates& tools = rig.tools;
    ServiceLink& link = rig.wire(port, pump);

private slots:
    void logShowsStxAsSomAndEndsLines() {
        CommMonitorLog log;
        log.addMonitorLine(std::string("tx:\x02" "09\\10\\7E\r"));
        // STX is unprintable and becomes SOM and a backslash; the CR stays and an LF is added.
        QCOMPARE(log.text(), std::string("tx:SOM\\09\\10\\7E\r\n"));
    }

    void logIsEmptiedPast4096Characters() {
        CommMonitorLog log;
        const std::string line(99, 'x');  // 100 characters with the LF
        for (int i = 0; i < 41; ++i) log.addMonitorLine(line);
        // The length is tested before a line is added. The 41st line found 4000 characters and was
        // appended; the next finds 4100, above 4096, and empties the log first.
        QCOMPARE(log.text().size(), std::size_t(4100));
        QVERIFY(!log.lastCleared());
        log.addMonitorLine("rx:next");
        QVERIFY(log.lastCleared());
        QCOMPARE(log.text(), std::string("rx:next\n"));
    }

    void closedMonitorKeepsNothing() {
        st.window_flags[WF_COMM_MONITOR] = false;
        st.comport.enabled = true;
        QCOMPARE(link.OpenCloseComm(), int(COMM_OPEN));
        // Sent while no monitor is open, so a window made later must not show it.
        link.PutsCom(BuildPacket(9, "\\10\\"));
        auto* w = new CommMonitorWindow(link);
        QVERIFY(w->textBox()->toPlainText().isEmpty());
        delete w;
    }

    void windowFollowsTheLinkAndClosesCleanly() {
        tools.setChecked("mnuCommMon", true);
        // The QPointer turns null when the window is destroyed, which is how its deletion is seen
        // below.
        QPointer<CommMonitorWindow> w = new CommMonitorWindow(link);
        QCOMPARE(w->windowTitle(), QStringLiteral("Communication Monitor"));
        QVERIFY(st.window_flags[WF_COMM_MONITOR]);
        w->show();
        link.PutsCom(BuildPacket(9, "\\50\\S000\\"));
        port.inject(BuildPacket(9, "\\70\\S000\\VA100\\"));
        link.CommEvents(2);
        const QString shown = w->textBox()->toPlainText();
        QVERIFY(shown.startsWith(QStringLiteral("tx:SOM\\09\\50\\S000\\")));
        QVERIFY(shown.contains(QStringLiteral("\nrx:SOM\\09\\70\\S000\\VA100\\")));
        // Typing never changes the log.
        QTest::keyClicks(w->textBox(), QStringLiteral("abc123"));
        QTest::keyClick(w->textBox(), Qt::Key_Return);
        QTest::keyClick(w->textBox(), Qt::Key_Backspace);
        QCOMPARE(w->textBox()->toPlainText(), shown);
        w->close();
        // No event loop runs here, so the deferred deletion has to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QVERIFY(!st.window_flags[WF_COMM_MONITOR]);
        QVERIFY(!tools.checked("mnuCommMon"));
        link.PutsCom(BuildPacket(9, "\\10\\"));  // nothing to write to any more
    }
};

QTEST_MAIN(LinkMonitorTest)
#include "link_monitor_test.moc"
