// The Qt file dialogs as the user meets them: a save dialog asks before it
// replaces an existing file (also one the default extension names), and
// returns nothing when the user declines and cancels.
#include "TempFolder.h"
#include "UserInteraction.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs action on the first modal widget of type T once one shows (checked
// every 10 ms for at most five seconds).
template <typename T>
void whenShown(std::function<void(T*)> action) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            action(w);
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            if (auto* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
    timer->start(10);
}

} // namespace

class PlatformDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void saveDialogAsksBeforeReplacing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replace");
        QTest::newRow("existing name, Yes") << "image.hex" << true;
        QTest::newRow("existing name, No") << "image.hex" << false;
        QTest::newRow("bare name the extension completes, No") << "image" << false;
    }
    void saveDialogAsksBeforeReplacing() {
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        kvtest::TempFolder folder;
        const std::string existing = folder.write("image.hex", "keep me");
        kv::FileDialogRequest request;
        request.title = "Save Instrument's Flash ROM to file";
        request.filter = "Flash ROM files   (*.hex) |*.hex| All Files  (*.*)|*.*";
        request.initialDir = folder.path().string();
        request.defaultExt = "hex";

        QString question;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            whenShown<QMessageBox>([&, dialog](QMessageBox* box) {
                question = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                // Declined: the file dialog is still open; the user cancels.
                if (!replace) QTimer::singleShot(50, dialog, [dialog] { dialog->reject(); });
            });
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        kv::QtUserInteraction ui;
        const auto chosen = ui.saveFile(request);

        QVERIFY2(question.contains(QStringLiteral("image.hex")), qPrintable(question));
        if (replace) {
            QVERIFY(chosen.has_value());
            QCOMPARE(QString::fromStdString(*chosen), QString::fromStdString(existing));
        } else {
            QVERIFY(!chosen.has_value());
        }
        QCOMPARE(folder.read("image.hex"), std::string("keep me"));
    }
};

QTEST_MAIN(PlatformDialogsTest)
#include "platform_dialogs_test.moc"
