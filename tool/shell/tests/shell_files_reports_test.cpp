// The parameter files and the reports as the running program reaches them:
// the model's default set at start-up, "Save Parameters to File . . ." and
// "Load Parameters from File . . ." off-line, the transfer commands left
// disabled, and the two report commands with the tables they leave behind.
#include "ShellAppFixture.h"

#include "ParamFileCommands.h"
#include "ShellSubsystems.h"

#include "ParamFileFakes.h"
#include "ParamFiles.h"
#include "ReportExport.h"

#include <QTest>

#include <fstream>

using namespace kv::shell;
using shelltest::ShellAppFixture;
namespace fs = std::filesystem;

namespace {

// The value at point 1, mark 1 without the blanks a parameter file pads it with.
std::string value(const kv::Definitions& defs, const std::string& name) {
    std::string v;
    defs.getparamvalue(name, v, 1, 1);
    const auto last = v.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : v.substr(0, last + 1);
}

void setValue(kv::Definitions& defs, const std::string& name, const std::string& v) {
    defs.dc[defs.getdynactlbyname(name)].values.set(1, 1, v);
}

// A parameter name of the model whose factory value at point 1, mark 1 is
// set, and a value it does not have.
std::string someFactoryParameter(const kv::Definitions& defs) {
    for (int i = 1; i <= static_cast<int>(defs.dc.size()); ++i)
        if (!defs.dc_factory[i].values.get(1, 1).empty() && defs.dc[i].nr_of_points <= 1) return defs.dc[i].name;
    return {};
}

} // namespace

class ShellFilesReportsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    kv::FakeReportsProgram reports_;

    ShellAppFixture& fx() { return *fx_; }
    kv::Definitions& defs() { return fx_->app->defs(); }

    void startRht300() {
        auto o = fx().options("RHT 300");
        o.subsystems.reportsProgram = &reports_;
        QCOMPARE(fx().start(std::move(o)), ShellApplication::Outcome::Running);
    }

