// The reports program on the largest sample model (vqk500p2) and on copies
// of its tables with 10 and 80 times the rows: building the report
// database, the five report queries, a click on "Memory" until its preview
// pages are drawn, and "Save as PDF". Each iteration also times a baseline
// on the same rows (see bench/README.md), and the 10x and 80x runs time
// the 1x operation in the same iteration, so the ratios compare figures
// taken under the same load.
//
// Run from the build's bin folder (the data files, libTabrel.so and
// Reports/ are there), or set KV_DATA_DIR to the source data folder. The
// tables are generated in a folder of their own below TMPDIR.
#include "BenchTools.h"
#include "ModelReportTables.h"

#include "ParamFiles.h"
#include "ProgramDirectory.h"
#include "views/ReportPreviewDialog.h"
#include "ReportRenderer.h"
#include "TempFolder.h"
#include "UserInteraction.h"
#include "ReportDatabase.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace kv::rpt;

namespace {

struct Fixture {
    kvtest::TempFolder temp{"kv-bench-reports"};  // below TMPDIR, removed at the end
    const fs::path root = temp.path();
    std::map<int, fs::path> folders;  // scale -> folder with tables, templates, rprt.mdb

    Fixture() {
        const fs::path data = kvbench::dataDir();
        const fs::path one = root / "x1";
        fs::create_directories(one);
        if (std::string e = kv::bench::WriteModelReportTables(data, "vqk500p2.cfg", kv::prm::kLongFormModel, one);
            !e.empty())
            fail(e);
        folders[1] = one;
        for (int scale : {10, 80}) {
            std::string name = "x";
            name += std::to_string(scale);
            const fs::path dir = root / name;
            fs::create_directories(dir);
            if (std::string e = kv::bench::WriteScaledReportTables(one, dir, scale); !e.empty()) fail(e);
            folders[scale] = dir;
        }
        const fs::path templates = kv::programDirectory() / "Reports";
        for (const auto& [scale, dir] : folders) {
            for (const auto& info : ReportInfos()) {
                std::error_code ec;
                fs::copy_file(templates / info.templateFile, dir / info.templateFile,
                              fs::copy_options::overwrite_existing, ec);
                if (ec) fail("no report template " + (templates / info.templateFile).string());
            }
            const ReportDatabaseResult db = CreateReportDatabase(dir);
            if (db.outcome != DatabaseOutcome::Ready) fail("report database: " + db.error);
        }
    }
    // Ends the run (main reports it; the folder is removed on the way out).
    [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error(why); }
    const fs::path& folder(int scale) const { return folders.at(scale); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// op(scale) against baseline(scale) in the same loop (kvbench::timeAgainst),
// and when scale > 1 also op(1), several times, averaged (one short run is
// easily disturbed): x_1x is op(scale) / op(1).
template <typename Op, typename Baseline>
void timedAgainst(benchmark::State& state, int scale, Op op, Baseline baseline) {
    constexpr int kOneRuns = 5;
    double oneTotal = 0;
    const double opTotal = kvbench::timeAgainst(
        state, "baseline", [&] { op(scale); }, [&] { baseline(scale); },
        [&] {
            if (scale > 1)
                for (int i = 0; i < kOneRuns; ++i) oneTotal += kvbench::seconds([&] { op(1); }) / kOneRuns;
        });
    if (scale > 1 && oneTotal > 0) state.counters["x_1x"] = opTotal / oneTotal;
}

ReportRunResult runReport(ReportKind kind, int scale) {
    const fs::path& dir = fixture().folder(scale);
    const ReportRequest r = MakeReportRequest(kind, dir, SortOrder::Parameter, std::nullopt,
                                              {"Bench Company", "Plant", "Sabrevane VQK500 Phase II", "LT-1"},
                                              "/data/vqk500p2.prm", "01/02/2024 10:20", "10:20:30");
    ReportRunResult run = RunReport(r, dir / kReportDatabaseFile);
    if (run.error != kReportOk) Fixture::fail("report " + std::to_string(run.error) + ": " + run.detail.toStdString());
    return run;
}

// ---- Database -------------------------------------------------------------

// Baseline: reading every field of the five tables, the build's input.
void readTables(int scale) {
    for (const char* table : kReportTableFiles) {
        DBFHandle h = DBFOpen((fixture().folder(scale) / table).string().c_str(), "rb");
        if (!h) Fixture::fail(std::string("cannot read ") + table);
        const int fields = DBFGetFieldCount(h);
        for (int r = 0; r < DBFGetRecordCount(h); ++r)
            for (int f = 0; f < fields; ++f) benchmark::DoNotOptimize(DBFReadStringAttribute(h, r, f));
        DBFClose(h);
    }
}

void BM_ReportDatabase(benchmark::State& state) {
    timedAgainst(
        state, static_cast<int>(state.range(0)),
        [](int scale) {
            const ReportDatabaseResult r = CreateReportDatabase(fixture().folder(scale));
            if (r.outcome != DatabaseOutcome::Ready) Fixture::fail("report database: " + r.error);
        },
        readTables);
}

// ---- Query ----------------------------------------------------------------

// The table a report's rows come from: its own set, or memory for the
// comparisons.
const char* baseTable(ReportKind kind) {
    switch (kind) {
    case ReportKind::File: return "PFILE";
    case ReportKind::Factory: return "PFAC";
    default: return "PMEM";
    }
}

// Baseline: as many rows read from that table without joins or order.
void plainSelect(ReportKind kind, int scale) {
    const QString name = QStringLiteral("bench_plain");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QString::fromStdString((fixture().folder(scale) / kReportDatabaseFile).string()));
        if (!db.open()) Fixture::fail("cannot open the report database");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(baseTable(kind))));
        std::vector<QStringList> rows;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 5; ++i) row << q.value(i).toString();
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Arguments: the report (index into ReportInfos()) and the scale.
void BM_ReportQuery(benchmark::State& state) {
    const ReportKind kind = ReportInfos()[static_cast<std::size_t>(state.range(0))].kind;
    const int scale = static_cast<int>(state.range(1));
    std::size_t rows = 0;
    timedAgainst(
        state, scale,
        [&](int s) {
            const std::size_t n = runReport(kind, s).report.rows.size();
            if (s == scale) rows = n;
        },
        [kind](int s) { plainSelect(kind, s); });
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(ReportInfoOf(kind).caption);
}

