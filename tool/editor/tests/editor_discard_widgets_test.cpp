// Discarded page controls: out of their window at once, the focus chain of
// what stays intact, deleted once the event loop runs, and safe to discard
// from inside a handler of one of them.
#include <QtTest>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <vector>

#include "views/DiscardWidgets.h"

using kv::editor::DiscardWidgets;

namespace {

// The widgets met going round the window's focus chain from start.
std::vector<QWidget*> focusChain(QWidget* start) {
    std::vector<QWidget*> out;
    QWidget* w = start;
    do {
        out.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != start && out.size() < 1000);
    return out;
}

bool contains(const std::vector<QWidget*>& list, const QWidget* w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

} // namespace

class DiscardWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void leaveTheWindowAtOnceAndGoLater() {
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* page = new QWidget(&window);
        std::vector<QPointer<QWidget>> made;
        std::vector<QWidget*> gone;
        for (int i = 0; i < 50; ++i) {
            QWidget* w = i % 2 ? static_cast<QWidget*>(new QLineEdit(page)) : new QPushButton(page);
            made.emplace_back(w);
            gone.push_back(w);
        }
        auto* after = new QLineEdit(page);
        window.show();
        gone[7]->setFocus();
        for (QWidget* w : gone) w->hide();
        gone.insert(gone.begin() + 3, nullptr);  // a null entry is skipped

        DiscardWidgets(gone);

        const auto children = window.findChildren<QWidget*>();
        const auto chain = focusChain(before);
        for (const auto& w : made) {
            QVERIFY(w);  // not yet deleted: a handler may still run
            QVERIFY(!children.contains(w.data()));
            QVERIFY(w->window() != &window);
            QVERIFY(!w->isVisible());
            QVERIFY(!contains(chain, w.data()));
        }
        // What stays keeps its place and its focus chain.
        QCOMPARE(page->parentWidget(), &window);
        QCOMPARE(after->parentWidget(), page);
        QVERIFY(contains(chain, after));
        QVERIFY(contains(focusChain(after), before));

        runDeferredDeletes();
        for (const auto& w : made) QVERIFY(!w);
        QCOMPARE(window.findChildren<QWidget*>().size(), children.size());
        QVERIFY(QApplication::topLevelWidgets().contains(&window));
    }

    void fromInsideAHandlerOfOneOfThem() {
        QWidget window;
        auto* page = new QWidget(&window);
        QPointer<QPushButton> button = new QPushButton(page);
        QPointer<QLineEdit> box = new QLineEdit(page);
        window.show();
        bool handled = false;
        connect(button.data(), &QPushButton::clicked, page, [&] {
            DiscardWidgets({button.data(), box.data()});
            // Still there for the rest of the handler.
            QVERIFY(button);
            QVERIFY(button->parentWidget() != page);
            handled = true;
        });
        button->click();
        QVERIFY(handled);
        runDeferredDeletes();
        QVERIFY(!button);
        QVERIFY(!box);
        QVERIFY(page->findChildren<QWidget*>().isEmpty());
    }

    void widgetsWithoutParentOrOfAnotherWindow() {
        QWidget first, second;
        QPointer<QWidget> loose = new QWidget;
        QPointer<QWidget> inFirst = new QWidget(&first);
        QPointer<QWidget> inSecond = new QWidget(&second);
        first.show();
        second.show();
        DiscardWidgets({loose.data(), inFirst.data(), inSecond.data()});
        QVERIFY(first.findChildren<QWidget*>().isEmpty());
        QVERIFY(second.findChildren<QWidget*>().isEmpty());
        runDeferredDeletes();
        QVERIFY(!loose);
        QVERIFY(!inFirst);
        QVERIFY(!inSecond);
        DiscardWidgets({});
    }
};

QTEST_MAIN(DiscardWidgetsTest)
#include "editor_discard_widgets_test.moc"
