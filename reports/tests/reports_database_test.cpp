// The report database built from exported tables: imports, option and
// description joins, the comparison views and which reports are available.
#include "DbfFixtures.h"
#include "DbfTable.h"
#include "ReportDatabase.h"
#include "TempFolder.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <gtest/gtest.h>

#include <map>

using namespace kv::rpt;
using namespace kv::rpt::test;

namespace {

// One row of a query, its columns by name: a name the query does not
// return fails the test.
class Row {
public:
    void set(const QString& name, const QVariant& value) { columns_[name] = value; }
    QVariant operator[](const char* name) const {
        const auto it = columns_.find(QString::fromLatin1(name));
        if (it != columns_.end()) return it->second;
        ADD_FAILURE() << "the query returns no column " << name;
        return {};
    }

private:
    std::map<QString, QVariant> columns_;
};
using Rows = std::vector<Row>;

// Reads a view (ordered) through its own connection.
Rows query(const std::filesystem::path& db, const QString& sql) {
    Rows rows;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "check");
        c.setDatabaseName(QString::fromStdString(db.string()));
        EXPECT_TRUE(c.open());
        QSqlQuery q(c);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            Row row;
            for (int i = 0; i < q.record().count(); ++i) row.set(q.record().fieldName(i), q.value(i));
            rows.push_back(row);
        }
    }
    QSqlDatabase::removeDatabase("check");
    return rows;
}

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

class ReportDatabase : public ::testing::Test {
protected:
    kvtest::TempFolder folder;
    std::filesystem::path dir = folder.path();
};

} // namespace

TEST_F(ReportDatabase, ReadsDbfTablesAsExported) {
    WriteSampleTables(dir);
    const DbfReadResult r = ReadDbfTable(dir / "memory.dbf", {{"PRMNAME", DbfColumnKind::Text},
                                                             {"POINT", DbfColumnKind::Integer},
                                                             {"VALUE", DbfColumnKind::Text}});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 8u);
    enum Column { PRMNAME, POINT, VALUE };  // the order asked for
    EXPECT_EQ(std::get<std::string>(r.rows[0][PRMNAME]), "P005");
    EXPECT_EQ(std::get<std::int64_t>(r.rows[1][POINT]), 2);
    EXPECT_EQ(std::get<std::string>(r.rows[4][VALUE]), "");  // empty, not absent
    const DbfReadResult missing = ReadDbfTable(dir / "memory.dbf", {{"NOPE", DbfColumnKind::Text}});
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("NOPE"), std::string::npos);
    kvtest::writeBytes(dir / "broken.dbf", "not a table");
    EXPECT_FALSE(ReadDbfTable(dir / "broken.dbf", {{"PRMNAME", DbfColumnKind::Text}}).ok);
}

