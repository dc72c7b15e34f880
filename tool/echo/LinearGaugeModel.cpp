/*
 * Maps gauge values to positions on the scale and moves a pointer by whole steps within it.
 */
#include "LinearGaugeModel.h"

#include <algorithm>
#include <cmath>

namespace kv::echo {

double LinearGaugeModel::fraction(double v) const {
    const double span = maximum - minimum;
    if (span == 0 || !std::isfinite(v)) return 0;
    return std::clamp((v - minimum) / span, 0.0, 1.0);
}

double LinearGaugeModel::stepped(double v, int steps) const {
    const double low = std::min(minimum, maximum), high = std::max(minimum, maximum);
    // Rounding inwards keeps the ends whole and on the scale: 0.5 to 9.7 allows 1 to 9.
    const double bottom = std::ceil(low), top = std::floor(high);
    const double from = std::isfinite(v) ? std::clamp(std::nearbyint(v), bottom, top) : bottom;
    return std::clamp(from + steps, bottom, top);
}

} // namespace kv::echo
