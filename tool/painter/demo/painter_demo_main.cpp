// Shows the demonstration tab strip and wizard frame side by side.
#include "PainterDemo.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto strip = kv::painter::demo::makeStripDemo();
    auto wizard = kv::painter::demo::makeWizardDemo();
    strip->move(40, 40);
    strip->show();
    wizard.host->move(480, 40);
    wizard.host->show();
    return app.exec();
}
