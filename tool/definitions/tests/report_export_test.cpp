// Report export: the rows of the parameter-value tables, the tables a run
// writes, the reports program's arguments, and the close of a running
// reports program before the new tables are written.
#include "ParamFilesTestSupport.h"
#include "ValueSources.h"

#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <ProgramDirectory.h>
#include <ReportExport.h>
#include <ReportsInstance.h>
#include <UserInteraction.h>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace kvtest;

namespace {

// Shared set-up for the tests below. Members are built in the order they are declared and
// destroyed in reverse, so defs, ui and host must stand before files, and files and program before
// report. The two fakes record what a run does: ui.shown holds the messages, program.calls the
// order of close and start, and program.starts the arguments.
struct ExportFixture {
    TempFolder programDir;
    kv::Definitions defs = smallModel();
    kv::ScriptedUserInteraction ui;
    kv::FakeParamFileHost host;
    kv::ParamFiles files{defs, ui, host};
    kv::FakeReportsProgram program;
    kv::ReportExport report{files, program};

    // The override sends program paths into the temporary folder, so each test has its own Reports
    // folder and its own tmp.prm. It is global state, and the destructor resets it so that it does
    // not outlive the folder.
    ExportFixture()
    {
        kv::setProgramDirectoryOverride(programDir.path());
        files.setProductDisplayName("Testmodel");
        // The two numbers are points and marks: P200 has 3 points with 2 marks each, P056 a single
        // point with 3 marks. The expansion test depends on both shapes.
        defs.dc.push_back(param("P200", 3, 2));
        defs.dc.push_back(param("P056", 1, 3));
        // Keeps the factory list at the same length as dc after the two additions.
        defs.dc_factory.redim(defs.dc.size());
        // A fixed date, so that the -d argument can be compared as exact text.
        report.fileDateText = [](const std::string&) { return std::optional<std::string>("2024-03-05 14:07"); };
    }
    ~ExportFixture() { kv::setProgramDirectoryOverride({}); }
    fs::path reports() const { return programDir.path() / "Reports"; }
    DbfTable table(const std::string& name) const { return readDbf((reports() / name).string()); }
};

// Joins the five columns with single spaces. An empty unit therefore leaves a space at the end, as
// in "P001 1 1 2 ", and the expected texts must keep it. The at() calls throw if a column is
// missing.
std::vector<std::string> rowsText(const DbfTable& t)
{
    std::vector<std::string> out;
    for (const auto& r : t.rows)
        out.push_back(r.at("PRMNAME") + " " + r.at("POINT") + " " + r.at("MARK") + " " + r.at("VALUE") + " " +
                      r.at("UNITS"));
    return out;
}

} // namespace

