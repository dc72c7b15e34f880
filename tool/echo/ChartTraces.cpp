/*
 * Keeps plot data per trace: setCurrentTrace selects the trace that the origin, increment and
 * point calls then write to, so select first.
 */
#include "ChartTraces.h"

#include <cstddef>

namespace kv::echo {

void ChartTraces::clearTraces() {
    for (auto& t : traces) t = PlotTrace{};
}

// Only the points go; origin and increment stay.
void ChartTraces::emptyTrace(int trace) {
    if (trace >= 0 && trace < kTraces) traces[static_cast<std::size_t>(trace)].points.clear();
}

void ChartTraces::setCurrentTrace(int trace) {
    if (trace >= 0 && trace < kTraces) current = trace;
}

// Unchecked index: current must stay within 0..14.
void ChartTraces::setXOrigin(double x) { traces[static_cast<std::size_t>(current)].origin = x; }
void ChartTraces::setXIncrement(double dx) { traces[static_cast<std::size_t>(current)].increment = dx; }
void ChartTraces::appendPoint(double y) { traces[static_cast<std::size_t>(current)].points.push_back(y); }

} // namespace kv::echo
