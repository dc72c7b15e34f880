// The five reports run against a database built from sample tables: rows,
// order, point filter, both sides of a comparison, headings, PDF output.
#include "DbfFixtures.h"
#include "PdfPages.h"
#include "ReportLayout.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "ReportDatabase.h"
#include "PrintPage.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <tuple>


using namespace kv::rpt;
using namespace kv::rpt::test;

namespace {

// Follows a report from the database to paper. RunReport combines a template with a view of
// rprt.mdb into a RenderedReport, ReportLayout turns that into placed texts page by page, and
// WriteReportPdf and PrintReport put those pages out. The tests of the Reports fixture share one
// folder, built once for the suite, so they may add files to it but must not change its tables,
// templates or database. The other tests use folders of their own or reports made by ManyRows, and
// check layouts in device units and finished PDFs by their bytes, text and pixels.
class Reports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<kvtest::TempFolder>();
        dir = folder->path();
        WriteSampleTables(dir);
        CopyTemplates(dir);
        // This has to come last, as the database is built from the tables written above.
        ASSERT_EQ(CreateReportDatabase(dir).outcome, DatabaseOutcome::Ready);
    }
    // The folder is released with the suite and not left to the destruction of static objects at
    // program end. dir is a separate copy of the path and keeps its value.
    static void TearDownTestSuite() { folder.reset(); }

    static ReportRunResult run(ReportKind kind, SortOrder sort = SortOrder::Parameter,
                               std::optional<int> point = std::nullopt) {
        // The texts are chosen for their edges: leading blanks, a trailing blank, angle brackets
        // and quotes. The heading test relies on them.
        TitleTexts titles{"  Acme <Works>", "Plant 'North'", "Sabrevane 200 ", "T-7"};
        const ReportRequest r = MakeReportRequest(kind, dir, sort, point, titles, "/data/my-file.prm",
                                                  "Unavailable ", "10:20:30");
        return RunReport(r, dir / "rprt.mdb");
    }
    // First column (parameter) and third (point) of every row.
    static std::vector<std::string> keys(const RenderedReport& r) {
        std::vector<std::string> out;
        // The parameter alone does not identify a row: P001 occurs at points 1 and 2, which gives
        // "P001/1" and "P001/2".
        for (const QStringList& row : r.rows) out.push_back((row[0] + "/" + row[2]).toStdString());
        return out;
    }
    static std::unique_ptr<kvtest::TempFolder> folder;
    static std::filesystem::path dir;
};
std::unique_ptr<kvtest::TempFolder> Reports::folder;
std::filesystem::path Reports::dir;

using Keys = std::vector<std::string>;

// An A4 page at 150 dpi (portrait or landscape) to lay reports out on.
QImage A4Page(bool landscape) {
    // QImage takes its resolution in dots per metre: 150 / 0.0254 is 5905.5, rounded to 5906. The
    // pixel sizes match it, since A4 is about 8.27 by 11.69 inches, or 1240 by 1754 dots.
    const int dotsPerMetre = qRound(150 / 0.0254);
    QImage page(landscape ? QSize(1754, 1240) : QSize(1240, 1754), QImage::Format_RGB32);
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    return page;
}

// The texts one page of the report shows, in the order they are drawn.
QStringList PageTexts(const RenderedReport& report, int page) {
    QImage device = A4Page(report.landscape);
    // The whole image counts as printable here, so the layout's margins are measured from its
    // edges. Page numbers passed to page() start at 0.
    const ReportLayout layout(report, &device, QRectF(0, 0, device.width(), device.height()));
    QStringList out;
    for (const PlacedText& t : layout.page(page).texts) out << t.text;
    return out;
}

} // namespace

