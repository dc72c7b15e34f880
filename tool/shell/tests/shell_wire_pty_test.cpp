// The wire in the whole program: the program with its own serial port on a
// pseudo-terminal served by the kv_sim executable, which keeps every byte it
// receives (--record). A user's command given while a run-mode request goes
// out a character at a time, or while a gauge poll waits for its answer,
// waits its turn and runs after it: no frame reaches the instrument inside
// another. A port lost while a file dialog or a box is open ends the command
// (nothing started, nothing half-written) and is told once, after the box;
// Quit still works. A port that will not open names the system's reason.
//
// The program's clock runs at wall speed: the scenarios hang on replies
// arriving within the program's own time-outs, which a faster clock would
// shorten below what a busy machine can promise.
#include "WirePtyFixture.h"

#include "ConnectionController.h"
#include "ParamFileCommands.h"
#include "ShellParameterEditor.h"
#include "ShellEchoCommands.h"
#include "ShellSubsystems.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "views/EchoSuite.h"
#include "views/VerticalEchoWindow.h"

#include "LinkWire.h"
#include "PacketTransfers.h"
#include "ServiceFrame.h"
#include "ServiceLink.h"
#include "SimPty.h"
#include "WireRecord.h"

#include <LogCategories.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <QTimer>

using namespace kv::shell;
using shelltest::ShellAppFixture;
namespace fs = std::filesystem;

namespace {

constexpr const char* kModel = "RHT 300";
constexpr const char* kScript = "rht300.cfg";
const char* const kPage[] = {"P001", "P002", "P003", "P004", "P005", "P006", "P007"};

class WirePty : public shelltest::WirePtyFixture {
protected:
    // The simulator in run mode with the values given, then the program
    // linked to it (the upload into memory has ended).
    void startOnLine(const std::string& values = {}) {
        kvtest::writeBytes(dir() / "profile.ini", "[Status]\r\nS002=0\r\n[Values]\r\n" + values);
        kvtest::writeBytes(dir() / "rom.hex", ":10000000000102030405060708090A0B0C0D0E0F78\r\n");
        ASSERT_TRUE(sim.start(dir(), {"--definition", QString::fromStdString((dir() / kScript).string()), "--profile",
                                      QString::fromStdString((dir() / "profile.ini").string()), "--flash",
                                      QString::fromStdString((dir() / "rom.hex").string()), "--record",
                                      QString::fromStdString(recordFile().string()), "--piece-delay", "0"}))
            << sim.error();
        sim.writeProgramIni(kv::programIniFile());
        auto o = fx->options(kModel);
        o.port = nullptr;  // the program's own serial port
        o.clock = &clock;
        ASSERT_EQ(fx->start(std::move(o)), ShellApplication::Outcome::Running);
        fx->app->panels().setObserver([this](int panel) {
            if (panel == 2) messages.push_back(fx->app->panels().text(2));
        });
        main()->barMain_Click("mnuLive");
        ASSERT_TRUE(tools().checked("mnuLive"));
        ASSERT_TRUE(idle());
        pump().waitFor(1000);  // a tick gives the idle-link tools back
        // The upload left the instrument in program mode: back to Run.
        if (link().status.run_cal_mode == 1) main()->barMain_Click("tlbRunCalToggle");
        ASSERT_EQ(link().status.run_cal_mode, 0);
        pump().waitFor(1000);
        // From here on what the simulator receives is the test's.
        fs::resize_file(recordFile(), 0);
    }

    std::vector<std::string> boxesFrom(std::size_t first) const {
        std::vector<std::string> out;
        for (std::size_t i = first; i < fx->ui.shown.size(); ++i) out.push_back(fx->ui.shown[i].text);
        return out;
    }

