// The fault matrix: the whole program with its own serial port on a
// pseudo-terminal served by the kv_sim executable (a Quinmark 100, whose
// upload into memory ends mid-block at its first E record), one simulator
// and one program per case. Each case ends off-line with the port closed and
// no partial file, or recovered with whole files; the program's CPU time
// stays far below what spinning on a dead line would take.
//
// The clock runs at wall speed while the simulator talks, so its replies are
// never late by the program's time-outs, and ten times faster only while the
// line is known to be silent or a box is held open, so long time-outs pass
// quickly without guessing at timing.
#include "ShellAppFixture.h"

#include "ConnectionController.h"
#include "ShellSubsystems.h"

#include "PacketTransfers.h"
#include "SimPty.h"
#include "ServiceLink.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <chrono>
#include <sys/resource.h>
#include <thread>

using namespace kv::shell;
using shelltest::ShellAppFixture;
namespace fs = std::filesystem;

namespace {

constexpr const char* kModel = "Quinmark 100";
constexpr const char* kScript = "quin100.cfg";

std::int64_t wallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The program's processor time (user and system) against the wall clock.
class CpuWindow {
public:
    CpuWindow() : cpu0_(cpuMs()), wall0_(wallMs()) {}
    double share() const {
        const auto wall = wallMs() - wall0_;
        return wall > 0 ? static_cast<double>(cpuMs() - cpu0_) / static_cast<double>(wall) : 0.0;
    }
    std::int64_t wall() const { return wallMs() - wall0_; }

private:
    static std::int64_t cpuMs() {
        rusage r{};
        ::getrusage(RUSAGE_SELF, &r);
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
    }
    std::int64_t cpu0_, wall0_;
};

class FaultMatrix : public ::testing::Test {
protected:
    std::unique_ptr<ShellAppFixture> fx = std::make_unique<ShellAppFixture>();
    kvtest::ScaledClock clock;
    kvtest::SimPty sim;
    std::string slave;              // the pseudo-terminal the program opens
    std::vector<std::string> messages;  // every status-bar message, in order

    void TearDown() override {
        fx.reset();
        sim.stop();
    }

    fs::path dir() const { return fx->programDir(); }
    kv::LinkState& link() { return fx->app->link(); }
    ToolStateModel& tools() { return fx->app->tools(); }
    kv::EventPump& pump() { return fx->app->pump(); }
    ConnectionController& connection() { return *fx->app->subsystems()->connection(); }
    MainWindow* main() { return fx->main(); }

    // The simulator with extra options, then the program linked to it.
    void startOnLine(std::vector<std::string> simArgs) {
        QStringList args = {"--definition", QString::fromStdString((dir() / kScript).string())};
        for (const auto& a : simArgs) args << QString::fromStdString(a);
        ASSERT_TRUE(sim.start(dir(), args)) << sim.error();
        slave = fs::canonical(sim.device()).string();
        sim.writeProgramIni(kv::programFile(kv::executableName() + ".ini"));
        auto o = fx->options(kModel);
        o.port = nullptr;  // the program's own serial port
        o.clock = &clock;
        // The model's "Product Options" at start-up, taken as they are
        // whenever the box comes up; the start-up's own pauses pass quickly.
        QTimer okOptions;
        okOptions.setInterval(10);
        QObject::connect(&okOptions, &QTimer::timeout, [] {
            if (auto* d = QApplication::activeModalWidget())
                if (auto* ok = d->findChild<QPushButton*>("cmdQuinOK")) ok->click();
        });
        okOptions.start();
        clock.setScale(10);
        const auto outcome = fx->start(std::move(o));
        clock.setScale(1);
        okOptions.stop();
        ASSERT_EQ(outcome, ShellApplication::Outcome::Running);
        fx->app->panels().setObserver([this](int panel) {
            if (panel == 2) messages.push_back(fx->app->panels().text(2));
        });
        main()->barMain_Click("mnuLive");  // returns when the upload into memory has ended
        ASSERT_TRUE(tools().checked("mnuLive"));
        ASSERT_FALSE(fx->ui.sawText(kv::ServiceLink::kNoResponse));
        pump().waitFor(600);  // the rest of the last block goes by
    }

