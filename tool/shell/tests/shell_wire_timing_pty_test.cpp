// The wire's timing in the whole program against the kv_sim executable on a
// pseudo-terminal, which notes when each read of what the program sends
// arrived (--record-times). A paced frame keeps its pace under a modal box;
// a read's late answer holds the wire before Get Page; off-line finishes the
// frame in flight, and from program mode with auto-refresh on it ends within
// the return-to-Run wait and one frame; a port another program holds is
// refused at once; the full upload after a master reset keeps the program
// busy to its end.
//
// Times are checked by their lower bounds (gaps, order); upper bounds are
// generous so that a loaded machine does not fail them.
#include "WirePtyFixture.h"

#include "ConnectionController.h"
#include "ShellParameterEditor.h"
#include "ShellSubsystems.h"
#include "views/EditorWindow.h"
#include "views/PageControls.h"
#include "views/ValueDisplay.h"

#include "CommandTable.h"
#include "LinkWire.h"
#include "QtSerialPortControl.h"
#include "ServiceFrame.h"
#include "ServiceLink.h"
#include "SimPty.h"
#include "WireRecord.h"

#include <LogCategories.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>
#include <tuple>

using namespace kv::shell;
using shelltest::ShellAppFixture;
namespace fs = std::filesystem;

namespace {

constexpr const char* kModel = "RHT 300";
constexpr const char* kScript = "rht300.cfg";
constexpr std::int64_t kPaceMs = 100;
// The simulator notes when it read a character, which is when it was sent
// plus the simulator's own lateness (its scheduling). A late read makes the
// next character seem early, and a read late by a whole pace takes two
// characters at once (a gap of 0) after a gap of twice the pace. So the
// pace is checked over every run of characters: k characters after one
// came no sooner than k paces after it, less the lateness allowed for the
// earlier read. A burst (the rest of a frame within milliseconds) falls
// short by the frame's length.
constexpr std::int64_t kReadLatenessMs = 60;

struct TimedByte {
    std::int64_t ms;
    char c;
};
struct TimedFrame {
    std::string bytes;
    std::vector<std::int64_t> ms;  // arrival of each byte
};

class WireTiming : public shelltest::WirePtyFixture {
protected:
    fs::path timesFile() const { return dir() / "times.txt"; }

    bool startSim(const std::string& values, const char* pieceDelay = "0") {
        kvtest::writeBytes(dir() / "profile.ini", "[Status]\r\nS002=0\r\n[Values]\r\n" + values);
        if (!sim.start(dir(), {"--definition", QString::fromStdString((dir() / kScript).string()), "--profile",
                               QString::fromStdString((dir() / "profile.ini").string()), "--record",
                               QString::fromStdString(recordFile().string()), "--record-times",
                               QString::fromStdString(timesFile().string()), "--piece-delay", pieceDelay})) {
            ADD_FAILURE() << sim.error();
            return false;
        }
        sim.writeProgramIni(kv::programIniFile());
        return true;
    }
    void startProgram() {
        auto o = fx->options(kModel);
        o.port = nullptr;
        o.clock = &clock;
        ASSERT_EQ(fx->start(std::move(o)), ShellApplication::Outcome::Running);
        fx->app->panels().setObserver([this](int panel) {
            if (panel == 2) messages.push_back(fx->app->panels().text(2));
        });
    }
    // On-line to the simulator, the upload into memory over, in mode.
    void startOnLine(int mode, const std::string& values = {}, const char* pieceDelay = "0") {
        ASSERT_TRUE(startSim(values, pieceDelay));
        ASSERT_NO_FATAL_FAILURE(startProgram());
        main()->barMain_Click("mnuLive");
        ASSERT_TRUE(tools().checked("mnuLive"));
        ASSERT_TRUE(pump().waitUntil([&] { return idle() && !link().transfer.param_xfr_in_progress; }, 60000));
        pump().waitFor(1000);
        if (link().status.run_cal_mode != mode) main()->barMain_Click("tlbRunCalToggle");
        ASSERT_EQ(link().status.run_cal_mode, mode);
        pump().waitFor(1000);
        forgetRecord();
    }
    void forgetRecord() {
        fs::resize_file(recordFile(), 0);
        fs::resize_file(timesFile(), 0);
    }
    std::string memoryValue(const char* name) {
        std::string got;
        fx->app->defs().getparamvalue(name, got, 1, 1);
        return std::string(kv::trimBlanks(got));
    }