private slots:
    void init() {
        fx_ = std::make_unique<ShellAppFixture>();
        reports_ = kv::FakeReportsProgram{};
    }
    void cleanup() { fx_.reset(); }

    void theDefaultSetIsLoadedAtStartUp() {
        startRht300();
        QVERIFY(fx().app->subsystems() && fx().app->subsystems()->paramFiles());
        int values = 0;
        for (int i = 1; i <= static_cast<int>(defs().dc.size()); ++i) {
            QVERIFY2(defs().dc[i].values == defs().dc_factory[i].values, defs().dc[i].name.c_str());
            values += defs().dc[i].values.count();
        }
        QVERIFY(values > 0);
        QVERIFY(fx().ui.shown.empty());
    }

    void offLineOnlyTheFileCommandsAreOffered() {
        startRht300();
        for (const char* t : {"mnuOpen", "mnuSave", "mnuPrintReports", "mnuReports"})
            QVERIFY2(fx().app->tools().enabled(t), t);
        // The whole-set transfers need an idle on-line link: off-line their
        // tools are disabled and a click does nothing.
        for (const char* t : {"mnuUpload", "mnuDownload"}) {
            QVERIFY2(!fx().app->tools().enabled(t), t);
            QVERIFY(!fx().main()->toolAction("pupFile", t)->isEnabled());
            fx().main()->barMain_Click(t);
        }
        QVERIFY(fx().ui.fileRequests.empty());
        QVERIFY(fx().ui.shown.empty());
    }

    void saveWritesTheChangesAndLoadBringsThemBack() {
        startRht300();
        const std::string name = someFactoryParameter(defs());
        QVERIFY(!name.empty());
        setValue(defs(), name, "77");

        const std::string file = (fx().programDir() / "site.prm").string();
        fx().ui.fileAnswers.push_back(file);
        fx().main()->barMain_Click("mnuSave");
        QCOMPARE(fx().ui.fileRequests.size(), std::size_t(1));
        const auto& save = fx().ui.fileRequests.back();
        QCOMPARE(save.title, std::string("Save Parameters To File"));
        QCOMPARE(save.filter, std::string("Parameters files   (*.prm) |*.prm| All Files  (*.*)|*.*"));
        QCOMPARE(save.initialDir, fx().programDir().string());
        QCOMPARE(save.defaultExt, std::string("prm"));
        // Only what differs from the factory set: the header and one record.
        QCOMPARE(fs::file_size(file), std::uintmax_t(2 * kv::prm::kShortRecordLen));

        // Cancel leaves the table as it is.
        setValue(defs(), name, "1");
        fx().ui.fileAnswers.push_back(std::nullopt);
        fx().main()->barMain_Click("mnuOpen");
        QCOMPARE(value(defs(), name), std::string("1"));

        fx().ui.fileAnswers.push_back(file);
        fx().main()->barMain_Click("mnuOpen");
        const auto& load = fx().ui.fileRequests.back();
        QCOMPARE(load.title, std::string("Load Parameters from File"));
        QCOMPARE(load.initialName, std::string("site.prm"));  // the dialog offers the last file
        QCOMPARE(value(defs(), name), std::string("77"));
        QCOMPARE(fx().ui.pointer, 0);
        QVERIFY(fx().ui.shown.empty());
    }

    void aFileOfAnotherModelIsRefusedAndNothingIsLost() {
        startRht300();
        const std::string name = someFactoryParameter(defs());
        setValue(defs(), name, "12");
        const std::string file = (fx().programDir() / "other.prm").string();
        kv::prm::ParamRecord header{"VA100", 0, 0, "1.0", "1.0"};
        kv::prm::ParamRecord rec{name, -1, -1, "", "99"};
        std::ofstream(file, std::ios::binary) << kv::prm::encodeRecord(header, kv::prm::RecordForm::Short)
                                              << kv::prm::encodeRecord(rec, kv::prm::RecordForm::Short);
        fx().ui.fileAnswers.push_back(file);
        fx().main()->barMain_Click("mnuOpen");
        QCOMPARE(fx().ui.shown.size(), std::size_t(1));
        QCOMPARE(fx().ui.shown[0].text, "File is not a RHT 300 parameter (*.prm) file!\n" + file);
        QCOMPARE(fx().ui.shown[0].title, std::string("Kavelin Plus"));
        QCOMPARE(value(defs(), name), std::string("12"));
    }

    // Straight after start-up memory holds the model's factory set, so
    // "Save Parameters to File" has nothing to write but the header: the
    // units the start-up gives the rate and dependent parameters are the
    // factory set's own.
    void everyModelSavesTheHeaderAloneAfterStartUp_data() {
        QTest::addColumn<QString>("model");
        for (const auto& m : shelltest::sampleModels())
            QTest::newRow(m.name.c_str()) << QString::fromStdString(m.name);
    }
    void everyModelSavesTheHeaderAloneAfterStartUp() {
        QFETCH(QString, model);
        // The product options of the multi-point level models: off-line, as
        // they are.
        shelltest::answerProductOptions(model);
        QCOMPARE(fx().start(model.toStdString()), ShellApplication::Outcome::Running);
        const std::string file = (fx().programDir() / "site.prm").string();
        fx().ui.fileAnswers.push_back(file);
        fx().main()->barMain_Click("mnuSave");
        const std::size_t len = model.startsWith("Sabrevane") ? kv::prm::kLongRecordLen : kv::prm::kShortRecordLen;
        const std::string bytes = kvtest::readBytes(file);
        std::string written;  // what was written besides the header
        for (std::size_t at = len; at + len <= bytes.size(); at += len)
            written += bytes.substr(at, 20) + "|" + bytes.substr(at + 24, len - 24) + "\n";
        QVERIFY2(written.empty(), written.c_str());
        QCOMPARE(fs::file_size(file), std::uintmax_t(len));
        QVERIFY(fx().ui.shown.empty());
    }

    // The rate caption of the RI500 follows the units system ("P004") as
    // well as the rate units ("P005"): at start-up from the default set, and
    // when a parameter file brings both.
    void rateCaptionFollowsTheUnitsSystem() {
        QCOMPARE(fx().start("RI500"), ShellApplication::Outcome::Running);
        QCOMPARE(fx().app->editor()->unitsLabel(), std::string("tons/hr"));  // factory: Imperial, Units 1
        const struct {
            const char* system;
            const char* units;
            const char* caption;
        } cases[] = {{"1", "2", "LT/hr"},   {"1", "1", "tons/hr"}, {"2", "1", "tonnes/hr"},
                     {"2", "2", "kg/hr"},   {"2", "3", "kg/min"},  {"1", "3", "lb/hr"},
                     {"1", "4", "lb/min"},  {"2", "5", "lb/hr"}};
        const std::string file = (fx().programDir() / "units.prm").string();
        for (const auto& c : cases) {
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                << kv::prm::encodeRecord({"RI500", 0, 0, "2.10", "1.00"}, kv::prm::RecordForm::Short)
                << kv::prm::encodeRecord({"P004", -1, -1, "", c.system}, kv::prm::RecordForm::Short)
                << kv::prm::encodeRecord({"P005", -1, -1, "", c.units}, kv::prm::RecordForm::Short);
            fx().ui.fileAnswers.push_back(file);
            fx().main()->barMain_Click("mnuOpen");
            QCOMPARE(fx().app->editor()->unitsLabel(), std::string(c.caption));
            QCOMPARE(defs().dc[defs().getdynactlbyname("P011")].units, std::string(c.caption));
        }
        QVERIFY(fx().ui.shown.empty());
    }

    void memoryFactoryReportExportsTheTablesAndStartsTheReportsProgram() {
        startRht300();
        fx().main()->toolAction("tlbbandPalvex", "mnuPrintReports")->trigger();
        QCOMPARE(reports_.calls, (std::vector<std::string>{"close", "start"}));
        const fs::path reportsDir = fx().programDir() / "Reports";
        QCOMPARE(reports_.starts.back().program, reportsDir / "KV_RPT");
        QCOMPARE(reports_.starts.back().arguments,
                 (std::vector<std::string>{"-dUnavailable", "-nUnavailable", "-iRHT 300", "-z1"}));
        for (const char* t : {"prmdesc.dbf", "options.dbf", "memory.dbf", "facset.dbf"})
            QVERIFY2(fs::exists(reportsDir / t), t);
        QVERIFY(!fs::exists(reportsDir / "file.dbf"));
        QVERIFY(fs::exists(fx().programDir() / "tmp.prm"));
        QCOMPARE(fx().app->panels().text(2), std::string(kv::ReportExport::kGenerating));
    }

    void memoryFileReportAsksForTheFileFirst() {
        startRht300();
        const std::string file = (fx().programDir() / "rht300.fac").string();
        fx().ui.fileAnswers.push_back(file);
        fx().main()->toolAction("pupReporting", "mnuReports")->trigger();
        QCOMPARE(fx().ui.fileRequests.back().title,
                 std::string("Load prm file you wish to use for comparison report"));
        QCOMPARE(reports_.starts.size(), std::size_t(1));
        QCOMPARE(reports_.starts.back().arguments.at(1), "-n" + file);
        QVERIFY(fs::exists(fx().programDir() / "Reports" / "file.dbf"));
        // The next file dialog offers that file.
        fx().ui.fileAnswers.push_back(std::nullopt);
        fx().main()->barMain_Click("mnuSave");
        QCOMPARE(fx().ui.fileRequests.back().initialName, std::string("rht300.fac"));
    }
};

QTEST_MAIN(ShellFilesReportsTest)
#include "shell_files_reports_test.moc"
