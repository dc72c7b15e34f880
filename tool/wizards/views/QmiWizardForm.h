#pragma once
// wizQmiQS: the quick-start wizard of the mass-integration family (belt-scale
// integrators VA100 and RI500, solids-flowmeter integrator ZA500): seventeen
// pages of which each model walks its own subset. The logic is QmiWizard;
// this form shows its state and feeds the user's input back to it.
#include "QmiWizardModel.h"
#include "views/WizardForm.h"

namespace kv::wizards {

class wizQmiQS final : public WizardForm {
    Q_OBJECT
public:
    // Builds the form and runs its load (the model's walk, the painter).
    wizQmiQS(const WizardContext& ctx, QWidget* owner = nullptr);
    ~wizQmiQS() override;

    QmiWizard& model() { return model_; }
    QComboBox* cmbUnits() const { return cmbUnits_; }
    QComboBox* cmbRateMsmSys() const { return cmbRateMsmSys_; }
    QLineEdit* txtDesignRate() const { return txtDesignRate_; }
    QLineEdit* txtDesignRateZN() const { return txtDesignRateZN_; }
    QLabel* lblDRUnits() const { return lblDRUnits_; }

    void refresh();

protected:
    void unloadModel() override { model_.unload(); }

private:
    // The seventeen pages, in page order.
    void build();
    void buildWelcomePage();
    void buildBeltScaleDesignPages();
    void buildFinishPage();
    void buildBeltScaleSetupPages();
    void buildClockPages();
    void buildFlowmeterPages();
    void bindList(QComboBox* box, WizList& list);
    // A box named as its control, showing and taking the model's text.
    void bindBox(QLineEdit* box, std::string& text, const char* name);

    QmiWizard model_;
    QComboBox *cmbUnits_ = nullptr, *cmbTstRefSel_ = nullptr, *cmbNrLoadCells_ = nullptr,
              *cmbRateMsmSys_ = nullptr, *cmbNRLoadCellsZN_ = nullptr, *cmbTstRefSelZN_ = nullptr;
    QLineEdit *txtDesignRate_ = nullptr, *txtDesignSpeed_ = nullptr, *txtSpeedConstant_ = nullptr,
              *txtBeltLength_ = nullptr, *txtTestLoad_ = nullptr, *txtDate_ = nullptr, *txtTime_ = nullptr,
              *txtDesignRateZN_ = nullptr, *txtTestRateZN_ = nullptr;
    QLabel *lblDRUnits_ = nullptr, *lblDSUnits_ = nullptr, *lblSCUnits_ = nullptr, *lblBLUnits_ = nullptr,
           *lblTLUnits_ = nullptr, *lblDRUnitsZN_ = nullptr, *lblTRUnitsZN_ = nullptr;
    QLabel* lblSpeedCons_[3] = {nullptr, nullptr, nullptr};
    QLabel* lblTestLoad1_ = nullptr;
    std::vector<std::pair<QComboBox*, WizList*>> lists_;
    std::vector<std::pair<QLineEdit*, std::string*>> boxes_;
};

} // namespace kv::wizards
