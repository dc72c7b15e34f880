#pragma once
// The five parameter reports: which button runs which template and view, the
// request a click builds (sort, point filter, the seven report fields), the
// run against rprt.mdb and the rendered pages (preview, printer, PDF).
#include "ReportProgress.h"
#include "ReportTemplate.h"

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QPagedPaintDevice;

namespace kv::rpt {

enum class ReportKind { Memory, File, Factory, MemoryToFile, MemoryToFactory };

struct ReportInfo {
    ReportKind kind;
    const char* button;        // object name of its button
    const char* caption;       // "Memory"
    const char* tip;
    const char* templateFile;  // "palvexmem.rpt"
    const char* view;          // "PALVEXMEMCRYSTAL"
};
const std::array<ReportInfo, 5>& ReportInfos();
const ReportInfo& ReportInfoOf(ReportKind kind);

enum class SortOrder { Parameter, Point };

// The report title texts (Windows-1252 bytes).
struct TitleTexts {
    std::string company, plant, instrument, tag;
    bool operator==(const TitleTexts&) const = default;
};

// Highest point a report can be filtered on.
inline constexpr int kMaxPoint = 32;
// The point filter's text as a whole number 1..kMaxPoint, else nothing.
std::optional<int> ParsePointFilter(const QString& text);

struct ReportRequest {
    ReportKind kind = ReportKind::Memory;
    std::filesystem::path templatePath;
    SortOrder sort = SortOrder::Parameter;
    std::optional<int> point;  // the point filter, when on
    // cur_time, company, plant, instrument, tag, filename, filedate: the
    // texts without leading blanks (Windows-1252 bytes).
    std::map<std::string, std::string> fields;
};

// The time of day as the system writes it (with seconds, without zone).
QString SystemTimeText(const QTime& time);

ReportRequest MakeReportRequest(ReportKind kind, const std::filesystem::path& folder, SortOrder sort,
                                std::optional<int> point, const TitleTexts& titles,
                                const std::string& paramFileName, const std::string& paramFileDate,
                                const QString& curTime);

struct RenderedReport {
    QString title;
    QStringList headerLines;
    QStringList columnHeadings;
    std::vector<int> columnWidths;  // percent, 0 automatic
    std::vector<QStringList> rows;
    bool landscape = false;

    QPageLayout::Orientation orientation() const {
        return landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    }
};

// Error numbers of a run (0: the report ran).
enum ReportError : int {
    kReportOk = 0,
    kReportTemplateError = 1,  // template missing or not understood
    kReportDatabaseError = 2,  // rprt.mdb cannot be opened
    kReportQueryError = 3,     // the view cannot be read
    kReportColumnError = 4,    // the template names a column the view lacks
};

struct ReportRunResult {
    int error = kReportOk;
    QString detail;
    RenderedReport report;
};

// progress: told of the rows read.
ReportRunResult RunReport(const ReportRequest& request, const std::filesystem::path& database,
                          const ReportProgressFn& progress = {});

// Lays the report out on the device's pages (ReportLayout.h) and draws
// them; false when the device cannot be painted on.
bool PrintReport(const RenderedReport& report, QPagedPaintDevice* device, const ReportProgressFn& progress = {});
// Writes the report as a PDF file: under a temporary name beside it, renamed
// to `path` once complete, so a failed write leaves no partial file and an
// older file of that name as it was. False with a reason when it cannot.
bool WriteReportPdf(const RenderedReport& report, const QString& path, QString* error = nullptr,
                    const ReportProgressFn& progress = {});

} // namespace kv::rpt
