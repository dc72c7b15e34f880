#include "LinearGaugeModel.h"

#include <algorithm>
#include <cmath>

namespace kv::echo {

double LinearGaugeModel::fraction(double v) const {
    const double span = maximum - minimum;
    if (span == 0 || !std::isfinite(v)) return 0;
    return std::clamp((v - minimum) / span, 0.0, 1.0);
}

} // namespace kv::echo
