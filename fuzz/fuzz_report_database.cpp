// The reports program's database (CreateReportDatabase) from the five
// exported tables: byte 0 says which tables are present (bit 0 facset.dbf,
// 1 file.dbf, 2 memory.dbf, 3 options.dbf, 4 prmdesc.dbf), then each present
// table's bytes follow, two length bytes (high first) before each. The build
// is missing its tables exactly when one of the three required ones is
// absent, ready exactly when every present required table reads, and then
// its tables hold the rows the reader gives and every report view can be
// read; otherwise it failed and says why. An optional set (factory set,
// file) that is present but does not read is left out: its table is empty,
// its reports are not available, and one message names it with the reader's
// reason.
#include "FuzzSupport.h"

#include <DbfTable.h>
#include <ReportDatabase.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <array>

using namespace kv::rpt;
using namespace kv::fuzz;

namespace {

const std::vector<DbfColumnRequest> kValues = {{"PRMNAME", DbfColumnKind::Text}, {"POINT", DbfColumnKind::Integer},
                                               {"MARK", DbfColumnKind::Integer}, {"VALUE", DbfColumnKind::Text},
                                               {"UNITS", DbfColumnKind::Text}};
const std::vector<DbfColumnRequest> kOptions = {
    {"PRMNAME", DbfColumnKind::Text}, {"OPTVALUE", DbfColumnKind::Integer}, {"OPTDESC", DbfColumnKind::Text}};
const std::vector<DbfColumnRequest> kDescriptions = {{"PRMNAME", DbfColumnKind::Text},
                                                     {"PRMDESC", DbfColumnKind::Text}};

struct Table {
    const char* file;
    const std::vector<DbfColumnRequest>* columns;
    const char* sqlTable;
    const char* report = nullptr;  // an optional set: its two reports
    const char* comparison = nullptr;
};
// In the order of kReportTableFiles; the first two are optional.
const std::array<Table, 5> kTables = {{{"facset.dbf", &kValues, "PFAC", "Factory", "Memory-Factory"},
                                       {"file.dbf", &kValues, "PFILE", "File", "Memory-File"},
                                       {"memory.dbf", &kValues, "PMEM"},
                                       {"options.dbf", &kOptions, "POPTIONS1"},
                                       {"prmdesc.dbf", &kDescriptions, "PDESCRIPTION"}}};

long long count(QSqlDatabase& db, const QString& from)
{
    QSqlQuery q(db);
    KV_FUZZ_CHECK(q.exec("SELECT COUNT(*) FROM " + from) && q.next());
    return q.value(0).toLongLong();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_report_database";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size < 1) return 0;
    const std::filesystem::path folder = WorkFolder();
    std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::array<std::optional<std::string_view>, 5> present;
    for (std::size_t i = 0; i < kTables.size(); ++i) {
        std::filesystem::remove(folder / kTables[i].file);
        if (!(data[0] >> i & 1)) continue;
        std::size_t n = 0;
        if (in.size() >= 2) n = std::min<std::size_t>(static_cast<uint8_t>(in[0]) * 256u + static_cast<uint8_t>(in[1]), in.size() - 2);
        present[i] = in.substr(std::min<std::size_t>(2, in.size()), n);
        in.remove_prefix(std::min(in.size(), 2 + n));
        WriteFile(folder / kTables[i].file, *present[i]);
    }

    const ReportDatabaseResult r = CreateReportDatabase(folder);
    if (!present[2] || !present[3] || !present[4]) {
        KV_FUZZ_CHECK(r.outcome == DatabaseOutcome::MissingRequired);
        return 0;
    }
    bool requiredRead = true;
    std::array<bool, 5> read{};
    std::array<std::size_t, 5> rows{};
    std::vector<std::string> unreadable;
    for (std::size_t i = 0; i < kTables.size(); ++i) {
        if (!present[i]) continue;
        const DbfReadResult table = ReadDbfTableBytes(*present[i], kTables[i].file, *kTables[i].columns);
        read[i] = table.ok;
        rows[i] = table.rows.size();
        if (kTables[i].report == nullptr) requiredRead = requiredRead && table.ok;
        else if (!table.ok)
            unreadable.push_back(
                UnreadableOptionalTableMessage(kTables[i].file, table.error, kTables[i].report, kTables[i].comparison));
    }
    KV_FUZZ_CHECK((r.outcome == DatabaseOutcome::Ready) == requiredRead);
    if (!requiredRead) {
        KV_FUZZ_CHECK(r.outcome == DatabaseOutcome::Failed && !r.error.empty());
        return 0;
    }
    KV_FUZZ_CHECK(r.factoryAvailable == read[0] && r.fileAvailable == read[1]);
    KV_FUZZ_CHECK(r.unreadableOptional == unreadable);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz_check"));
        db.setDatabaseName(QString::fromStdString((folder / kReportDatabaseFile).string()));
        KV_FUZZ_CHECK(db.open());
        for (std::size_t i = 0; i < kTables.size(); ++i)
            KV_FUZZ_CHECK(count(db, kTables[i].sqlTable) == (read[i] ? static_cast<long long>(rows[i]) : 0));
        for (const char* view : {kViewMemory, kViewFactory, kViewFile, kViewFileComparison, kViewFactoryComparison})
            count(db, view);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz_check"));
    return 0;
}