    // Every byte the simulator read, with the time it read it.
    std::vector<TimedByte> timedBytes() const {
        std::vector<TimedByte> out;
        std::ifstream in(timesFile());
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            long long us = 0;
            std::string hex;
            ls >> us >> hex;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                out.push_back({us / 1000, static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16))});
        }
        return out;
    }
    // The frames, each with the arrival of each of its bytes; a frame begun
    // inside another or never ended fails the test.
    std::vector<TimedFrame> timedFrames() const {
        std::vector<TimedFrame> out;
        TimedFrame cur;
        bool in = false;
        for (const auto& b : timedBytes()) {
            if (b.c == '\x02') {
                if (in) ADD_FAILURE() << "a frame begun inside another: " << kv::wireText(cur.bytes).toStdString();
                cur = {};
                in = true;
            }
            if (!in) continue;
            cur.bytes += b.c;
            cur.ms.push_back(b.ms);
            if (b.c == '\r') {
                out.push_back(cur);
                in = false;
            }
        }
        if (in) ADD_FAILURE() << "a frame never ended: " << kv::wireText(cur.bytes).toStdString();
        return out;
    }
    // A paced frame: each character at least the pace after the one before,
    // as far as the reads' times tell (above), and the whole no shorter than
    // its pauses.
    static void expectPaced(const TimedFrame& f) {
        std::string gaps;
        for (std::size_t i = 1; i < f.ms.size(); ++i) gaps += std::to_string(f.ms[i] - f.ms[i - 1]) + " ";
        SCOPED_TRACE(kv::wireText(f.bytes).toStdString() + " gaps (ms): " + gaps);
        // The run of characters that came soonest against its paces.
        std::int64_t worst = 1 << 30;
        std::size_t from = 0, to = 0;
        for (std::size_t i = 0; i < f.ms.size(); ++i)
            for (std::size_t j = i + 1; j < f.ms.size(); ++j) {
                const std::int64_t spare = f.ms[j] - f.ms[i] - static_cast<std::int64_t>(j - i) * kPaceMs;
                if (spare < worst) std::tie(worst, from, to) = std::tuple(spare, i, j);
            }
        EXPECT_GE(worst, -kReadLatenessMs) << "characters " << from << " to " << to << " came sooner than their paces";
        EXPECT_GE(f.ms.back() - f.ms.front(), static_cast<std::int64_t>(f.ms.size() - 1) * kPaceMs - kReadLatenessMs);
    }
    static std::int64_t minGap(const std::vector<TimedFrame>& frames) {
        std::int64_t g = 1 << 30;
        for (const auto& f : frames)
            for (std::size_t i = 1; i < f.ms.size(); ++i) g = std::min(g, f.ms[i] - f.ms[i - 1]);
        return g;
    }
    static bool isRead(const TimedFrame& f) { return kvtest::framePayload(f.bytes).rfind("\\1\\", 0) == 0; }

    // act runs once a paced frame has been going out for afterMs (its
    // first characters are out, the rest still to come).
    void duringAPacedFrame(std::function<void()> act, qint64 afterMs = 0) {
        auto* timer = new QTimer(main());
        timer->setInterval(1);
        auto since = std::make_shared<QElapsedTimer>();
        QObject::connect(timer, &QTimer::timeout, [this, timer, act, since, afterMs] {
            if (!service().wire().pacing()) {
                since->invalidate();
                return;
            }
            if (!since->isValid()) since->start();
            if (since->elapsed() < afterMs) return;
            timer->stop();
            timer->deleteLater();
            act();
        });
        timer->start();
    }
};

