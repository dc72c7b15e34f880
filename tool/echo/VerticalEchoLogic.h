#pragma once
// The decisions of the vertical echo window kept out of the widgets: the
// gauges' values and state from the parameter table, the counters of the
// one-second refresh tick, the interval test of the timed measurement and
// the window's message texts.
#include "LinearGaugeModel.h"
#include "ProfileRecords.h"

#include <Definitions.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kv::echo {

inline constexpr const char* kVertCaption = "Echo Profile/Tank Mimic/mAmp Meter Displays";
inline constexpr const char* kTimedInProgress = "Timed Measure in progress...";
inline constexpr const char* kRequestingGauges = "Requesting instrument real-time data...";
inline constexpr const char* kNoInstrumentResponse = "No response from instrument!";
inline constexpr const char* kNotInRun = "(not in Run)";
inline constexpr const char* kOffLine = " (off-line)";
inline constexpr const char* kPhase2DisplayName = "Sabrevane VQK500 Phase II";
inline constexpr int kVertEchoHelpId = 40100;

// "P203" for the Phase II model, else "P911".
std::string MaParameterName(const std::string& product_display_name);

// The value text of a parameter at (point, mark 1) read as a number; nothing
// when the parameter is missing or the text is not a number.
std::optional<double> ParameterNumber(const Definitions& defs, const std::string& name, int point);

struct GaugeUpdate {
    bool maExists = false;            // the mA parameter is defined
    std::optional<double> maPointer;  // new pointer value, when numeric
    std::uint32_t maColour = kGaugeRed;
    std::string maCaption;
    std::optional<double> tankBar;    // new bar value, when both distances are non-zero
};

// The gauge update for a point: the mA pointer, its colour and caption by
// the on-line state and mode, and the tank bar as the percent of the Empty
// distance (P006) left above the measured distance (P923); not clamped.
GaugeUpdate ComputeGauges(const Definitions& defs, int point, const std::string& product_display_name,
                          bool online, std::int16_t run_cal_mode);

// The refresh tick's counters.
struct RefreshCounters {
    std::int16_t gauge_ticks = 0;
    std::int16_t redraw_countdown = 0;

    // Gauge step: true when this tick is a poll tick (the counter then
    // restarts at 5 once the caller has polled); otherwise counts down.
    bool gaugeDue() const { return gauge_ticks == 0; }
    void gaugeDone() { gauge_ticks = 5; }
    void gaugeSkip() { --gauge_ticks; }
    // Redraw step: true on the tick at which the countdown reaches 0.
    bool redrawStep();
};

// The interval test of one timed-cycle step at now (seconds since
// midnight): past midnight the time runs on by a day; strictly more than the
// interval must have passed. When due, lasttime becomes now.
bool TimedMeasurementDue(double now, TIMEDMEASUREINFO& tm);

// The four models that warn about peripheral communications before a timed
// measurement.
bool WarnsAboutP740(const std::string& inst_product_name);
std::string P740Warning(const std::string& inst_product_name);
std::string TimedCompleteMessage(std::int32_t count);
std::string TimedStopQuestion(std::int32_t samples, std::int32_t count);

// Twips (1/1440 inch) to the window's pixels at 96 dots per inch.
inline int Px(int twips) { return (twips + 7) / 15; }

} // namespace kv::echo