    bool idle() { return link().transfer.xfer_state == kv::XFER_IDLE && !link().window_flags[kv::WF_PACKET_TRANSFER]; }
    bool runUntil(const std::function<bool()>& done, std::int64_t clockMs = 120000) {
        return pump().waitUntil(done, clockMs);
    }
    void uploadToFile(const fs::path& file) {
        fx->ui.fileAnswers.push_back(file.string());
        main()->barMain_Click("mnuUpload");
    }
    void download(const fs::path& file) {
        fx->ui.fileAnswers.push_back(file.string());
        main()->barMain_Click("mnuDownload");
    }
    // A whole upload to a file, the line left quiet afterwards.
    std::string wholeUpload(const std::string& name) {
        uploadToFile(dir() / name);
        EXPECT_TRUE(runUntil([&] { return idle(); }));
        pump().waitFor(600);
        return kvtest::readBytes(dir() / name);
    }

    // Off-line as every way off-line leaves the program.
    void expectOffLine() {
        EXPECT_FALSE(tools().checked("mnuLive"));
        EXPECT_FALSE(fx->app->service().port().isOpen());
        EXPECT_FALSE(link().comport.enabled);
        EXPECT_TRUE(idle());
        EXPECT_EQ(fx->app->panels().text(3), "OffLine");
        // The idle-link controls off, the connection tools on, the mode
        // tool unchecked, the file tools back.
        for (const char* t : {"cmdRefreshAll", "cmdRefreshPage", "cmdSend", "cmdSendAll", "mnuUpload", "mnuDownload",
                              "mnuUploadFlash"}) {
            EXPECT_FALSE(tools().enabled(t)) << t;
        }
        for (const char* t : {"mnuLive", "tlbRunCalToggle", "mnuComSet", "mnuDownloadFlash", "mnuOpen", "mnuSave"}) {
            EXPECT_TRUE(tools().enabled(t)) << t;
        }
        EXPECT_FALSE(tools().checked("tlbRunCalToggle"));
        // No descriptor of the program still on the pseudo-terminal.
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const auto target = fs::read_symlink(fd.path(), ec).string();
            EXPECT_NE(target.rfind(slave, 0), 0u) << "still open: " << fd.path() << " -> " << target;
        }
    }
    // Nothing half-written in the program folder.
    void expectNoPartialFiles() {
        for (const auto& e : fs::directory_iterator(dir())) {
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        }
    }
    // One box for one loss: the transfer's own when one ran, else the one
    // naming the port and what became of it.
    void expectLostBoxes(const char* transferBox) {
        std::vector<std::string> lost;
        for (const auto& s : fx->ui.shown) {
            if ((transferBox && s.text == transferBox) || s.text.rfind(kv::ServiceLink::kPortLost, 0) == 0)
                lost.push_back(s.text);
        }
        ASSERT_EQ(lost.size(), 1u);
        if (transferBox) {
            EXPECT_EQ(lost[0], transferBox);
            return;
        }
        EXPECT_EQ(lost[0].rfind(kv::ServiceLink::kPortLost, 0), 0u);
        EXPECT_NE(lost[0].find(sim.device()), std::string::npos) << lost[0];
        EXPECT_TRUE(lost[0].find("was hung up") != std::string::npos ||
                    lost[0].find("is no longer available") != std::string::npos)
            << lost[0];
    }
    // The share of processor time during the fault stays far from a spin.
    // A program spinning on a dead line takes 85-100 % of a core (measured
    // before hang-ups were handled). Handling a fault, with this test's own
    // pump polling every millisecond, costs 2-7 % in a plain build and up to
    // about 17 % under the sanitizers or on a machine busy with builds: the
    // same work, each event dearer. The limit sits between the two with room
    // on both sides, so it catches a spin on any build without depending on
    // how fast this machine is today.
    static constexpr double kSpinLimit = 0.40;
    void expectQuietCpu(double share) {
        std::printf("processor time during the fault: %.1f %% of its wall time\n", share * 100.0);
        RecordProperty("cpu_percent", std::to_string(share * 100.0));
        EXPECT_LT(share, kSpinLimit);
    }
    // The simulator dies; the program notices on its own, goes off-line and
    // then sits idle. The share of processor time over the whole window.
    double killAndWatch() {
        CpuWindow cpu;
        sim.kill();
        EXPECT_TRUE(runUntil([&] { return !tools().checked("mnuLive") && idle(); }, 10000));
        while (cpu.wall() < 2000) {
            pump().pumpOnce();
            pump().clock().idle();
        }
        return cpu.share();
    }
};

} // namespace

