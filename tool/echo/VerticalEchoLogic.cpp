/*
 * Turns the texts of the parameter table into gauge readings and holds the timing and wording
 * rules of the vertical echo window. ComputeGauges picks the mA parameter by product name and
 * reads it and two distances through ParameterNumber; an empty optional in its result means there
 * is no new value to show. The two timing steps change the state they are called on, so asking
 * twice is not the same as asking once.
 */
#include "VerticalEchoLogic.h"

#include "EchoProcessing.h"

namespace kv::echo {

std::string MaParameterName(const std::string& product_display_name) {
    return product_display_name == kPhase2DisplayName ? "P203" : "P911";
}

std::optional<double> ParameterNumber(const Definitions& defs, const std::string& name, int point) {
    const int i = defs.getdynactlbyname(name);
    // Index 0 or below means the name is not in the table, so dc must not be read with it.
    if (i <= 0) return std::nullopt;
    const std::string sep = defs.decsep.win_dec_separator.empty() ? "." : defs.decsep.win_dec_separator;
    double v = 0;
    if (!ReadTagNumber(defs.dc[i].values.get(point, 1), sep, v)) return std::nullopt;
    return v;
}

GaugeUpdate ComputeGauges(const Definitions& defs, int point, const std::string& product_display_name,
                          bool online, std::int16_t run_cal_mode) {
    GaugeUpdate g;
    const std::string ma = MaParameterName(product_display_name);
    g.maExists = defs.getdynactlbyname(ma) > 0;
    if (g.maExists) g.maPointer = ParameterNumber(defs, ma, point);
    // The pointer above is read whatever the link state; mode and link decide just the colour and
    // caption.
    if (online && run_cal_mode == 0) {
        g.maColour = kGaugeGreen;
    } else {
        g.maColour = kGaugeRed;
        g.maCaption = online ? kNotInRun : kOffLine;
    }
    const double empty = ParameterNumber(defs, "P006", point).value_or(0);
    const double distance = ParameterNumber(defs, "P923", point).value_or(0);
    // An Empty distance of 10 and a measured 2.5 give 75. A missing value was turned into 0 above,
    // so it leaves the bar unset too and never divides by zero.
    if (empty != 0 && distance != 0) g.tankBar = (empty - distance) * 100 / empty;
    return g;
}

bool RefreshCounters::redrawStep() {
    // A finished countdown stays at 0 and does not fire again; one set to 2 fires on the second
    // call.
    if (redraw_countdown < 1) return false;
    --redraw_countdown;
    return redraw_countdown == 0;
}

bool TimedMeasurementDue(double now, TIMEDMEASUREINFO& tm) {
    // With lasttime 86390 and now 20, later is 86420 and 30 seconds have passed.
    const double later = now < tm.lasttime ? now + 86400 : now;
    if (!(later - tm.lasttime > tm.interval)) return false;
    tm.lasttime = static_cast<float>(now);
    return true;
}

bool WarnsAboutP740(const std::string& p) {
    return p == "NWB" || p == "KRQ PLUS" || p == "MVT PLUS" || p == "RHT 300";
}

std::string P740Warning(const std::string& inst_product_name) {
    const std::string dot = "\xB7";  // middle dot, Windows-1252
    return "When using the Timed Measure feature with the " + inst_product_name + ", please \r\n" +
           "ensure that P740 (Peripheral Communications) has been set to 'off'.\r\n\r\n" +
           "Do you wish to continue?\r\n\r\n" + dot + "To proceed with Timed Measure, click Yes.\r\n" + dot +
           "To view or change the value of P740, click No\r\n" + dot + "To close this window, click Cancel";
}

std::string TimedCompleteMessage(std::int32_t count) {
    return "Timed 'Measure' operation complete - " + std::to_string(count) + " samples were collected.";
}

std::string TimedStopQuestion(std::int32_t samples, std::int32_t count) {
    return "You requested " + std::to_string(samples) + " 'measure' cycles, but only " + std::to_string(count) +
           " have been completed!\r\nDo you still want to turn off 'Timed Measure'?";
}

} // namespace kv::echo
