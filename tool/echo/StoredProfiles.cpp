/*
 * Draws the shown reference profiles on a strip chart. For each slot DrawStoredProfiles checks the
 * display flags and stored lengths, has the profile decoded, works out its scale and passes the
 * blocks to AppendBlock, which empties and refills one trace.
 */
#include "StoredProfiles.h"

namespace kv::echo {

double UnitsFactor(const std::string& caption) {
    if (caption == "m") return 0.000001;
    if (caption == "ft") return 0.000003281;
    if (caption == "in") return 0.00003937;
    if (caption == "mm") return 0.001;
    if (caption == "cm") return 0.0001;
    return 0;
}

namespace {

void AppendBlock(StripChart& chart, int trace, double origin, double increment, const PROFILEBLOCK& block) {
    chart.emptyTrace(trace);
    chart.setCurrentTrace(trace);
    chart.setXOrigin(origin);
    chart.setXIncrement(increment);
    for (int i = 1; i <= block.npoints && i < static_cast<int>(block.values.size()); ++i)
        chart.appendPoint(block.values[static_cast<std::size_t>(i)]);
}

} // namespace

void DrawStoredProfiles(StripChart& chart, EchoProfiles& echo, const std::string& unitsCaption,
                        double units_per_usec) {
    const ReferenceStore& refs = echo.refs;
    const double units = UnitsFactor(unitsCaption);
    for (int k = 0; k <= 5; ++k) {
        const TVelmoraFile& slot = refs.ref_profiles[static_cast<std::size_t>(k)];
        const bool drawEcho = refs.profile_shown[static_cast<std::size_t>(k)] && slot.P0.datalen > 0;
        // The index is shifted by one because tvt_shown[0] belongs to the current profile.
        const bool drawTvt = refs.tvt_shown[static_cast<std::size_t>(k + 1)] && slot.P2.datalen > 0;
        if (!drawEcho && !drawTvt) continue;
        PROFILEBLOCK raw, tvt, pecho;
        echo.ExtractRawAndTvt(slot, tvt, raw, pecho);
        // The factor is worked out for each slot, so references with different sound velocities
        // each get their own distance scale.
        const double f = raw.velocity != 0 ? raw.velocity * units : units_per_usec;
        const double originScale = refs.time_x_axis ? 1.0 : f * 1000 / 2;
        const double stepScale = refs.time_x_axis ? 0.001 : f / 2;
        if (drawEcho) AppendBlock(chart, k + kReferenceEchoTrace, -raw.tagCB * originScale, raw.step * stepScale, raw);
        // The threshold curve takes its origin from the raw block but its spacing from its own
        // step.
        if (drawTvt) AppendBlock(chart, k + kReferenceTvtTrace, -raw.tagCB * originScale, tvt.step * stepScale, tvt);
    }
}

} // namespace kv::echo
