/*
 * Produces a report from its request to the finished printout or PDF. RunReport() loads the
 * template, fills in the headings and reads the rows of the template's view into a RenderedReport;
 * the first step that fails leaves its code and detail in the result. PrintReport() lays that
 * report out for a paged device and draws each page. WriteReportPdf() hands a PDF writer to
 * PrintReport(), so paper and PDF share the same drawing path.
 */
#include "ReportRenderer.h"

#include "Windows1252.h"
#include "ReportLayout.h"
#include "ReportDatabase.h"

#include <PrintPage.h>

#include <QFileInfo>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>

namespace kv::rpt {

const std::array<ReportInfo, 5>& ReportInfos() {
    static const std::array<ReportInfo, 5> infos = {{
        {ReportKind::Memory, "CommandMemory", "Memory", "View/print report of Memory parameters",
         "palvexmem.rpt", kViewMemory},
        {ReportKind::File, "CommandFile", "File", "View/print report of requested file parameters",
         "palvexfile.rpt", kViewFile},
        {ReportKind::Factory, "CommandFactory", "Factory", "View/print report of Factory parameters",
         "palvexfac.rpt", kViewFactory},
        {ReportKind::MemoryToFile, "CommandMemoryToFile", "Memory-File",
         "View/print report of Memory & File differences", "cfilemem.rpt", kViewFileComparison},
        {ReportKind::MemoryToFactory, "CommandMemoryToFactory", "Memory-Factory",
         "View/print report of Memory & Factory differences", "cfacmem.rpt", kViewFactoryComparison},
    }};
    return infos;
}

const ReportInfo& ReportInfoOf(ReportKind kind) {
    for (const auto& info : ReportInfos())
        if (info.kind == kind) return info;
    // A kind that is not in the table falls back to the first entry, Memory.
    return ReportInfos()[0];
}

// Empty and invalid input both give no value, so a caller cannot tell them apart from the result.
// " 12 " gives 12 and "007" gives 7, while "0", "+5" and "1a" give nothing.
std::optional<int> ParsePointFilter(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // toInt() alone would accept a sign, so only the digits 0 to 9 are let through to it.
    for (QChar c : t)
        if (c < '0' || c > '9') return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    // ok is false when the digits do not fit an int.
    if (!ok || v < 1 || v > kMaxPoint) return std::nullopt;
    return v;
}

QString SystemTimeText(const QTime& time) {
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The zone is not part of a time of day.
    format.remove(QLatin1Char('t'));
    // Taking out the zone can leave a blank behind: "h:mm:ss AP t" becomes "h:mm:ss AP " and is
    // trimmed here.
    format = format.trimmed();
    if (format.isEmpty()) format = QStringLiteral("HH:mm:ss");
    return locale.toString(time, format);
}

namespace {

// Only leading blanks and tabs go; trailing ones stay, and text made up of nothing else becomes
// empty.
std::string trimLeft(const std::string& s) {
    std::size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    return s.substr(b);
}

// A database NULL becomes an empty cell.
QString fieldText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QString();
    return v.toString();
}

// Qt replaces an existing connection when its name is used again, so each run takes a new number;
// the atomic counter keeps names distinct across threads too.
QString reportConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("kv_rpt_report_%1").arg(counter.fetch_add(1));
}

} // namespace

ReportRequest MakeReportRequest(ReportKind kind, const std::filesystem::path& folder, SortOrder sort,
                                std::optional<int> point, const TitleTexts& titles,
                                const std::string& paramFileName, const std::string& paramFileDate,
                                const QString& curTime) {
    ReportRequest r;
    r.kind = kind;
    r.templatePath = folder / ReportInfoOf(kind).templateFile;
    r.sort = sort;
    r.point = point;
    // These keys are the names a template writes in braces, so renaming one here breaks the
    // templates that use it. The time is converted because the fields hold ANSI text, which
    // FillReportHeadings() converts back.
    r.fields["cur_time"] = trimLeft(kv::toAnsi(curTime));
    r.fields["company"] = trimLeft(titles.company);
    r.fields["plant"] = trimLeft(titles.plant);
    r.fields["instrument"] = trimLeft(titles.instrument);
    r.fields["tag"] = trimLeft(titles.tag);
    r.fields["filename"] = trimLeft(paramFileName);
    r.fields["filedate"] = trimLeft(paramFileDate);
    return r;
}