    // What the simulator received: every frame whole, none begun inside
    // another, each a valid command frame or the measure request.
    kvtest::WireRecord expectCleanWire() {
        const auto w = kvtest::readWireRecord(kvtest::readBytes(recordFile()));
        EXPECT_FALSE(w.frames.empty());
        for (const auto& f : w.spliced) ADD_FAILURE() << "a frame begun inside another: " << kv::wireText(f).toStdString();
        for (const auto& f : w.frames) {
            if (f == "\x02" "16\r") continue;
            std::array<std::string, 11> fields;
            int n = 0;
            EXPECT_TRUE(kv::ParseMT09(f, fields, n)) << kv::wireText(f).toStdString();
        }
        return w;
    }
    static int count(const kvtest::WireRecord& w, const std::string& payload) {
        int n = 0;
        for (const auto& f : w.frames) n += kvtest::framePayload(f) == payload;
        return n;
    }

    // Runs act once, the first time the wire is sending a paced frame and
    // also() holds, as a user's click or key at that moment would.
    void duringAPacedFrame(std::function<bool()> also, std::function<void()> act) {
        auto* timer = new QTimer(main());
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [this, timer, also, act] {
            if (!service().wire().pacing() || (also && !also())) return;
            timer->stop();
            timer->deleteLater();
            act();
        });
        timer->start();
    }
};

// Run mode, an auto-refresh box ticked: "Get Page" clicked while the
// auto-refresh read goes out says it waits, runs right after it and gets
// every value of the page.
TEST_F(WirePty, GetPageDuringAPacedAutoRefreshReadGetsEveryValue) {
    ASSERT_NO_FATAL_FAILURE(startOnLine("P001=2\r\nP002=1\r\nP003=3\r\nP004=2\r\nP005=1\r\nP006=7.25\r\nP007=0.75\r\n"));
    params().ShowFrame("Basic Setup");
    tickAutoRefresh("P006");
    auto& defs = fx->app->defs();
    for (const char* n : kPage) defs.dc[defs.getdynactlbyname(n)].values.set(1, 1, "x");
    bool clicked = false;
    duringAPacedFrame({}, [&] {
        clicked = true;
        params().cmdRefreshPage_Click();
    });
    ASSERT_TRUE(pump().waitUntil([&] { return clicked && !params().flags().page_xfer_active; }, 120000));
    EXPECT_TRUE(saw(kv::LinkWire::kWaitingTurn));
    EXPECT_TRUE(saw("Parameter transfer complete."));
    EXPECT_FALSE(saw("No response from instrument - try again!"));
    const std::map<std::string, std::string> want = {{"P001", "2"}, {"P002", "1"}, {"P003", "3"}, {"P004", "2"},
                                                     {"P005", "1"}, {"P006", "7.25"}, {"P007", "0.75"}};
    for (const auto& [n, v] : want) {
        std::string got;
        defs.getparamvalue(n, got, 1, 1);
        EXPECT_EQ(std::string(kv::trimBlanks(got)), v) << n;
    }
    const auto w = expectCleanWire();
    for (const char* n : kPage) EXPECT_GE(count(w, std::string("\\1\\") + n + "\\1\\1\\\\"), 1) << n;
}

// The Hand Programmer tool clicked while the auto-refresh read goes out:
// the mode switch follows the read, is answered at once and goes out once.
TEST_F(WirePty, TheModeSwitchDuringAPacedReadGoesOutOnceAfterIt) {
    ASSERT_NO_FATAL_FAILURE(startOnLine());
    params().ShowFrame("Basic Setup");
    tickAutoRefresh("P006");
    bool clicked = false;
    duringAPacedFrame({}, [&] {
        clicked = true;
        main()->barMain_Click("tlbRunCalToggle");
    });
    ASSERT_TRUE(pump().waitUntil([&] { return clicked && link().status.run_cal_mode == 1; }, 60000));
    pump().waitFor(2000);
    EXPECT_EQ(link().status.run_cal_mode, 1);
    EXPECT_EQ(link().wire.timeout_count, 0);
    EXPECT_FALSE(fx->ui.sawText(kv::ServiceLink::kNoResponse));
    EXPECT_EQ(fx->app->panels().text(3), "OnLine:PROG ");
    const auto w = expectCleanWire();
    EXPECT_EQ(count(w, "\\60\\S002\\1\\"), 1);
}

