#pragma once
// Printed output as a person sees it: a page of a PDF rasterised, and the
// text a PDF viewer's search reads, through poppler's pdftoppm and
// pdftotext (installed by scripts/deps.sh). Every wait is bounded.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

namespace detail {

inline bool runTool(const QString& program, const QStringList& arguments, QString* error) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(10000)) {
        if (error) *error = program + QStringLiteral(" cannot be started (poppler-utils, scripts/deps.sh)");
        return false;
    }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error) *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return true;
}

} // namespace detail

// Page `page` (1 = the first) of the PDF at `dpi` dots per inch; a null
// image, with the reason in *error, when it cannot be made.
inline QImage RasterisePdfPage(const QString& pdf, int page, int dpi, QString* error = nullptr) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error) *error = QStringLiteral("no temporary folder");
        return {};
    }
    const QString base = dir.filePath(QStringLiteral("page"));
    const QStringList args = {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                              QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                              QString::number(page), QStringLiteral("-singlefile"), pdf, base};
    if (!detail::runTool(QStringLiteral("pdftoppm"), args, error)) return {};
    QImage image(base + QStringLiteral(".png"));
    if (image.isNull() && error) *error = QStringLiteral("pdftoppm wrote no page");
    return image.convertToFormat(QImage::Format_RGB32);
}

// The PDF's text layer as a viewer's search and copy see it (UTF-8).
inline QString PdfText(const QString& pdf, QString* error = nullptr) {
    QTemporaryDir dir;
    if (!dir.isValid()) return {};
    const QString out = dir.filePath(QStringLiteral("text.txt"));
    if (!detail::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, out}, error))
        return {};
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace kvtest
