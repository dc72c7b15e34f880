#pragma once
// Entry points of the quick-start wizards for the main window, and the part
// of a WizardHost that the parameter editor window answers.
//
// The main window runs QuickStartLauncher::runQuickStart(product_type ==
// "QMI", itself) at the end of its load when "Run Quick Start Wizard on
// startup" was ticked, and for the tool "mnuQuickStartWiz" (after showing
// the parameter editor); the call returns when the wizard has closed.
#include <QWidget>

#include "WizardHost.h"
#include "WizardSupport.h"

namespace kv::editor {
class frmParams;
}

namespace kv::wizards {

// Shows the wizard of the family (wizQmiQS for the mass-integration family,
// wizLevelQS otherwise) modally with owner as its owner.
void RunQuickStartWizard(bool massIntegration, QWidget* owner, const WizardContext& ctx);

class QuickStartLauncher {
public:
    explicit QuickStartLauncher(WizardContext ctx) : ctx_(std::move(ctx)) {}
    void runQuickStart(bool massIntegration, QWidget* owner) { RunQuickStartWizard(massIntegration, owner, ctx_); }

private:
    WizardContext ctx_;
};

// The editor's half of a WizardHost, answered by the parameter editor
// window: page, point, units and flags. The main window, the link and the
// page transfer (refreshSendPage) are left to the subclass.
class EditorWizardHost : public WizardHost {
public:
    explicit EditorWizardHost(kv::editor::frmParams& editor) : editor_(editor) {}

    void setParamsChanged(bool on) override;
    void setBuildingPage(bool on) override;
    void showFrame(const std::string& frameName) override;
    void showPoint(int idyna, int point) override;
    void updateGlobalUnits(int unitsCode) override;
    std::string curUnits() const override;
    void setPrevUnits(const std::string& units) override;
    void setUnitsLabel(int idyna, const std::string& units) override;
    void updateControls() override;

protected:
    kv::editor::frmParams& editor_;
};

} // namespace kv::wizards
