// The five reports run against a database built from sample tables: rows,
// order, point filter, both sides of a comparison, headings, PDF output.
#include "DbfFixtures.h"
#include "ReportRenderer.h"
#include "dbcreation.h"
#include "TempFolder.h"

#include <QFile>
#include <QTextDocument>

#include <gtest/gtest.h>


using namespace kv::rpt;
using namespace kv::rpt::test;

namespace {

class Reports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQtApp();
        folder = std::make_unique<kvtest::TempFolder>();
        dir = folder->path();
        WriteSampleTables(dir);
        CopyTemplates(dir);
        ASSERT_EQ(CreateReportDatabase(dir).outcome, DatabaseOutcome::Ready);
    }
    static void TearDownTestSuite() { folder.reset(); }

    static ReportRunResult run(ReportKind kind, SortOrder sort = SortOrder::Parameter,
                               std::optional<int> point = std::nullopt) {
        TitleTexts titles{"  Acme <Works>", "Plant 'North'", "Sabrevane 200 ", "T-7"};
        const ReportRequest r = MakeReportRequest(kind, dir, sort, point, titles, "/data/my-file.prm",
                                                  "Unavailable ", "10:20:30");
        return RunReport(r, dir / "rprt.mdb");
    }
    // First column (parameter) and third (point) of every row.
    static std::vector<std::string> keys(const RenderedReport& r) {
        std::vector<std::string> out;
        for (const QStringList& row : r.rows) out.push_back((row[0] + "/" + row[2]).toStdString());
        return out;
    }
    static std::unique_ptr<kvtest::TempFolder> folder;
    static std::filesystem::path dir;
};
std::unique_ptr<kvtest::TempFolder> Reports::folder;
std::filesystem::path Reports::dir;

using Keys = std::vector<std::string>;

} // namespace

