// Parameter files (.prm) and factory sets (.fac) on bytes: the first input
// byte chooses the record form, factory or user set, on-line or off-line,
// a download in progress and whether the units write gets its reply; the rest
// is the file. Every whole record decodes and encodes back to its bytes.
#include "FuzzSupport.h"

#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <UserInteraction.h>

using namespace kv;
using namespace kv::fuzz;

namespace {

Definitions model(bool qmi)
{
    Definitions d;
    d.product_name = "Fuzz 100";
    d.software_version = "1.00";
    d.product_type = qmi ? "QMI" : "";
    d.decsep.win_dec_separator = ",";
    struct Row { const char* name; int points, marks; const char* units; };
    const Row rows[] = {{"P001", 2, 3, "m"}, {"P004", 1, 1, ""}, {"P005", 1, 1, ""},
                          {"P010", 32, 40, "m"}, {"P999", 1, 1, ""}, {"E100", 1, 1, ""}};
    d.redimParams(static_cast<int>(std::size(rows)));
    int i = 0;
    for (const Row& s : rows) {
        ++i;
        for (DynaControl* t : {&d.dc[i], &d.dc_factory[i]}) {
            t->name = s.name;
            t->nr_of_points = static_cast<int16_t>(s.points);
            t->nr_of_marks = static_cast<int16_t>(s.marks);
            t->units = prm::FixedText(s.units, prm::kUnitsLen);
        }
    }
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    // The two models are built once; each run starts from a copy of one,
    // which reuses the storage of the last run's tables.
    static const Definitions models[2] = {model(false), model(true)};
    static Definitions defs;
    defs = models[(mode & 0x20) ? 1 : 0];
    ScriptedUserInteraction ui;
    FakeParamFileHost host;
    host.online = mode & 0x04;
    host.xfer_state = (mode & 0x08) ? 2 : 0;
    FakeParamValueLink link;
    link.replies = mode & 0x10;
    ParamFiles files(defs, ui, host, &link);
    const bool longForm = mode & 0x01;
    files.setProductDisplayName(longForm ? prm::kLongFormModel : "Fuzz 100");
    files.LoadParamsFromBytes(bytes, mode & 0x02);

    const prm::RecordForm form = longForm ? prm::RecordForm::Long : prm::RecordForm::Short;
    const std::size_t len = prm::recordLength(form);
    for (std::size_t at = 0; at + len <= bytes.size(); at += len) {
        const std::string_view record = std::string_view(bytes).substr(at, len);
        KV_FUZZ_CHECK(prm::encodeRecord(prm::decodeRecord(record, form), form) == record);
    }
    return 0;
}