TEST_F(Reports, EachReportListsItsRowsInParameterOrder) {
    struct Case {
        ReportKind kind;
        Keys rows;
    };
    // A comparison lists a row only if both sides have it and they differ. P008/1 is in Memory
    // alone and P009/1 in File alone, so neither appears in a comparison. P005/1 and P006/1 are in
    // both Memory and File, yet are absent from that comparison as well.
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
    // Within one point the rows stay in parameter order: P001, P005, P006 and P008 for point 1,
    // then P001, P006 and P007 for point 2.
    EXPECT_EQ(keys(run(ReportKind::Memory, SortOrder::Point).report),
              (Keys{"P001/1", "P005/1", "P006/1", "P008/1", "P001/2", "P006/2", "P007/2"}));
    EXPECT_EQ(keys(run(ReportKind::Memory, SortOrder::Parameter, 2).report),
              (Keys{"P001/2", "P006/2", "P007/2"}));
    // Filter and order also work on a comparison: of its three rows P006/2 is dropped.
    EXPECT_EQ(keys(run(ReportKind::MemoryToFactory, SortOrder::Point, 1).report),
              (Keys{"P005/1", "P006/1"}));
    // 32 is the highest point the filter accepts; no sample row has it, and the result is an empty
    // list.
    EXPECT_TRUE(run(ReportKind::File, SortOrder::Parameter, 32).report.rows.empty());
}

TEST_F(Reports, ComparisonShowsBothSidesWithOptionTexts) {
    const RenderedReport r = run(ReportKind::MemoryToFactory).report;
    ASSERT_EQ(r.columnHeadings.size(), 10);
    EXPECT_EQ(r.columnHeadings[4], "Memory Value");
    EXPECT_EQ(r.columnHeadings[7], "Factory Value");
    // Each side has a value and, three columns on, its option text: 3 is Millimetres in memory, 1
    // is Metres in the factory set.
    EXPECT_EQ(r.rows[0], (QStringList{"P005", "Units", "1", "1", "3", "", "Millimetres", "1", "", "Metres"}));
    // Row 2 is P006/2, whose memory value is empty against a factory value of 5. An empty value
    // therefore counts as a difference and does not drop the row.
    EXPECT_EQ(r.rows[2][4], "");
    EXPECT_EQ(r.rows[2][7], "5");
    EXPECT_TRUE(r.landscape);
    const RenderedReport f = run(ReportKind::MemoryToFile).report;
    // The option text depends on the parameter as well as on the number: 3 means Distance for P001
    // but Millimetres for P005 above.
    EXPECT_EQ(f.rows[0], (QStringList{"P001", "Operation", "1", "1", "3", "", "Distance", "1", "", "Level"}));
}

