#pragma once
// The mass-integration quick-start wizard without its widgets: the model's
// walk through the seventeen pages and its step variables, the option lists
// and boxes filled from the parameter table, the unit labels, the checks on
// Next, and the commit of the values at point 1, mark 1. The form
// (QmiWizardForm.h) mirrors this state into its widgets.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "WizardSupport.h"

namespace kv::wizards {

enum class QmiLayout { VA100, RI500, ZA500 };
// "RI500" and "ZA500" exactly; every other name walks the VA100 layout.
QmiLayout QmiLayoutFor(const std::string& product_name);
// Page numbers (1..17) in walk order.
std::vector<int> QmiWalk(QmiLayout layout);

// Step of each page that can stand in a walk; 0 when the model does not walk it.
struct QmiSteps {
    int stepWelcome = 0, stepTestRef = 0, stepTestRefZN = 0, stepLoadCells = 0, stepLoadCellsZN = 0,
        stepRateSystem = 0, stepUnits = 0, stepDesignRate = 0, stepDesignRateZN = 0, stepDesignSpeed = 0,
        stepSpeedConstant = 0, stepBeltLength = 0, stepTestLoad = 0, stepTestRateZN = 0, stepCongrats = 0;
};
QmiSteps QmiStepsFor(QmiLayout layout);

inline constexpr int kImperialLabels = 1002;
inline constexpr int kMetricLabels = 1001;

class QmiWizard : public WizardModelBase {
public:
    static constexpr int kPages = 17;
    static constexpr const char* kImperialOnly = "Selection only allowed for imperial system!";
    static constexpr const char* kSentText = "Your changes have been succesfuly sent to the instrument.";
    static constexpr const char* kLocalText = "Your changes have been applied locally.";
    static constexpr const char* kSpeedCons1VA100 =
        "If the speed input is wired for constant speed (terminals 5/6 jumpered), click [Next] to ignore this "
        "parameter.";
    static constexpr const char* kSpeedCons1RI500 =
        "If the speed input is wired for constant speed (terminals 17/18 jumpered), click [Next] to ignore this "
        "parameter.";

    QmiWizard(WizardContext ctx, WizardPages& pages);

    // ---- controls ----
    WizList cmbUnits, cmbTstRefSel, cmbNrLoadCells, cmbTstRefSelZN, cmbNRLoadCellsZN, cmbRateMsmSys;
    std::string txtDesignRate, txtDesignRateZN, txtDesignSpeed, txtSpeedConstant, txtBeltLength, txtTestLoad,
        txtTestRateZN, txtDate, txtTime;
    std::string lblDRUnits, lblDSUnits, lblSCUnits, lblBLUnits, lblTLUnits, lblDRUnitsZN, lblTRUnitsZN;
    std::string lblSpeedCons1 = kSpeedCons1VA100;
    bool lblSpeedCons2Visible = true;
    bool lblTestLoadNoteVisible = true;
    bool optOnline = false;
    QmiLayout layout = QmiLayout::VA100;
    QmiSteps steps;
    std::vector<int> walk;  // page numbers in walk order

    // The model's walk and text changes (the form registers walk pages with
    // the painter in this order), then the load's own steps.
    void InitWizard();
    void load();
    void loadOptions();
    void SetUnitLabels(int iunitstype);
    bool Wiz1ValidatePage();

    void btnNext_Click();
    void btnBack_Click();
    // At point 1, mark 1.
    void CommitChangesToMemory() override;

    int page() const;  // the page (1..17) of the step shown

private:
    int param(const char* name) const;
    void fillList(WizList& list, const char* name);
    void fillBox(std::string& box, const char* name);
    void loadRI500Options();
    void loadZA500Options();
    // Finish: "Your changes have been succesfuly sent to the instrument."
    // and the full read-back, or "Your changes have been applied locally.".
    void finished(bool sent) override;

};

} // namespace kv::wizards
