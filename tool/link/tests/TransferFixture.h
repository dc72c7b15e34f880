#pragma once
// The link with identification, mode switch and packet transfers against
// the simulator in-process: a fake port, a fake clock that hands the
// simulator's output to the receive event one piece per step (as serial
// receive events arrive between other work), recording neighbours and the
// real parameter files.
#include "Identification.h"
#include "InstrumentSim.h"
#include "LinkFixture.h"
#include "PacketTransfers.h"
#include "RunCalMode.h"
#include "TransferHost.h"

#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <ProgramDirectory.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kv::test {

// Fake time; every step delivers the next piece the simulator sent.
class DeliveringClock final : public Clock {
public:
    std::function<void()> onIdle;
    std::int64_t nowMs() const override { return now_; }
    void idle() override {
        now_ += 10;
        if (onIdle) onIdle();
    }

private:
    std::int64_t now_ = 0;
};

struct TraceStatusBar final : StatusBar {
    std::map<int, std::string> text;
    std::vector<std::string> messages;
    std::vector<int> progress;
    void setPanelText(int panel, const std::string& t) override {
        text[panel] = t;
        if (panel == 2) messages.push_back(t);
    }
    void setPanelPicture(int, int) override {}
    void setProgress(int percent) override { progress.push_back(percent); }
    bool saw(const std::string& m) const { return std::find(messages.begin(), messages.end(), m) != messages.end(); }
};

struct TestHost final : TransferHost {
    bool was_online = true;
    std::string display = "Testmodel";
    std::function<int(const std::string&)> loader;
    std::vector<std::string> loads;
    int gaugePrepared = 0;
    std::vector<std::pair<std::uint32_t, std::string>> gauge;
    int getAllResets = 0;
    int tabsEnabled = 0;

    void prepareModeGauge() override { ++gaugePrepared; }
    void setModeGauge(std::uint32_t rgb, const std::string& caption) override { gauge.emplace_back(rgb, caption); }
    void resetGetAllButton() override { ++getAllResets; }
    void enableParamTabs() override { ++tabsEnabled; }
    bool wasOnline() const override { return was_online; }
    std::string productDisplayName() const override { return display; }
    int LoadParams(const std::string& filename) override {
        loads.push_back(filename);
        return loader ? loader(filename) : 1;
    }
};

struct ParamSpec {
    const char* name;
    int points, marks;
    bool ptm;
    const char* units;
};

// 50 cells: blocks of 20, 20 and 10 (the two E records last).
inline const std::vector<ParamSpec>& ModelSpecs() {
    static const std::vector<ParamSpec> specs = {
        {"P001", 2, 2, false, "m"}, {"P005", 1, 1, false, ""}, {"P010", 2, 20, true, ""},
        {"P348", 1, 1, false, ""},  {"P770", 1, 1, false, ""}, {"P780", 1, 1, false, ""},
        {"E100", 1, 1, false, ""},  {"E101", 1, 1, false, ""},
    };
    return specs;
}

class TransferFixture : public ::testing::Test {
protected:
    LinkState st;
    Definitions defs;
    FakeSerialPort port;
    DeliveringClock clock;
    EventPump pump{clock};
    ScriptedUserInteraction ui;
    MapToolStates tools;
    TraceStatusBar status;
    FakeMainWindow mainWindow;
    TestHost host;
    FakeParamFileHost fileHost;
    std::unique_ptr<ParamFiles> files;
    std::unique_ptr<ServiceLink> link;
    std::unique_ptr<Identification> id;
    std::unique_ptr<RunCalMode> modes;
    std::unique_ptr<PacketTransfers> packets;
    kv::sim::InstrumentSim sim;
    std::deque<std::string> pieces;
    std::filesystem::path dir;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kv_xfer_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setProgramDirectoryOverride(dir);