TEST_F(Reports, HeadingsCarryTheFieldsAsTyped) {
    const RenderedReport r = run(ReportKind::File).report;
    // Only leading blanks are removed: the company loses its two, while the instrument and the
    // file date keep the blank at their end.
    EXPECT_EQ(r.headerLines, (QStringList{"Company/Site: Acme <Works>", "Plant: Plant 'North'",
                                          "Instrument: Sabrevane 200 ", "Tag: T-7", "File: /data/my-file.prm",
                                          "File date: Unavailable ", "Printed: 10:20:30"}));
    // The page shows them as they stand: drawn text, no markup.
    const QStringList shown = PageTexts(r, 0);
    EXPECT_TRUE(shown.contains("Kavelin Plus Parameter Report: File"));
    EXPECT_TRUE(shown.contains("Company/Site: Acme <Works>"));
    EXPECT_TRUE(shown.contains("Plant: Plant 'North'"));
    EXPECT_TRUE(shown.contains("P009"));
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
        // A rough lower bound that tells a file with content from a bare header.
        EXPECT_GT(bytes.size(), 1000);
    }
    QString error;
    // The writer does not create missing folders; it returns false and fills in the error text.
    EXPECT_FALSE(WriteReportPdf(run(ReportKind::Memory).report, QString::fromStdString((dir / "no-such-folder" / "x.pdf").string()), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(Reports, FailuresCarryANumber) {
    // No template.
    ReportRequest r = MakeReportRequest(ReportKind::Memory, dir / "nowhere", SortOrder::Parameter, {}, {}, "",
                                        "", "");
    // The database is good here, so the number can only come from the template.
    EXPECT_EQ(RunReport(r, dir / "rprt.mdb").error, kReportTemplateError);
    // No database.
    r = MakeReportRequest(ReportKind::Memory, dir, SortOrder::Parameter, {}, {}, "", "", "");
    EXPECT_EQ(RunReport(r, dir / "missing.mdb").error, kReportDatabaseError);
    // A template naming a column the view lacks.
    const auto other = dir / "bad";
    std::filesystem::create_directories(other);
    // The text is a well-formed template and passes the parser, which does not know the columns of
    // a view. That FACVALUE is missing shows only when the view is read, hence a number different
    // from the template error.
    kvtest::writeBytes(other / "palvexmem.rpt", "query=PALVEXMEMCRYSTAL\ncolumn=X|FACVALUE\n");
    r = MakeReportRequest(ReportKind::Memory, other, SortOrder::Parameter, {}, {}, "", "", "");
    EXPECT_EQ(RunReport(r, dir / "rprt.mdb").error, kReportColumnError);
}

// Reading a long report tells the progress every kRowsPerProgressStep rows
// (the total not known yet), then once with the whole count.
TEST(ReportRuns, ReadingTellsTheProgressInStepsAndAtTheEnd) {
    kvtest::TempFolder folder;
    const std::filesystem::path dir = folder.path();
    WriteSampleTables(dir);
    std::vector<ValueRow> memory;
    // Two whole steps and 88 rows more, so the final call falls on a count that is not itself a
    // step.
    for (int i = 0; i < 2 * kRowsPerProgressStep + 88; ++i)
        memory.push_back({"P" + std::to_string(100 + i), 1, 1, std::to_string(i), ""});
    // Replaces the sample memory table. It must happen before the database is created, or the
    // report would list the sample rows.
    WriteValueTable(dir / "memory.dbf", memory);
    CopyTemplates(dir);
    ASSERT_EQ(CreateReportDatabase(dir).outcome, DatabaseOutcome::Ready);

    std::vector<std::tuple<ReportStage, int, int>> told;
    const ReportRequest r = MakeReportRequest(ReportKind::Memory, dir, SortOrder::Parameter, {}, {}, "", "", "");
    const ReportRunResult result =
        RunReport(r, dir / "rprt.mdb", [&told](ReportStage s, int done, int total) { told.emplace_back(s, done, total); });
    ASSERT_EQ(result.error, kReportOk) << result.detail.toStdString();
    const int n = static_cast<int>(memory.size());
    EXPECT_EQ(result.report.rows.size(), memory.size());
    // While rows are being read the total is given as 0. The 88 rows after the second step get no
    // call of their own; they are covered by the last one, in which done and total are equal.
    const std::vector<std::tuple<ReportStage, int, int>> expected = {
        {ReportStage::Reading, kRowsPerProgressStep, 0},
        {ReportStage::Reading, 2 * kRowsPerProgressStep, 0},
        {ReportStage::Reading, n, n}};
    EXPECT_EQ(told, expected);
}

// A database that lacks the report's view: the view cannot be read, the run
// says so and carries no rows.
TEST(ReportRuns, ADatabaseWithoutTheViewFailsTheQuery) {
    kvtest::TempFolder folder;
    const std::filesystem::path dir = folder.path();
    CopyTemplates(dir);
    const QString file = QString::fromStdString((dir / "other.db").string());
    {
        // The inner block destroys the connection object and the query before removeDatabase() is
        // called; Qt requires that nothing still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // SQLite writes a new file only when there is something to store. The table makes this a
        // real database that opens, so that the run fails at the view and not earlier.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE T (A INTEGER)")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    const ReportRequest r = MakeReportRequest(ReportKind::Memory, dir, SortOrder::Parameter, 1, {}, "", "", "");
    int told = 0;
    const ReportRunResult result = RunReport(r, dir / "other.db", [&told](ReportStage, int, int) { ++told; });
    EXPECT_EQ(result.error, kReportQueryError);
    EXPECT_FALSE(result.detail.isEmpty());
    EXPECT_TRUE(result.report.rows.empty());
    // The progress hears nothing, because the run fails before it has read a row.
    EXPECT_EQ(told, 0);
}

TEST(ReportTemplates, OnlyReportViewsAndPlainColumns) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The query line has to be the name of a report view and nothing more: another table is
    // refused, and so is a valid name with SQL after it. A column must be a single plain name.
    // Lines starting with ; or # are skipped, CRLF line ends are accepted and the width may be
    // left out, but a width of 200 percent or a line of unknown form rejects the whole template.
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

TEST(ReportTemplates, AFileTooLargeForATemplateIsNotRead) {
    kvtest::TempFolder dir;
    const std::string good = "query=PALVEXMEMCRYSTAL\ncolumn=P|PRMNAME\n";
    EXPECT_TRUE(LoadReportTemplate(dir.write("ok.rpt", good)).report.has_value());
    const TemplateParseResult r =
        LoadReportTemplate(dir.write("big.rpt", good + std::string(kMaxTemplateSize, ';')));
    EXPECT_FALSE(r.report.has_value());
    EXPECT_TRUE(r.error.contains("too large")) << r.error.toStdString();
}

TEST(ReportRequests, PointFilterAndFields) {
    struct Case {
        const char* text;
        std::optional<int> point;
    };
    // Accepted are whole numbers from 1 to 32, with blanks around them allowed. Anything else
    // gives an empty optional, the same as no filter; the entire text must be a number, so "1 OR
    // 1=1" is not read as 1.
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
    // The four title texts, the file name, the file date and the time. An empty text such as the
    // plant still has its entry.
    EXPECT_EQ(r.fields.size(), 7u);
}

namespace {

// A Memory-like report of n rows: every 7th description wraps at its
// blanks, every 5th option is one word wider than its column.
RenderedReport ManyRows(int n) {
    RenderedReport r;
    r.title = "Kavelin Plus Parameter Report: Memory";
    r.headerLines = {"Company/Site: Acme", "Printed: 10:20:30"};
    r.columnHeadings = {"Parameter", "Description", "Point", "Mark", "Value", "Units", "Option"};
    // Percentages of the width between the margins; they add up to 100.
    // LongTextsWrapInsideTheirColumn works out its column edges from them, so a change here must
    // be carried over there.
    r.columnWidths = {13, 30, 7, 7, 13, 8, 22};
    // Row 0 is a multiple of both 7 and 5 and has both long texts, so one row is enough to test
    // wrapping. The names are padded to four digits, P0000, P0001 and so on, which keeps each one
    // unique.
    for (int i = 0; i < n; ++i)
        r.rows.push_back({QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                          i % 7 == 0 ? QStringLiteral("Relay set point on when the level rises above the "
                                                      "alarm limit of the second measuring point")
                                     : QStringLiteral("Level"),
                          QString::number(i % 4 + 1), "1", QString::number(i), "m",
                          i % 5 == 0 ? QStringLiteral("Averyverylongoptiontextwithoutblanksthatmustbreak") : ""});
    return r;
}

constexpr qreal kMarginPx = 2 / 2.54 * 150;  // 2 cm at 150 dpi

} // namespace

TEST(ReportPages, EveryRowOnceInOrderUnderHeadingsOnEveryPage) {
    const RenderedReport r = ManyRows(400);
    QImage device = A4Page(false);
    const ReportLayout layout(r, &device, QRectF(0, 0, device.width(), device.height()));
    // Makes sure there are pages in the middle, not just a first and a last one.
    ASSERT_GT(layout.pageCount(), 5);

    QStringList names;  // the first column of every row, page after page
    for (int p = 0; p < layout.pageCount(); ++p) {
        SCOPED_TRACE(p);
        const PageContent page = layout.page(p);
        QStringList headings, title;
        // Starts beyond any position on the page; the loop lowers it to the leftmost cell, which
        // is where the first column begins. It must be known before the second loop can pick out
        // that column.
        qreal firstColumn = 1e9;
        for (const PlacedText& t : page.texts) {
            if (t.role == TextRole::Heading) headings << t.text;
            if (t.role == TextRole::Title) title << t.text;
            if (t.role == TextRole::Cell) firstColumn = std::min(firstColumn, t.at.x());
        }
        EXPECT_EQ(headings, r.columnHeadings);
        // The title stands on the first page only, while the column headings are repeated.
        EXPECT_EQ(title.size(), p == 0 ? 1 : 0);
        for (const PlacedText& t : page.texts) {
            // Comparing for equality works because the cells of a column share one x. The names
            // are short and do not wrap, so each row gives exactly one text here.
            if (t.role == TextRole::Cell && t.at.x() == firstColumn) names << t.text;
            if (t.role == TextRole::PageNumber) {
                EXPECT_EQ(t.text, QString::number(p + 1));
                // The page number is the one text inside the bottom margin; the others must end
                // above it.
                EXPECT_GT(t.at.y(), device.height() - kMarginPx);
            } else {
                EXPECT_LE(t.at.y(), device.height() - kMarginPx) << t.text.toStdString();
            }
        }
        EXPECT_EQ(page.headingBackgrounds.size(), 1u);
    }
    QStringList expected;
    for (const QStringList& row : r.rows) expected << row[0];
    // A row lost, repeated or out of order at a page break would show as a difference between the
    // lists.
    EXPECT_EQ(names, expected);
}

TEST(ReportPages, LongTextsWrapInsideTheirColumn) {
    const RenderedReport r = ManyRows(1);
    QImage device = A4Page(false);
    const ReportLayout layout(r, &device, QRectF(0, 0, device.width(), device.height()));
    // The metrics are taken for the page, not the screen, so that widths come out in the same
    // pixels as the positions.
    const QFontMetricsF metrics(layout.font(TextRole::Cell), &device);
    // Column edges: the widths in percent of the page between the margins.
    const qreal width = device.width() - 2 * kMarginPx;
    // With a margin of 118.1 px, 1003.8 px remain. The description (13 to 43 percent) lies between
    // about 248.6 and 549.7, the option (from 78 percent) between 901.1 and 1121.9.
    const qreal descriptionLeft = kMarginPx + width * 0.13, descriptionRight = kMarginPx + width * 0.43;
    const qreal optionLeft = kMarginPx + width * 0.78, optionRight = kMarginPx + width;
    QStringList description, option;
    for (const PlacedText& t : layout.page(0).texts) {
        if (t.role != TextRole::Cell) continue;
        const qreal right = t.at.x() + metrics.horizontalAdvance(t.text);
        // Texts are assigned to a column by where they start; whether they also end inside it is
        // the check that follows.
        if (t.at.x() > descriptionLeft && t.at.x() < descriptionRight) {
            description << t.text;
            EXPECT_LE(right, descriptionRight) << t.text.toStdString();
        } else if (t.at.x() > optionLeft) {
            option << t.text;
            EXPECT_LE(right, optionRight) << t.text.toStdString();
        }
    }
    // Word wrap at the blanks: the lines give the text back.
    ASSERT_GT(description.size(), 1);
    // The blank at which a line breaks belongs to neither line, so joining with a blank restores
    // the text.
    EXPECT_EQ(description.join(' '), r.rows[0][1]);
    // A word wider than its column is cut inside the word.
    ASSERT_GT(option.size(), 1);
    // Joined with nothing in between: the cut adds no hyphen and loses no letter.
    EXPECT_EQ(option.join(QString()), r.rows[0][6]);
}

TEST(ReportPages, AnEmptyReportShowsItsHeadingsAndSaysSo) {
    RenderedReport r = ManyRows(0);
    r.landscape = true;
    // The list is in drawing order. The message takes the place of the rows below the headings,
    // and the page still gets its number.
    EXPECT_EQ(PageTexts(r, 0), (QStringList{"Kavelin Plus Parameter Report: Memory", "Company/Site: Acme",
                                            "Printed: 10:20:30", "Parameter", "Description", "Point", "Mark",
                                            "Value", "Units", "Option", "No parameters to report.", "1"}));
}

TEST(ReportPdf, OnePdfPagePerLaidOutPageWrittenUnderATemporaryName) {
    const kvtest::TempFolder folder;
    const std::filesystem::path& dir = folder.path();
    const QString path = QString::fromStdString((dir / "report.pdf").string());
    // An existing file at the target must be replaced, not cause a refusal.
    kvtest::writeBytes(dir / "report.pdf", "an older report");
    const RenderedReport r = ManyRows(300);
    QString error;
    ASSERT_TRUE(WriteReportPdf(r, path, &error)) << error.toStdString();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    int pages = 0;
    // The newline is part of the search so that the page tree node, /Type /Pages, is not counted
    // as a page.
    for (qsizetype at = bytes.indexOf("/Type /Page\n"); at >= 0; at = bytes.indexOf("/Type /Page\n", at + 1))
        ++pages;
    // Nothing is drawn on this writer; it only gives the layout a device. Size and resolution
    // matter, because line and page breaks depend on the device units, and the page count is
    // compared with the file's.
    QPdfWriter probe(QString::fromStdString((dir / "probe.pdf").string()));
    probe.setPageSize(QPageSize(QPageSize::A4));
    probe.setResolution(300);
    EXPECT_EQ(pages, ReportLayout(r, &probe, QRectF(0, 0, probe.width(), probe.height())).pageCount());
    EXPECT_GT(pages, 5);

    // Nothing but the report is left beside it.
    std::filesystem::remove(dir / "probe.pdf");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A temporary file left behind by the writer would appear in this list. The probe had to be
    // removed first for the same reason.
    EXPECT_EQ(names, std::vector<std::string>{"report.pdf"});

    // A folder in the way: refused, the folder left as it was.
    std::filesystem::create_directory(dir / "taken.pdf");
    // A folder cannot be replaced by the finished file, so the call has to report failure instead
    // of clearing the name.
    EXPECT_FALSE(WriteReportPdf(r, QString::fromStdString((dir / "taken.pdf").string()), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.pdf"));
}

// A report PDF's text layer holds the plain words: a viewer's search for
// "Offset" finds "Level Offset"; no ligature glyph stands for two letters.
TEST(ReportPdf, TextIsSearchableAsPlainWords) {
    const kvtest::TempFolder folder;
    RenderedReport r = ManyRows(0);
    // The words contain the letter pairs fonts like to join: ff in Offset, fl in Overflow, fi in
    // Profile and ffi in Efficiency.
    const QStringList words = {"Level Offset", "Overflow alarm", "Profile filter", "Efficiency", "Coefficient"};
    for (const QString& w : words) r.rows.push_back({"P010", w, "1", "1", "0", "m", "Off"});
    const QString pdf = QString::fromStdString((folder.path() / "words.pdf").string());
    QString error;
    ASSERT_TRUE(WriteReportPdf(r, pdf, &error)) << error.toStdString();
    const QString text = kvtest::PdfText(pdf, &error);
    ASSERT_FALSE(text.isEmpty()) << error.toStdString();
    for (const QString& w : words) EXPECT_TRUE(text.contains(w)) << w.toStdString() << "\n" << text.toStdString();
    // U+FB00 to U+FB06 are the Latin ligature characters. The whole text is scanned, headings
    // included, not just the words above.
    for (QChar c : text) EXPECT_FALSE(c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06) << "ligature U+" << std::hex << int(c.unicode());
}

// Every way a report is printed (the PDF file, the printer) lays its pages
// out once in device units: rasterised, the title and the table start at
// the 2 cm margins of the printable area and nothing lies beyond it.
TEST(ReportPdf, PrintedPagesHoldTheirContentInsideThePage) {
    const kvtest::TempFolder folder;
    // At 72 dpi one pixel is one point, so pixel positions compare directly with the printable
    // area given in points.
    constexpr int kDpi = 72;
    for (const bool landscape : {false, true}) {
        RenderedReport r = ManyRows(120);
        r.landscape = landscape;
        for (const bool printer : {false, true}) {
            SCOPED_TRACE(std::string(landscape ? "landscape" : "portrait") + (printer ? ", printer" : ", PDF file"));
            const QString pdf = QString::fromStdString((folder.path() / "page.pdf").string());
            QRectF printable;  // in points of the whole page
            if (printer) {
                // A QPrinter that writes to a PDF file takes the printer's path without needing a
                // device.
                QPrinter device(QPrinter::HighResolution);
                device.setOutputFormat(QPrinter::PdfFormat);
                device.setOutputFileName(pdf);
                ASSERT_TRUE(PrintReport(r, &device));
                // Read after printing. The test sets no orientation on the printer, so a landscape
                // page can only come from PrintReport.
                printable = device.pageLayout().paintRect(QPageLayout::Point);
            } else {
                QString error;
                ASSERT_TRUE(WriteReportPdf(r, pdf, &error)) << error.toStdString();
                // The writer's own printable area, as WriteReportPdf sets it up.
                QPdfWriter probe(QString::fromStdString((folder.path() / "probe.pdf").string()));
                probe.setPageSize(QPageSize(QPageSize::A4));
                probe.setPageOrientation(r.orientation());
                printable = probe.pageLayout().paintRect(QPageLayout::Point);
            }
            QString error;
            const QImage page = kvtest::RasterisePdfPage(pdf, 1, kDpi, &error);
            ASSERT_FALSE(page.isNull()) << error.toStdString();
            EXPECT_EQ(page.width() > page.height(), landscape);
            // Grows to the smallest rectangle around all pixels darker than 200; white paper and
            // pale shading are left out.
            QRect ink;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    if (qGray(page.pixel(x, y)) < 200) ink |= QRect(x, y, 1, 1);
            ASSERT_FALSE(ink.isEmpty());
            const qreal margin = 2 / 2.54 * kDpi;
            // The margin is 56.7 px. The top gets a wider tolerance than the left, because the ink
            // of a letter starts somewhat below the top of its line.
            EXPECT_NEAR(ink.left(), printable.left() + margin, 3);
            EXPECT_NEAR(ink.top(), printable.top() + margin, 6);
            EXPECT_LE(ink.right(), printable.right() - margin + 2);
            // The bottom is held only to the printable area, without the margin, because the page
            // number stands in that margin.
            EXPECT_LE(ink.bottom(), printable.bottom());
            // Catches a page laid out in the wrong units: a table shrunk into a corner would pass
            // the upper bounds above.
            EXPECT_GT(ink.width(), printable.width() - 2 * margin - 6) << "the table spans the page";
        }
    }
}

// A value of ten characters, any ten an entry format allows, stands on one
// line in its cell, in every report, the two comparisons included, as the
// PDF writer lays it out: the text's width in the cell font (font metrics
// of the page) fits the column's width less its padding.
TEST(ReportPages, TenCharacterValuesDoNotWrap) {
    const kvtest::TempFolder folder;
    // Numbers, times, and text of the widest letters the entry formats allow.
    const QStringList values = {"8888888888", "-9999999.9", "12345.6789", "2:05:30:45", "WWWWWWWWWW", "MMMMMMMMMM"};
    const std::filesystem::path templates = std::filesystem::path(KV_SOURCE_DIR) / "reports" / "templates";
    int checked = 0;
    for (const auto& e : std::filesystem::directory_iterator(templates)) {
        if (e.path().extension() != ".rpt") continue;
        SCOPED_TRACE(e.path().filename().string());
        const TemplateParseResult t = LoadReportTemplate(e.path());
        ASSERT_TRUE(t.report.has_value()) << t.error.toStdString();
        RenderedReport r;
        r.landscape = t.report->landscape;
        std::vector<int> valueColumns;
        for (const ReportColumn& c : t.report->columns) {
            // The heading is appended on the next line, so the list's present size is this
            // column's index. A comparison has two such columns, one for each side.
            if (c.field.endsWith(QStringLiteral("VALUE"))) valueColumns.push_back(static_cast<int>(r.columnHeadings.size()));
            r.columnHeadings << c.heading;
            r.columnWidths.push_back(c.widthPercent);
        }
        ASSERT_FALSE(valueColumns.empty());
        for (const QString& v : values) {
            QStringList row;
            // The other cells get an x as filler, which is filtered out again when the values are
            // collected.
            for (int c = 0; c < r.columnHeadings.size(); ++c) row << QStringLiteral("x");
            for (int c : valueColumns) row[c] = v;
            r.rows.push_back(row);
        }
        QPdfWriter pdf(QString::fromStdString((folder.path() / "probe.pdf").string()));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(300);
        pdf.setPageOrientation(r.orientation());
        const kv::PageGeometry geometry(pdf);
        const ReportLayout layout(r, &pdf, geometry.printableArea());
        // Only page 0 is read below, so all six rows have to be on it.
        ASSERT_EQ(layout.pageCount(), 1);
        // Each value once, whole: a wrapped one would stand in pieces.
        QStringList cells;
        for (const PlacedText& p : layout.page(0).texts)
            if (p.role == TextRole::Cell && p.text != QStringLiteral("x")) cells << p.text;
        // count() matches whole texts only. Each value fills every value column of its row, so it
        // must occur once in a plain report and twice in a comparison.
        for (const QString& v : values)
            EXPECT_EQ(cells.count(v), static_cast<int>(valueColumns.size())) << v.toStdString() << " wraps";
        // The narrower columns still hold each word of their heading whole.
        QStringList headingLines;
        for (const PlacedText& p : layout.page(0).texts)
            if (p.role == TextRole::Heading) headingLines << p.text;
        // Headings may wrap at their blanks, so they are compared word by word. A word cut in the
        // middle would match no word of any heading line.
        for (const QString& heading : r.columnHeadings)
            for (const QString& word : heading.split(QLatin1Char(' ')))
                EXPECT_TRUE(std::any_of(headingLines.begin(), headingLines.end(),
                                        [&](const QString& line) { return line.split(QLatin1Char(' ')).contains(word); }))
                    << word.toStdString() << " of " << heading.toStdString() << " is cut";
        ++checked;
    }
    // Guards against a run that finds no templates and so checks nothing; there is one for each of
    // the five reports.
    EXPECT_EQ(checked, 5);
}