TEST_F(Reports, EachReportListsItsRowsInParameterOrder) {
    struct Case {
        ReportKind kind;
        Keys rows;
    };
    const std::vector<Case> cases = {
        {ReportKind::Memory, {"P001/1", "P001/2", "P005/1", "P006/1", "P006/2", "P007/2", "P008/1"}},
        {ReportKind::Factory, {"P001/1", "P001/2", "P005/1", "P006/1", "P006/2"}},
        {ReportKind::File, {"P001/1", "P005/1", "P006/1", "P007/2", "P009/1"}},
        {ReportKind::MemoryToFile, {"P001/1", "P007/2"}},
        {ReportKind::MemoryToFactory, {"P005/1", "P006/1", "P006/2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ReportInfoOf(c.kind).caption);
        const ReportRunResult r = run(c.kind);
        ASSERT_EQ(r.error, kReportOk) << r.detail.toStdString();
        EXPECT_EQ(keys(r.report), c.rows);
    }
}

TEST_F(Reports, PointOrderAndPointFilter) {
    EXPECT_EQ(keys(run(ReportKind::Memory, SortOrder::Point).report),
              (Keys{"P001/1", "P005/1", "P006/1", "P008/1", "P001/2", "P006/2", "P007/2"}));
    EXPECT_EQ(keys(run(ReportKind::Memory, SortOrder::Parameter, 2).report),
              (Keys{"P001/2", "P006/2", "P007/2"}));
    EXPECT_EQ(keys(run(ReportKind::MemoryToFactory, SortOrder::Point, 1).report),
              (Keys{"P005/1", "P006/1"}));
    EXPECT_TRUE(run(ReportKind::File, SortOrder::Parameter, 32).report.rows.empty());
}

TEST_F(Reports, ComparisonShowsBothSidesWithOptionTexts) {
    const RenderedReport r = run(ReportKind::MemoryToFactory).report;
    ASSERT_EQ(r.columnHeadings.size(), 10);
    EXPECT_EQ(r.columnHeadings[4], "Memory Value");
    EXPECT_EQ(r.columnHeadings[7], "Factory Value");
    EXPECT_EQ(r.rows[0], (QStringList{"P005", "Units", "1", "1", "3", "", "Millimetres", "1", "", "Metres"}));
    EXPECT_EQ(r.rows[2][4], "");
    EXPECT_EQ(r.rows[2][7], "5");
    EXPECT_TRUE(r.landscape);
    const RenderedReport f = run(ReportKind::MemoryToFile).report;
    EXPECT_EQ(f.rows[0], (QStringList{"P001", "Operation", "1", "1", "3", "", "Distance", "1", "", "Level"}));
}

TEST_F(Reports, HeadingsCarryTheFieldsEscaped) {
    const RenderedReport r = run(ReportKind::File).report;
    EXPECT_EQ(r.headerLines, (QStringList{"Company/Site: Acme <Works>", "Plant: Plant 'North'",
                                          "Instrument: Sabrevane 200 ", "Tag: T-7", "File: /data/my-file.prm",
                                          "File date: Unavailable ", "Printed: 10:20:30"}));
    const QString html = r.toHtml();
    EXPECT_TRUE(html.contains("Acme &lt;Works&gt;"));
    EXPECT_FALSE(html.contains("<Works>"));
    const QString text = r.toDocument()->toPlainText();
    EXPECT_TRUE(text.contains("Kavelin Plus Parameter Report: File"));
    EXPECT_TRUE(text.contains("Plant 'North'"));
    EXPECT_TRUE(text.contains("P009"));
}

TEST_F(Reports, EveryReportWritesAPdf) {
    for (const auto& info : ReportInfos()) {
        SCOPED_TRACE(info.caption);
        const ReportRunResult r = run(info.kind);
        ASSERT_EQ(r.error, kReportOk);
        const QString pdf = QString::fromStdString((dir / (std::string(info.templateFile) + ".pdf")).string());
        QString error;
        ASSERT_TRUE(WriteReportPdf(r.report, pdf, &error)) << error.toStdString();
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF-"));
        EXPECT_GT(bytes.size(), 1000);
    }
    QString error;
    EXPECT_FALSE(WriteReportPdf(run(ReportKind::Memory).report, QString::fromStdString((dir / "no-such-folder" / "x.pdf").string()), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Reports, FailuresCarryANumber) {
    // No template.
    ReportRequest r = MakeReportRequest(ReportKind::Memory, dir / "nowhere", SortOrder::Parameter, {}, {}, "",
                                        "", "");
    EXPECT_EQ(RunReport(r, dir / "rprt.mdb").error, kReportTemplateError);
    // No database.
    r = MakeReportRequest(ReportKind::Memory, dir, SortOrder::Parameter, {}, {}, "", "", "");
    EXPECT_EQ(RunReport(r, dir / "missing.mdb").error, kReportDatabaseError);
    // A template naming a column the view lacks.
    const auto other = dir / "bad";
    std::filesystem::create_directories(other);
    kvtest::writeBytes(other / "palvexmem.rpt", "query=PALVEXMEMCRYSTAL\ncolumn=X|FACVALUE\n");
    r = MakeReportRequest(ReportKind::Memory, other, SortOrder::Parameter, {}, {}, "", "", "");
    EXPECT_EQ(RunReport(r, dir / "rprt.mdb").error, kReportColumnError);
}

TEST(ReportTemplates, OnlyReportViewsAndPlainColumns) {
    struct Case {
        const char* text;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"query=PALVEXMEMCRYSTAL\ncolumn=P|PRMNAME|10\n", true},
        {"; c\n# c\nquery=FACMEMCOMPARISONCRYSTAL\r\ncolumn=P|PRMNAME\r\norientation=landscape\r\n", true},
        {"query=PMEM\ncolumn=P|PRMNAME\n", false},                         // not a report view
        {"query=PALVEXMEMCRYSTAL; DROP TABLE PMEM\ncolumn=P|PRMNAME\n", false},
        {"query=PALVEXMEMCRYSTAL\ncolumn=P|PRMNAME FROM x\n", false},       // not a column name
        {"query=PALVEXMEMCRYSTAL\n", false},                               // no columns
        {"query=PALVEXMEMCRYSTAL\ncolumn=P|PRMNAME|200\n", false},
        {"query=PALVEXMEMCRYSTAL\nwhatever\ncolumn=P|PRMNAME\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TemplateParseResult r = ParseReportTemplate(c.text);
        EXPECT_EQ(r.report.has_value(), c.ok) << r.error.toStdString();
    }
}

TEST(ReportRequests, PointFilterAndFields) {
    struct Case {
        const char* text;
        std::optional<int> point;
    };
    for (const Case& c : std::vector<Case>{{"3", 3}, {" 12 ", 12}, {"1", 1}, {"32", 32}, {"0", {}},
                                          {"33", {}}, {"", {}}, {"-1", {}}, {"2.5", {}}, {"1 OR 1=1", {}},
                                          {"abc", {}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePointFilter(c.text), c.point);
    }
    const ReportRequest r = MakeReportRequest(ReportKind::Factory, "/r", SortOrder::Point, 3,
                                              {"  co", "", "inst ", "t"}, "Debug mode", "Debug mode", " 9:00");
    EXPECT_EQ(r.templatePath, std::filesystem::path("/r/palvexfac.rpt"));
    EXPECT_EQ(r.fields.at("company"), "co");  // leading blanks trimmed
    EXPECT_EQ(r.fields.at("plant"), "");
    EXPECT_EQ(r.fields.at("instrument"), "inst ");
    EXPECT_EQ(r.fields.at("filename"), "Debug mode");
    EXPECT_EQ(r.fields.at("cur_time"), "9:00");
    EXPECT_EQ(r.fields.size(), 7u);
}
