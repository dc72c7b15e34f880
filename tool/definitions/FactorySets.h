#pragma once
// The factory parameter sets of the bundled sample models (data/*.fac):
// which value each parameter gets out of the box, and the writer that puts
// them into the model's def_param_file with the parameter-file code.
//
// The rule: an option list starts at its first option; a number with a
// range at 0 when the range holds 0, else at its minimum, with as many
// decimals as the range is written with; a text with a list of accepted
// texts at the first of them; readings, dates, times and other free texts
// start empty.
#include <string>

#include "Definitions.h"
#include "IniReaders.h"

namespace kv {

// The factory value of one parameter ("" for none). rangeText: the script's
// `values` key as written ("0 99.999").
std::string SampleFactoryValue(const DynaControl& param, const std::string& rangeText);

// Fills every point and mark of every parameter of defs.dc with its factory
// value; reads the range texts from the script.
void FillSampleFactoryValues(IniReader& ini, const std::string& cfgPath, Definitions& defs);

// Loads the script, fills the factory values and writes them (every cell of
// every parameter, empty ones as blanks) to outPath in the record form of displayName. False
// with error set when the script cannot be loaded or the file not written.
bool WriteSampleFactorySet(const std::string& cfgPath, const std::string& displayName,
                           const std::string& outPath, std::string& error);

} // namespace kv
