// End to end: identification, mode switch and packet transfers over a real
// serial device (a pseudo-terminal served by the kv_sim executable). Time
// runs ten times faster than the wall clock, so the transfers' time-outs
// pass quickly while the simulator still answers in real time.
#include "Identification.h"
#include "LinkFixture.h"
#include "PacketTransfers.h"
#include "QtSerialPortControl.h"
#include "RunCalMode.h"
#include "TransferHost.h"

#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <ProgramDirectory.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSerialPort>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace kv;
using namespace kv::test;

namespace {

class FastClock final : public Clock {
public:
    static constexpr std::int64_t kScale = 10;
    std::int64_t nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * kScale;
    }
    void idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

struct PtyHost final : TransferHost {
    bool was_online = true;
    std::function<int(const std::string&)> loader;
    bool wasOnline() const override { return was_online; }
    std::string productDisplayName() const override { return "Testmodel"; }
    int LoadParams(const std::string& f) override { return loader ? loader(f) : 1; }
};

struct Cell {
    const char* name;
    int points, marks;
};
const Cell kCells[] = {{"P001", 2, 2}, {"P005", 1, 1}, {"P010", 3, 10}, {"P020", 1, 1}, {"E100", 1, 1}};

std::string value(const std::string& name, int p, int m) { return std::to_string(p) + "." + std::to_string(m) + name.substr(1); }

std::vector<std::string> hexLines(int n, unsigned seed) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        char b[64];
        std::snprintf(b, sizeof b, ":10%04X00%08X%08X%08X%08X%02X", i * 16, i * seed, i * 104729u + seed, ~i * 3u,
                      i * 31u + seed, (i * 13) & 0xFF);
        lines.push_back(b);
    }
    return lines;
}
std::string asFile(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TransfersPty : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "transfers_pty_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    std::filesystem::path dir;
    QProcess sim;
    LinkState st;
    Definitions defs;
    std::unique_ptr<QtSerialPortControl> port;
    FastClock clock;
    EventPump pump{clock};
    ScriptedUserInteraction ui;
    MapToolStates tools;
    RecordingStatusBar status;
    FakeMainWindow mainWindow;
    PtyHost host;
    FakeParamFileHost fileHost;
    std::unique_ptr<ParamFiles> files;
    std::unique_ptr<ServiceLink> link;
    std::unique_ptr<Identification> id;
    std::unique_ptr<RunCalMode> modes;
    std::unique_ptr<PacketTransfers> packets;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kv_xfer_pty_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setProgramDirectoryOverride(dir);
        std::ostringstream cfg, profile;
        cfg << "[Info]\r\nproduct_name=Testmodel\r\nsoftware_version=1.30\r\nboot_version=1.00\r\nnr_of_params="
            << std::size(kCells) << "\r\n[Params]\r\n";
        for (std::size_t i = 0; i < std::size(kCells); ++i) cfg << "prm" << i + 1 << "=" << kCells[i].name << "\r\n";
        profile << "[Status]\r\nS004=0022\r\nS002=0\r\n[Values]\r\n";
        defs.product_name = "Testmodel";
        defs.software_version = "1.30";
        defs.boot_version = "1.00";
        defs.redimParams(static_cast<int>(std::size(kCells)));
        int i = 0;
        for (const auto& c : kCells) {
            cfg << "[" << c.name << "]\r\nnr_of_points=" << c.points << "\r\nnr_of_marks=" << c.marks << "\r\n";
            ++i;
            for (auto* t : {&defs.dc[i], &defs.dc_factory[i]}) {
                t->name = c.name;
                t->nr_of_points = static_cast<std::int16_t>(c.points);
                t->nr_of_marks = static_cast<std::int16_t>(c.marks);
            }
            for (int p = 1; p <= c.points; ++p)
                for (int m = 1; m <= c.marks; ++m)
                    profile << c.name << "/" << p << "/" << m << "=" << value(c.name, p, m) << "\r\n";
        }
        std::ofstream(dir / "model.cfg", std::ios::binary) << cfg.str();
        std::ofstream(dir / "profile.ini", std::ios::binary) << profile.str();
        std::ofstream(dir / "rom.hex", std::ios::binary) << asFile(hexLines(45, 7919));

        const std::string device = (dir / "ttySIM").string();
        sim.setProgram(QString::fromStdString(std::string(KV_BUILD_PROGRAM_DIR) + "/kv_sim"));
        sim.setArguments({"--definition", QString::fromStdString((dir / "model.cfg").string()), "--profile",
                          QString::fromStdString((dir / "profile.ini").string()), "--flash",
                          QString::fromStdString((dir / "rom.hex").string()), "--link",
                          QString::fromStdString(device), "--piece-delay", "0"});
        sim.start();
        ASSERT_TRUE(sim.waitForStarted(5000));
        ASSERT_TRUE(readSimLine().starts_with("READY "));
        std::ofstream(dir / "KavelinPlus_150.ini", std::ios::binary)
            << "[Communication]\r\nComport=1\r\nDevice1=" << device << "\r\n";
        port = std::make_unique<QtSerialPortControl>(dir / "KavelinPlus_150.ini");
        defs.decsep.win_dec_separator = ".";
        link = std::make_unique<ServiceLink>(st, defs, *port, pump, ui, tools, status);
        mainWindow.link = link.get();
        link->setMainWindow(&mainWindow);
        id = std::make_unique<Identification>(*link);
        modes = std::make_unique<RunCalMode>(*link, host);
        packets = std::make_unique<PacketTransfers>(*link, *id, *modes, host);
        link->setPacketTransfer(packets.get());
        packets->setRestartWaitSeconds(2);
        fileHost.online = true;
        files = std::make_unique<ParamFiles>(defs, ui, fileHost);
        files->setProductDisplayName("Testmodel");
        host.loader = [this](const std::string& f) { return files->LoadParams(f); };
        // As in the program: the receive event reads the port, and every
        // wait drains it too.
        QObject::connect(port->port(), &QSerialPort::readyRead, [this] { link->CommEvents(2); });
        pump.setSerialDrain([this] { link->DrainPort(); });
        pump.setMainTick([this] { link->CommTimer(); });
        st.comport.enabled = true;
        ASSERT_EQ(link->OpenCloseComm(), COMM_OPEN) << port->lastError();
        tools.setChecked("mnuLive", true);
        ASSERT_TRUE(id->InitForProduct());
    }

    void TearDown() override {
        packets.reset();
        if (link) {
            st.comport.enabled = false;
            link->OpenCloseComm();
        }
        sim.closeWriteChannel();
        if (!sim.waitForFinished(3000)) sim.kill();
        sim.waitForFinished(1000);
        setProgramDirectoryOverride({});
        std::filesystem::remove_all(dir);
    }

    std::string readSimLine() {
        for (int i = 0; i < 50 && !sim.canReadLine(); ++i) sim.waitForReadyRead(100);
        return sim.readLine().trimmed().toStdString();
    }
    void simCommand(const std::string& line) {
        sim.write((line + "\n").c_str());
        sim.waitForBytesWritten(1000);
        ASSERT_EQ(readSimLine(), "OK " + line);
    }
    bool runUntilIdle() {
        return pump.waitUntil([this] { return st.xfer_state == XFER_IDLE && !st.window_flags[WF_PACKET_TRANSFER]; },
                              400000);
    }
    void uploadToFile(const std::filesystem::path& file) {
        st.upload_to_file = true;
        st.xfer_file_name = file.string();
        st.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
        packets->InitPackets();
        ASSERT_TRUE(runUntilIdle());
    }
    // The upload of the instrument holding want(name, point, mark).
    template <typename F>
    std::string expectedFile(F want) const {
        std::string bytes = prm::encodeRecord({"Testmodel", 0, 0, "1.30", "1.00"}, prm::RecordForm::Short);
        for (const auto& c : kCells)
            for (int p = 1; p <= c.points; ++p)
                for (int m = 1; m <= c.marks; ++m)
                    bytes += prm::encodeRecord({c.name, static_cast<std::int16_t>(c.points > 1 ? p : -1),
                                                static_cast<std::int16_t>(c.marks > 1 ? m : -1), "",
                                                want(std::string(c.name), p, m)},
                                               prm::RecordForm::Short);
        return bytes;
    }
};

} // namespace

