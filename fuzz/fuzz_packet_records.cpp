// Packet records (command 30 frames of a parameter transfer): reading a
// record and writing it again reaches a fixed point at once: the record
// written from what was read reads back to what writes the same record.
#include "FuzzSupport.h"

#include <LinkRig.h>

#include <array>

using namespace kv;
using namespace kv::fuzz;

namespace {

// The link rig on a fake port (declared first: it outlives the link); only
// the link's definitions are used.
struct Neighbours {
    FakeSerialPort port;
    FakeClock clock{10};
    EventPump pump{clock};
    test::LinkRig rig;
    Neighbours()
    {
        rig.wire(port, pump);
        Definitions& defs = rig.defs;
        defs.decsep.win_dec_separator = ".";
        defs.redimParams(2);
        defs.dc[1].name = "P001";
        defs.dc[2].name = "P010";
        defs.dc[2].mapPTM = true;  // point and mark travel as one field
    }
    ServiceLink& link() { return *rig.link; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Neighbours n;
    const std::string msg(reinterpret_cast<const char*>(data), size);
    PARAMVALUE pv;
    int index = 0;
    const bool parsed = ParseParamValue(n.link().definitions(), msg, pv, index);
    PARAMVALUE other;
    MsgtoParVal(n.link().definitions(), msg, other);
    if (!parsed) return 0;
    // Only a name field without blanks around it is written back under the
    // same name (the writer trims them).
    std::array<std::string, 11> fields;
    int fieldIndex = 0;
    ParseMT09(msg, fields, fieldIndex);
    if (WireTrim(fields[2]) != fields[2]) return 0;
    std::string again;
    if (ParValtoMsg(n.link().definitions(), again, pv, 30) == 0) return 0;  // a record that cannot travel
    PARAMVALUE back;
    int index2 = 0;
    KV_FUZZ_CHECK(ParseParamValue(n.link().definitions(), again, back, index2));
    std::string third;
    KV_FUZZ_CHECK(ParValtoMsg(n.link().definitions(), third, back, 30) == -1);
    KV_FUZZ_CHECK(third == again);
    return 0;
}
