#pragma once
// The product options of the environmental phase-II and Quinmark models as
// the main window's ProductOptions service: the options controller with the
// main window's tools as its shell view and the two modal dialogs, created
// at their first showing with the main window as owner.
#include "ShellServices.h"

#include "views/FeaturesDialog.h"
#include "ProductOptions.h"
#include "views/QuinmarkOptionsDialog.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace kv {
class ServiceLink;
}

namespace kv::shell {

class ToolStateModel;

// The main window as the options see it: the on-line state (the link's)
// and the "Modules and Features " tool.
class ToolsOptionsShellView final : public kv::OptionsShellView {
public:
    ToolsOptionsShellView(ToolStateModel& tools, const kv::ServiceLink& link) : tools_(tools), link_(link) {}
    bool isOnline() const override;
    void setModulesAndFeaturesEnabled(bool enabled) override;

private:
    ToolStateModel& tools_;
    const kv::ServiceLink& link_;
};

class ProductOptionsService final : public ProductOptions {
public:
    ProductOptionsService(kv::Definitions& defs, ToolStateModel& tools, const kv::ServiceLink& link);
    ~ProductOptionsService() override;

    // The model chosen in "Choose Instrument".
    void setProductDisplayName(const std::string& name) { controller_.setProductDisplayName(name); }
    // The dialogs, owned by the main window (created at their first
    // showing); help(contextId) serves the features dialog's Help button.
    void attachDialogs(QWidget* owner, std::function<void(int)> help);

    kv::ProductOptionsController& controller() { return controller_; }
    kv::FeaturesDialogHolder* featuresHolder() const { return featuresHolder_.get(); }

    void ShowFeaturesForRaradizForm() override { controller_.ShowFeaturesForRaradizForm(); }
    void ShowQuinFeaturesForRaradizForm() override { controller_.ShowQuinFeaturesForRaradizForm(); }
    void GetHardwareFeaturesForRaradiz() override { controller_.GetHardwareFeaturesForRaradiz(); }
    void GetQuinHardwareFeaturesForRaradiz() override { controller_.GetQuinHardwareFeaturesForRaradiz(); }

private:
    ToolsOptionsShellView view_;
    kv::ProductOptionsController controller_;
    std::unique_ptr<kv::FeaturesDialogHolder> featuresHolder_;
    std::unique_ptr<kv::QuinmarkDialogHolder> quinHolder_;
};

} // namespace kv::shell
