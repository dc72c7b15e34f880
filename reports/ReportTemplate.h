#pragma once
// Report templates: small text files in the program's folder (palvexmem.rpt
// and its four siblings) that say which view a report reads and how its
// page looks. One "key=value" entry a line, Windows-1252 text; lines that
// start with ";" or "#" are comments.
//
//   query=PALVEXMEMCRYSTAL           the view (one of the five report views)
//   title=Memory Parameters          the report's heading
//   header=Company/Site: {company}   a heading line; {field} takes a report
//                                    field (cur_time, company, plant,
//                                    instrument, tag, filename, filedate)
//   column=Value|VALUE|10            a column: heading, view column, and an
//                                    optional width in percent
//   orientation=landscape            or portrait (the default)
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kv::rpt {

struct ReportColumn {
    QString heading;
    QString field;  // a column of the view
    int widthPercent = 0;  // 0: automatic
};

struct ReportTemplate {
    QString query;
    QString title;
    QStringList headerLines;
    std::vector<ReportColumn> columns;
    bool landscape = false;
};

struct TemplateParseResult {
    std::optional<ReportTemplate> report;
    QString error;
};

// A template is a few lines; a larger file is not read.
inline constexpr std::uintmax_t kMaxTemplateSize = 1u << 20;

TemplateParseResult ParseReportTemplate(const std::string& bytes);
TemplateParseResult LoadReportTemplate(const std::filesystem::path& file);

} // namespace kv::rpt