TEST_F(TransfersPty, IdentifyProgramModeUploadIntoMemoryAndBackToRun) {
    EXPECT_EQ(mainWindow.caption, "Tolvane Kavelin Plus [ Testmodel 1.30 ] [Boot 1.00]");
    EXPECT_EQ(st.run_cal_mode, 0);
    modes->SetRunCalMode(1);
    ASSERT_EQ(st.run_cal_mode, 1);
    modes->UploadAllParams();
    ASSERT_TRUE(runUntilIdle());
    for (const auto& c : kCells)
        for (int p = 1; p <= c.points; ++p)
            for (int m = 1; m <= c.marks; ++m)
                EXPECT_EQ(WireTrim(defs.dc[getdynactlbyname(c.name, defs.dc)].values.get(p, m)),
                          c.name[0] == 'E' ? "" : value(c.name, p, m))
                    << c.name << " " << p << "/" << m;
    modes->SetRunCalMode(0);
    EXPECT_EQ(st.run_cal_mode, 0);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(tools.checked("mnuLive"));
}

TEST_F(TransfersPty, ParameterSetsBothWaysUnderRecoverableFaults) {
    // Up, with a damaged record and a lost block request.
    simCommand("damage=6");
    simCommand("loseblock=1");
    uploadToFile(dir / "first.prm");
    EXPECT_EQ(slurp(dir / "first.prm"), expectedFile([](const std::string& n, int p, int m) { return value(n, p, m); }));
    // Down: new values in memory (a damaged record on the way), then up
    // again: the instrument holds exactly what memory held.
    for (int i = 1; i <= defs.dc.size(); ++i)
        for (int p = 1; p <= defs.dc[i].nr_of_points; ++p)
            for (int m = 1; m <= defs.dc[i].nr_of_marks; ++m)
                defs.dc[i].values.set(p, m, FixedText("7" + value(defs.dc[i].name, p, m), 20));
    simCommand("damage=3");
    ASSERT_TRUE(files->SaveParams((dir / "down.prm").string(), 1));
    st.xfer_file_name = (dir / "down.prm").string();
    st.xfer_state = XFER_PARAMS_TO_INSTRUMENT;
    packets->InitPackets();
    ASSERT_TRUE(runUntilIdle());  // the finish fetches everything back into memory
    EXPECT_TRUE(ui.sawText(PacketTransfers::kParamsLoaded));
    uploadToFile(dir / "second.prm");
    EXPECT_EQ(slurp(dir / "second.prm"),
              expectedFile([](const std::string& n, int p, int m) { return "7" + value(n, p, m); }));
    EXPECT_TRUE(tools.checked("mnuLive"));
}