// One record for each rule that turns a stored point and mark into table rows, followed by an
// input file that does not exist.
TEST(ReportExportRows, EachExpansionRuleAndTheStopAtE)
{
    ExportFixture fx;
    const std::string prm = fx.programDir.file("hand.prm");
    // After the name come point, mark, unit and value. Point -1 is written out as 1, so P001 gives
    // "1 1", and its value " 2 " loses its blanks. Point 0 asks for all points, and for P200 the
    // stored mark 5 is then ignored. P004 stands after E101 to show that nothing behind the first
    // E name is exported.
    writeBytes(prm, record("whatever", 0, 0, "", "", 10) +    // header: not checked
                        record("P001", -1, -1, "", " 2 ", 10) + // single point and mark
                        record("P200", 0, 5, "m", "1.5", 10) +  // every point x every mark
                        record("P056", 0, 2, "", "7", 10) +     // one point keeps point 0
                        record("P100", 4, 0, "", "8", 10) +     // mark 0 stays 0
                        record("P006", 0, -1, "ft", "9", 10) +  // one mark: mark of the record
                        record("NOPE", 0, 0, "", "1", 10) +     // unknown, all points: skipped
                        record("NOPE", 2, 3, "", "1", 10) +     // unknown, one point: kept
                        record("E101", -1, -1, "", "3", 10) +   // the first E ends the export
                        record("P004", -1, -1, "", "4", 10));
    ASSERT_EQ(fx.report.ExportPrmToDbf(prm, fx.programDir.file("file.dbf")), 1);
    const DbfTable t = readDbf(fx.programDir.file("file.dbf"));
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.columns, (std::vector<std::string>{"PRMNAME", "POINT", "MARK", "VALUE", "UNITS"}));
    // Points run in the outer loop and marks in the inner one: P200 gives 3 x 2 = 6 rows, with
    // both marks of point 1 before point 2. P006 has three points and one mark, so its mark -1
    // becomes 1 in three rows. The comparison covers the order as well as the content.
    const std::vector<std::string> expected = {
        "P001 1 1 2 ",
        "P200 1 1 1.5 m", "P200 1 2 1.5 m", "P200 2 1 1.5 m", "P200 2 2 1.5 m", "P200 3 1 1.5 m", "P200 3 2 1.5 m",
        "P056 0 1 7 ", "P056 0 2 7 ", "P056 0 3 7 ",
        "P100 4 0 8 ",
        "P006 1 1 9 ft", "P006 2 1 9 ft", "P006 3 1 9 ft",
        "NOPE 2 3 1 ",
    };
    EXPECT_EQ(rowsText(t), expected);

    // An input that cannot be read gives 0 and must not leave an empty table behind.
    EXPECT_EQ(fx.report.ExportPrmToDbf(fx.programDir.file("missing.prm"), fx.programDir.file("x.dbf")), 0);
    EXPECT_FALSE(fs::exists(fx.programDir.file("x.dbf")));
}

// The records are built with 20 instead of 10 as their last argument, and the value and unit are
// longer than the fields they end up in. The row and the table cut the value at different lengths.
TEST(ReportExportRows, LongFormFilesAndLongTextsAreCutToTheirFields)
{
    ExportFixture fx;
    fx.files.setProductDisplayName("Sabrevane VQK500 Phase II");
    const std::string prm = fx.programDir.file("long.prm");
    writeBytes(prm, record("Testmodel", 2, 0, "", "", 20) + record("P001", -1, -1, "abcdefghij", "12345678901234567890", 20));
    const auto rows = fx.report.PrmDataRows(prm);
    ASSERT_TRUE(rows && rows->size() == 1);
    // The length is passed explicitly because the text fills the whole field, so a terminating
    // zero cannot be relied on here.
    EXPECT_EQ(std::string((*rows)[0].value, 16), "1234567890123456");
    EXPECT_EQ(std::string((*rows)[0].units, 8), "abcdefgh");
    fx.report.ExportPrmToDbf(prm, fx.programDir.file("long.dbf"));
    const DbfTable t = readDbf(fx.programDir.file("long.dbf"));
    ASSERT_EQ(t.rows.size(), 1u);
    // The table keeps 15 of the 20 characters, one fewer than the 16 in the row. The unit is cut
    // from 10 characters to 8 in both.
    EXPECT_EQ(t.rows[0].at("VALUE"), "123456789012345");
    EXPECT_EQ(t.rows[0].at("UNITS"), "abcdefgh");
}