// ---- Preview and PDF ------------------------------------------------------

// Baseline drawing: each row's cells joined by blanks as one line of text,
// 50 lines a page, in the report's font; no wrapping, grid or headings.
void drawPlainLines(const RenderedReport& report, QPagedPaintDevice* device) {
    QPainter p(device);
    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    const int lineHeight = p.fontMetrics().height();
    int line = 0;
    for (const QStringList& row : report.rows) {
        if (line == 50) {
            device->newPage();
            line = 0;
        }
        p.drawText(0, (++line) * lineHeight, row.join(QLatin1Char(' ')));
    }
}

kv::ScriptedUserInteraction& ui() {
    static kv::ScriptedUserInteraction u;
    return u;
}

// What a click on "Memory" does until the preview's pages are drawn.
int showPreview(int scale) {
    const ReportRunResult run = runReport(ReportKind::Memory, scale);
    ReportPreviewDialog dialog(run.report, QStringLiteral("palvexmem.pdf"), ui());
    dialog.previewWidget()->updatePreview();
    return dialog.previewWidget()->pageCount();
}

// Baseline: the same query, and the plain lines drawn into a preview.
void plainPreview(int scale) {
    const ReportRunResult run = runReport(ReportKind::Memory, scale);
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&run](QPrinter* p) { drawPlainLines(run.report, p); });
    preview.updatePreview();
    benchmark::DoNotOptimize(preview.pageCount());
}

void BM_ReportPreview(benchmark::State& state) {
    int pages = 0;
    timedAgainst(
        state, static_cast<int>(state.range(0)),
        [&](int scale) {
            const int n = showPreview(scale);
            if (scale == state.range(0)) pages = n;
        },
        plainPreview);
    state.counters["pages"] = pages;
}

std::map<int, RenderedReport>& memoryReports() {
    static std::map<int, RenderedReport> reports;
    return reports;
}
const RenderedReport& memoryReport(int scale) {
    auto& all = memoryReports();
    auto it = all.find(scale);
    if (it == all.end()) it = all.emplace(scale, runReport(ReportKind::Memory, scale).report).first;
    return it->second;
}

QString pdfPath(const char* name) {
    return QString::fromStdString((fixture().root / name).string());
}

void BM_ReportPdf(benchmark::State& state) {
    timedAgainst(
        state, static_cast<int>(state.range(0)),
        [](int scale) {
            QString error;
            if (!WriteReportPdf(memoryReport(scale), pdfPath("report.pdf"), &error))
                Fixture::fail(error.toStdString());
        },
        [](int scale) {
            QPdfWriter pdf(pdfPath("plain.pdf"));
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setResolution(300);
            drawPlainLines(memoryReport(scale), &pdf);
        });
}

} // namespace

BENCHMARK(BM_ReportDatabase)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportQuery)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 10, 80}})
    ->ArgNames({"report", "scale"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// At least three iterations of the 10x runs, so no ratio rests on one.
BENCHMARK(BM_ReportPreview)->Arg(1)->Arg(10)->MinTime(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPdf)->Arg(1)->Arg(10)->MinTime(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Drawing needs a GUI application; no screen is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        fixture();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_reports: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