TEST_F(ReportDatabase, ButtonStateByTablesPresent) {
    struct Case {
        const char* what;
        std::vector<const char*> present;
        DatabaseOutcome outcome;
        bool factory, file;
    };
    const std::vector<Case> cases = {
        {"all five", {"facset.dbf", "file.dbf", "memory.dbf", "options.dbf", "prmdesc.dbf"},
         DatabaseOutcome::Ready, true, true},
        {"only the required three", {"memory.dbf", "options.dbf", "prmdesc.dbf"}, DatabaseOutcome::Ready,
         false, false},
        {"factory without file", {"facset.dbf", "memory.dbf", "options.dbf", "prmdesc.dbf"},
         DatabaseOutcome::Ready, true, false},
        {"options missing", {"facset.dbf", "file.dbf", "memory.dbf", "prmdesc.dbf"},
         DatabaseOutcome::MissingRequired, false, false},
        {"memory missing", {"options.dbf", "prmdesc.dbf"}, DatabaseOutcome::MissingRequired, false, false},
        {"descriptions missing", {"memory.dbf", "options.dbf"}, DatabaseOutcome::MissingRequired, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSampleTables(dir);
        for (const char* f : kReportTableFiles)
            if (std::find_if(c.present.begin(), c.present.end(),
                             [f](const char* p) { return std::string(p) == f; }) == c.present.end())
                std::filesystem::remove(dir / f);
        const ReportDatabaseResult r = CreateReportDatabase(dir);
        EXPECT_EQ(r.outcome, c.outcome) << r.error;
        EXPECT_EQ(r.factoryAvailable, c.factory);
        EXPECT_EQ(r.fileAvailable, c.file);
        if (c.outcome == DatabaseOutcome::Ready) {
            // Every view is stored, whichever optional sets came.
            for (const auto& [name, sql] : ReportViewStatements())
                EXPECT_TRUE(query(dir / "rprt.mdb", "SELECT COUNT(*) FROM " + QString::fromStdString(name))
                                .size() == 1)
                    << name;
        }
    }
}

TEST_F(ReportDatabase, SetViewsJoinOptionsAndDescriptionsAndDropE) {
    WriteSampleTables(dir);
    ASSERT_EQ(CreateReportDatabase(dir).outcome, DatabaseOutcome::Ready);
    const Rows rows = query(dir / "rprt.mdb",
                            "SELECT PRMNAME, PRMDESC, POINT, MARK, VALUE, UNITS, OPTVALUE, OPTDESC "
                            "FROM PALVEXMEMCRYSTAL ORDER BY PRMNAME, POINT");
    ASSERT_EQ(rows.size(), 7u);  // E001 left out
    for (const auto& r : rows) EXPECT_NE(r["PRMNAME"].toString(), "E001");
    // P001 point 1 has value 3: option 3 of P001, not of P005.
    EXPECT_EQ(rows[0]["PRMNAME"].toString(), "P001");
    EXPECT_EQ(rows[0]["PRMDESC"].toString(), "Operation");
    EXPECT_EQ(rows[0]["OPTVALUE"].toString(), "3");
    EXPECT_EQ(rows[0]["OPTDESC"].toString(), "Distance");
    // P005 value 3 -> "Millimetres"; option number as text "3", not "3.0".
    EXPECT_EQ(rows[2]["PRMNAME"].toString(), "P005");
    EXPECT_EQ(rows[2]["OPTVALUE"].toString(), "3");
    EXPECT_EQ(rows[2]["OPTDESC"].toString(), "Millimetres");
    // P006 12.5 matches no option: empty option fields.
    EXPECT_EQ(rows[3]["VALUE"].toString(), "12.5");
    EXPECT_EQ(text(rows[3]["OPTVALUE"]), "");
    EXPECT_EQ(text(rows[3]["OPTDESC"]), "");
    // An empty value is an empty text.
    EXPECT_FALSE(rows[4]["VALUE"].isNull());
    EXPECT_EQ(rows[4]["VALUE"].toString(), "");
    // P008 has no description but is listed.
    EXPECT_EQ(rows[6]["PRMNAME"].toString(), "P008");
    EXPECT_EQ(text(rows[6]["PRMDESC"]), "");
    // Windows-1252 option text decoded.
    const Rows opt = query(dir / "rprt.mdb", "SELECT OPTDESC FROM POPTIONS WHERE PRMNAME = 'P005' AND OPTVALUE = '5'");
    ASSERT_EQ(opt.size(), 1u);
    EXPECT_EQ(opt[0]["OPTDESC"].toString(), QString::fromUtf8("Inches \xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(query(dir / "rprt.mdb", "SELECT * FROM PALVEXFACCRYSTAL").size(), 5u);
    EXPECT_EQ(query(dir / "rprt.mdb", "SELECT * FROM PALVEXFILECRYSTAL").size(), 5u);
}

TEST_F(ReportDatabase, ComparisonsListOnlyDifferencesOfPairedValues) {
    WriteSampleTables(dir);
    ASSERT_EQ(CreateReportDatabase(dir).outcome, DatabaseOutcome::Ready);
    // Memory against factory: P005 3 vs 1, P006/1 12.5 vs 10, P006/2 '' vs 5.
    // Equal P001 values and the E parameter give no row; P007, P008 have no
    // factory value.
    const Rows fac = query(dir / "rprt.mdb",
                           "SELECT PRMNAME, POINT, VALUE, OPTDESC, FACVALUE, FACOPTDESC, FACUNITS "
                           "FROM FACMEMCOMPARISONCRYSTAL ORDER BY PRMNAME, POINT");
    ASSERT_EQ(fac.size(), 3u);
    EXPECT_EQ(fac[0]["PRMNAME"].toString(), "P005");
    EXPECT_EQ(fac[0]["OPTDESC"].toString(), "Millimetres");
    EXPECT_EQ(fac[0]["FACVALUE"].toString(), "1");
    EXPECT_EQ(fac[0]["FACOPTDESC"].toString(), "Metres");
    EXPECT_EQ(fac[1]["VALUE"].toString(), "12.5");
    EXPECT_EQ(fac[1]["FACVALUE"].toString(), "10");
    EXPECT_EQ(fac[1]["FACUNITS"].toString(), "m");
    EXPECT_EQ(fac[2]["VALUE"].toString(), "");
    EXPECT_EQ(fac[2]["FACVALUE"].toString(), "5");
    // Memory against file: P001/1 3 vs 1 and P007/2 10 vs 8; P009 is only in
    // the file.
    const Rows file = query(dir / "rprt.mdb",
                            "SELECT PRMNAME, POINT, VALUE, FILEVALUE, OPTDESC, FILEOPTDESC "
                            "FROM FILEMEMCOMPARISONCRYSTAL ORDER BY PRMNAME");
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0]["PRMNAME"].toString(), "P001");
    EXPECT_EQ(file[0]["OPTDESC"].toString(), "Distance");
    EXPECT_EQ(file[0]["FILEOPTDESC"].toString(), "Level");
    EXPECT_EQ(file[1]["PRMNAME"].toString(), "P007");
    EXPECT_EQ(file[1]["FILEVALUE"].toString(), "8");
}

TEST_F(ReportDatabase, RebuildShowsOnlyTheNewTables) {
    WriteSampleTables(dir);
    ASSERT_EQ(CreateReportDatabase(dir).outcome, DatabaseOutcome::Ready);
    WriteValueTable(dir / "memory.dbf", {{"P100", 1, 1, "42", ""}});
    std::filesystem::remove(dir / "facset.dbf");
    const ReportDatabaseResult r = CreateReportDatabase(dir);
    ASSERT_EQ(r.outcome, DatabaseOutcome::Ready);
    EXPECT_FALSE(r.factoryAvailable);
    const Rows rows = query(dir / "rprt.mdb", "SELECT PRMNAME, VALUE FROM PALVEXMEMCRYSTAL");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["PRMNAME"].toString(), "P100");
    EXPECT_TRUE(query(dir / "rprt.mdb", "SELECT * FROM PALVEXFACCRYSTAL").empty());
}

