#pragma once
// What every transfer test shares, whichever transport carries the frames:
// the test's own folder as the program folder holding the model, the link
// rig with identification, mode switch and packet transfers, and the real
// parameter files.
#include "TempFolder.h"

#include <LinkRig.h>

#include <ParamFileFakes.h>
#include <ParamFiles.h>
#include <ProgramDirectory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace kv::test {

struct ParamSpec {
    const char* name;
    int points, marks;
    bool ptm = false;
    const char* units = "";
};

// The value a test instrument holds in a cell: point "." mark, then the
// parameter's number ("1.2001" in P001 point 1 mark 2).
inline std::string CellValue(const std::string& name, int point, int mark) {
    return std::to_string(point) + "." + std::to_string(mark) + name.substr(1);
}

// The definition script of "Testmodel" 1.30 / boot 1.00 with these parameters.
inline std::string ModelScript(const std::vector<ParamSpec>& specs) {
    std::ostringstream cfg;
    cfg << "[Info]\r\nproduct_name=Testmodel\r\nsoftware_version=1.30\r\nboot_version=1.00\r\n"
        << "nr_of_params=" << specs.size() << "\r\n[Params]\r\n";
    for (std::size_t i = 0; i < specs.size(); ++i) cfg << "prm" << i + 1 << "=" << specs[i].name << "\r\n";
    for (const auto& s : specs)
        cfg << "[" << s.name << "]\r\nnr_of_points=" << s.points << "\r\nnr_of_marks=" << s.marks
            << "\r\nunits=" << s.units << "\r\n" << (s.ptm ? "mapPTM=1\r\n" : "");
    return cfg.str();
}

// The parameter file an upload of an instrument holding valueOf(name, point,
// mark) gives (records up to, not including, the first E record when stopAtE).
template <typename F>
std::string ExpectedUpload(const std::vector<ParamSpec>& specs, F valueOf, bool stopAtE = false) {
    std::string bytes = prm::encodeRecord({"Testmodel", 0, 0, "1.30", "1.00"}, prm::RecordForm::Short);
    for (const auto& s : specs) {
        if (stopAtE && s.name[0] == 'E') break;
        for (int p = 1; p <= s.points; ++p)
            for (int m = 1; m <= s.marks; ++m) {
                const auto point = static_cast<std::int16_t>(s.ptm || s.points > 1 ? p : -1);
                const auto mark = static_cast<std::int16_t>(s.ptm || s.marks > 1 ? m : -1);
                bytes += prm::encodeRecord({s.name, point, mark, s.units, valueOf(std::string(s.name), p, m)},
                                           prm::RecordForm::Short);
            }
    }
    return bytes;
}

class TransferRig : public ::testing::Test, public LinkRig {
protected:
    kvtest::TempFolder folder;
    std::filesystem::path dir = folder.path();
    FakeParamFileHost fileHost;
    std::unique_ptr<ParamFiles> files;

    // The test's folder becomes the program folder and holds the model's
    // script; memory and factory tables take the model too. Returns the
    // script's path.
    std::filesystem::path useModel(const std::vector<ParamSpec>& specs) {
        setProgramDirectoryOverride(dir);
        defs.product_name = "Testmodel";
        defs.software_version = "1.30";
        defs.boot_version = "1.00";
        defs.decsep.win_dec_separator = ".";
        defs.redimParams(static_cast<int>(specs.size()));
        int i = 0;
        for (const auto& s : specs) {
            ++i;
            for (auto* t : {&defs.dc[i], &defs.dc_factory[i]}) {
                t->name = s.name;
                t->nr_of_points = static_cast<std::int16_t>(s.points);
                t->nr_of_marks = static_cast<std::int16_t>(s.marks);
                t->mapPTM = s.ptm;
                t->units = FixedText(s.units, 10);
            }
        }
        return folder.write("model.cfg", ModelScript(specs));
    }

    // The link, identification, modes, packet transfers and parameter files
    // on this port and pump, as the program wires them.
    void wire(SerialPortControl& port, EventPump& pump) {
        LinkRig::wire(port, pump);
        wireTransfers();
        fileHost.online = true;
        files = std::make_unique<ParamFiles>(defs, ui, fileHost);
        files->setProductDisplayName("Testmodel");
        host.loader = [this](const std::string& f) { return files->LoadParams(f); };
    }

    // The link goes before the port and clock of the transport it runs on.
    void TearDown() override {
        unwire();
        setProgramDirectoryOverride({});
    }

    static std::string slurp(const std::filesystem::path& p) { return kvtest::readBytes(p); }
    bool shown(const std::string& text) const { return ui.sawText(text); }
};

} // namespace kv::test