// A modal box opened while an auto-refresh read goes out a character at a
// time (as a question of Get All, the File menu or a file dialog would be):
// the read keeps its pace through it and after it. The box is the program's
// kind, a QMessageBox in its own event loop; nothing of the program's own
// waits runs inside it, so only a timer that loop runs can pace the frame
// (the main window's half-second tick would leave gaps of 500 ms).
TEST_F(WireTiming, AModalBoxDuringAPacedFrameLeavesItsPace) {
    ASSERT_NO_FATAL_FAILURE(startOnLine(0, "P006=7.25\r\n"));
    params().ShowFrame("Basic Setup");
    tickAutoRefresh("P006");
    bool shown = false;
    std::int64_t boxOpenMs = 0;
    std::size_t bytesInBox = 0;
    auto& defs = fx->app->defs();
    duringAPacedFrame([&] {
        // No further auto-refresh round: only the pacer sends while the box is open.
        defs.dc[defs.getdynactlbyname("P006")].autorefresh = 0;
        QMessageBox box(QMessageBox::Question, "Tolvane Kavelin Plus", "Get all parameters from the instrument?",
                        QMessageBox::Yes | QMessageBox::No, main());
        // What the instrument has received when the box opens and when it
        // closes: the frame's rest goes out while it is open.
        std::size_t atOpen = 0;
        QTimer::singleShot(300, &box, [&] { atOpen = timedBytes().size(); });
        QTimer::singleShot(2500, Qt::PreciseTimer, &box, [&] {
            bytesInBox = timedBytes().size() - atOpen;
            box.done(QMessageBox::No);
        });
        shown = true;
        EXPECT_TRUE(service().wire().pacing());
        QElapsedTimer open;
        open.start();
        box.exec();
        boxOpenMs = open.elapsed();
    }, 450);
    ASSERT_TRUE(pump().waitUntil([&] { return shown && boxOpenMs > 0; }, 20000));
    pump().waitFor(1000);
    EXPECT_GE(boxOpenMs, 2400);
    // Half of the frame (19 characters, 0.45 s of it out) went out in the box.
    EXPECT_GE(bytesInBox, 8u);
    const auto frames = timedFrames();
    ASSERT_GE(frames.size(), 1u);
    std::int64_t widest = 0;
    for (const auto& f : frames) {
        if (!isRead(f)) continue;
        expectPaced(f);
        // Nor does it stand still while the box is open: each character
        // follows the one before within the pace and a scheduling margin,
        // and the frame lasts its pauses and not much more.
        for (std::size_t i = 1; i < f.ms.size(); ++i) {
            widest = std::max(widest, f.ms[i] - f.ms[i - 1]);
            EXPECT_LT(f.ms[i] - f.ms[i - 1], kPaceMs + 300) << "character " << i;
        }
        EXPECT_LT(f.ms.back() - f.ms.front(), static_cast<std::int64_t>(f.ms.size() - 1) * kPaceMs + 800);
    }
    std::printf("paced frame under a box open %lld ms: %zu characters sent in it, smallest gap %lld ms, "
                "widest %lld ms\n",
                static_cast<long long>(boxOpenMs), bytesInBox, static_cast<long long>(minGap(frames)),
                static_cast<long long>(widest));
}

// An instrument that answers a second late, in program mode with auto-refresh
// on: no frame begins before the answer to the read before it has come, Get
// Page included, and every value of the page arrives.
TEST_F(WireTiming, ALateAnswerHoldsTheWireBeforeGetPage) {
    ASSERT_NO_FATAL_FAILURE(startOnLine(1, "P001=2\r\nP002=1\r\nP003=3\r\nP004=2\r\nP005=1\r\nP006=7.25\r\nP007=0.75\r\n"));
    params().ShowFrame("Basic Setup");
    ASSERT_EQ(sim.command("late=1000"), "OK late=1000");
    auto& defs = fx->app->defs();
    tickAutoRefresh("P006");
    // The first auto-refresh read is out: Get Page now.
    ASSERT_TRUE(pump().waitUntil([&] { return !timedBytes().empty(); }, 10000));
    for (const char* n : {"P001", "P002", "P003", "P004", "P005", "P006", "P007"})
        defs.dc[defs.getdynactlbyname(n)].values.set(1, 1, "x");
    params().cmdRefreshPage_Click();
    untickAutoRefresh("P006");
    pump().waitFor(2500);
    const std::map<std::string, std::string> want = {{"P001", "2"}, {"P002", "1"}, {"P003", "3"}, {"P004", "2"},
                                                     {"P005", "1"}, {"P006", "7.25"}, {"P007", "0.75"}};
    for (const auto& [n, v] : want) {
        std::string got;
        defs.getparamvalue(n, got, 1, 1);
        EXPECT_EQ(std::string(kv::trimBlanks(got)), v) << n;
    }
    const auto frames = timedFrames();
    ASSERT_GE(frames.size(), 8u);
    std::int64_t least = 1 << 30;
    for (std::size_t i = 1; i < frames.size(); ++i) least = std::min(least, frames[i].ms.front() - frames[i - 1].ms.back());
    std::printf("answers 1000 ms late: %zu frames, the least time from a frame's end to the next's start %lld ms\n",
                frames.size(), static_cast<long long>(least));
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i].ms.front() - frames[i - 1].ms.back(), 900)
            << kv::wireText(frames[i].bytes).toStdString() << " began before the answer to "
            << kv::wireText(frames[i - 1].bytes).toStdString();
}

