// The echo-profile tools in the whole program, off-line: the vertical and
// horizontal views from the toolbar, the echo-profile file commands (save
// refused without a profile, a trio saved and loaded back into the views)
// and the reading monitor.
#include "ShellAppFixture.h"

#include "ShellEchoCommands.h"
#include "ShellSubsystems.h"

#include "EchoStreams.h"

#include <QLabel>
#include <QTest>

using namespace kv::shell;
using namespace kv::echo;
using namespace kv::echo::test;
using shelltest::ShellAppFixture;

class ShellEchoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellAppFixture> fx_;
    ShellAppFixture& fx() { return *fx_; }
    ShellEchoCommands& echo() { return *fx_->app->subsystems()->echo(); }

private slots:
    void init() {
        fx_ = std::make_unique<ShellAppFixture>();
        QCOMPARE(fx().start("RHT 300"), ShellApplication::Outcome::Running);
        QVERIFY(fx().app->subsystems()->echo());
    }
    void cleanup() { fx_.reset(); }

    void viewsFromTheToolbar() {
        auto& st = fx().app->link();
        fx().main()->barMain_Click("tlbVelmora");
        QVERIFY(echo().verticalViewOpen());
        QVERIFY(st.window_flags[kv::WF_VERT_ECHO]);
        QCOMPARE(echo().suite().vertical()->windowTitle(), QString("Echo Profile/Tank Mimic/mAmp Meter Displays"));
        // Off-line: the mA gauge says so.
        QCOMPARE(echo().suite().vertical()->LGmaOut->model().caption, std::string(" (off-line)"));
        fx().main()->barMain_Click("tlbVlmDetail");
        QVERIFY(echo().horizontalViewOpen());
        QVERIFY(st.window_flags[kv::WF_HORIZ_ECHO]);
        // Again: a fresh view.
        auto* first = echo().suite().vertical();
        fx().main()->barMain_Click("tlbVelmora");
        QVERIFY(echo().verticalViewOpen());
        QVERIFY(echo().suite().vertical() != first);
        // The reading monitor (its tool is an on-line one).
        echo().showReadingMonitor();
        QVERIFY(st.window_flags[kv::WF_READING_MONITOR]);
    }

    void fileCommands() {
        fx().main()->barMain_Click("mnuSvVelmora");
        QVERIFY(fx().ui.sawText("There is no valid Echo Profile loaded!"));
        QVERIFY(fx().ui.fileRequests.empty());

        // A profile in the program's state, saved as a trio.
        EchoProfiles& p = echo().profiles();
        TVelmoraFile& v = p.cur_profile;
        AddEntry(v, "AA", "XPL");
        AddEntry(v, "AH", "344");
        AddEntry(v, "AV", "1500");
        MakeBlock(v.P0, Header(12, 8), Bytes({10, 150, 90, 40, 30, 200, 40, 20}));
        MakeBlock(v.P2, Header(12, 8), Bytes({120, 100, 80, 70, 60, 60, 60, 60}));
        v.valid = true;
        p.CreateVelmoraText();
        p.ExtractRawAndTvt();
        const auto file = (fx().programDir() / "tank1.raw").string();
        fx().ui.fileAnswers = {file};
        fx().main()->barMain_Click("mnuSvVelmora");
        QCOMPARE(fx().ui.fileRequests.back().title, std::string("Save Echo Profile..."));
        QVERIFY(std::filesystem::exists(fx().programDir() / "tank1.msc"));
        QVERIFY(std::filesystem::exists(fx().programDir() / "tank1.txt"));

        // Loaded back: the vertical view opens and draws it at its first tick.
        p.cur_profile = TVelmoraFile{};
        p.ExtractRawAndTvt();
        fx().ui.fileAnswers = {file};
        fx().main()->barMain_Click("mnuLdVelmora");
        QVERIFY(p.raw.valid);
        QVERIFY(echo().verticalViewOpen());
        echo().suite().vertical()->tmrRefresh_Timer();
        QCOMPARE(echo().suite().vertical()->Strip1->plot().traces[1].points.size(), size_t(8));

        // With the horizontal view open a second load redraws it.
        fx().main()->barMain_Click("tlbVlmDetail");
        fx().ui.fileAnswers = {file};
        fx().main()->barMain_Click("mnuLdVelmora");
        QCOMPARE(echo().suite().horizontal()->Strip1->chart().traces[1].points.size(), size_t(8));
    }
};

QTEST_MAIN(ShellEchoTest)
#include "shell_echo_test.moc"
