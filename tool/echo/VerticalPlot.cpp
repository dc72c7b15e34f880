/*
 * Computes one complete redraw of the vertical echo chart into a ProfilePlot. DisplayProfile first
 * settles the scale factors for a time or distance axis, then clears the plot, works out the axis
 * range, appends the current traces with their marker, lets DrawStoredProfiles add the references,
 * and sets the cursor. The level it returns is the cursor's place within that range.
 */
#include "VerticalPlot.h"
#include "DistanceUnits.h"

#include <cmath>
#include <cstdio>

namespace kv::echo {

void ProfilePlot::clearAll() {
    clearTraces();
    hasMarker = false;
    label.clear();
}

std::string FormatEchoDistance(double e) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", e);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative such as -0.0004 prints as "-0.000" and is stripped to "-0", which would show
    // a meaningless sign.
    if (s == "-0") s = "0";
    return s;
}

namespace {

std::string PlainNumber(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    return buf;
}

void Append(ProfilePlot& plot, int trace, double origin, double increment, const PROFILEBLOCK& b) {
    plot.setCurrentTrace(trace);
    plot.setXIncrement(increment);
    plot.setXOrigin(origin);
    // Samples start at index 1, as element 0 is a filler; the size test guards against an npoints
    // larger than the vector.
    for (int i = 1; i <= b.npoints && i < static_cast<int>(b.values.size()); ++i)
        plot.appendPoint(b.values[static_cast<std::size_t>(i)]);
}

} // namespace

std::optional<double> DisplayProfile(ProfilePlot& plot, EchoProfiles& echo, const Definitions& defs,
                                     const VerticalPlotInputs& in) {
    const PROFILEBLOCK& raw = echo.raw;
    const ReferenceStore& refs = echo.refs;
    const std::string& u = in.unitsCaption;
    const double v = raw.velocity != 0 ? raw.velocity * UnitsFactor(u) : in.units_per_usec;
    const double e = raw.velocity != 0 ? raw.tagBC * DistanceFactor(u) : 0;
    const bool time = refs.time_x_axis;
    // f converts microseconds to axis units and g milliseconds. Distances use half the velocity
    // because the sound travels out and back; on the time axis 100 uS becomes 0.1 ms.
    const double f = time ? 0.001 : v / 2;
    const double g = time ? 1 : v * 1000 / 2;
    const double start = -raw.tagCB * g;

    plot.axisCaption = time ? "Time [ms]" : "Distance [" + u + "]";
    plot.clearAll();

    // The empty distance of the view's point (P006); an empty value is 5.0.
    std::string text;
    if (const int i = defs.getdynactlbyname("P006"); i > 0) {
        text = defs.dc[i].values.get(in.point, 1);
        if (text.empty()) text = "5.0";
    }
    const std::string sep = defs.decsep.win_dec_separator.empty() ? "." : defs.decsep.win_dec_separator;
    double empty = 0;
    const bool numeric = ReadTagNumber(text, sep, empty);
    // A range that cannot be formed (no number, or no velocity on the time
    // axis) is 0: the view then fits the axis to what it draws.
    auto fromText = [&] {
        if (!numeric) return 0.0;
        if (!time) return empty;
        const double per = v * 1000 / 2;
        return per != 0 ? empty / per : 0.0;
    };
    double R;
    // On line the instrument's Empty distance sets the range; otherwise a valid profile spans its
    // threshold curve, so 400 points of step 50 on the time axis give 20 ms.
    if (numeric && in.online)
        R = fromText();
    else if (raw.valid)
        R = f * echo.tvt.step * echo.tvt.npoints;
    else
        R = fromText();

    if (refs.profile_shown[6]) {
        const PROFILEBLOCK& current = refs.show_processed ? echo.pecho : raw;
        Append(plot, 1, start, f * current.step, current);
        if (refs.tvt_shown[0]) Append(plot, 2, start, f * echo.tvt.step, echo.tvt);
        plot.hasMarker = true;
        plot.markerX = f * raw.tagAV;
        plot.markerLevel = raw.tagBD;
        plot.labelX = f * raw.tagAV * 1.1;
        plot.labelY = raw.tagBD + 20;
        plot.label = FormatEchoDistance(e) + (time ? std::string("[ms]") : u) + " , " + PlainNumber(raw.tagBD) + " dB";
    }

    DrawStoredProfiles(plot, echo, u, in.units_per_usec);

    plot.axisRange = R;
    plot.cursorX = f * raw.tagAV;
    plot.cursorColour = 0x00FFFF;
    const double P = f * raw.tagAV;
    // A range of 10 with the cursor at 2.5 gives 75; a cursor beyond the range gives a negative
    // level, since nothing is clamped.
    if (R != 0 && P != 0) return (R - P) / R * 100;
    return std::nullopt;
}

} // namespace kv::echo