// The memory-factory comparison pairs the value memory holds (saved to
// tmp.prm) with the factory set's: the two exported texts agree exactly
// when the values are the same as the user sees them.
TEST(ReportExportRows, ComparedTextsAreTheValuesAsTheUserSeesThem)
{
    for (const auto& c : valueSourceCases()) {
        SCOPED_TRACE(c.source);
        // A new fixture for each case, so neither a changed P004 nor a file from the previous case
        // can affect the next one.
        ExportFixture fx;
        // Puts the case's value into memory; c.factory is the text that the factory file gets for
        // the same parameter below.
        fx.defs.dc[fx.defs.getdynactlbyname("P004")].values.set(1, 1, c.value);
        const std::string memory = fx.programDir.file("tmp.prm");
        ASSERT_TRUE(fx.files.SaveParams(memory, 1));
        const std::string factory = fx.programDir.file("testmodel.fac");
        writeBytes(factory, record("Testmodel", 0, 0, "", "", 10) + record("P004", -1, -1, "", c.factory, 10));
        auto valueOf = [&](const std::string& file) {
            const auto rows = fx.report.PrmDataRows(file);
            if (rows)
                for (const auto& r : *rows)
                    if (std::string(r.name) == "P004") return std::string(r.value);
            return std::string("<none>");
        };
        // What is checked is whether the two texts are equal, not what they are. On a failure both
        // are printed with a bar between them, which makes a difference in blanks visible.
        EXPECT_EQ(valueOf(memory) == valueOf(factory), c.same) << valueOf(memory) << "|" << valueOf(factory);
    }
}

// A whole run: the old program is asked to close (and has deleted its
// tables) before anything new is written; then every table and the start.
TEST(ReportExportRun, ClosesTheOldProgramThenWritesTablesThenStarts)
{
    ExportFixture fx;
    fs::create_directories(fx.reports());
    // A marker instead of a real table: as long as the file reads "OLD", the run has not yet
    // written its own prmdesc.dbf.
    writeBytes((fx.reports() / "prmdesc.dbf").string(), "OLD");
    // Memory now holds 2 for P001 while the factory file below says 1, so memory.dbf and
    // facset.dbf can be told apart by their rows.
    fx.defs.dc[1].values.set(1, 1, "2");
    // The factory set beside the program and a comparison file in a folder with "-".
    writeBytes(fx.programDir.file("testmodel.fac"), record("Testmodel", 0, 0, "1.00", "", 10) +
                                                          record("P001", -1, -1, "", "1", 10));
    fs::create_directories(fx.programDir.path() / "site-plant");
    const std::string cmp = fx.programDir.file("site-plant/a-1.prm");
    // The header names Testmodel, the display name set by the fixture. That match lets the file be
    // exported; a test further down uses another name.
    writeBytes(cmp, record("Testmodel", 0, 0, "1.00", "", 10) + record("P004", -1, -1, "", "5", 10));

    bool tmpSavedBeforeClose = false;
    bool oldTablesStillThere = false;
    // Plays the old program at the moment it is asked to close: it notes what exists by then and
    // deletes its table. The flags start as false, so a callback that is never run fails the test
    // too.
    fx.program.onClose = [&](const fs::path& dir) {
        EXPECT_EQ(dir, fx.reports());
        tmpSavedBeforeClose = fs::exists(fx.programDir.path() / "tmp.prm");
        oldTablesStillThere = readBytes((dir / "prmdesc.dbf").string()) == "OLD";
        fs::remove(dir / "prmdesc.dbf");
    };
    fx.report.GenerateReports(cmp);

    EXPECT_TRUE(tmpSavedBeforeClose);
    EXPECT_TRUE(oldTablesStillThere);
    EXPECT_EQ(fx.program.calls, (std::vector<std::string>{"close", "start"}));
    EXPECT_EQ(fx.host.statusMessages, std::vector<std::string>{"Reports are being generated. Please Wait!"});
    EXPECT_TRUE(fx.ui.shown.empty());

    const DbfTable desc = fx.table("prmdesc.dbf");
    // One description row for each parameter definition, including the two that the fixture added.
    ASSERT_EQ(desc.rows.size(), static_cast<std::size_t>(fx.defs.dc.size()));
    EXPECT_EQ(desc.rows[0].at("PRMNAME"), "P001");
    EXPECT_EQ(desc.rows[0].at("PRMDESC"), "Description of P001");
    const DbfTable opts = fx.table("options.dbf");
    ASSERT_EQ(opts.rows.size(), 4u);  // P001 and P005, two options each
    EXPECT_EQ(opts.rows[3].at("PRMNAME"), "P005");
    EXPECT_EQ(opts.rows[3].at("OPTVALUE"), "2");
    EXPECT_EQ(opts.rows[3].at("OPTDESC"), "Second");
    // Each table must come from its own source: file.dbf holds the 5 of the comparison file,
    // facset.dbf the 1 of the factory file.
    EXPECT_EQ(rowsText(fx.table("file.dbf")), std::vector<std::string>{"P004 1 1 5 "});
    EXPECT_EQ(rowsText(fx.table("facset.dbf")), std::vector<std::string>{"P001 1 1 1 "});
    // memory.dbf: tmp.prm in full mode, every cell of every non-E parameter.
    const auto memory = rowsText(fx.table("memory.dbf"));
    // Each term is the number of cells of one parameter, 30 rows in all. The first row shows the 2
    // that was set in memory above.
    ASSERT_EQ(memory.size(), 1u + 1 + 1 + 3 + 24);
    EXPECT_EQ(memory[0], "P001 1 1 2 ");

    ASSERT_EQ(fx.program.starts.size(), 1u);
    EXPECT_EQ(fx.program.starts[0].program, fx.reports() / "KV_RPT");
    // One element per option, so the "-" in the date and the path survive.
    EXPECT_EQ(fx.program.starts[0].arguments,
              (std::vector<std::string>{"-d2024-03-05 14:07", "-n" + cmp, "-iTestmodel"}));
}