namespace {

// The report's title and header lines with the request's fields put in for
// their {name}s, and the template's column headings and widths.
void FillReportHeadings(const ReportTemplate& t, const ReportRequest& request, RenderedReport& out) {
    out.landscape = t.landscape;
    // A {name} without a matching field stays in the text as written.
    auto substitute = [&request](QString text) {
        for (const auto& [name, value] : request.fields)
            text.replace(QLatin1Char('{') + QString::fromStdString(name) + QLatin1Char('}'),
                         kv::fromAnsi(value));
        return text;
    };
    out.title = substitute(t.title);
    for (const QString& line : t.headerLines) out.headerLines << substitute(line);
    for (const ReportColumn& c : t.columns) {
        out.columnHeadings << c.heading;
        out.columnWidths.push_back(c.widthPercent);
    }
}

// The view comes from the checked template (one of the five report views),
// the order from a fixed choice; the point is bound, never written in.
QString ReportQueryText(const ReportTemplate& t, const ReportRequest& request) {
    // For the view PALVEXMEMCRYSTAL with a point set and an order other than SortOrder::Point,
    // this gives SELECT * FROM PALVEXMEMCRYSTAL WHERE POINT = :point ORDER BY PRMNAME COLLATE
    // NOCASE, POINT, MARK.
    QString sql = QStringLiteral("SELECT * FROM %1").arg(t.query);
    if (request.point) sql += QStringLiteral(" WHERE POINT = :point");
    sql += request.sort == SortOrder::Point ? QStringLiteral(" ORDER BY POINT, PRMNAME COLLATE NOCASE, MARK")
                                            : QStringLiteral(" ORDER BY PRMNAME COLLATE NOCASE, POINT, MARK");
    return sql;
}

// Where each of the template's columns is in the query's record; a column
// the view lacks fails the run.
bool FindReportColumns(const QSqlRecord& rec, const ReportTemplate& t, std::vector<int>& index,
                       ReportRunResult& result) {
    // Positions are stored in the template's column order, so the cells of each row line up with
    // columnHeadings whatever order the view has.
    for (const ReportColumn& c : t.columns) {
        const int i = rec.indexOf(c.field);
        if (i < 0) {
            result.error = kReportColumnError;
            result.detail = QStringLiteral("the query %1 has no column %2").arg(t.query, c.field);
            return false;
        }
        index.push_back(i);
    }
    return true;
}

// Every row of the query, the progress told every kRowsPerProgressStep rows
// and at the end; a read failing on the way fails the run.
void ReadReportRows(QSqlQuery& q, const std::vector<int>& index, const ReportProgressFn& progress,
                    ReportRunResult& result) {
    RenderedReport& out = result.report;
    while (q.next()) {
        QStringList row;
        for (int i : index) row << fieldText(q.value(i));
        out.rows.push_back(row);
        // The total is 0 because the number of rows is unknown until the last one has been read.
        if (progress && out.rows.size() % kRowsPerProgressStep == 0)
            progress(ReportStage::Reading, static_cast<int>(out.rows.size()), 0);
    }
    const int read = static_cast<int>(out.rows.size());
    if (progress) progress(ReportStage::Reading, read, read);
    // next() returns false both at the end and on an error; only lastError() tells them apart.
    if (q.lastError().isValid()) {
        result.error = kReportQueryError;
        result.detail = q.lastError().text();
    }
}

// Runs the report's query on the open database into result, then closes it.
void QueryReportRows(QSqlDatabase& db, const ReportTemplate& t, const ReportRequest& request,
                     const ReportProgressFn& progress, ReportRunResult& result) {
    QSqlQuery q(db);
    // The rows are read once from first to last, so the driver need not keep earlier ones.
    q.setForwardOnly(true);
    bool ok = q.prepare(ReportQueryText(t, request));
    // The placeholder exists only when the request has a point, so it is bound under the same
    // condition.
    if (ok && request.point) q.bindValue(QStringLiteral(":point"), *request.point);
    ok = ok && q.exec();
    if (!ok) {
        result.error = kReportQueryError;
        result.detail = q.lastError().text();
    } else {
        std::vector<int> index;
        if (FindReportColumns(q.record(), t, index, result)) ReadReportRows(q, index, progress, result);
    }
    // The statement is released before the connection closes. q itself is destroyed on return,
    // before RunReport() removes the connection.
    q.finish();
    db.close();
}

} // namespace

