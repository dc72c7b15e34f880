/*
 * Chooses the simulated screen for a widget test and passes it to Qt through a JSON file named in
 * QT_QPA_PLATFORM. Qt reads that variable while the application object is built, so the screen
 * must be set before then. The remaining helpers serve the running test.
 */
#include "OffscreenScreen.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <unistd.h>

namespace kvtest {

QString TestScreen::name() const {
    return QStringLiteral("%1x%2%3").arg(size.width()).arg(size.height()).arg(frames ? QString() : QStringLiteral("-bare"));
}

TestScreen screenFromEnvironment(TestScreen fallback) {
    const QString text = qEnvironmentVariable("KV_TEST_SCREEN");
    // The whole text must match: "800x600-bare" gives 800 by 600 without frames, while "800x600
    // bare" gives the fallback.
    static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)(-bare)?$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return fallback;
    TestScreen s;
    s.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    s.frames = m.captured(3).isEmpty();
    return s.size.isValid() ? s : fallback;
}

void useOffscreenScreen(const TestScreen& screen) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform chosen by the user stays, including an offscreen one that already carries its own
    // options.
    if (!platform.isEmpty() && platform != "offscreen") return;
    const QJsonObject one{{QStringLiteral("name"), QStringLiteral("kvtest")},
                          {QStringLiteral("x"), 0},
                          {QStringLiteral("y"), 0},
                          {QStringLiteral("width"), screen.size.width()},
                          {QStringLiteral("height"), screen.size.height()},
                          {QStringLiteral("logicalDpi"), 96},
                          {QStringLiteral("logicalBaseDpi"), 96},
                          {QStringLiteral("dpr"), 1.0}};
    const QJsonObject config{{QStringLiteral("windowFrameMargins"), screen.frames},
                             {QStringLiteral("screens"), QJsonArray{one}}};
    // The process id keeps tests running side by side from overwriting each other's file.
    const QString path = QDir::temp().filePath(
        QStringLiteral("kv-offscreen-%1-%2.json").arg(screen.name()).arg(static_cast<qint64>(::getpid())));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("Cannot write %s", qPrintable(path));
    f.write(QJsonDocument(config).toJson());
    // Closing flushes the text to disk before Qt opens the file.
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.toLocal8Bit());
}

void settleWindows() {
    // Handling one event can post others, so a single round may not be enough.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace kvtest
