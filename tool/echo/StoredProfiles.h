#pragma once
// Drawing the shown reference profiles on an echo view's strip chart, beside
// the current profile. Both echo views use it, each with its own chart.
#include "EchoProfiles.h"

#include <array>
#include <cstdint>
#include <string>

namespace kv::echo {

// The strip-chart operations the drawing uses. A point appended to a trace
// lies at the x origin plus the x increment times the points it holds.
class StripChart {
public:
    virtual ~StripChart() = default;
    virtual void emptyTrace(int trace) = 0;
    virtual void setCurrentTrace(int trace) = 0;
    virtual void setXOrigin(double x) = 0;
    virtual void setXIncrement(double dx) = 0;
    virtual void appendPoint(double y) = 0;
};

// Reference k (0..5) draws its echo on trace k + 3 and its threshold curve
// on trace k + 9; the echo colours (red, green, blue) match the display
// options' legend.
inline constexpr int kReferenceEchoTrace = 3;
inline constexpr int kReferenceTvtTrace = 9;
inline constexpr std::array<std::uint32_t, 6> kReferenceEchoColours = {
    0x800080, 0x00FF00, 0xFF00FF, 0x800000, 0x008000, 0x0000FF};  // 0xRRGGBB

// Distance units per microsecond per m/s of sound velocity, by the caption
// of the editor's units label ("m", "ft", "in", "mm", "cm"); 0 for another.
double UnitsFactor(const std::string& caption);

// Converts each shown reference (slots 0..5) with the subsystem's decoding
// and appends its raw echo and/or threshold curve to its traces, scaled in
// time (ms) when refs.time_x_axis is set, else in distance with the
// reference's sound velocity (units_per_usec when it has none).
void DrawStoredProfiles(StripChart& chart, EchoProfiles& echo, const std::string& unitsCaption,
                        double units_per_usec);

} // namespace kv::echo