// Without a comparison file both the date and the name are passed as "Unavailable", and the
// fixture's fixed date does not appear. A model with one point adds -z1 at the end. There is no
// testmodel.fac here, so facset.dbf is not written either.
TEST(ReportExportRun, ArgumentsWithoutAComparisonFile)
{
    ExportFixture fx;
    fx.defs.nr_of_points = 1;
    fx.report.GenerateReports("");
    ASSERT_EQ(fx.program.starts.size(), 1u);
    EXPECT_EQ(fx.program.starts[0].arguments,
              (std::vector<std::string>{"-dUnavailable", "-nUnavailable", "-iTestmodel", "-z1"}));
    EXPECT_FALSE(fs::exists(fx.reports() / "file.dbf"));
    EXPECT_FALSE(fs::exists(fx.reports() / "facset.dbf"));
    EXPECT_TRUE(fs::exists(fx.reports() / "memory.dbf"));
}

// A wrong header does not stop the run. The user gets one message, file.dbf is left out, and the
// program still starts with the path in its -n argument.
TEST(ReportExportRun, AComparisonFileOfAnotherModelIsNamedButNotExported)
{
    ExportFixture fx;
    const std::string cmp = fx.programDir.file("other.prm");
    writeBytes(cmp, record("Othermodel", 0, 0, "", "", 10) + record("P001", -1, -1, "", "1", 10));
    fx.report.GenerateReports(cmp);
    ASSERT_EQ(fx.ui.shown.size(), 1u);
    EXPECT_EQ(fx.ui.shown[0].text, cmp + " is not a valid Testmodel parameter file !\r\n"
                                         " File comparison features for this file are disabled !");
    EXPECT_FALSE(fs::exists(fx.reports() / "file.dbf"));
    ASSERT_EQ(fx.program.starts.size(), 1u);
    EXPECT_EQ(fx.program.starts[0].arguments[1], "-n" + cmp);
}

TEST(ReportExportRun, OptionsTableIsWrittenEvenWithoutOptionLists)
{
    ExportFixture fx;
    // With every type set to 1 no definition has an option list. The table must still exist with
    // its three columns and no rows.
    for (auto& d : fx.defs.dc) d.type = 1;
    fx.report.GenerateReports("");
    const DbfTable opts = fx.table("options.dbf");
    EXPECT_TRUE(opts.ok);
    EXPECT_TRUE(opts.rows.empty());
    EXPECT_EQ(opts.columns, (std::vector<std::string>{"PRMNAME", "OPTVALUE", "OPTDESC"}));
}

