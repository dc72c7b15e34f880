/*
 * Picks options out of a command line and builds the SQLite database the reports read from dBASE
 * tables in a folder. CreateReportDatabase removes the old file, opens a connection under a name
 * of its own and calls build, which works in one transaction: create the tables, import the rows
 * through Builder, add indexes, then the views from ReportViewStatements. The memory, description
 * and option tables must be there; the factory and file sets may be absent or unreadable and then
 * stay empty. A build that fails is rolled back and reports the first error Builder kept.
 */
#include "ReportDatabase.h"

#include "Windows1252.h"
#include "DbfTable.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <atomic>
#include <system_error>

namespace kv::rpt {

// ---- Command line -------------------------------------------------------

OptionList SplitCommandLine(const std::vector<std::string>& arguments, int max_options) {
    // Arguments without a leading dash, and a lone dash, are skipped and do not count towards
    // max_options. With a limit of 1, {"x", "-", "-Aone", "-Btwo"} gives {"", "Aone"}.
    OptionList options(1);  // element 0 stays empty
    for (const std::string& arg : arguments) {
        // Less one for the empty element 0, which is no option.
        if (static_cast<int>(options.size()) - 1 >= max_options) break;
        if (arg.size() < 2 || arg.front() != '-') continue;
        options.push_back(arg.substr(1));
    }
    return options;
}

// The first match wins and case matters: with "Aone" in the list, 'A' gives "one" and 'a' gives
// nothing. An option without a value looks the same as a missing one, as both return an empty
// text.
std::string GetOptionValue(const OptionList& options, char letter) {
    for (const std::string& option : options)
        if (!option.empty() && option.front() == letter) return option.substr(1);
    return {};
}

// ---- Report database ----------------------------------------------------

namespace {

// Columns of the parameter-value tables (memory, file, factory set).
const std::vector<DbfColumnRequest> kValueColumns = {
    {"PRMNAME", DbfColumnKind::Text}, {"POINT", DbfColumnKind::Integer},
    {"MARK", DbfColumnKind::Integer}, {"VALUE", DbfColumnKind::Text},
    {"UNITS", DbfColumnKind::Text}};
const std::vector<DbfColumnRequest> kOptionColumns = {
    {"PRMNAME", DbfColumnKind::Text}, {"OPTVALUE", DbfColumnKind::Integer},
    {"OPTDESC", DbfColumnKind::Text}};
const std::vector<DbfColumnRequest> kDescriptionColumns = {
    {"PRMNAME", DbfColumnKind::Text}, {"PRMDESC", DbfColumnKind::Text}};

// The column order must stay that of kValueColumns, because the import binds values by position
// and not by name. VALUE is text so that it can be compared with the option numbers kept as text
// in POPTIONS.
const char* kCreateValueTable = "(PRMNAME TEXT, POINT INTEGER, MARK INTEGER, VALUE TEXT, UNITS TEXT)";

// An absent cell becomes a null variant, which is stored as SQL NULL.
QVariant toVariant(const DbfValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return kv::fromAnsi(*s);
    if (const auto* n = std::get_if<std::int64_t>(&v)) return QVariant::fromValue<qlonglong>(*n);
    return QVariant();
}

// Runs statements on a connection it borrows, which must outlive it. Its methods return false on
// failure and keep the reason, so build can chain them with || and ask for the error once at the
// end.
class Builder {
public:
    explicit Builder(QSqlDatabase& db) : db_(db) {}

    bool exec(const QString& sql) {
        QSqlQuery q(db_);
        if (!q.exec(sql)) return fail(q.lastError().text().toStdString());
        return true;
    }

    // Reads a dBASE table and inserts its rows with bound values. The table
    // and column names come from this program, never from the file.
    bool import(const std::filesystem::path& file, const std::vector<DbfColumnRequest>& columns,
                const QString& table) {
        // The whole table is read before the first insert, so an unreadable one adds no rows. An
        // insert that fails later leaves the earlier rows in place, and undoing them is up to the
        // caller's savepoint or transaction.
        const DbfReadResult read = ReadDbfTable(file, columns);
        if (!read.ok) return fail(read.error);
        QString placeholders;
        // Three columns give "?, ?, ?".
        for (std::size_t i = 0; i < columns.size(); ++i) placeholders += i ? ", ?" : "?";
        QSqlQuery q(db_);
        if (!q.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, placeholders)))
            return fail(q.lastError().text().toStdString());
        for (const DbfRow& row : read.rows) {
            // The statement is reused for every row. Each row has one cell per requested column,
            // so every placeholder is bound anew and no value of the previous row stays behind.
            for (std::size_t i = 0; i < row.size(); ++i) q.bindValue(static_cast<int>(i), toVariant(row[i]));
            if (!q.exec())
                return fail(file.filename().string() + ": " + q.lastError().text().toStdString());
        }
        return true;
    }