        std::ostringstream cfg;
        cfg << "[Info]\r\nproduct_name=Testmodel\r\nsoftware_version=1.30\r\nboot_version=1.00\r\n"
            << "nr_of_params=" << ModelSpecs().size() << "\r\n[Params]\r\n";
        for (std::size_t i = 0; i < ModelSpecs().size(); ++i)
            cfg << "prm" << i + 1 << "=" << ModelSpecs()[i].name << "\r\n";
        defs.product_name = "Testmodel";
        defs.software_version = "1.30";
        defs.boot_version = "1.00";
        defs.redimParams(static_cast<int>(ModelSpecs().size()));
        int i = 0;
        for (const auto& s : ModelSpecs()) {
            cfg << "[" << s.name << "]\r\nnr_of_points=" << s.points << "\r\nnr_of_marks=" << s.marks
                << "\r\nunits=" << s.units << "\r\n" << (s.ptm ? "mapPTM=1\r\n" : "");
            ++i;
            for (auto* t : {&defs.dc[i], &defs.dc_factory[i]}) {
                t->name = s.name;
                t->nr_of_points = static_cast<std::int16_t>(s.points);
                t->nr_of_marks = static_cast<std::int16_t>(s.marks);
                t->mapPTM = s.ptm;
                t->units = FixedText(s.units, 10);
            }
        }
        {
            std::ofstream out(dir / "model.cfg", std::ios::binary);
            out << cfg.str();
        }
        std::string error;
        ASSERT_TRUE(sim.loadDefinition(dir / "model.cfg", &error)) << error;
        // Distinct values in every cell of the instrument.
        for (const auto& s : ModelSpecs())
            for (int p = 1; p <= s.points; ++p)
                for (int m = 1; m <= s.marks; ++m)
                    sim.setValue(s.name, p, m, std::to_string(p) + "." + std::to_string(m) + std::string(s.name + 1));
        sim.setValue("P005", 1, 1, "1");
        sim.setStatus("S000", "Testmodel");
        sim.setStatus("S004", "0022");
        sim.setStatus("S009", "0003");
        defs.decsep.win_dec_separator = ".";

        link = std::make_unique<ServiceLink>(st, defs, port, pump, ui, tools, status);
        mainWindow.link = link.get();
        link->setMainWindow(&mainWindow);
        id = std::make_unique<Identification>(*link);
        modes = std::make_unique<RunCalMode>(*link, host);
        packets = std::make_unique<PacketTransfers>(*link, *id, *modes, host);
        link->setPacketTransfer(packets.get());
        pump.setProcessQtEvents(false);
        pump.setMainTick([this] { link->CommTimer(); });

        fileHost.online = true;
        files = std::make_unique<ParamFiles>(defs, ui, fileHost);
        files->setProductDisplayName("Testmodel");
        host.loader = [this](const std::string& f) { return files->LoadParams(f); };

        port.onWrite = [this](const std::string& b) { sim.feed(b); };
        sim.setOutput([this](const std::string& b) { pieces.push_back(b); });
        clock.onIdle = [this] {
            if (pieces.empty()) return;
            std::string piece = std::move(pieces.front());
            pieces.pop_front();
            if (!port.isOpen()) return;
            port.inject(piece);
            link->CommEvents(2);
        };
        goOnline();
        // Identified as an instrument with the mode switch (S004 bits 1, 5).
        st.s004_features[1] = true;
        st.s004_features[5] = true;
        st.run_cal_mode = 0;
    }

    void TearDown() override {
        setProgramDirectoryOverride({});
        std::filesystem::remove_all(dir);
    }

    void goOnline() {
        st.comport.enabled = true;
        ASSERT_EQ(link->OpenCloseComm(), COMM_OPEN);
        tools.setChecked("mnuLive", true);
        port.written.clear();
    }

    // Runs the program's events until the transfer has ended.
    bool runUntilIdle(std::int64_t maxMs = 600000) {
        return pump.waitUntil(
            [this] { return st.xfer_state == XFER_IDLE && !st.window_flags[WF_PACKET_TRANSFER] && pieces.empty(); },
            maxMs);
    }
    void runFor(std::int64_t ms) { pump.waitFor(ms); }

    // Payloads ("\50\S000\") of the frames the simulator received, in order.
    std::vector<std::string> received() const {
        std::vector<std::string> out;
        for (const auto& f : sim.framesReceived())
            if (f.size() > 6) out.push_back(f.substr(3, f.size() - 6));
        return out;
    }
    int count(const std::string& payload) const {
        int n = 0;
        for (const auto& p : received()) n += p == payload;
        return n;
    }
    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every cell of the instrument's memory in upload order.
    int cellCount() const {
        int n = 0;
        for (const auto& s : ModelSpecs()) n += s.points * s.marks;
        return n;
    }
    bool shown(const std::string& text) const { return ui.sawText(text); }
};

} // namespace kv::test
