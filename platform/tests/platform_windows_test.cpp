// What the platform layer does for windows, on live widgets (offscreen): a
// message box asked for while a modal window is up belongs to that window
// and stands over its middle; a fixed dialog's frame offers no resizing,
// minimising or maximising.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "ChildWindow.h"
#include "UserInteraction.h"

class PlatformWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void aBoxBelongsToTheModalWindowUp();
    void aFixedDialogHasNoMaximiseBox();
};

// The program's box owner is its main window, at the screen's left; a
// wizard-like modal dialog stands on the right. The box shown while the
// dialog is up is centred on the dialog, not on the main window; with no
// modal window up it belongs to the main window.
void PlatformWindowsTest::aBoxBelongsToTheModalWindowUp() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setGeometry(screen.left() + 10, screen.top() + 10, screen.width() / 2 - 20, screen.height() - 40);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    kv::QtUserInteraction ui(&main);

    struct Seen {
        QWidget* parent = nullptr;
        QPoint centre;
        QString text;
    };
    auto answerNextBox = [](Seen* seen) {
        QTimer::singleShot(0, [seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            (void)QTest::qWaitForWindowExposed(box);
            seen->parent = box->parentWidget();
            seen->centre = box->frameGeometry().center();
            seen->text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    };

    QDialog wizard(&main);
    wizard.setModal(true);
    wizard.setGeometry(screen.left() + screen.width() / 2 + 10, screen.top() + 40, 300, 200);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QCOMPARE(QApplication::activeModalWidget(), &wizard);
    Seen onWizard;
    answerNextBox(&onWizard);
    ui.message("Entry must be a number.", "Kavelin Plus", kv::MsgButtons::Ok, kv::MsgIcon::None);
    QCOMPARE(onWizard.text, QStringLiteral("Entry must be a number."));
    QCOMPARE(onWizard.parent, &wizard);
    QVERIFY((onWizard.centre - wizard.frameGeometry().center()).manhattanLength() <= 4);

    wizard.hide();
    Seen onMain;
    answerNextBox(&onMain);
    ui.message("Saved.", "Kavelin Plus", kv::MsgButtons::Ok, kv::MsgIcon::None);
    QCOMPARE(onMain.parent, &main);

    // An owner that is not shown (a window whose load has not decided to
    // show it yet): the box stands on its own, in the middle of the screen.
    main.hide();
    Seen alone;
    answerNextBox(&alone);
    ui.message("Not shown.", "Kavelin Plus", kv::MsgButtons::Ok, kv::MsgIcon::None);
    QCOMPARE(alone.text, QStringLiteral("Not shown."));
    QVERIFY(alone.parent == nullptr);
}

void PlatformWindowsTest::aFixedDialogHasNoMaximiseBox() {
    for (bool closeBox : {true, false}) {
        QDialog d;
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(new QPushButton(QStringLiteral("OK")));
        kv::makeFixedDialog(&d, closeBox);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const Qt::WindowFlags f = d.windowFlags();
        QCOMPARE(f & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(f & Qt::CustomizeWindowHint);
        QVERIFY(f & Qt::WindowTitleHint);
        QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
        QCOMPARE(bool(f & Qt::WindowCloseButtonHint), closeBox);
        QCOMPARE(d.minimumSize(), d.maximumSize());
    }
}

QTEST_MAIN(PlatformWindowsTest)
#include "platform_windows_test.moc"
