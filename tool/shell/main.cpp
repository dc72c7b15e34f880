#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Kavelin Plus"));
    window.setWindowTitle(QStringLiteral("Kavelin Plus"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
