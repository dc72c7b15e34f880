#pragma once
// Where a test saves pictures (and printouts) for a person to look at after
// the run: build/screenshots/<test>/, one folder per test, kept.
#include <QDir>
#include <QString>

#ifndef KV_SCREENSHOT_DIR
#error "KV_SCREENSHOT_DIR is set for tests added with kv_add_gtest / kv_add_qttest"
#endif

namespace kvtest {

inline QString screenshotPath(const QString& name) {
    const QString dir = QStringLiteral(KV_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace kvtest