// Key M in the vertical echo view while its gauge poll's run-mode read goes
// out: the measure request follows the read's answer and the profile comes.
TEST_F(WirePty, MeasureDuringTheGaugePollFollowsIt) {
    ASSERT_NO_FATAL_FAILURE(startOnLine("P923=4.5\r\n"));
    auto* echo = dynamic_cast<ShellEchoCommands*>(fx->app->services().echo);
    ASSERT_NE(echo, nullptr);
    echo->showVerticalView();
    auto* view = echo->suite().vertical();
    ASSERT_NE(view, nullptr);
    view->chkTankMimic->setChecked(true);
    bool pressed = false;
    duringAPacedFrame([&] { return link().transfer.link_busy; }, [&] {
        pressed = true;
        QTest::keyClick(view, Qt::Key_M);
    });
    view->RequestGaugesData();  // as its refresh tick does (which may have begun one already)
    ASSERT_TRUE(pump().waitUntil([&] { return pressed; }, 60000));
    ASSERT_TRUE(pump().waitUntil([&] { return idle() && !link().transfer.link_busy; }, 60000));
    EXPECT_TRUE(saw(kv::LinkWire::kWaitingTurn));
    EXPECT_TRUE(saw(kv::ServiceLink::kEchoOk));
    EXPECT_FALSE(fx->ui.sawText(kv::ServiceLink::kEchoFailed));
    const auto w = expectCleanWire();
    // The gauge read, then the measure request.
    std::vector<std::string> order;
    for (const auto& f : w.frames)
        if (f == "\x02" "16\r" || kvtest::framePayload(f).rfind("\\1\\P923\\", 0) == 0) order.push_back(f);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0].rfind("\x02" "09\\1\\P923\\", 0), 0u);
    EXPECT_EQ(order[1], "\x02" "16\r");
}

// A port lost while a command's file dialog is open: the command ends
// there, nothing is started and nothing half-written; the loss is told once
// (after the dialog), the program is off-line at once (no 60 s wait) and
// Quit works. Each of the four commands that open a file dialog is a case
// of its own (the whole program is started on-line for each).
struct FileDialogCase {
    const char* name;
    const char* tool;
    std::string title;
    std::string answer;  // in the program folder
};
void PrintTo(const FileDialogCase& c, std::ostream* os) { *os << c.name; }

class WirePtyFileDialog : public WirePty, public ::testing::WithParamInterface<FileDialogCase> {};

TEST_P(WirePtyFileDialog, APortLostUnderAFileDialogEndsTheCommand) {
    const FileDialogCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startOnLine());
    std::size_t boxesBefore = 0;
    std::int64_t lostAt = -1;
    fx->ui.whileOpen[c.title] = [&] {
        boxesBefore = fx->ui.shown.size();
        sim.kill();
        EXPECT_TRUE(pump().waitUntil([&] { return !link().comport.enabled; }, 20000));
        lostAt = clock.nowMs();
    };
    fx->ui.fileAnswers.push_back((dir() / c.answer).string());
    main()->barMain_Click(c.tool);
    ASSERT_GE(lostAt, 0) << "the dialog was not shown";
    ASSERT_TRUE(pump().waitUntil([&] { return !tools().checked("mnuLive") && idle(); }, 20000));
    EXPECT_LT(clock.nowMs() - lostAt, 5000);
    pump().waitFor(2000);
    // One box: the one naming the lost port; no reply was waited for.
    const auto boxes = boxesFrom(boxesBefore);
    ASSERT_EQ(boxes.size(), 1u) << boxes.front();
    EXPECT_EQ(boxes[0].rfind(kv::ServiceLink::kPortLost, 0), 0u) << boxes[0];
    EXPECT_FALSE(service().port().isOpen());
    EXPECT_FALSE(link().transfer.param_xfr_in_progress);
    EXPECT_FALSE(link().transfer.link_busy);
    EXPECT_EQ(fx->app->panels().text(3), "OffLine");
    EXPECT_TRUE(saw(kv::PacketTransfers::kNotStarted));
    EXPECT_FALSE(fs::exists(dir() / "lost.prm"));
    EXPECT_FALSE(fs::exists(dir() / "lost.hex"));
    for (const auto& e : fs::directory_iterator(dir())) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    // Quit asks and ends the program.
    main()->barMain_Click("mnuExit");
    EXPECT_EQ(fx->ends, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WirePtyFileDialog,
    ::testing::Values(FileDialogCase{"upload", "mnuUpload", ParamFileCommands::kUploadTitle, "lost.prm"},
                      FileDialogCase{"download", "mnuDownload", ParamFileCommands::kDownloadTitle, "rht300.fac"},
                      FileDialogCase{"flashUpload", "mnuUploadFlash", "Save Instrument's Flash ROM to file", "lost.hex"},
                      FileDialogCase{"flashDownload", "mnuDownloadFlash", ConnectionController::kFlashLoadTitle,
                                     "rom.hex"}),
    [](const ::testing::TestParamInfo<FileDialogCase>& tested) { return std::string(tested.param.name); });

