// The rows the report export makes of a .prm file (ReportExport::PrmDataRows)
// and the value table the reports program reads back. Byte 0 chooses the
// record form (bit 0: the long form); the rest is the file. The rows follow
// the export's rules, checked record by record: the header is skipped, the
// first "E" record ends the rows, a negative point or mark counts as 1, a
// point-0 record of a known parameter expands to all its points and marks
// (points outer; a parameter of one point or one mark keeps the record's),
// of an unknown one gives nothing, and any other record gives one row. The
// table the library writes from the rows reads back, through the reports
// program's reader, as the rows cut to their columns.
#include "FuzzSupport.h"

#include <DbfTable.h>
#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <ReportExport.h>
#include <Tabrel.h>
#include <UserInteraction.h>

#include <vector>

using namespace kv;
using namespace kv::fuzz;

namespace {

// Parameters of a few points and marks: every record expands to a handful
// of rows, so a run writes and reads a small table (the rule is the same
// for 32 x 40).
struct Model {
    Definitions defs;
    ScriptedUserInteraction ui;
    FakeParamFileHost host;
    ParamFiles files{defs, ui, host, nullptr};
    FakeReportsProgram program;
    ReportExport exporter{files, program};
    Model()
    {
        struct Row { const char* name; int points, marks; };
        const Row rows[] = {{"P001", 2, 3}, {"P004", 1, 1}, {"P005", 1, 4}, {"P010", 4, 5}, {"E100", 1, 1}};
        defs.product_name = "Fuzz 100";
        defs.redimParams(static_cast<int>(std::size(rows)));
        int i = 0;
        for (const Row& r : rows) {
            DynaControl& d = defs.dc[++i];
            d.name = r.name;
            d.nr_of_points = static_cast<int16_t>(r.points);
            d.nr_of_marks = static_cast<int16_t>(r.marks);
        }
    }
};

struct Expected {
    std::string name;
    int point, mark;
    std::string value, units;
};

std::vector<Expected> expectedRows(const std::string& bytes, prm::RecordForm form, const Definitions& defs)
{
    std::vector<Expected> out;
    const std::size_t len = prm::recordLength(form);
    for (std::size_t at = len; at + len <= bytes.size(); at += len) {
        const prm::ParamRecord rec = prm::decodeRecord(std::string_view(bytes).substr(at, len), form);
        if (!rec.name.empty() && rec.name.front() == 'E') break;
        const int point = rec.point < 0 ? 1 : rec.point, mark = rec.mark < 0 ? 1 : rec.mark;
        const std::string name(trimBlanks(rec.name));
        const std::string value(ValueAsSeen(rec.value)), units(ValueAsSeen(rec.units));
        if (point != 0) {
            out.push_back({name, point, mark, value, units});
            continue;
        }
        const DynaControl* d = nullptr;
        for (int i = 1; i <= defs.dc.size(); ++i)
            if (trimBlanks(defs.dc[i].name) == name) d = &defs.dc[i];
        if (d == nullptr) continue;
        for (int p = 1; p <= d->nr_of_points; ++p)
            for (int m = 1; m <= d->nr_of_marks; ++m)
                out.push_back({name, d->nr_of_points == 1 ? point : p, d->nr_of_marks == 1 ? mark : m, value, units});
    }
    return out;
}

// A record field as the table keeps it: up to its first NUL, cut to the
// column, without the blanks that fill the column out.
std::string asColumn(const char* field, std::size_t size, std::size_t width)
{
    std::string s(field, std::min(strnlen(field, size), width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static Model model;
    const bool longForm = data[0] & 1;
    model.files.setProductDisplayName(longForm ? prm::kLongFormModel : "Fuzz 100");
    const prm::RecordForm form = longForm ? prm::RecordForm::Long : prm::RecordForm::Short;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string prmFile = (WorkFolder() / "rows.prm").string();
    WriteFile(prmFile, bytes);

    const auto rows = model.exporter.PrmDataRows(prmFile);
    KV_FUZZ_CHECK(rows.has_value());
    const std::vector<Expected> expected = expectedRows(bytes, form, model.defs);
    KV_FUZZ_CHECK(rows->size() == expected.size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const Expected& e = expected[i];
        PRMDATAREC want{};
        CopyField(want.name, sizeof want.name, e.name);
        want.point = e.point;
        want.mark = e.mark;
        CopyField(want.value, sizeof want.value, e.value);
        CopyField(want.units, sizeof want.units, e.units);
        KV_FUZZ_CHECK(std::memcmp(&(*rows)[i], &want, sizeof want) == 0);
    }

    // Through the library's table writer and the reports program's reader.
    const std::string table = (WorkFolder() / "rows.dbf").string();
    const int32_t written = CreatePrmData(table.c_str(), rows->data(), static_cast<int32_t>(rows->size()));
    KV_FUZZ_CHECK(written == TABREL_TABLE_OK);
    const rpt::DbfReadResult back =
        rpt::ReadDbfTable(table, {{"PRMNAME", rpt::DbfColumnKind::Text}, {"POINT", rpt::DbfColumnKind::Integer},
                                  {"MARK", rpt::DbfColumnKind::Integer}, {"VALUE", rpt::DbfColumnKind::Text},
                                  {"UNITS", rpt::DbfColumnKind::Text}});
    KV_FUZZ_CHECK(back.ok);
    KV_FUZZ_CHECK(back.rows.size() == rows->size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const PRMDATAREC& r = (*rows)[i];
        const rpt::DbfRow& b = back.rows[i];
        KV_FUZZ_CHECK(std::get<std::string>(b[0]) == asColumn(r.name, sizeof r.name, 15));
        KV_FUZZ_CHECK(std::get<std::int64_t>(b[1]) == r.point);
        KV_FUZZ_CHECK(std::get<std::int64_t>(b[2]) == r.mark);
        KV_FUZZ_CHECK(std::get<std::string>(b[3]) == asColumn(r.value, sizeof r.value, 15));
        KV_FUZZ_CHECK(std::get<std::string>(b[4]) == asColumn(r.units, sizeof r.units, 8));
    }
    return 0;
}
