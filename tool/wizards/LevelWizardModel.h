#pragma once
// The level quick-start wizard without its widgets: the ten pages' controls
// as plain state, the load with the product variants, the option lists, the
// page checks with the transducer limits, the conversion of the two typed
// distances when the units change, and the commit into the parameter table
// with the re-scaling of every distance and speed value. The form
// (LevelWizardForm.h) mirrors this state into its widgets and feeds user input back.
#include <functional>
#include <string>

#include "WizardSupport.h"

namespace kv::wizards {

// ---- distance texts ----

// Display formats of an accepted distance, chosen by the entered value.
enum class DistanceFormat { Thousands, Hundreds, Tens, Units, Negative };
DistanceFormat DistanceFormatFor(float v);
// The value in the format: at least 4/3/2/1/0 whole digits (leading zeros),
// 0/1/2/3/4 decimals, the user's separator; the negative format drops a
// whole part of 0 ("-.5000").
std::string FormatDistance(double v, DistanceFormat f, const DecimalSeparator& decsep);
// Factor of the typed-distance conversion between units positions 0..4
// (m, cm, mm, ft, in); nullopt for equal positions or one outside 0..4.
std::optional<float> DistanceFactor(int fromPosition, int toPosition);
// Factor from metres to the units at a position (1 for m and any other).
double LimitScale(int position);

class LevelWizard : public WizardModelBase {
public:
    static constexpr int kPages = 10;
    enum Page { Welcome = 1, Units, Point, Operation, Material, Response, Transducer, Empty, Span, Congrats };

    static constexpr const char* kNotANumber = "Entry must be a number.";
    static constexpr const char* kTransducerNotFound = "Transducer not found in database; no validation will occur!";
    static constexpr const char* kStillEnter = "Do you still want to enter this distance?";
    static constexpr const char* kBelowBlanking =
        "Empty distance entered is less than the blanking distance for the transducer.";
    static constexpr const char* kSpanAbove = "Span value is above the transducer.";
    static constexpr const char* kSpanInBlanking = "Span is within the blanking zone for this transducer.";
    static constexpr const char* kContinueTitle = "Continue with a different point?";
    static constexpr const char* kContinueText =
        "Your new settings have been successfully applied!\r\n"
        "Would you like to continue, by configuring a different measuring point?";
    static constexpr const char* kAppliedText = "Your new settings have been succesfully applied!";

    LevelWizard(WizardContext ctx, WizardPages& pages);

    // ---- controls (what the form shows) ----
    WizList cmbUnits, cmbPoint, cmbOperation, cmbMaterial, cmbResponse, cmbTransducer;
    std::string txtEmpty = "0.0";
    std::string txtSpan = "0.0";
    std::string tipEmpty, tipSpan;
    bool optOnline = false;  // optOffline(1) selected; optOffline(0) otherwise
    std::string lblEmptyUnits = "units";
    std::string lblSpanUnits;
    std::string lblEmptyforSpan = "Empty";
    std::string lblPointNr = "Point 1";
    bool pointIndicatorVisible = false;

    // Product variants (set by load()).
    bool radar = false;
    bool rht300 = false;
    bool hoskeld = false;

    // ---- form state ----
    bool moving_forward = true;
    int last_units_index = -1;
    std::string max_distance;
    std::string blanking_distance;

    // ---- operations ----
    void load();
    void loadOptions();
    void InitWizControls(int ipoint);
    bool InitWizUnits();
    void SetUnitsLabels();
    // A user's (or program's) choice in the point / units list.
    void selectPoint(int position);
    void selectUnits(int position);
    void cmbPoint_Click();
    void cmbUnits_Click();
    // The boxes' text changed (typed or set by program).
    void setEmptyText(const std::string& text);
    void setSpanText(const std::string& text);

    bool Wiz1ValidatePage();
    bool getTransducerInfo();
    void convert(int newUnits, int oldUnits);
    void AutomaticConversion();
    void ShowCurrentPoint() { pointIndicatorVisible = true; }
    void HideCurrentPoint() { pointIndicatorVisible = false; }

    void btnNext_Click();
    void btnBack_Click();
    // At the point chosen on the point page.
    void CommitChangesToMemory() override;
    // Unload: window_flags(9) cleared, the general help file in effect.

    int point() const { return cmbPoint.selected + 1; }
    int page() const { return pages_.index(); }

private:
    int param(const char* name) const;
    const std::string& stored(int idyna, int point, int mark) const;
    bool limitsAvailable() const;
    bool checkEmpty();
    bool checkSpan();
    void finishState();
    // Finish sends the chosen point's page.
    int pointToSend() const override;
    // Finish: with several points the offer to configure another one, else
    // "Your new settings have been succesfully applied!"; then the full
    // read-back.
    void finished(bool sent) override;

};

} // namespace kv::wizards