// The port is lost while "Instrument has finished loading parameters file"
// is open: nothing is stacked on that box; the loss is told once after it.
TEST_F(WirePty, APortLostUnderABoxIsToldOnceAfterIt) {
    ASSERT_NO_FATAL_FAILURE(startOnLine());
    std::size_t boxesAtLoss = 0;
    bool stacked = true;
    fx->ui.whileOpen[kv::PacketTransfers::kParamsLoaded] = [&] {
        boxesAtLoss = fx->ui.shown.size();
        sim.kill();
        EXPECT_TRUE(pump().waitUntil([&] { return !link().comport.enabled; }, 20000));
        pump().waitFor(3000);
        stacked = fx->ui.shown.size() != boxesAtLoss;
    };
    fx->ui.fileAnswers.push_back((dir() / "rht300.fac").string());
    main()->barMain_Click("mnuDownload");
    ASSERT_TRUE(pump().waitUntil([&] { return !tools().checked("mnuLive") && idle(); }, 120000));
    pump().waitFor(2000);
    EXPECT_FALSE(stacked);
    const auto boxes = boxesFrom(boxesAtLoss);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], kv::PacketTransfers::kParamsLoaded);
    EXPECT_EQ(boxes[1].rfind(kv::ServiceLink::kPortLost, 0), 0u) << boxes[1];
    EXPECT_FALSE(fx->ui.sawText(kv::PacketTransfers::kDownloadLost));
    main()->barMain_Click("mnuExit");
    EXPECT_EQ(fx->ends, 1);
}

// A port that will not open: the advice, and the system's reason on a line
// of its own, whatever the device is.
TEST_F(WirePty, APortThatWillNotOpenNamesTheReason) {
    for (const char* name : {"no-such-device", "plain-file"}) {
        SCOPED_TRACE(name);
        fx.reset();
        fx = std::make_unique<ShellAppFixture>();
        const std::string device = (dir() / name).string();
        kvtest::writeBytes(dir() / "plain-file", "not a device");
        kvtest::writeBytes(kv::programIniFile(), "[Communication]\r\nComport=1\r\nDevice1=" + device + "\r\n");
        auto o = fx->options(kModel);
        o.port = nullptr;
        o.clock = &clock;
        ASSERT_EQ(fx->start(std::move(o)), ShellApplication::Outcome::Running);
        main()->barMain_Click("mnuLive");
        EXPECT_FALSE(tools().checked("mnuLive"));
        const std::string head = ConnectionController::portFailedMessage(1);
        ASSERT_FALSE(fx->ui.shown.empty());
        const std::string& text = fx->ui.shown.back().text;
        ASSERT_EQ(text.rfind(head + "\r\n", 0), 0u) << text;
        const std::string reason = text.substr(head.size() + 2);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(reason.find("\r\n"), std::string::npos) << reason;
        std::printf("%s: %s\n", device.c_str(), reason.c_str());
    }
}

} // namespace