TEST_F(ReportDatabase, FolderAndTextsWithQuotesAreData) {
    const auto odd = dir / "it's a \"folder\"; DROP TABLE PMEM; --";
    std::filesystem::create_directories(odd);
    WriteSampleTables(odd);
    WriteValueTable(odd / "memory.dbf", {{"P001", 1, 1, "1');DROP PMEM", "'"}});
    ASSERT_EQ(CreateReportDatabase(odd).outcome, DatabaseOutcome::Ready);
    const Rows rows = query(odd / "rprt.mdb", "SELECT VALUE, UNITS FROM PMEM");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["VALUE"].toString(), "1');DROP PMEM");
    EXPECT_EQ(rows[0]["UNITS"].toString(), "'");
}

TEST_F(ReportDatabase, DamagedTableIsReportedNotIgnored) {
    WriteSampleTables(dir);
    kvtest::writeBytes(dir / "memory.dbf", "garbage");
    const ReportDatabaseResult r = CreateReportDatabase(dir);
    EXPECT_EQ(r.outcome, DatabaseOutcome::Failed);
    EXPECT_NE(r.error.find("memory.dbf"), std::string::npos) << r.error;
    // A table lacking a column is refused by name.
    WriteSampleTables(dir);
    WriteDescriptionTable(dir / "memory.dbf", {{"P001", "x"}});
    const ReportDatabaseResult r2 = CreateReportDatabase(dir);
    EXPECT_EQ(r2.outcome, DatabaseOutcome::Failed);
    EXPECT_NE(r2.error.find("POINT"), std::string::npos) << r2.error;
}

