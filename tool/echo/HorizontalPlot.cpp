/*
 * Builds the drawing data of a chart from the current decoded profile. DisplayAllProfiles chooses
 * time or distance scale factors, empties what the last drawing left, adds curves and marks, lets
 * DrawStoredProfiles add the references and ends with SetCaptions. Both take times and levels from
 * echo.raw and share the velocity rule of VelocityFactor. The threshold functions are called
 * separately: ThresholdExtent gives a length that can serve as R in BreakpointAt.
 */
#include "HorizontalPlot.h"
#include "DistanceUnits.h"

#include <cmath>
#include <cstdio>

namespace kv::echo {

void HorizontalChart::clearDrawings() {
    marks.clear();
    texts.clear();
}

namespace {

std::string Sep(const Definitions& defs) {
    return defs.decsep.win_dec_separator.empty() ? "." : defs.decsep.win_dec_separator;
}

void Append(HorizontalChart& chart, int trace, double origin, double increment, const PROFILEBLOCK& b) {
    chart.setCurrentTrace(trace);
    chart.setXIncrement(increment);
    chart.setXOrigin(origin);
    // Samples start at index 1, and the size check ends the loop if npoints exceeds what values
    // holds. The trace is not emptied here, so the caller must do that first.
    for (int i = 1; i <= b.npoints && i < static_cast<int>(b.values.size()); ++i)
        chart.appendPoint(b.values[static_cast<std::size_t>(i)]);
}

} // namespace

// With velocity 344 and unit "m" the result is 344 * 0.000001 = 0.000344 per microsecond. This is
// the whole path out and back, so callers halve it.
double VelocityFactor(const PROFILEBLOCK& raw, const std::string& units, double units_per_usec) {
    return raw.velocity != 0 ? raw.velocity * UnitsFactor(units) : units_per_usec;
}

// Trailing zeros go, but one digit stays after the point: 1.250 becomes 1.25 and 2.000 becomes
// 2.0. A value such as -0.0004 ends as "-0.0" and then loses its sign.
std::string FormatDistance3(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", x);
    std::string s = buf;
    while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    if (s == "-0.0") s = "0.0";
    return s;
}

std::string GeneralNumber(double x, const std::string& dec_separator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    std::string s = buf;
    if (dec_separator != ".")
        if (const auto p = s.find('.'); p != std::string::npos) s.replace(p, 1, dec_separator);
    return s;
}

void DisplayAllProfiles(HorizontalChart& chart, EchoProfiles& echo, const Definitions& defs,
                        const HorizontalInputs& in) {
    const PROFILEBLOCK& raw = echo.raw;
    const ReferenceStore& refs = echo.refs;
    const std::string& u = in.unitsCaption;
    const std::string sep = Sep(defs);
    const double v = VelocityFactor(raw, u, in.units_per_usec);
    const bool time = refs.time_x_axis;
    // f scales microseconds and g milliseconds to axis units. With v = 0.000344, a sample at 10000
    // microseconds lies at 10000 * 0.000172 = 1.72.
    const double f = time ? 0.001 : v / 2;
    const double g = time ? 1 : v * 1000 / 2;

    chart.clearDrawings();
    chart.clearAll();
    chart.emptyTrace(1);
    chart.emptyTrace(2);
    // Caption 3 is written only while the current profile is shown, so its old text would
    // otherwise stay after switching that off.
    chart.captions.erase(3);

    double E = f * (raw.step * raw.npoints);
    const int p006 = defs.getdynactlbyname("P006");
    if (E == 0 && p006 > 0) {
        std::string text = defs.dc[p006].values.get(1, 1);
        if (text.empty()) text = "5.0";
        double e = 0;
        // A text that is no number leaves the extent at 0: the view then fits
        // its axis to what it draws.
        if (ReadTagNumber(text, sep, e)) E = e;
    }
    const double start = -g * raw.tagCB;

    if (refs.profile_shown[6]) {
        const PROFILEBLOCK& current = refs.show_processed ? echo.pecho : raw;
        Append(chart, 1, start, f * current.step, current);
        if (refs.tvt_shown[0]) Append(chart, 2, start, f * echo.tvt.step, echo.tvt);
        chart.drawingColour = kChartRed;
        chart.mark(f * raw.tagAV, raw.tagBD);
        // new_profile stays set until a number has been read and marked, so a drawing in time mode
        // or an unreadable text leaves the Empty mark for a later drawing.
        if (p006 > 0 && echo.new_profile && !time) {
            double e = 0;
            if (ReadTagNumber(defs.dc[p006].values.get(1, 1), sep, e)) {
                chart.mark(e, 0);
                chart.text(0.98 * e, -5.0, "Empty");
                echo.new_profile = false;
            }
        }
        chart.drawingColour = kChartGreen;
        chart.mark(f * raw.tagAX, raw.tagBI);
        chart.text(1.05 * f * raw.tagAX, raw.tagBI + 7, "F: " + GeneralNumber(raw.tagAP, sep));
        chart.mark(f * raw.tagAY, raw.tagBJ);
        chart.text(1.05 * f * raw.tagAY, raw.tagBJ + 14, "L: " + GeneralNumber(raw.tagAQ, sep));
        chart.drawingColour = kChartBlue;
        const double c = f * raw.tagAZ;
        // tagBA is the full window width. In time mode a centre of 10000 and a width of 2000 give
        // marks at 9 and 11.
        const double w = f * raw.tagBA / 2;
        chart.mark(c - w, raw.tagBB);
        chart.mark(c + w, raw.tagBB);
        chart.caption(3, "S: " + GeneralNumber(raw.tagAO, sep) + "   F: " + GeneralNumber(raw.tagAP, sep) +
                             "   L: " + GeneralNumber(raw.tagAQ, sep));
    }

    DrawStoredProfiles(chart, echo, u, in.units_per_usec);

    // Subtracting the same offset as in start makes axisLeft() fall where the curves begin: E = 10
    // and an offset of 0.5 give an axis from -0.5 to 9.5.
    chart.axisRightEnd = E - g * raw.tagCB;
    chart.axisSpan = E;
    chart.cursorX = f * raw.tagAV;
    chart.cursorColour = kChartCyan;
    chart.caption(1, time ? std::string("Time[ms]") : "Dist.[" + u + "]");
    SetCaptions(chart, echo, defs, in);
}

void SetCaptions(HorizontalChart& chart, const EchoProfiles& echo, const Definitions& defs, const HorizontalInputs& in) {
    const PROFILEBLOCK& raw = echo.raw;
    const std::string& u = in.unitsCaption;
    const std::string sep = Sep(defs);
    const double v = VelocityFactor(raw, u, in.units_per_usec);
    const double D = raw.velocity != 0 ? raw.tagBC * DistanceFactor(u) : 0;
    auto echoLine = [&](const char* label, double db, double t) {
        return std::string(label) + GeneralNumber(db, sep) + " [dB]; " + FormatDistance3(t * v / 2) + " [" + u + "]";
    };
    chart.caption(4, echoLine("Short Echo: ", raw.tagBH, raw.tagAW));
    chart.caption(6, echoLine("Large Echo: ", raw.tagBJ, raw.tagAY));
    chart.caption(5, echoLine("First Echo: ", raw.tagBI, raw.tagAX));
    chart.caption(7, "Target: " + GeneralNumber(raw.tagBD, sep) + " [dB]; " + FormatDistance3(D) + " [" + u + "]",
                  kChartRed);
    chart.caption(8, "Current Time: " + FormatProfileDate(in.now.isValid() ? in.now : QDateTime::currentDateTime()));
    chart.caption(9, "Measurement Time: " + (raw.mdate.isValid() ? FormatProfileDate(raw.mdate) : std::string()));
    chart.caption(10, "Device: " + raw.model);
    chart.caption(11, "Point #: " + (raw.tagAI.empty() ? std::string("1") : raw.tagAI));
    chart.caption(12, "Transducer: " + raw.transducer);
}

double ThresholdExtent(const EchoProfiles& echo, const std::string& units, double units_per_usec) {
    const double v = VelocityFactor(echo.raw, units, units_per_usec);
    const double f = echo.refs.time_x_axis ? 0.001 : v / 2;
    return f * echo.tvt.step * echo.tvt.npoints;
}

std::optional<int> BreakpointAt(double P, double R) {
    if (R == 0 || !std::isfinite(P / R)) return std::nullopt;
    const double x = 40 * P / R;
    // The limit keeps the cast within int. The result is not held to 1..40: with R = 10, P = 0
    // gives 0, P = 0.625 gives 2.5 and so 2, and P = 11 gives 44.
    if (std::fabs(x) > 1e9) return std::nullopt;
    return static_cast<int>(std::nearbyint(x));  // default rounding: halves to even
}

std::string FormatLevel(int v) {
    char buf[16];
    // The sign is printed apart because %02d counts it in the width and would give "-7" for -7.
    std::snprintf(buf, sizeof buf, "%s%02d", v < 0 ? "-" : "", v < 0 ? -v : v);
    return buf;
}

bool LoadBiasPoints(const Definitions& defs, int point, std::array<std::int16_t, kBreakpoints + 1>& bias_points) {
    const int i = defs.getdynactlbyname("P832");
    if (i <= 0) return false;
    const std::string sep = Sep(defs);
    for (int n = 1; n <= kBreakpoints; ++n) {
        double v = 0;
        std::int16_t r = 0;
        // An entry changes only if its text both reads as a number and rounds into 16 bits. The
        // result is true even when no entry could be read.
        if (ReadTagNumber(defs.dc[i].values.get(point, n), sep, v) && RoundToInt16(v, r))
            bias_points[static_cast<std::size_t>(n)] = r;
    }
    return true;
}

} // namespace kv::echo
