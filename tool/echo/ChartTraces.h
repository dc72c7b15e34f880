#pragma once
// The fifteen traces of an echo view's strip chart in memory, shared by the
// vertical view's plot and the horizontal detail view's chart: each trace an
// x origin, an x increment and its points, one of them current.
#include "StoredProfiles.h"

#include <array>
#include <vector>

namespace kv::echo {

struct PlotTrace {
    double origin = 0;
    double increment = 0;
    std::vector<double> points;
};

class ChartTraces : public StripChart {
public:
    static constexpr int kTraces = 15;
    std::array<PlotTrace, kTraces> traces{};
    int current = 1;

    // Every trace back to empty, with origin and increment 0.
    void clearTraces();
    // A trace number outside 0..14 is ignored.
    void emptyTrace(int trace) override;
    void setCurrentTrace(int trace) override;
    void setXOrigin(double x) override;
    void setXIncrement(double dx) override;
    void appendPoint(double y) override;
};

} // namespace kv::echo
