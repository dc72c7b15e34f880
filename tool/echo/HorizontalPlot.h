#pragma once
// The content of the horizontal detail view's chart, computed from the
// current decoded profile: the current echo and threshold curve, the marks
// of the target, first and large echoes, the echo window and the Empty
// distance, the shown references, the axis, the cursor and the caption
// lines of echo data. The view only paints what this holds.
#include "StoredProfiles.h"
#include "VerticalPlot.h"

#include <QDateTime>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace kv::echo {

inline constexpr const char* kHorizCaption = "Echo Profile - Details";
inline constexpr std::uint32_t kChartRed = 0xFF0000;
inline constexpr std::uint32_t kChartGreen = 0x00C000;
inline constexpr std::uint32_t kChartBlue = 0x0000FF;
inline constexpr std::uint32_t kChartCyan = 0x00FFFF;

struct ChartMark {
    double x = 0, level = 0;
    std::uint32_t colour = 0;
};
struct ChartText {
    double x = 0, level = 0;
    std::string text;
    std::uint32_t colour = 0;
};
struct CaptionLine {
    std::string text;
    std::uint32_t colour = 0;
};

class HorizontalChart final : public ChartTraces {
public:
    std::vector<ChartMark> marks;
    std::vector<ChartText> texts;
    std::map<int, CaptionLine> captions;
    double axisRightEnd = 0;
    double axisSpan = 0;
    double cursorX = 0;
    std::uint32_t cursorColour = kChartCyan;
    std::uint32_t drawingColour = 0;

    void clearDrawings();
    void clearAll() { clearTraces(); }
    void mark(double x, double level) { marks.push_back({x, level, drawingColour}); }
    void text(double x, double level, const std::string& t) { texts.push_back({x, level, t, drawingColour}); }
    void caption(int line, const std::string& t, std::uint32_t colour = 0) { captions[line] = {t, colour}; }
    double axisLeft() const { return axisRightEnd - axisSpan; }
};

struct HorizontalInputs {
    std::string unitsCaption;   // the editor's units label
    double units_per_usec = 0;  // when the profile has no sound velocity
    QDateTime now;              // "Current Time"
};

// The distance per microsecond of echo time of the current profile.
double VelocityFactor(const PROFILEBLOCK& raw, const std::string& units, double units_per_usec);
// "##0.0##": at least one decimal, at most three.
std::string FormatDistance3(double x);
// Up to 15 significant digits with the given decimal separator.
std::string GeneralNumber(double x, const std::string& dec_separator);

void DisplayAllProfiles(HorizontalChart& chart, EchoProfiles& echo, const Definitions& defs,
                        const HorizontalInputs& in);
void SetCaptions(HorizontalChart& chart, const EchoProfiles& echo, const Definitions& defs, const HorizontalInputs& in);

// ---- Threshold breakpoints ----
inline constexpr int kBreakpoints = 40;
inline constexpr const char* kP832Missing = "Parameter P832 is not defined - TVT adjustment not possible!";
// Length of the threshold curve along the axis.
double ThresholdExtent(const EchoProfiles& echo, const std::string& units, double units_per_usec);
// The breakpoint of a click at position P on a curve of extent R (nearest,
// halves to even); nothing when R is 0.
std::optional<int> BreakpointAt(double P, double R);
// "00": at least two digits, a sign before them ("-07").
std::string FormatLevel(int v);
// Whole-number reading of P832 at (point, n) for n = 1..40; entries whose
// text is no number keep their value. false when P832 is not defined.
bool LoadBiasPoints(const Definitions& defs, int point, std::array<std::int16_t, kBreakpoints + 1>& bias_points);

} // namespace kv::echo
