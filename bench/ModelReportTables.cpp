#include "ModelReportTables.h"

#include "DefinitionLoader.h"
#include "ParamFileFakes.h"
#include "ParamFiles.h"
#include "ReportDatabase.h"
#include "ReportExport.h"
#include "UserInteraction.h"

#include <shapefil.h>

#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace kv::bench {

namespace {

// Changes every n-th parameter that holds values: an option list to its
// next option, any other value by a trailing "1".
void changeEveryNth(Definitions& defs, int n) {
    // Parameters count from 1, so n = 15 picks 15, 30, 45. With n = 10, number 30 is picked again
    // and gets the same new value, so the two sets agree there.
    for (int i = 1; i <= defs.dc.size(); ++i) {
        if (i % n != 0) continue;
        DynaControl& d = defs.dc[i];
        // Changes are gathered first and stored after the walk, so values is not modified while
        // forEach is running over it.
        std::vector<std::pair<std::pair<int, int>, std::string>> changed;
        d.values.forEach([&](int point, int mark, const std::string& stored) {
            // Values are kept as read, blank-padded to the file's field.
            const std::string text = stored.substr(0, stored.find_last_not_of(' ') + 1);
            std::string next = text + "1";
            if (d.type == 2 && d.options.size() > 1) {
                // The modulo wraps the last option to the first: of 3 options, k = 2 gives 3 and k
                // = 3 gives 1. A value matching no option keeps the appended "1".
                for (int k = 1; k <= d.options.size(); ++k)
                    if (std::to_string(d.options[k].value) == text)
                        next = std::to_string(d.options[k % d.options.size() + 1].value);
            }
            changed.push_back({{point, mark}, next});
        });
        for (const auto& [at, text] : changed) d.values.set(at.first, at.second, text);
    }
}

} // namespace

std::string WriteModelReportTables(const fs::path& dataDir, const std::string& cfgName,
                                   const std::string& productDisplayName, const fs::path& dir) {
    // The script is loaded from a copy, so its cache lands in dir.
    const fs::path cfg = dir / cfgName;
    std::error_code ec;
    fs::copy_file(dataDir / cfgName, cfg, fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy " + (dataDir / cfgName).string() + ": " + ec.message();

    Definitions defs;
    ScriptIniIndex ini;
    if (!LoadModelDefinitions(cfg.string(), defs, ini).ok) return "cannot load " + cfg.string();
    const fs::path fac = dataDir / defs.def_param_file;
    if (defs.def_param_file.empty() || !fs::is_regular_file(fac)) return cfgName + " has no factory set";

    ScriptedUserInteraction ui;
    FakeParamFileHost host;
    ParamFiles files(defs, ui, host);
    files.setProductDisplayName(productDisplayName);
    FakeReportsProgram program;
    ReportExport report(files, program);
    if (files.LoadParams(fac.string()) != 1) return "cannot load " + fac.string();

    // Taken after the factory values are loaded and before any change. Restoring it below keeps
    // the first round's changes, such as parameter 15, out of the second file.
    const Definitions factory = defs;
    changeEveryNth(defs, 15);
    const fs::path filePrm = dir / "file.prm";
    if (!files.SaveParams(filePrm.string(), 1)) return "cannot save " + filePrm.string();
    defs = factory;
    changeEveryNth(defs, 10);
    const fs::path memoryPrm = dir / "tmp.prm";
    if (!files.SaveParams(memoryPrm.string(), 1)) return "cannot save " + memoryPrm.string();

    report.CreatePrmdescrDB((dir / "prmdesc.dbf").string());
    report.CreateOptionsDB((dir / "options.dbf").string());
    if (report.ExportPrmToDbf(memoryPrm.string(), (dir / "memory.dbf").string()) != 1 ||
        report.ExportPrmToDbf(filePrm.string(), (dir / "file.dbf").string()) != 1 ||
        report.ExportPrmToDbf(fac.string(), (dir / "facset.dbf").string()) != 1)
        return "cannot export the parameter sets";
    // Nothing is checked when the description and options tables are created, so a missing one is
    // noticed here.
    for (const char* table : kv::rpt::kReportTableFiles)
        if (!fs::is_regular_file(dir / table)) return std::string(table) + " was not written";
    return {};
}

namespace {

std::string scaleTable(const fs::path& from, const fs::path& to, int factor) {
    DBFHandle in = DBFOpen(from.string().c_str(), "rb");
    if (!in) return "cannot open " + from.string();
    DBFHandle out = DBFCloneEmpty(in, to.string().c_str());
    if (!out) {
        DBFClose(in);
        return "cannot create " + to.string();
    }
    // Negative when the table has no such field; its rows are then repeated without renaming.
    const int nameField = DBFGetFieldIndex(in, "PRMNAME");
    const int rows = DBFGetRecordCount(in);
    std::string error;
    int written = 0;
    for (int copy = 0; copy < factor && error.empty(); ++copy) {
        for (int r = 0; r < rows && error.empty(); ++r) {
            const char* tuple = DBFReadTuple(in, r);
            if (!tuple || !DBFWriteTuple(out, written, const_cast<char*>(tuple))) {
                error = "cannot copy a row of " + from.string();
                break;
            }
            // The row is copied whole first, then only its name is overwritten. Since written runs
            // on across copies, row 5 of copy 2 in a 400-row table lands at 805.
            if (copy > 0 && nameField >= 0 && !DBFIsAttributeNULL(in, r, nameField)) {
                const std::string name =
                    std::string(DBFReadStringAttribute(in, r, nameField)) + "_" + std::to_string(copy);
                DBFWriteStringAttribute(out, written, nameField, name.c_str());
            }
            ++written;
        }
    }
    DBFClose(out);
    DBFClose(in);
    return error;
}

} // namespace

// The two folders must differ, because creating the output table would empty the input.
std::string WriteScaledReportTables(const fs::path& from, const fs::path& to, int factor) {
    for (const char* table : kv::rpt::kReportTableFiles)
        if (std::string error = scaleTable(from / table, to / table, factor); !error.empty()) return error;
    return {};
}

} // namespace kv::bench
