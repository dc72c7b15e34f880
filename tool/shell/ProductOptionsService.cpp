/*
 * Connects the options controller to the main window's tool states, the link and two dialog
 * holders. The dialogs take part only after attachDialogs has been called.
 */
#include "ProductOptionsService.h"

#include "ToolStates.h"

#include "ServiceLink.h"

namespace kv::shell {

bool ToolsOptionsShellView::isOnline() const { return link_.isOnline(); }

void ToolsOptionsShellView::setModulesAndFeaturesEnabled(bool enabled) {
    tools_.setEnabled("mnuModulesAndFeatures", enabled);
}

ProductOptionsService::ProductOptionsService(kv::Definitions& defs, ToolStateModel& tools,
                                             const kv::ServiceLink& link)
    : view_(tools, link), controller_(defs) {
    controller_.setShell(&view_);
}

ProductOptionsService::~ProductOptionsService() {
    // The holders are declared after the controller and so are destroyed before it; clearing its
    // pointers first keeps it from holding dangling ones.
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