// Off-line clicked while a read goes out a character at a time: the frame
// is finished, then the port closes.
TEST_F(WireTiming, OffLineDuringAPacedFrameFinishesItFirst) {
    ASSERT_NO_FATAL_FAILURE(startOnLine(0, "P006=7.25\r\n"));
    params().ShowFrame("Basic Setup");
    tickAutoRefresh("P006");
    bool clicked = false;
    duringAPacedFrame([&] {
        clicked = true;
        main()->barMain_Click("mnuLive");
    });
    ASSERT_TRUE(pump().waitUntil([&] { return clicked && !tools().checked("mnuLive"); }, 20000));
    EXPECT_FALSE(service().port().isOpen());
    pump().waitFor(500);
    const auto frames = timedFrames();
    ASSERT_FALSE(frames.empty());
    for (const auto& f : frames) expectPaced(f);
    // Nothing after the frame in flight.
    const auto bytes = kvtest::readWireRecord(kvtest::readBytes(recordFile()));
    EXPECT_TRUE(bytes.spliced.empty());
    EXPECT_TRUE(bytes.outside.empty());
}

// Off-line from program mode with auto-refresh on: back to Run, the Part's
// 3 s wait, and no paced read in it; over within the wait and one frame.
TEST_F(WireTiming, OffLineFromProgramModeWithAutoRefreshEndsInTime) {
    ASSERT_NO_FATAL_FAILURE(startOnLine(1, "P006=7.25\r\n"));
    params().ShowFrame("Basic Setup");
    tickAutoRefresh("P006");
    pump().waitFor(2000);
    forgetRecord();
    QElapsedTimer t;
    t.start();
    main()->barMain_Click("mnuLive");
    const qint64 took = t.elapsed();
    std::printf("off-line from program mode with auto-refresh on: %lld ms\n", static_cast<long long>(took));
    EXPECT_FALSE(tools().checked("mnuLive"));
    EXPECT_FALSE(service().port().isOpen());
    EXPECT_GE(took, 3000);
    // The wait, one whole frame (a read and its answer) and the switch.
    EXPECT_LT(took, 3000 + 4000);
    const auto frames = timedFrames();
    bool switched = false;
    for (const auto& f : frames) {
        if (kvtest::framePayload(f.bytes) == "\\60\\S002\\0\\") switched = true;
        else if (switched) ADD_FAILURE() << "sent after the switch to Run: " << kv::wireText(f.bytes).toStdString();
    }
    EXPECT_TRUE(switched);
}

// A port another program holds with a lock: going on-line is refused with
// the port-open failure, the device and the system's reason; nothing is
// sent. And the program's own opening refuses a second opener.
TEST_F(WireTiming, APortHeldByAnotherProgramIsRefused) {
    ASSERT_TRUE(startSim(""));
    QProcess holder;
    // flock holds the lock itself (-o: not its command), so ending it frees the port.
    holder.start("flock", {"-n", "-o", QString::fromStdString(sim.device()), "sleep", "30"});
    ASSERT_TRUE(holder.waitForStarted(5000));
    QTest::qWait(300);
    ASSERT_EQ(holder.state(), QProcess::Running) << holder.readAllStandardError().toStdString();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    main()->barMain_Click("mnuLive");
    EXPECT_FALSE(tools().checked("mnuLive"));
    ASSERT_FALSE(fx->ui.shown.empty());
    const std::string& text = fx->ui.shown.back().text;
    const std::string head = ConnectionController::portFailedMessage(1);
    EXPECT_EQ(text.rfind(head + "\r\n", 0), 0u) << text;
    EXPECT_NE(text.find(sim.device()), std::string::npos) << text;
    EXPECT_NE(text.find("in use by another program"), std::string::npos) << text;
    // No service frame (the Modbus switch-back that going on-line sends
    // first is the Modbus kit's own).
    EXPECT_TRUE(kvtest::readWireRecord(kvtest::readBytes(recordFile())).frames.empty())
        << kv::wireText(kvtest::readBytes(recordFile())).toStdString();
    holder.kill();
    holder.waitForFinished(3000);

    // Two openers of one device: the second is refused while the first holds it.
    const fs::path ini = dir() / "held.ini";
    sim.writeProgramIni(ini);
    kv::QtSerialPortControl first(ini), second(ini);
    ASSERT_EQ(first.open(), kv::PortOpenResult::Ok) << first.lastError();
    EXPECT_EQ(second.open(), kv::PortOpenResult::Busy);
    EXPECT_NE(second.lastReason().find(sim.device()), std::string::npos) << second.lastReason();
    first.close();
    EXPECT_EQ(second.open(), kv::PortOpenResult::Ok) << second.lastError();
}