    // An optional set: its rows all or none. A table that cannot be read
    // leaves its (empty) table behind and the reason in why.
    bool importOptional(const std::filesystem::path& file, const std::vector<DbfColumnRequest>& columns,
                        const QString& table, std::string& why) {
        if (!exec(QStringLiteral("SAVEPOINT optional_set"))) return false;
        // A Builder of its own takes the import's error. Kept in this one, it would count as the
        // first error and hide the reason of a real failure later on.
        Builder attempt(db_);
        if (attempt.import(file, columns, table)) return exec(QStringLiteral("RELEASE optional_set"));
        why = attempt.error();
        // ROLLBACK TO undoes the rows but leaves the savepoint open, so it still has to be
        // released. The result is then true: the caller learns of the unreadable table from why,
        // and false is kept for a database that no longer obeys.
        return exec(QStringLiteral("ROLLBACK TO optional_set")) && exec(QStringLiteral("RELEASE optional_set"));
    }

    // Only the first reason is kept, since later errors are often just its consequences. Returning
    // false lets callers write "return fail(...)".
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    const std::string& error() const { return error_; }

private:
    QSqlDatabase& db_;
    std::string error_;
};

// With the error code form a path that cannot be examined counts as no file instead of throwing.
bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

QString buildConnectionName() {
    // Qt keeps connection names for the whole process, and adding a name again replaces the
    // earlier connection. The atomic counter gives each build a different one, also across
    // threads.
    static std::atomic<int> counter{0};
    return QStringLiteral("kv_rpt_build_%1").arg(counter.fetch_add(1));
}

ReportDatabaseResult build(QSqlDatabase& db, const std::filesystem::path& folder) {
    ReportDatabaseResult result;
    Builder b(db);
    const bool haveFactory = isFile(folder / "facset.dbf");
    const bool haveFile = isFile(folder / "file.dbf");
    const bool haveRequired = isFile(folder / "memory.dbf") && isFile(folder / "prmdesc.dbf") &&
                              isFile(folder / "options.dbf");
    // Decided before the transaction begins, so there is nothing to roll back in this case.
    if (!haveRequired) {
        result.outcome = DatabaseOutcome::MissingRequired;
        return result;
    }
    // Takes its text from b, so an error that did not come from one of b's own methods must be
    // handed to b.fail first, as for the transaction and the commit.
    auto failed = [&] {
        result.outcome = DatabaseOutcome::Failed;
        result.error = b.error();
        return result;
    };
    // A single transaction means the tables and views arrive together or not at all. It also
    // spares SQLite a commit for each inserted row.
    if (!db.transaction()) {
        b.fail(db.lastError().text().toStdString());
        return failed();
    }
    // An optional set that was not exported, or that cannot be read, still
    // gets its (empty) table, so every view can be stored; only its reports
    // stay disabled. One that cannot be read is told.
    bool factory = haveFactory, file = haveFile;
    // Returns false only when the savepoint statements themselves fail, which ends the build. An
    // unreadable table returns true, but turns present off and adds a message for the user.
    auto optional = [&](bool& present, const char* table, const QString& into, const char* report,
                        const char* comparison) {
        std::string why;
        if (!b.importOptional(folder / table, kValueColumns, into, why)) return false;
        if (!why.empty()) {
            present = false;
            result.unreadableOptional.push_back(UnreadableOptionalTableMessage(table, why, report, comparison));
        }
        return true;
    };
    if (!b.exec(QStringLiteral("CREATE TABLE PFAC %1").arg(kCreateValueTable))) return failed();
    // Asks haveFactory first, so a set that was never exported is passed over silently; only a
    // file that exists and cannot be read gets a message.
    if (haveFactory && !optional(factory, "facset.dbf", "PFAC", "Factory", "Memory-Factory")) return failed();

    if (!b.exec(QStringLiteral("CREATE TABLE PFILE %1").arg(kCreateValueTable))) return failed();
    if (haveFile && !optional(file, "file.dbf", "PFILE", "File", "Memory-File")) return failed();
    if (!b.exec("CREATE INDEX PFILE_IDX1 ON PFILE (PRMNAME)") ||
        !b.exec("CREATE INDEX PFILE_IDX2 ON PFILE (VALUE)"))
        return failed();

    // From here on the imports are required: a table that cannot be read fails the whole build,
    // with no savepoint around it.
    if (!b.exec(QStringLiteral("CREATE TABLE PMEM %1").arg(kCreateValueTable)) ||
        !b.import(folder / "memory.dbf", kValueColumns, "PMEM"))
        return failed();
    if (!b.exec("CREATE TABLE POPTIONS1 (PRMNAME TEXT, OPTVALUE INTEGER, OPTDESC TEXT)") ||
        !b.import(folder / "options.dbf", kOptionColumns, "POPTIONS1"))
        return failed();
    // Option numbers as decimal text ("3"), so they match value texts.
    if (!b.exec("CREATE TABLE POPTIONS (PRMNAME TEXT, OPTVALUE TEXT, OPTDESC TEXT)") ||
        !b.exec("INSERT INTO POPTIONS SELECT PRMNAME, CAST(OPTVALUE AS TEXT), OPTDESC FROM POPTIONS1"))
        return failed();
    if (!b.exec("CREATE TABLE PDESCRIPTION (PRMNAME TEXT, PRMDESC TEXT)") ||
        !b.import(folder / "prmdesc.dbf", kDescriptionColumns, "PDESCRIPTION"))
        return failed();
    if (!b.exec("CREATE INDEX PDESCRIPTION_IDX1 ON PDESCRIPTION (PRMNAME)") ||
        !b.exec("CREATE INDEX POPTIONS_IDX1 ON POPTIONS (PRMNAME)") ||
        !b.exec("CREATE INDEX POPTIONS_IDX2 ON POPTIONS (OPTVALUE)"))
        return failed();
    // The keys the views join on: a value's option by parameter and option
    // number (through the option number alone every value would be checked
    // against every option of that number, which grows with the square of
    // the model), and the other set's value by parameter, point and mark.
    if (!b.exec("CREATE INDEX POPTIONS_KEY ON POPTIONS (PRMNAME, OPTVALUE)") ||
        !b.exec("CREATE INDEX PFAC_KEY ON PFAC (PRMNAME, POINT, MARK)") ||
        !b.exec("CREATE INDEX PFILE_KEY ON PFILE (PRMNAME, POINT, MARK)"))
        return failed();
    // The order of the list is kept, so a view is created after the views it selects from.
    for (const auto& [name, sql] : ReportViewStatements())
        if (!b.exec(QString::fromStdString(sql))) return failed();
    if (!db.commit()) {
        b.fail(db.lastError().text().toStdString());
        return failed();
    }
    result.outcome = DatabaseOutcome::Ready;
    // These are the flags after the imports, not the haveFactory and haveFile of the start: a set
    // that exists but could not be read is reported as unavailable.
    result.factoryAvailable = factory;
    result.fileAvailable = file;
    return result;
}

