#pragma once
// Units of the parameter set: the caption of the units in effect that a
// units code gives (length units for the level models, flow-rate units for
// the mass-integration family), the units texts of the mass-integration
// parameters that follow the caption, the conversion of every length and
// speed value when the length units change off-line, and the sound-velocity
// factor of a caption.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Definitions.h"

namespace kv::editor {

inline constexpr const char* kUnitsInvalid = "Units are invalid for Units System!";

struct CaptionChoice {
    std::optional<std::string> caption;  // nullopt: the caption stays as it is
    bool invalid = false;                // the invalid pair: caption " ", beep and message
};
// UpdateGlobalUnits' choice for a units value (the instrument value of the
// "P005" option).
CaptionChoice UnitsCaptionFor(const std::string& product_type, const std::string& product_name, int units_code,
                              int units_value);

// The units texts that UpdateQmiUnits writes, in order, for the caption now
// shown: "P011" first, then the dependent parameters.
std::vector<std::pair<std::string, std::string>> QmiUnitsPlan(const std::string& inst_product_name,
                                                              const std::string& product_name,
                                                              const std::string& caption);

// The caption a P005 reply from the instrument names, as the link reports
// it, back to its units code (1..5); 0 when the text is none of them.
int UnitsCodeOfReplyCaption(const std::string& product_type, const std::string& caption);

struct UnitsFactors {
    float length = 1.0f;
    float speed = 1.0f;
};
// The factors from one length caption to another (1 for any other pair).
UnitsFactors ConversionFactors(const std::string& from, const std::string& to);
bool IsLengthUnit(const std::string& units);

// "###0.000" of a single-precision number with the user's separator.
std::string FormatUnitsValue(float v, const DecimalSeparator& decsep);

// Converts every length and speed parameter of defs.dc from prev to caption:
// its units text and each numeric value (points and marks counted from 1 to
// at least 1). Returns the indexes of the parameters whose units changed.
std::vector<int> ConvertParamUnits(Definitions& defs, const std::string& prev, const std::string& caption);

// units_per_usec for a caption; any caption but the five length units keeps
// the previous factor.
double UnitsPerUsec(const std::string& caption, double previous);

} // namespace kv::editor
