#pragma once
// Small parameter tables and a wired-up context for the wizard tests.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "DefinitionLoader.h"
#include "Definitions.h"
#include "TempFolder.h"
#include "UserInteraction.h"
#include "WizardHost.h"
#include "WizardSupport.h"

namespace kv::wizards::test {

inline DynaControl& addParam(Definitions& defs, const std::string& name, std::string units = "",
                             std::initializer_list<std::pair<const char*, int>> options = {}, int points = 1,
                             int marks = 1) {
    DynaControl d;
    d.name = name;
    d.units = std::move(units);
    d.nr_of_points = static_cast<int16_t>(points);
    d.nr_of_marks = static_cast<int16_t>(marks);
    d.help = "help of " + name;
    for (const auto& [text, value] : options) d.options.push_back(OPTIONITEM{text, static_cast<int16_t>(value)});
    defs.dc.push_back(std::move(d));
    return defs.dc[defs.dc.size()];
}

inline void setValue(Definitions& defs, const std::string& name, const std::string& value, int point = 1,
                     int mark = 1) {
    defs.dc[defs.getdynactlbyname(name)].values.set(point, mark, value);
}

inline std::string value(const Definitions& defs, const std::string& name, int point = 1, int mark = 1) {
    return defs.dc[defs.getdynactlbyname(name)].values.get(point, mark);
}

// Fills a folder with a trnsduc.cfg of two transducers; returns the folder.
inline std::filesystem::path transducerDir(const kvtest::TempFolder& folder) {
    folder.write("trnsduc.cfg", "[BNV-3]\r\nmax=8.0\r\nblank=0.30\r\n[BNV-12]\r\nmax=12\r\nblank=0.25\r\n");
    return folder.path();
}

// Everything a wizard needs, owned in one place; the program folder is the
// rig's own.
struct Rig {
    Definitions defs;
    RecordingWizardHost host;
    ScriptedUserInteraction ui;
    ScriptIniIndex ini;
    kvtest::TempFolder folder;
    std::filesystem::path dir = transducerDir(folder);

    Rig() { defs.decsep.win_dec_separator = "."; }
    WizardContext context() { return WizardContext{defs, host, ui, dir, &ini, "model.hlp"}; }
};

} // namespace kv::wizards::test
