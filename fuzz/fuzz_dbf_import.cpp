// The reports program's dBASE III import, with the columns of each exported
// table: a table is read whole or refused, never yields more rows than its
// bytes can hold, and the file reader (ReadDbfTable) gives exactly what the
// reader on the same bytes in memory gives.
#include "FuzzSupport.h"

#include <DbfTable.h>

using namespace kv::rpt;
using namespace kv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::vector<DbfColumnRequest>> tables = {
        {{"PRMNAME", DbfColumnKind::Text}, {"POINT", DbfColumnKind::Integer}, {"MARK", DbfColumnKind::Integer},
         {"VALUE", DbfColumnKind::Text}, {"UNITS", DbfColumnKind::Text}},
        {{"PRMNAME", DbfColumnKind::Text}, {"OPTVALUE", DbfColumnKind::Integer}, {"OPTDESC", DbfColumnKind::Text}},
        {{"PRMNAME", DbfColumnKind::Text}, {"PRMDESC", DbfColumnKind::Text}},
    };
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = WorkFolder() / "fuzz.dbf";
    WriteFile(file, bytes);
    for (const auto& columns : tables) {
        const DbfReadResult r = ReadDbfTableBytes(bytes, "fuzz.dbf", columns);
        KV_FUZZ_CHECK(r.ok || !r.error.empty());
        KV_FUZZ_CHECK(r.ok || r.rows.empty());
        KV_FUZZ_CHECK(r.rows.size() <= size);
        for (const DbfRow& row : r.rows) KV_FUZZ_CHECK(row.size() == columns.size());

        const DbfReadResult f = ReadDbfTable(file, columns);
        KV_FUZZ_CHECK(f.ok == r.ok);
        KV_FUZZ_CHECK(f.error == r.error);
        KV_FUZZ_CHECK(f.rows == r.rows);
    }
    return 0;
}
