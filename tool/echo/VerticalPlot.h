#pragma once
// The content of the vertical echo view's chart, computed from the current
// decoded profile: the current echo (raw or processed) on trace 1, its
// threshold curve on trace 2, the shown references on traces 3..14, the
// target-echo marker and label, the cursor, the axis range and the level the
// tank gauge shows. The view only paints what this holds.
#include "ChartTraces.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kv::echo {

// A strip chart in memory: fifteen traces and the annotations.
class ProfilePlot final : public ChartTraces {
public:
    std::string axisCaption;
    bool hasMarker = false;
    double markerX = 0, markerLevel = 0;
    std::string label;
    double labelX = 0, labelY = 0;
    double cursorX = 0;
    std::uint32_t cursorColour = 0x00FFFF;  // 0xRRGGBB: cyan
    double axisRange = 0;

    void clearAll();
};

struct VerticalPlotInputs {
    std::string unitsCaption;   // the editor's units label
    double units_per_usec = 0;  // when the profile has no sound velocity
    std::int16_t point = 1;     // the view's point (1..10)
    bool online = false;        // the port may be used
};

// profile_level when the redraw set the tank gauge's bar, else nothing.
std::optional<double> DisplayProfile(ProfilePlot& plot, EchoProfiles& echo, const Definitions& defs,
                                     const VerticalPlotInputs& in);

// "##0.###": at most three decimals, no trailing zeros (nor a bare point).
std::string FormatEchoDistance(double e);

} // namespace kv::echo
