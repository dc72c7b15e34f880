#include "ProductOptionsService.h"

#include "ToolStates.h"

namespace kv::shell {

bool ToolsOptionsShellView::isOnline() const { return tools_.checked("mnuLive"); }

void ToolsOptionsShellView::setModulesAndFeaturesEnabled(bool enabled) {
    tools_.setEnabled("mnuModulesAndFeatures", enabled);
}

ProductOptionsService::ProductOptionsService(kv::Definitions& defs, ToolStateModel& tools)
    : view_(tools), controller_(defs) {
    controller_.setShell(&view_);
}

ProductOptionsService::~ProductOptionsService() {
    controller_.setFeaturesDialog(nullptr);
    controller_.setQuinmarkDialog(nullptr);
}

void ProductOptionsService::attachDialogs(QWidget* owner, std::function<void(int)> help) {
    featuresHolder_ = std::make_unique<kv::FeaturesDialogHolder>(owner, std::move(help));
    quinHolder_ = std::make_unique<kv::QuinmarkDialogHolder>(owner);
    controller_.setFeaturesDialog(featuresHolder_.get());
    controller_.setQuinmarkDialog(quinHolder_.get());
}

} // namespace kv::shell