TEST_F(TransfersPty, FlashImagesBothWaysUnderRecoverableFaults) {
    simCommand("damage=5");
    simCommand("packetcut=30");
    st.xfer_file_name = (dir / "up.hex").string();
    st.xfer_state = XFER_FLASH_FROM_INSTRUMENT;
    packets->InitPackets();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(dir / "up.hex"), slurp(dir / "rom.hex"));
    // A new image down, then up again.
    const auto image = asFile(hexLines(45, 104723));
    std::ofstream(dir / "new.hex", std::ios::binary) << image;
    simCommand("damage=7");
    st.xfer_file_name = (dir / "new.hex").string();
    st.xfer_state = XFER_FLASH_TO_INSTRUMENT;
    packets->InitPackets();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(ui.sawText(PacketTransfers::kFlashDownloaded));
    EXPECT_EQ(st.run_cal_mode, 0);  // identified again after the restart
    st.xfer_file_name = (dir / "again.hex").string();
    st.xfer_state = XFER_FLASH_FROM_INSTRUMENT;
    packets->InitPackets();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(slurp(dir / "again.hex"), image);
}

TEST_F(TransfersPty, SilenceMidUploadEndsOffLineWithoutPartialFile) {
    simCommand("packetsilence=25");
    uploadToFile(dir / "lost.prm");
    EXPECT_TRUE(ui.sawText(PacketTransfers::kUploadLost));
    EXPECT_FALSE(std::filesystem::exists(dir / "lost.prm"));
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_FALSE(port->isOpen());
}