// A damaged optional table counts as a missing one, told by name: its
// reports are unavailable, its table stays empty, the others are built.
TEST_F(ReportDatabase, DamagedOptionalTableIsLeftOutAndTold) {
    struct Case {
        const char* table;
        std::string bytes;
        bool factory, file;
        const char* reports;
    };
    std::string cut;
    {
        WriteSampleTables(dir);
        cut = kvtest::readBytes(dir / "facset.dbf");
        cut.resize(cut.size() - 5);  // the last record cut short
    }
    const Case cases[] = {
        {"facset.dbf", "junk", false, true, "\"Factory\" and \"Memory-Factory\""},
        {"facset.dbf", cut, false, true, "\"Factory\" and \"Memory-Factory\""},
        {"file.dbf", "junk", true, false, "\"File\" and \"Memory-File\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + ", " + std::to_string(c.bytes.size()) + " bytes");
        WriteSampleTables(dir);
        kvtest::writeBytes(dir / c.table, c.bytes);
        const ReportDatabaseResult r = CreateReportDatabase(dir);
        ASSERT_EQ(r.outcome, DatabaseOutcome::Ready) << r.error;
        EXPECT_EQ(r.factoryAvailable, c.factory);
        EXPECT_EQ(r.fileAvailable, c.file);
        ASSERT_EQ(r.unreadableOptional.size(), 1u);
        const std::string& m = r.unreadableOptional[0];
        EXPECT_EQ(m.rfind(std::string("The table ") + c.table + " cannot be read and is left out:\n", 0), 0u) << m;
        EXPECT_NE(m.find(c.reports), std::string::npos) << m;
        EXPECT_TRUE(query(dir / kReportDatabaseFile, c.factory ? "SELECT * FROM PFILE" : "SELECT * FROM PFAC").empty());
        EXPECT_EQ(query(dir / kReportDatabaseFile, QStringLiteral("SELECT PRMNAME FROM %1").arg(kViewMemory)).size(), 7u);
    }
}

TEST_F(ReportDatabase, ReportViewsFindOptionsAndPairsByTheirWholeKey) {
    // Each lookup of a row's option, and of its pair in the other set, goes
    // through an index on the whole join key: through the option number
    // alone every value would be checked against every option of that
    // number, a cost that grows with the square of the model.
    WriteSampleTables(dir);
    ASSERT_EQ(CreateReportDatabase(dir).outcome, DatabaseOutcome::Ready);
    for (const std::string view : {kViewMemory, kViewFactory, kViewFile, kViewFileComparison, kViewFactoryComparison}) {
        SCOPED_TRACE(view);
        QStringList plan;
        const QString sql = QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM %1 ORDER BY PRMNAME").arg(view.c_str());
        for (const auto& row : query(dir / kReportDatabaseFile, sql)) plan << text(row["detail"]);
        const QString all = plan.join('\n');
        EXPECT_TRUE(all.contains("USING INDEX POPTIONS_KEY (PRMNAME=? AND OPTVALUE=?)")) << all.toStdString();
        EXPECT_FALSE(all.contains("POPTIONS_IDX2")) << all.toStdString();
        EXPECT_FALSE(all.contains("AUTOMATIC")) << all.toStdString();
        if (view == kViewFileComparison) {
            EXPECT_TRUE(all.contains("USING INDEX PFILE_KEY (PRMNAME=? AND POINT=? AND MARK=?)")) << all.toStdString();
        }
        if (view == kViewFactoryComparison) {
            EXPECT_TRUE(all.contains("USING INDEX PFAC_KEY (PRMNAME=? AND POINT=? AND MARK=?)")) << all.toStdString();
        }
    }
}

// The reader on bytes in memory gives what the reader of the file gives.
TEST_F(ReportDatabase, TableBytesReadLikeTheFile) {
    WriteSampleTables(dir);
    const std::vector<DbfColumnRequest> columns = {{"PRMNAME", DbfColumnKind::Text},
                                                   {"POINT", DbfColumnKind::Integer},
                                                   {"VALUE", DbfColumnKind::Text}};
    std::string bytes = kvtest::readBytes(dir / "memory.dbf");
    const DbfReadResult fromFile = ReadDbfTable(dir / "memory.dbf", columns);
    const DbfReadResult fromBytes = ReadDbfTableBytes(bytes, "memory.dbf", columns);
    ASSERT_TRUE(fromFile.ok) << fromFile.error;
    ASSERT_TRUE(fromBytes.ok) << fromBytes.error;
    EXPECT_FALSE(fromFile.rows.empty());
    EXPECT_EQ(fromFile.rows, fromBytes.rows);
    // One record cut off the end: the count is checked against what is left.
    bytes.resize(bytes.size() - 2);
    const DbfReadResult cut = ReadDbfTableBytes(bytes, "memory.dbf", columns);
    EXPECT_FALSE(cut.ok);
    EXPECT_NE(cut.error.find("is damaged"), std::string::npos) << cut.error;
    EXPECT_FALSE(ReadDbfTableBytes("", "memory.dbf", columns).ok);
}

// The header's record count is four bytes: one with its top bit set
// promises over two thousand million records, which no file here holds,
// although the table library reads only the lower 31 bits (the records
// the file does hold). Both readers refuse it and give the whole count.
TEST_F(ReportDatabase, ARecordCountWithItsTopBitSetIsDamage) {
    WriteSampleTables(dir);
    const std::vector<DbfColumnRequest> columns = {{"PRMNAME", DbfColumnKind::Text}};
    std::string bytes = kvtest::readBytes(dir / "memory.dbf");
    ASSERT_GT(bytes.size(), 8u);
    const std::uint32_t count = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8 |
                                static_cast<unsigned char>(bytes[6]) << 16;
    ASSERT_EQ(bytes[7], '\0');
    ASSERT_GT(count, 0u);
    bytes[7] = static_cast<char>(0x80);
    kvtest::writeBytes(dir / "damaged.dbf", bytes);
    const std::string promised = "its header promises " + std::to_string(0x80000000u + count) + " records";
    for (const DbfReadResult& r :
         {ReadDbfTableBytes(bytes, "damaged.dbf", columns), ReadDbfTable(dir / "damaged.dbf", columns)}) {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.rows.empty());
        EXPECT_NE(r.error.find("damaged.dbf is damaged: " + promised), std::string::npos) << r.error;
    }
}
