/*
 * Turns the bytes of a template file into a ReportTemplate, or into a text saying why not.
 * LoadReportTemplate checks the size, reads the file and hands its bytes to ParseReportTemplate,
 * which walks the lines, fills a local template and stops at the first bad one. The result's
 * report is set only after the closing checks on view and columns, so a caller tests report and
 * reads error when it is empty.
 */
#include "ReportTemplate.h"

#include "Windows1252.h"
#include "ReportDatabase.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace kv::rpt {
namespace {

// The comparison is case-sensitive, so a view name typed in another case is refused.
bool isReportView(const QString& name) {
    for (const char* view : {kViewMemory, kViewFactory, kViewFile, kViewFileComparison,
                             kViewFactoryComparison})
        if (name == QLatin1String(view)) return true;
    return false;
}

// isLetterOrNumber also accepts letters such as é, hence the extra limit to codes up to 127. An
// empty name fails.
bool isPlainName(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == '_') || c.unicode() > 127) return false;
    return true;
}

} // namespace

TemplateParseResult ParseReportTemplate(const std::string& bytes) {
    TemplateParseResult out;
    ReportTemplate t;
    const QStringList lines = kv::fromAnsi(bytes).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        const int eq = line.indexOf('=');
        // Position 0 is an entry without a key and is refused like a missing "=". Only the first
        // "=" separates, so a value may hold more of them.
        if (eq <= 0) {
            out.error = QStringLiteral("line %1 is not an entry").arg(i + 1);
            return out;
        }
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == "query") {
            t.query = value;
        } else if (key == "title") {
            t.title = value;
        } else if (key == "header") {
            // Header and column entries add up in file order; a repeated query, title or
            // orientation replaces the earlier one.
            t.headerLines << value;
        } else if (key == "orientation") {
            t.landscape = value.compare("landscape", Qt::CaseInsensitive) == 0;
        } else if (key == "column") {
            const QStringList parts = value.split('|');
            if (parts.size() < 2 || !isPlainName(parts[1].trimmed())) {
                out.error = QStringLiteral("line %1: a column needs a heading and a column name").arg(i + 1);
                return out;
            }
            // "Value|VALUE|10" gives heading "Value", column VALUE and width 10; without the third
            // part the width stays 0.
            ReportColumn c{parts[0].trimmed(), parts[1].trimmed().toUpper(), 0};
            if (parts.size() > 2) {
                bool ok = false;
                c.widthPercent = parts[2].trimmed().toInt(&ok);
                // A third part that is present but empty fails toInt, so "Value|VALUE|" is an
                // error and not an automatic width.
                if (!ok || c.widthPercent < 0 || c.widthPercent > 100) {
                    out.error = QStringLiteral("line %1: bad column width").arg(i + 1);
                    return out;
                }
            }
            t.columns.push_back(c);
        } else {
            out.error = QStringLiteral("line %1: unknown entry \"%2\"").arg(i + 1).arg(key);
            return out;
        }
    }
    if (!isReportView(t.query)) {
        out.error = QStringLiteral("the template names no report query");
        return out;
    }
    if (t.columns.empty()) {
        out.error = QStringLiteral("the template has no columns");
        return out;
    }
    out.report = std::move(t);
    return out;
}

TemplateParseResult LoadReportTemplate(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // A missing file sets ec and leaves no usable size, so it passes by this test and is reported
    // as unreadable below. A file of exactly 1048576 bytes is still read.
    if (!ec && size > kMaxTemplateSize) {
        TemplateParseResult out;
        out.error = QStringLiteral("the report template %1 is too large to be a template")
                        .arg(QString::fromStdString(file.string()));
        return out;
    }
    if (!in || ec) {
        TemplateParseResult out;
        out.error = QStringLiteral("the report template %1 cannot be read")
                        .arg(QString::fromStdString(file.string()));
        return out;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TemplateParseResult out = ParseReportTemplate(bytes);
    if (!out.report)
        out.error = QString::fromStdString(file.filename().string()) + ": " + out.error;
    return out;
}

} // namespace kv::rpt
