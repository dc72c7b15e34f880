// KV_RPT as a process in a temporary Reports folder: start without
// arguments, a second instance, and the main program's close request.
#include "DbfFixtures.h"
#include "ReportsInstance.h"
#include "TempFolder.h"
#include "ReportsIni.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <set>

using namespace kv::rpt;
using namespace kv::rpt::test;

namespace {

// Launches the built KV_RPT program as a child process in a folder of its own and checks its exit
// code, its standard output and the file names it leaves there. SetUp gives each test a new copy
// of the program and the templates; the test adds the sample tables before it starts an instance.
// start() returns once the process runs, waitReady() once its output announces the window, and
// files() is compared before and after. An instance still running at the end is killed in
// TearDown.
class ReportsProcess : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(KV_RPT_EXECUTABLE, dir / "KV_RPT");
        CopyTemplates(dir);
    }
    void TearDown() override {
        // A failed ASSERT leaves the test at once, perhaps with an instance still running. It is
        // ended here, before the members and with them the folder are destroyed.
        for (auto& p : procs)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    QProcess& start(const QStringList& args) {
        // The vector holds pointers so that the reference returned for one instance stays valid
        // when a later start() makes the vector grow.
        procs.push_back(std::make_unique<QProcess>());
        QProcess& p = *procs.back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KV_RPT_UNATTENDED", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProgram(QString::fromStdString((dir / "KV_RPT").string()));
        p.setArguments(args);
        // With the channels apart, warnings on standard error do not disturb the checks on
        // standard output.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start();
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }
    // Waits for the program's line that says its window is up.
    static bool waitReady(QProcess& p, QByteArray& out) {
        // Output may arrive in pieces, so it is collected in out and searched as a whole. The 20 s
        // limit counts for each wait, not for the sum; on failure out keeps what was printed for
        // the assertion message.
        while (!out.contains("KV_RPT ready")) {
            if (!p.waitForReadyRead(20000)) return false;
            out += p.readAllStandardOutput();
        }
        return true;
    }
    std::set<std::string> files() const {
        std::set<std::string> out;
        // The iterator's order is unspecified; the set sorts the names, so two snapshots can be
        // compared.
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    kvtest::TempFolder folder;
    std::filesystem::path dir = folder.path();
    std::vector<std::unique_ptr<QProcess>> procs;
};

} // namespace

TEST_F(ReportsProcess, WithoutArgumentsItTellsAndTouchesNothing) {
    WriteSampleTables(dir);
    const auto before = files();
    QProcess& p = start({});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains(
        "KV_RPT message [Kavelin Plus Reports]: PALVEX REPORTS can be started only from PALVEX !"));
    EXPECT_EQ(files(), before);
}

TEST_F(ReportsProcess, SecondInstanceLeavesAloneAndCloseRequestCleansUp) {
    EXPECT_TRUE(kv::closeRunningReports(dir, 1000));  // none runs
    WriteSampleTables(dir);
    QProcess& first = start({"-d2024-05-01 10:20:30 ", "-n/home/op/my-plant/tank-1.prm", "-iModel-X", "-cAcme"});
    QByteArray out;
    ASSERT_TRUE(waitReady(first, out)) << out.toStdString();
    EXPECT_TRUE(kv::isReportsRunning(dir));
    const auto running = files();
    EXPECT_TRUE(running.count("rprt.mdb"));

    // The other company name matters later: had this instance saved its arguments, the INI would
    // not read "Acme" below.
    QProcess& second = start({"-x ", "-cOther"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(files(), running);
    EXPECT_EQ(first.state(), QProcess::Running);

    // When the close request returns, the INI is saved and the database
    // and tables are gone.
    ASSERT_TRUE(kv::closeRunningReports(dir, 20000));
    // The lock is freed (its file removed) before the answer, too.
    EXPECT_EQ(files(), (std::set<std::string>{"KV_RPT", "KV_RPT.ini", "palvexmem.rpt", "palvexfac.rpt",
                                            "palvexfile.rpt", "cfilemem.rpt", "cfacmem.rpt"}));
    EXPECT_FALSE(kv::isReportsRunning(dir));
    std::string company, instrument;
    EXPECT_EQ(ReadIniKey(dir / "KV_RPT.ini", "UserInfo", "company", company), 1);
    EXPECT_EQ(company, "Acme");
    EXPECT_EQ(ReadIniKey(dir / "KV_RPT.ini", "UserInfo", "instrument", instrument), 1);
    EXPECT_EQ(instrument, "Model-X");
    // The close request can return while the process is still ending, so its exit is awaited
    // separately.
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);

    // A new instance starts at once in the freed folder.
    WriteSampleTables(dir);
    QProcess& third = start({"-x "});
    QByteArray out3;
    ASSERT_TRUE(waitReady(third, out3)) << out3.toStdString();
    ASSERT_TRUE(kv::closeRunningReports(dir, 20000));
    ASSERT_TRUE(third.waitForFinished(20000));
    EXPECT_FALSE(std::filesystem::exists(dir / "memory.dbf"));
}