TEST_F(FaultMatrix, SimulatorKilledWhileIdleOnLine) {
    ASSERT_NO_FATAL_FAILURE(startOnLine({"--baud", "38400"}));
    pump().waitFor(1000);
    expectQuietCpu(killAndWatch());
    expectOffLine();
    expectLostBoxes(nullptr);
    expectNoPartialFiles();
}

TEST_F(FaultMatrix, SimulatorKilledMidUpload) {
    ASSERT_NO_FATAL_FAILURE(startOnLine({"--baud", "38400"}));
    uploadToFile(dir() / "lost.prm");
    ASSERT_TRUE(runUntil([&] { return connection().packets().block_count() >= 5 &&
                                      link().transfer.xfer_state == kv::XFER_PARAMS_FROM_INSTRUMENT; }));
    ASSERT_TRUE(fs::exists(connection().packets().partFile()));
    expectQuietCpu(killAndWatch());
    expectOffLine();
    expectLostBoxes(kv::PacketTransfers::kUploadLost);
    EXPECT_FALSE(fs::exists(dir() / "lost.prm"));
    expectNoPartialFiles();
}

TEST_F(FaultMatrix, SimulatorKilledMidDownload) {
    // Every cell of the file differs from the factory set: a long download.
    ASSERT_NO_FATAL_FAILURE(startOnLine({"--baud", "38400"}));
    const std::string set = wholeUpload("set.prm");
    ASSERT_FALSE(set.empty());
    download(dir() / "set.prm");
    ASSERT_TRUE(runUntil([&] { return link().transfer.xfer_state == kv::XFER_PARAMS_TO_INSTRUMENT &&
                                      connection().packets().dl_param_index() >= 20; }));
    expectQuietCpu(killAndWatch());
    expectOffLine();
    expectLostBoxes(kv::PacketTransfers::kDownloadLost);
    EXPECT_EQ(kvtest::readBytes(dir() / "set.prm"), set);  // the source is untouched
    expectNoPartialFiles();
}

TEST_F(FaultMatrix, SilenceMidUploadGivesUpAfterSixTimeOuts) {
    ASSERT_NO_FATAL_FAILURE(startOnLine({"--baud", "38400"}));
    ASSERT_EQ(sim.command("packetsilence=30"), "OK packetsilence=30");  // a block and a half, then nothing at all
    uploadToFile(dir() / "silent.prm");
    ASSERT_TRUE(runUntil([&] { return connection().packets().block_count() == 10; }));
    pump().waitFor(300);
    ASSERT_EQ(connection().packets().block_count(), 10);
    // Silent from here: 6 packet time-outs of 12.5 s and more pass ten times faster.
    clock.setScale(10);
    CpuWindow cpu;
    const auto t0 = clock.nowMs();
    ASSERT_TRUE(runUntil([&] { return !tools().checked("mnuLive") && idle(); }, 200000));
    const auto elapsed = clock.nowMs() - t0;
    expectQuietCpu(cpu.share());
    // Five times asked again, 13 s apart, then given up (a loaded machine
    // may make a late tick later still, never sooner).
    EXPECT_GE(elapsed, 6 * 12500);
    EXPECT_LE(elapsed, 6 * 20000);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), kv::PacketTransfers::kResent), 5);
    clock.setScale(1);
    expectOffLine();
    EXPECT_TRUE(fx->ui.sawText(kv::PacketTransfers::kUploadLost));
    EXPECT_FALSE(fs::exists(dir() / "silent.prm"));
    expectNoPartialFiles();
}

