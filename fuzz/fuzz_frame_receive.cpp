// The service link's receive path with its tick, in every transfer state, with
// the requests the link itself makes: the input is the timeline of
// LinkTimeline.h (the instrument's bytes, link ticks, requests). Commands,
// each with an argument byte a: a value written and its reply awaited, a value
// read and awaited (paced in run mode), a read request without a wait (a
// periodic one skips a busy wire), the same paced, a status register read with
// a reply time-out of a few ticks. Checked: the invariants of LinkTimeline.h
// (receive buffer, monitor log, every frame written whole and alone).
#include "LinkTimeline.h"

using namespace kv;
using namespace kv::fuzz;

namespace {

const char* const kNames[] = {"P001", "P005", "P010", "P999", "E100", "P777"};

Definitions model()
{
    Definitions d;
    d.product_name = "Fuzz 100";
    d.decsep.win_dec_separator = ".";
    d.redimParams(5);
    for (int i = 1; i <= 5; ++i)
        for (DynaControl* t : {&d.dc[i], &d.dc_factory[i]}) {
            t->name = kNames[i - 1];
            t->nr_of_points = 2;
            t->nr_of_marks = 20;
        }
    d.dc[3].mapPTM = true;
    return d;
}

PARAMVALUE request(uint8_t a)
{
    PARAMVALUE pv;
    pv.name = kNames[a % 6];
    pv.point = static_cast<std::int16_t>(1 + (a >> 3) % 2);
    pv.mark = static_cast<std::int16_t>(1 + (a >> 4) % 3);
    pv.value = (a & 0x80) ? "1,5" : "1.5";
    return pv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // Built once; each run works on a copy.
    static const Definitions pristine = [] {
        Definitions d = model();
        IndexNames(d);
        return d;
    }();
    static Definitions defs;
    defs = pristine;
    LinkTimeline rig(defs, data, size);
    ServiceLink& link = rig.link();
    rig.setCommand(5, [&](int command, uint8_t a) {
        const auto who = (a & 0x40) ? LinkWire::Asker::Periodic : LinkWire::Asker::User;
        switch (command) {
        case 0: link.wire().writeAndWait(request(a), 3.0, who); break;
        case 1: link.wire().readAndWait(request(a), 3.0, who); break;
        case 2: link.RequestValue(request(a), who); break;
        case 3: link.PacedRequestValue(request(a), who); break;
        case 4: link.PutsComQvrt(9, "\\50\\S00" + std::to_string(a % 10) + "\\", a % 8 + 1); break;
        }
    });
    rig.start();
    rig.run();
    return 0;
}
