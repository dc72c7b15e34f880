#pragma once
// wizLevelQS: the quick-start wizard of the level instruments, a modal form
// of ten pages (welcome, units P005, measuring point, operation P001,
// material P002, maximum process speed P003, transducer P004, empty distance
// P006, span P007, congratulations). The logic is LevelWizard; this form
// shows its state and feeds the user's input back to it.
#include "LevelWizardModel.h"
#include "views/WizardForm.h"

namespace kv::wizards {

class wizLevelQS final : public WizardForm {
    Q_OBJECT
public:
    // Builds the form and runs its load (painter set-up, lists, variants).
    wizLevelQS(const WizardContext& ctx, QWidget* owner = nullptr);
    ~wizLevelQS() override;

    LevelWizard& model() { return model_; }

    QComboBox* cmbUnits() const { return cmbUnits_; }
    QComboBox* cmbPoint() const { return cmbPoint_; }
    QComboBox* cmbOperation() const { return cmbOperation_; }
    QComboBox* cmbMaterial() const { return cmbMaterial_; }
    QComboBox* cmbResponse() const { return cmbResponse_; }
    QComboBox* cmbTransducer() const { return cmbTransducer_; }
    QLineEdit* txtEmpty() const { return txtEmpty_; }
    QLineEdit* txtSpan() const { return txtSpan_; }
    QLabel* lblEmptyUnits() const { return lblEmptyUnits_; }
    QLabel* lblPointNr() const { return lblPointNr_; }

    // Mirrors the model into the widgets (run after every model step).
    void refresh();

protected:
    void unloadModel() override { model_.unload(); }

private:
    void build();
    void applyVariants();

    LevelWizard model_;
    QComboBox* cmbUnits_ = nullptr;
    QComboBox* cmbPoint_ = nullptr;
    QComboBox* cmbOperation_ = nullptr;
    QComboBox* cmbMaterial_ = nullptr;
    QComboBox* cmbResponse_ = nullptr;
    QComboBox* cmbTransducer_ = nullptr;
    QLineEdit* txtEmpty_ = nullptr;
    QLineEdit* txtSpan_ = nullptr;
    QLabel* lblEmptyUnits_ = nullptr;
    QLabel* lblSpanUnits_ = nullptr;
    QLabel* lblEmptyforSpan_ = nullptr;
    QLabel* lblEmpty1_ = nullptr;
    QLabel* lblMaterialTitle_ = nullptr;
    QLabel* lblMaterialMsg1_ = nullptr;
    QLabel* lblTransducerTitle_ = nullptr;
    QLabel* lblTransducerMsg1_ = nullptr;
    QLabel* lblEmptyTitle_ = nullptr;
    QLabel* lblEmptyMsg1_ = nullptr;
    QLabel* lblSpanMsg1_[3] = {nullptr, nullptr, nullptr};
};

} // namespace kv::wizards