// One parameter set joined with its descriptions and option texts.
std::string setView(const std::string& name, const std::string& table) {
    // The left joins keep a value that has no option or no description, with NULL in those
    // columns. Values and option numbers are compared as text: "3" finds option "3" of the same
    // parameter, while "3.0" finds none.
    const std::string& t = table;
    return "CREATE VIEW " + name + " AS SELECT " + t + ".PRMNAME AS PRMNAME, PDESCRIPTION.PRMDESC AS PRMDESC, " +
           t + ".POINT AS POINT, " + t + ".MARK AS MARK, " + t + ".VALUE AS VALUE, " + t +
           ".UNITS AS UNITS, POPTIONS.OPTVALUE AS OPTVALUE, POPTIONS.OPTDESC AS OPTDESC FROM " + t +
           " LEFT JOIN POPTIONS ON " + t + ".VALUE = POPTIONS.OPTVALUE AND " + t +
           ".PRMNAME = POPTIONS.PRMNAME LEFT JOIN PDESCRIPTION ON " + t +
           ".PRMNAME = PDESCRIPTION.PRMNAME";
}

// Memory values paired with the other set's value of the same parameter,
// point and mark; the other side's columns carry its prefix (FILE, FAC).
std::string comparisonView(const std::string& name, const std::string& table, const std::string& prefix) {
    // The inner join drops memory values without a counterpart in the other set, and also rows
    // whose POINT or MARK is NULL, as NULL equals nothing. POPTIONS is joined twice, the second
    // time as POPTIONS_1 for the other side's option text. With PFAC and FAC, PFAC.VALUE comes out
    // as FACVALUE. SQLite's LIKE ignores the case of ASCII letters, so names starting with "e" are
    // left out too.
    const std::string& t = table;
    return "CREATE VIEW " + name +
           " AS SELECT PMEM.PRMNAME AS PRMNAME, PDESCRIPTION.PRMDESC AS PRMDESC, PMEM.POINT AS POINT, "
           "PMEM.MARK AS MARK, PMEM.VALUE AS VALUE, PMEM.UNITS AS UNITS, POPTIONS.OPTVALUE AS OPTVALUE, "
           "POPTIONS.OPTDESC AS OPTDESC, " +
           t + ".VALUE AS " + prefix + "VALUE, " + t + ".UNITS AS " + prefix +
           "UNITS, POPTIONS_1.OPTVALUE AS " + prefix + "OPTVALUE, POPTIONS_1.OPTDESC AS " + prefix +
           "OPTDESC FROM PMEM INNER JOIN " + t + " ON " + t + ".PRMNAME = PMEM.PRMNAME AND " + t +
           ".POINT = PMEM.POINT AND " + t +
           ".MARK = PMEM.MARK LEFT JOIN POPTIONS ON PMEM.PRMNAME = POPTIONS.PRMNAME AND PMEM.VALUE = "
           "POPTIONS.OPTVALUE LEFT JOIN POPTIONS AS POPTIONS_1 ON " +
           t + ".PRMNAME = POPTIONS_1.PRMNAME AND " + t +
           ".VALUE = POPTIONS_1.OPTVALUE LEFT JOIN PDESCRIPTION ON PMEM.PRMNAME = PDESCRIPTION.PRMNAME "
           "WHERE PMEM.PRMNAME NOT LIKE 'E%'";
}

} // namespace

