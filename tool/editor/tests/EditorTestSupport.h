/*
 * Builds definitions in memory, without files, for tests that need only a few pages or parameters.
 * A test makes a parameter with param, adjusts its fields and passes it to addParam.
 */
#pragma once
// Small in-memory models for the editor's tests.
#include <string>

#include "Definitions.h"

namespace kv::editor::test {

inline FRAME page(const std::string& name, int16_t git = 0, int16_t gim = 0, const std::string& gic = "") {
    FRAME f;
    f.name = name;
    f.git = git;
    f.gim = gim;
    f.gic = gic;
    return f;
}

inline DynaControl param(const std::string& name, const std::string& tab, int16_t type, int16_t points,
                         int16_t marks, int16_t left = 120, int16_t top = 240) {
    DynaControl d;
    d.name = name;
    d.tabname = tab;
    d.type = type;
    d.nr_of_points = points;
    d.nr_of_marks = marks;
    d.left = left;
    d.top = top;
    d.description = "Description of " + name;
    d.help = "Help of " + name;
    d.units = "m";
    d.helpcontextid = ParamNameToNumber(name) + 1000;
    // Type 2 gets three options to choose from; other types get a single blank one, so the option
    // list is never empty.
    if (type == 2) {
        d.options.push_back({"One", 1});
        d.options.push_back({"Two", 2});
        d.options.push_back({"Three", 3});
    } else {
        d.options.push_back({"", 0});
    }
    return d;
}

inline void addParam(Definitions& defs, DynaControl d) {
    defs.dc.push_back(std::move(d));
    // An empty factory entry goes in with each parameter, so both lists grow together.
    defs.dc_factory.push_back(DynaControl{});
}

} // namespace kv::editor::test