// A refused close ends the run before the first table is written, so the files of a program that
// is still running are not replaced. The user is told, and nothing is started.
TEST(ReportExportRun, AProgramThatWillNotCloseStopsTheRun)
{
    ExportFixture fx;
    fx.program.closeResult = false;
    fx.report.GenerateReports("");
    EXPECT_FALSE(fs::exists(fx.reports() / "prmdesc.dbf"));
    EXPECT_TRUE(fx.program.starts.empty());
    ASSERT_EQ(fx.ui.shown.size(), 1u);
    EXPECT_NE(fx.ui.shown[0].text.find("did not close"), std::string::npos);
}

TEST(ReportExportRun, AMissingReportsProgramIsReported)
{
    ExportFixture fx;
    // The real program class replaces the fake here. Nothing is running in the temporary folder,
    // so the close step succeeds and the tables are written; only the start fails, because there
    // is no KV_RPT in Reports.
    kv::ProcessReportsProgram real(1000);
    kv::ReportExport report(fx.files, real);
    report.GenerateReports("");
    EXPECT_TRUE(fs::exists(fx.reports() / "prmdesc.dbf"));
    ASSERT_EQ(fx.ui.shown.size(), 1u);
    EXPECT_NE(fx.ui.shown[0].text.find("could not be started"), std::string::npos);
}

// The real close request against the reports program's own listener: the
// call returns only after the program has deleted its tables.
TEST(ReportExportClose, CloseRequestIsAwaitedUntilTheTablesAreGone)
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as app does.
    int argc = 1;
    char name[] = "report_export_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    TempFolder dir;
    const fs::path table = dir.path() / "memory.dbf";
    writeBytes(table.string(), "OLD");
    // Written by the listener's thread and polled by the test's thread, hence atomic; 0 means that
    // no result is there yet.
    std::atomic<int> listening{0};  // 1 listening, 2 could not

    // closeRunning blocks the calling thread until it has its answer, so the listener needs a
    // thread with an event loop of its own.
    QThread thread;
    // Created without a parent, because Qt does not move an object that has one to another thread.
    kv::ReportsInstance* instance = new kv::ReportsInstance(dir.path());
    instance->moveToThread(&thread);
    // With instance as the context object the lambda runs in the listener's thread, so acquire()
    // is called where the requests will be handled.
    QObject::connect(&thread, &QThread::started, instance, [&] {
        listening = instance->acquire() ? 1 : 2;
    });
    // The order matters: the answer is what lets the client return. The table must be deleted and
    // the instance released before it, or the two checks after closeRunning would race with this
    // thread.
    QObject::connect(instance, &kv::ReportsInstance::closeRequested, instance, [&] {
        fs::remove(table);
        instance->release();
        instance->answerCloseRequests();
    });
    QObject::connect(&thread, &QThread::finished, instance, &QObject::deleteLater);
    thread.start();
    while (listening == 0) QThread::yieldCurrentThread();
    ASSERT_EQ(listening, 1);

    // Makes sure that somebody is listening; otherwise closeRunning would return true without
    // having waited for anything.
    ASSERT_TRUE(kv::isReportsRunning(dir.path()));
    kv::ProcessReportsProgram client(10000);
    EXPECT_TRUE(client.closeRunning(dir.path()));
    EXPECT_FALSE(fs::exists(table));
    EXPECT_FALSE(kv::isReportsRunning(dir.path()));
    // Nobody runs now: the request returns at once.
    EXPECT_TRUE(client.closeRunning(dir.path()));

    // The thread must have ended before the locals go, since the lambdas use table and listening
    // by reference and a QThread may not be destroyed while it runs.
    thread.quit();
    thread.wait();
}