// The full upload a master reset starts: while it runs a typed value is
// refused as during Get All, every guarded command answers that a transfer
// is in progress, nothing but the upload's own frames goes out, and the
// values afterwards are the instrument's. The same for a Get All whose
// auto-refresh read before it is answered late.
TEST_F(WireTiming, UploadsKeepTheProgramBusyToTheirEnd) {
    // Packets 40 ms apart: the upload lasts long enough to be tried.
    ASSERT_NO_FATAL_FAILURE(startOnLine(1, "P006=7.25\r\nP740=30\r\n", "40"));
    params().ShowFrame("Test");
    auto& defs = fx->app->defs();
    auto boxOf = [&](const char* n) { return params().controls().txtValue(defs.dc[defs.getdynactlbyname(n)].txtValue); };
    const std::vector<std::string> guarded = {"mnuOpen", "mnuSave", "mnuUpload", "mnuDownload", "mnuLive",
                                              "tlbRunCalToggle", "mnuComSet", "tlbMeasure"};
    auto duringTheUpload = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(pump().waitUntil([&] { return link().transfer.xfer_state == kv::XFER_PARAMS_FROM_INSTRUMENT; },
                                     20000));
        const auto before = kvtest::readWireRecord(kvtest::readBytes(recordFile())).frames.size();
        (void)before;
        QLineEdit* box = boxOf("P740");
        ASSERT_NE(box, nullptr);
        box->setFocus();
        QTest::keyClicks(box, "5");
        QTest::keyClick(box, Qt::Key_Return);
        pump().waitFor(200);
        EXPECT_EQ(link().transfer.xfer_state, kv::XFER_PARAMS_FROM_INSTRUMENT) << "the upload ended too soon to try";
        EXPECT_TRUE(saw("Parameter(s) being transferred - please wait...") ||
                    saw(kv::LinkWire::kTransferRunning));
        for (const auto& tool : guarded) {
            messages.clear();
            main()->barMain_Click(tool);
            EXPECT_TRUE(saw(kTransferInProgressMessage)) << tool;
        }
        ASSERT_TRUE(pump().waitUntil([&] { return idle() && !link().transfer.param_xfr_in_progress; }, 60000));
        // Nothing but the upload's own frames after the reset.
        const auto w = kvtest::readWireRecord(kvtest::readBytes(recordFile()));
        EXPECT_TRUE(w.spliced.empty());
        for (const auto& f : w.frames) {
            const std::string p = kvtest::framePayload(f);
            EXPECT_NE(p.rfind("\\11\\P740\\", 0), 0u) << "the typed value went out";
        }
        // The editor shows the instrument's values: what the upload brought
        // (a master reset may have changed it), never the typed one; Get
        // Page reads the same again. The page's controls may have been made
        // afresh by the upload: the box is looked up again.
        auto shown = [&] {
            QLineEdit* now = boxOf("P740");
            return now ? now->text().trimmed().toStdString() : std::string("(no box)");
        };
        const std::string afterUpload = memoryValue("P740");
        std::printf("%s: P740 after the upload %s\n", what, afterUpload.c_str());
        EXPECT_NE(afterUpload, "5");
        EXPECT_FALSE(afterUpload.empty());
        EXPECT_EQ(shown(), afterUpload);
        pump().waitFor(500);
        params().cmdRefreshPage_Click();
        EXPECT_EQ(memoryValue("P740"), afterUpload) << "Get Page read another value than the upload brought";
        EXPECT_EQ(shown(), afterUpload);
    };

    // The master reset, both questions answered Yes.
    // The master reset typed and committed by the focus leaving its box,
    // both questions answered Yes.
    QLineEdit* reset = boxOf("P999");
    ASSERT_NE(reset, nullptr);
    fx->ui.answers.push_back(kv::MsgResult::Yes);
    fx->ui.answers.push_back(kv::MsgResult::Yes);
    reset->setFocus();
    QTest::keyClicks(reset, "1");
    QTest::keyClick(reset, Qt::Key_Return);
    duringTheUpload("master reset");

    // Get All while an auto-refresh read is answered late.
    forgetRecord();
    ASSERT_EQ(sim.command("late=800"), "OK late=800");
    params().ShowFrame("Basic Setup");
    tickAutoRefresh("P006");
    params().ShowFrame("Test");  // a ticked parameter is read on every page
    ASSERT_TRUE(pump().waitUntil([&] { return !timedBytes().empty(); }, 10000));
    defs.dc[defs.getdynactlbyname("P006")].autorefresh = 0;
    params().cmdRefreshAll_Click();
    duringTheUpload("Get All after a late answer");
    ASSERT_EQ(sim.command("late=0"), "OK late=0");
}

} // namespace
