#pragma once
// The link rig as a test fixture: a fake port, a fake clock, the editor's
// reply display recording, and a small model of five parameters.
#include <LinkRig.h>

#include <gtest/gtest.h>

#include <string>

namespace kv::test {

class LinkFixture : public ::testing::Test, public LinkRig {
protected:
    FakeSerialPort port;
    FakeClock clock{10};
    EventPump pump{clock};
    RecordingEditor editor;

    ~LinkFixture() override { unwire(); }

    void SetUp() override {
        defs.product_name = "Testmodel";
        defs.redimParams(5);
        const char* names[] = {"P001", "P005", "P010", "P999", "P020"};
        for (int i = 1; i <= 5; ++i) {
            defs.dc[i].name = names[i - 1];
            defs.dc[i].nr_of_points = 2;
            defs.dc[i].nr_of_marks = 20;
        }
        defs.dc[3].mapPTM = true;  // P010
        defs.decsep.win_dec_separator = ".";
        wire(port, pump);
        link->setEditor(&editor);
        pump.setProcessQtEvents(false);
        pump.setSerialDrain([this] { link->DrainPort(); });
    }

    // On-line with the port open, as after going on-line.
    void goOnline() {
        ASSERT_TRUE(openOnline());
        port.written.clear();
    }

    // Bytes arrive and the port tells the link, as a real one does.
    void receive(const std::string& bytes) { port.deliver(bytes); }

    std::string value(int i, int point = 1, int mark = 1) { return defs.dc[i].values.get(point, mark); }
};

} // namespace kv::test