std::string UnreadableOptionalTableMessage(const std::string& table, const std::string& reason,
                                           const std::string& report, const std::string& comparison) {
    return "The table " + table + " cannot be read and is left out:\n" + reason + "\nThe reports \"" + report +
           "\" and \"" + comparison + "\" are not available.";
}

const std::vector<std::pair<std::string, std::string>>& ReportViewStatements() {
    // Built on the first call and shared from then on, so the returned reference stays valid until
    // the program ends.
    static const std::vector<std::pair<std::string, std::string>> views = [] {
        std::vector<std::pair<std::string, std::string>> v;
        auto add = [&v](const std::string& name, const std::string& sql) { v.emplace_back(name, sql); };
        add("PALVEXFAC", setView("PALVEXFAC", "PFAC"));
        add("PALVEXMEM", setView("PALVEXMEM", "PMEM"));
        add("PALVEXFILE", setView("PALVEXFILE", "PFILE"));
        // "E" parameters appear in no report.
        add("PALVEXFACCRYSTAL",
            "CREATE VIEW PALVEXFACCRYSTAL AS SELECT * FROM PALVEXFAC WHERE PRMNAME NOT LIKE 'E%'");
        add("PALVEXMEMCRYSTAL",
            "CREATE VIEW PALVEXMEMCRYSTAL AS SELECT * FROM PALVEXMEM WHERE PRMNAME NOT LIKE 'E%'");
        add("PALVEXFILECRYSTAL",
            "CREATE VIEW PALVEXFILECRYSTAL AS SELECT * FROM PALVEXFILE WHERE PRMNAME NOT LIKE 'E%'");
        add("FACMEMCOMPARISON", comparisonView("FACMEMCOMPARISON", "PFAC", "FAC"));
        add("FILEMEMCOMPARISON", comparisonView("FILEMEMCOMPARISON", "PFILE", "FILE"));
        // Differences compared as text; IS NOT also counts a missing text
        // against a present one.
        add("FACMEMCOMPARISONCRYSTAL",
            "CREATE VIEW FACMEMCOMPARISONCRYSTAL AS SELECT * FROM FACMEMCOMPARISON WHERE VALUE IS NOT FACVALUE");
        // Comparing as text makes "5" and "5.0" a difference, while two absent values count as
        // equal.
        add("FILEMEMCOMPARISONCRYSTAL",
            "CREATE VIEW FILEMEMCOMPARISONCRYSTAL AS SELECT * FROM FILEMEMCOMPARISON WHERE VALUE IS NOT "
            "FILEVALUE");
        return v;
    }();
    return views;
}

ReportDatabaseResult CreateReportDatabase(const std::filesystem::path& folder) {
    ReportDatabaseResult result;
    const std::filesystem::path dbPath = folder / kReportDatabaseFile;
    std::error_code ec;
    // Removing a file that does not exist is no error here. An old file must not remain, because
    // the CREATE TABLE statements would fail on its tables.
    std::filesystem::remove(dbPath, ec);
    if (ec || isFile(dbPath)) {
        result.error = "The old report database " + dbPath.string() + " cannot be deleted";
        if (ec) result.error += ": " + ec.message();
        return result;
    }
    const QString name = buildConnectionName();
    {
        // This handle, and the queries build makes from it, must be gone before removeDatabase
        // below, since Qt warns about a connection that is still in use. That is why the block
        // ends first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QString::fromStdString(dbPath.string()));
        if (!db.open()) {
            result.error = "The report database " + dbPath.string() +
                           " cannot be created: " + db.lastError().text().toStdString();
        } else {
            result = build(db, folder);
            // Only a failed build needs this: a ready one has been committed, and one with missing
            // tables never began a transaction.
            if (result.outcome == DatabaseOutcome::Failed) db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace kv::rpt
