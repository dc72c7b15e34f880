// The service link's receive path with its tick, in every transfer state:
// byte 0 picks the transfer state (0..7) and byte 1 the on-line state and
// the instrument's mode; then each op byte below 0xF0 delivers the next
// (op % 64) + 1 input bytes as one receive event, and an op of 0xF0 or above
// runs (op - 0xEF) link ticks.
#include "FuzzSupport.h"

#include <EventPump.h>
#include <Identification.h>
#include <LinkNeighbours.h>
#include <PacketTransfers.h>
#include <RunCalMode.h>
#include <TransferHost.h>
#include <UserInteraction.h>
#include <ServiceLink.h>

#include <memory>

using namespace kv;
using namespace kv::fuzz;

namespace {

struct MainWindow final : MainWindowServices {
    ServiceLink* link = nullptr;
    void ToggleConnection(bool) override
    {
        auto& st = link->state();
        st.link_busy = false;
        st.comport.enabled = false;
        link->OpenCloseComm();
        link->IndicateCommsStatus(COMMS_OFFLINE);
        link->DisableAll();
        st.param_xfr_in_progress = false;
        link->tools().setChecked("mnuLive", false);
    }
    void setCaption(const std::string&) override {}
};

struct Host final : TransferHost {
    bool wasOnline() const override { return true; }
    std::string productDisplayName() const override { return "Fuzz 100"; }
    int LoadParams(const std::string&) override { return 1; }
};

Definitions model()
{
    Definitions d;
    d.product_name = "Fuzz 100";
    d.decsep.win_dec_separator = ".";
    const char* names[] = {"P001", "P005", "P010", "P999", "E100"};
    d.redimParams(5);
    for (int i = 1; i <= 5; ++i)
        for (DynaControl* t : {&d.dc[i], &d.dc_factory[i]}) {
            t->name = names[i - 1];
            t->nr_of_points = 2;
            t->nr_of_marks = 20;
        }
    d.dc[3].mapPTM = true;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    LinkState st;
    Definitions defs = model();
    FakeSerialPort port;
    FakeClock clock(250);  // coarse: waits end after few steps
    EventPump pump(clock);
    ScriptedUserInteraction ui;
    MapToolStates tools;
    RecordingStatusBar status;
    MainWindow main;
    Host host;
    auto link = std::make_unique<ServiceLink>(st, defs, port, pump, ui, tools, status);
    main.link = link.get();
    link->setMainWindow(&main);
    Identification id(*link);
    RunCalMode modes(*link, host);
    PacketTransfers packets(*link, id, modes, host);
    link->setPacketTransfer(&packets);
    pump.setProcessQtEvents(false);
    pump.setSerialDrain([&] { link->DrainPort(); });
    pump.setMainTick([&] { link->CommTimer(); });

    st.comport.enabled = true;
    link->OpenCloseComm();
    tools.setChecked("mnuLive", data[1] & 1);
    st.run_cal_mode = (data[1] >> 1) & 1;
    st.s004_features[1] = data[1] & 4;
    const std::string file = (WorkFolder() / "transfer.dat").string();
    WriteFile(file, ":10000000AB\r\n:10001000CD\r\n");
    st.xfer_file_name = file;
    st.upload_to_file = data[1] & 8;
    st.xfer_state = static_cast<std::int16_t>(data[0] % 8);
    // The states a caller starts; the others are reached inside a transfer.
    if (st.xfer_state == 1 || st.xfer_state == 2 || st.xfer_state == 4 || st.xfer_state == 5) packets.InitPackets();

    for (std::size_t at = 2; at < size;) {
        const uint8_t op = data[at++];
        if (op >= 0xF0) {
            for (int i = 0; i < op - 0xEF; ++i) link->CommTimer();
            continue;
        }
        const std::size_t n = std::min<std::size_t>(op % 64 + 1, size - at);
        port.inject(std::string(reinterpret_cast<const char*>(data + at), n));
        at += n;
        link->CommEvents(2);
    }
    return 0;
}
