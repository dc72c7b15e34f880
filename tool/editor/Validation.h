#pragma once
// Off-line checks of a typed value before it is stored: the allowed texts
// of a parameter, its numeric range, and for the empty distance ("P006")
// and span ("P007") of the level models the limits of the chosen transducer
// from trnsduc.cfg together with the relation between empty and span.
//
// The checks only judge: they return a verdict and a message and change
// nothing. Numbers are read in display form (the user's decimal separator).
#include <filesystem>
#include <functional>
#include <string>

#include "Definitions.h"

namespace kv {
class IniReader;
}

namespace kv::editor {

inline constexpr const char* kTransducerFile = "trnsduc.cfg";
inline constexpr int kTransducerValueBuffer = 20;
inline constexpr int kMaxAllowedTexts = 50;

// Factor from metres to the units of a units code (1 m, 2 cm, 3 mm, 4 ft,
// 5 in; any other code: 1).
double TransducerUnitsFactor(int units);

// Reads key `max` and `blank` of section stransdtype of the transducer file;
// a numeric text replaces the limit passed in, then both are scaled by the
// units code. True when both are above 0 afterwards.
bool GetMaxBlank(IniReader& ini, const std::string& trnsducPath, const std::string& stransdtype, double& max,
                 double& blank, int units, const DecimalSeparator& decsep);

// The allowed texts of a validation text: split at every ",", blanks kept,
// a trailing comma adding no entry; at most kMaxAllowedTexts entries (the
// rest is ignored).
std::vector<std::string> SplitAllowedTexts(const std::string& validation_string);

// A number as the messages write it: the shortest ordinary decimal form
// (15 significant digits) with the user's decimal separator.
std::string MessageNumber(double v, const DecimalSeparator& decsep);

struct ValidationContext {
    const Definitions& defs;
    IniReader& ini;                    // reader of the transducer file
    std::filesystem::path programDir;  // where trnsduc.cfg lies
    // The text shown by P004's option list on the page (empty when it is not
    // on the page shown).
    std::function<std::string()> transducerShown;
};

// True: refuse, serrmsg says why. False with a message: a warning, the value
// is accepted. False without a message: accept. serrmsg is left alone when
// nothing is to be said.
bool IsInvalidParamValue(const ValidationContext& ctx, int ctl_indx, int point, int mark, const std::string& Value,
                         std::string& serrmsg);

} // namespace kv::editor