TEST_F(FaultMatrix, BadChecksumOnOneRecordIsRecovered) {
    // A slower line: the whole upload is the fault's time, and the program's
    // work on each record stays small beside the time the record takes.
    ASSERT_NO_FATAL_FAILURE(startOnLine({"--baud", "19200"}));
    const std::string clean = wholeUpload("clean.prm");
    ASSERT_EQ(sim.command("damage=27"), "OK damage=27");
    CpuWindow cpu;
    const std::string recovered = wholeUpload("damaged.prm");
    expectQuietCpu(cpu.share());
    EXPECT_EQ(recovered, clean);
    EXPECT_TRUE(tools().checked("mnuLive"));
    EXPECT_TRUE(fx->app->service().port().isOpen());
    expectNoPartialFiles();
}

TEST_F(FaultMatrix, UploadRightAfterADownloadsFetchBack) {
    // The simulator's own pace, a pause between the packets of a block: the
    // fetch-back into memory ends at the first E record of its last block
    // while the rest of that block is still on its way.
    ASSERT_NO_FATAL_FAILURE(startOnLine({}));
    const std::string set = wholeUpload("set.prm");
    download(dir() / "set.prm");
    ASSERT_TRUE(runUntil([&] { return idle() && fx->ui.sawText(kv::PacketTransfers::kParamsLoaded); }));
    // The upload command at once, as a script gives it (the tool itself is
    // enabled by the next tick).
    CpuWindow cpu;
    fx->ui.fileAnswers.push_back((dir() / "right-after.prm").string());
    fx->app->services().files->mnuUpload_Click();
    ASSERT_TRUE(runUntil([&] { return idle(); }));
    expectQuietCpu(cpu.share());
    pump().waitFor(600);
    const std::string again = wholeUpload("later.prm");
    EXPECT_GT(again.size(), 44u * 200);
    EXPECT_EQ(kvtest::readBytes(dir() / "right-after.prm"), again);
    EXPECT_TRUE(tools().checked("mnuLive"));
    expectNoPartialFiles();
}

TEST_F(FaultMatrix, BoxLeftOpenAtADownloadsEnd) {
    ASSERT_NO_FATAL_FAILURE(startOnLine({"--baud", "38400"}));
    const std::string set = wholeUpload("set.prm");
    double share = 1;
    int stateUnderBox = -1;
    bool endedUnderBox = true;
    fx->ui.whileOpen[kv::PacketTransfers::kParamsLoaded] = [&] {
        // The user reads it for 30 s, three packet time-outs of a download's end.
        clock.setScale(10);
        CpuWindow cpu;
        const auto before = messages.size();
        pump().waitFor(30000);
        share = cpu.share();
        stateUnderBox = link().transfer.xfer_state;
        endedUnderBox = std::find(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end(),
                                  kv::PacketTransfers::kTransferEnd) != messages.end();
        clock.setScale(1);
    };
    download(dir() / "set.prm");
    ASSERT_TRUE(runUntil([&] { return idle() && fx->ui.sawText(kv::PacketTransfers::kParamsLoaded); }));
    expectQuietCpu(share);
    EXPECT_EQ(stateUnderBox, kv::XFER_CLOSING);  // still waiting for the load, as it should
    EXPECT_FALSE(endedUnderBox);
    // Recovered: the fetch-back ran after the box and the link is idle on-line.
    EXPECT_TRUE(tools().checked("mnuLive"));
    EXPECT_FALSE(fx->ui.sawText(kv::PacketTransfers::kUploadLost));
    EXPECT_FALSE(fx->ui.sawText(kv::PacketTransfers::kDownloadLost));
    pump().waitFor(600);
    EXPECT_EQ(wholeUpload("after.prm").size(), set.size());
    expectNoPartialFiles();
}
