#pragma once
// What a linear gauge of the echo views shows: a vertical scale with either
// a bar rising from the scale's bottom or a pointer at the value, a label
// over it and a caption under it. views/LinearGauge.h paints it.
#include <cstdint>
#include <string>

namespace kv::echo {

inline constexpr int kIndicatorPointer = 0;
inline constexpr int kIndicatorBar = 1;

// Indicator colours of the current-output gauge (0xRRGGBB).
inline constexpr std::uint32_t kGaugeGreen = 0x00C000;
inline constexpr std::uint32_t kGaugeRed = 0xFF0000;

struct LinearGaugeModel {
    double minimum = 0;
    double maximum = 100;
    int indicatorKind = kIndicatorBar;
    int pointerShown = 0;
    int displayFlag = 0;  // kept for callers; the painting does not depend on it
    double pointerValue = 0;
    double barValue = 0;
    std::uint32_t indicatorColour = 0x0000FF;
    std::string label;    // over the scale
    std::string caption;  // under the scale

    // Where v lies on the scale, 0 at the minimum and 1 at the maximum; a
    // value outside the scale is drawn at its end.
    double fraction(double v) const;
    // The value a pointer at v stands at after steps whole steps up (or
    // down, negative): v rounded to a whole number first, the result kept
    // on the scale.
    double stepped(double v, int steps) const;
};

} // namespace kv::echo
