/*
 * Builds two ready-to-show hosts by driving the painter through its set-up order: pages are
 * registered first, then the window, position and captions or count are set, and Create follows.
 * Tabs are disabled only after Create, which enables them all. The strip is then left to its host,
 * while the wizard gets a paint handler and buttons whose click handlers turn the pages.
 */
#include "PainterDemo.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kv::painter::demo {

namespace {
QWidget* makePage(const QString& text, int w, int h) {
    auto* page = new QWidget;
    // A child widget otherwise lets its parent's painting show through.
    page->setAutoFillBackground(true);
    page->resize(w, h);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}
} // namespace

std::unique_ptr<TabHostWidget> makeStripDemo() {
    auto host = std::make_unique<TabHostWidget>();
    host->setWindowTitle("Tab strip");
    host->resize(400, 260);
    const char* captions = "&General|&Outputs|Dis&play|&Relays|&Alarms|&Units|&Echo|&Filters|&Comms|&Test";
    clsYourBasicTab& tab = host->painter();
    for (int i = 1; i <= 10; ++i)
        host->registerPage(static_cast<std::int16_t>(i), makePage(QString("Page %1").arg(i), 359, 180));
    tab.sethWnd(host->handle());
    tab.setLeft(12);
    tab.setTop(12);
    tab.setTabText(captions);
    tab.Create();
    tab.setEnabled(4, 0);
    // Create selects tab 1, so another starting tab has to be chosen after it.
    tab.setIndex(2);
    return host;
}

WizardDemo makeWizardDemo() {
    WizardDemo d;
    d.host = std::make_unique<TabHostWidget>();
    TabHostWidget* host = d.host.get();
    host->setWindowTitle("Quick Start Wizard");
    host->setInputForwarding(false);
    clsYourBasicTab& tab = host->painter();
    for (int i = 1; i <= 5; ++i)
        host->registerPage(static_cast<std::int16_t>(i),
                           makePage(QString("Wizard step %1 of 5").arg(i), 400, 300));
    tab.sethWnd(host->handle());
    tab.sethDC(&host->surface());
    tab.setLeft(12);
    tab.setTop(12);
    tab.setTabCount(5);
    tab.Create();
    tab.TabSizeWindow(host->handle(), -1);
    d.cancel = new QPushButton("Cancel", host);
    d.next = new QPushButton("Next >", host);
    d.back = new QPushButton("< Back", host);
    d.help = new QPushButton("Help", host);
    // Sizes come before placement, because TabButtonSet reads each button's width to work out its
    // left edge.
    for (QPushButton* b : {d.cancel, d.next, d.back, d.help}) b->resize(75, 23);
    tab.TabButtonSet(host->handleOf(d.cancel), 1);
    tab.TabButtonSet(host->handleOf(d.next), 2);
    tab.TabButtonSet(host->handleOf(d.back), 3);
    tab.TabButtonSet(host->handleOf(d.help), 4);
    tab.setEnabled(3, 0);
    // Create starts on page 1, so there is nothing to go back to yet.
    d.back->setEnabled(false);
    host->setPaintHandler([&tab] { tab.WizardDraw(); });
    QPushButton* next = d.next;
    QPushButton* back = d.back;
    // The handlers keep a reference to the painter and raw button pointers. Returning d moves only
    // the unique_ptr, so the host stays at its address, and using it as the connection context
    // drops the handlers when it is destroyed.
    QObject::connect(next, &QPushButton::clicked, host, [&tab, next, back] {
        const auto n = tab.TabWizPageNext();
        if (n && *n > 1) back->setEnabled(true);
        // With page 3 disabled, Next goes 1, 2, 4, 5 and is greyed at 5, where 5 < 5 fails.
        next->setEnabled(tab.Index() < tab.TabCount());
    });
    QObject::connect(back, &QPushButton::clicked, host, [&tab, next, back] {
        const auto n = tab.TabWizPageBack();
        if (n && *n == 1) back->setEnabled(false);
        if (n && *n < tab.TabCount()) next->setEnabled(true);
    });
    QObject::connect(d.cancel, &QPushButton::clicked, host, &QWidget::close);
    return d;
}

} // namespace kv::painter::demo