ReportRunResult RunReport(const ReportRequest& request, const std::filesystem::path& database,
                          const ReportProgressFn& progress) {
    ReportRunResult result;
    const TemplateParseResult parsed = LoadReportTemplate(request.templatePath);
    if (!parsed.report) {
        result.error = kReportTemplateError;
        result.detail = parsed.error;
        return result;
    }
    const ReportTemplate& t = *parsed.report;
    FillReportHeadings(t, request, result.report);

    const QString name = reportConnectionName();
    {
        // The inner block ends the life of db before removeDatabase(), which requires that no
        // handle to the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QString::fromStdString(database.string()));
        // Connection options take effect only when set before open().
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!QFileInfo::exists(QString::fromStdString(database.string())) || !db.open()) {
            result.error = kReportDatabaseError;
            result.detail = QStringLiteral("the report database %1 cannot be opened")
                                .arg(QString::fromStdString(database.string()));
        } else {
            QueryReportRows(db, t, request, progress, result);
        }
    }
    QSqlDatabase::removeDatabase(name);
    // A read that fails midway leaves some rows behind; they are dropped so that a partial report
    // cannot pass for a whole one. The title and headings stay.
    if (result.error != kReportOk) result.report.rows.clear();
    return result;
}

bool PrintReport(const RenderedReport& report, QPagedPaintDevice* device, const ReportProgressFn& progress) {
    if (!device) return false;
    // The orientation is set first because the printable area the layout is built on depends on
    // it.
    device->setPageOrientation(report.orientation());
    kv::PrintJob job(*device);
    if (!job.isActive()) return false;
    const ReportLayout layout(report, device, job.page().printableArea(), progress);
    for (int page = 0; page < layout.pageCount(); ++page) {
        // A new page is asked for only between pages, so a report of three pages asks twice and no
        // blank page follows the last.
        if (page > 0 && !job.newPage()) return false;
        layout.drawPage(job.painter(), page);
        if (progress) progress(ReportStage::Drawing, page + 1, layout.pageCount());
    }
    return job.finish();
}

bool WriteReportPdf(const RenderedReport& report, const QString& path, QString* error,
                    const ReportProgressFn& progress) {
    // QSaveFile writes to a temporary file, so a PDF already at this path stays as it is until
    // commit() succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    bool drawn = false;
    {
        // The writer lives in its own block so that it is finished with the file before the file
        // is committed or cancelled.
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        pdf.setTitle(report.title);
        drawn = PrintReport(report, &pdf, progress);
    }
    if (!drawn) {
        file.cancelWriting();  // the temporary file goes, nothing is renamed
        if (error) *error = QStringLiteral("%1 cannot be written").arg(path);
        return false;
    }
    // Earlier write errors can also surface here, so the PDF counts as written only once commit()
    // succeeds.
    if (!file.commit()) {
        if (error) *error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace kv::rpt
