#pragma once
// The transfer rig against the simulator in-process: a fake port, and a
// fake clock that hands the simulator's output to the receive event one
// piece per step (as serial receive events arrive between other work).
#include "InstrumentSim.h"
#include "TransferRig.h"

#include <deque>

namespace kv::test {

// 50 cells: blocks of 20, 20 and 10 (the two E records last).
inline const std::vector<ParamSpec>& ModelSpecs() {
    static const std::vector<ParamSpec> specs = {
        {"P001", 2, 2, false, "m"}, {"P005", 1, 1, false, ""}, {"P010", 2, 20, true, ""},
        {"P348", 1, 1, false, ""},  {"P770", 1, 1, false, ""}, {"P780", 1, 1, false, ""},
        {"E100", 1, 1, false, ""},  {"E101", 1, 1, false, ""},
    };
    return specs;
}

class TransferFixture : public TransferRig {
protected:
    FakeSerialPort port;
    DeliveringClock clock;
    EventPump pump{clock};
    kv::sim::InstrumentSim sim;
    std::deque<std::string> pieces;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.loadDefinition(useModel(ModelSpecs()), &error)) << error;
        // Distinct values in every cell of the instrument.
        for (const auto& s : ModelSpecs())
            for (int p = 1; p <= s.points; ++p)
                for (int m = 1; m <= s.marks; ++m) sim.setValue(s.name, p, m, CellValue(s.name, p, m));
        sim.setValue("P005", 1, 1, "1");
        sim.setStatus("S000", "Testmodel");
        sim.setStatus("S004", "0022");
        sim.setStatus("S009", "0003");

        wire(port, pump);
        pump.setProcessQtEvents(false);
        port.onWrite = [this](const std::string& b) { sim.feed(b); };
        sim.setOutput([this](const std::string& b) { pieces.push_back(b); });
        clock.onIdle = [this] {
            if (pieces.empty()) return;
            std::string piece = std::move(pieces.front());
            pieces.pop_front();
            if (!port.isOpen()) return;
            port.deliver(piece);
        };
        goOnline();
        // Identified as an instrument with the mode switch (S004 bits 1, 5).
        st.status.s004_features[1] = true;
        st.status.s004_features[5] = true;
        st.status.run_cal_mode = 0;
    }

    // An upload of the whole set into file, started.
    void startUploadToFile(const std::filesystem::path& file) {
        st.transfer.upload_to_file = true;
        st.transfer.xfer_file_name = file.string();
        st.transfer.upload_selector = 0;
        st.transfer.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
        packets->InitPackets();
    }

    void goOnline() {
        ASSERT_TRUE(openOnline());
        port.written.clear();
    }

    // Runs the program's events until the transfer has ended.
    bool runUntilIdle(std::int64_t maxMs = 600000) {
        return pump.waitUntil(
            [this] { return st.transfer.xfer_state == XFER_IDLE && !st.window_flags[WF_PACKET_TRANSFER] && pieces.empty(); },
            maxMs);
    }
    void runFor(std::int64_t ms) { pump.waitFor(ms); }

    // Payloads ("\50\S000\") of the frames the simulator received, in order.
    std::vector<std::string> received() const { return Payloads(sim.framesReceived()); }
    int count(const std::string& payload) const { return CountOf(received(), payload); }
    // Every cell of the instrument's memory in upload order.
    int cellCount() const {
        int n = 0;
        for (const auto& s : ModelSpecs()) n += s.points * s.marks;
        return n;
    }
};

} // namespace kv::test
