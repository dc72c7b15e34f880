// End to end: the program's link on a real serial device (a pseudo-terminal
// served by the kv_sim executable), with the real clock, bounded waits.
#include "CommMonitorLog.h"
#include "LinkRig.h"
#include "QtSerialPortControl.h"
#include "SimPty.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::test;

namespace {

// Runs the link against the simulator process on a pseudo-terminal. Both ends have to describe the
// same instrument, so the model file and the parameter table in SetUp must be kept in step.
class LinkPty : public ::testing::Test, public LinkRig {
protected:
    kvtest::TempFolder folder;
    kvtest::SimPty sim;
    std::unique_ptr<QtSerialPortControl> port;
    SteadyClock clock;
    // Takes the clock by reference during construction, so the clock has to be declared before it.
    EventPump pump{clock};
    CommMonitorLog monitor;

    void SetUp() override {
        const auto model = folder.write(
            "model.cfg", "[Info]\r\nproduct_name=Testmodel\r\nsoftware_version=1.30\r\nboot_version=1.00\r\n"
                         "nr_of_params=2\r\n[Params]\r\nprm1=P001\r\nprm2=P005\r\n"
                         "[P001]\r\nnr_of_points=2\r\nnr_of_marks=1\r\nunits=m\r\n[P005]\r\n");
        ASSERT_TRUE(sim.start(folder.path(), {"--definition", QString::fromStdString(model), "--fault", "S002=1",
                                              "--piece-delay", "0"}))
            << sim.error();
        // Created only after the simulator runs, because the INI file written here leads the port
        // to the simulator's terminal.
        port = std::make_unique<QtSerialPortControl>(sim.writeProgramIni(folder.path() / "KavelinPlus_150.ini"));
        // The table counts from 1 and mirrors prm1 and prm2 of the model file. The units are left
        // out on purpose, so the test can see them arrive.
        defs.redimParams(2);
        defs.dc[1].name = "P001";
        defs.dc[2].name = "P005";
        defs.decsep.win_dec_separator = ".";
        wire(*port, pump);
        st.window_flags[WF_COMM_MONITOR] = true;
        link->setMonitor(&monitor);
        // While the pump waits it calls DrainPort, which carries received bytes into the link.
        pump.setSerialDrain([this] { link->DrainPort(); });
        st.comport.CommPort = 1;
        st.comport.Settings = "9600,N,8,1";
        ASSERT_TRUE(openOnline()) << port->lastError();
    }

    void TearDown() override {
        // googletest calls TearDown also after a failed ASSERT in SetUp, possibly before wire()
        // made the link. The port is closed through the link first, then the link is taken down,
        // and the simulator stops last.
        if (link) {
            st.comport.enabled = false;
            link->OpenCloseComm();
        }
        unwire();
        sim.stop();
    }

    void simCommand(const std::string& line) { ASSERT_EQ(sim.command(line), "OK " + line); }

    PARAMVALUE pv(const char* name, int point, const char* value = "") {
        PARAMVALUE p;
        p.name = FixedText(name, 20);
        p.point = static_cast<std::int16_t>(point);
        p.mark = 1;
        p.value = FixedText(value, 20);
        return p;
    }
};

} // namespace

TEST_F(LinkPty, ValuesTravelBothWaysAndSilenceDropsTheLink) {
    // Write, as the editor commits it.
    PARAMVALUE w = pv("P001", 2, "12.5");
    // Set by the caller and cleared when the reply has been handled. The wait gives up after 3000
    // ms, so the ASSERT after it tells a reply from a timeout.
    st.transfer.param_xfr_in_progress = true;
    ASSERT_TRUE(link->EnterNewValue(w));
    pump.waitUntil([this] { return !st.transfer.param_xfr_in_progress; }, 3000);
    ASSERT_FALSE(st.transfer.param_xfr_in_progress);
    EXPECT_EQ(defs.dc[1].values.get(2, 1), FixedText("12.5", 20));
    // The write carried no units; the "m" comes from the model file by way of the reply.
    EXPECT_EQ(defs.dc[1].units, FixedText("m", 10));
    // Read it back from a cleared table.
    defs.dc[1].values.clear();
    st.transfer.param_xfr_in_progress = true;
    link->RequestValue(pv("P001", 2));
    pump.waitUntil([this] { return !st.transfer.param_xfr_in_progress; }, 3000);
    ASSERT_FALSE(st.transfer.param_xfr_in_progress);
    EXPECT_EQ(defs.dc[1].values.get(2, 1), FixedText("12.5", 20));
    // The monitor shows exact frames both ways.
    const std::string& log = monitor.text();
    // Command 11 carries the value out, 15 is the instrument's answer and 1 asks for a value. The
    // empty field before 12.5 in the first frame is the units, which the write leaves blank.
    EXPECT_NE(log.find("tx:SOM\\09\\11\\P001\\2\\1\\\\12.5\\"), std::string::npos) << log;
    EXPECT_NE(log.find("rx:SOM\\09\\15\\P001\\2\\1\\m\\12.5\\"), std::string::npos) << log;
    EXPECT_NE(log.find("tx:SOM\\09\\1\\P001\\2\\1\\\\"), std::string::npos) << log;

    // A silenced instrument: two timed status reads, then the box and off-line.
    simCommand("silence=all");
    // The first unanswered request must pass without a message. The second one in a row brings the
    // box, closes the port and sets the tool button and status bar to off-line.
    link->PutsComQvrt(9, "\\50\\S000\\", 3);
    EXPECT_TRUE(ui.shown.empty());
    link->PutsComQvrt(9, "\\50\\S001\\", 3);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, ServiceLink::kNoResponse);
    EXPECT_FALSE(tools.checked("mnuLive"));
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(status.text[3], "OffLine");
}
