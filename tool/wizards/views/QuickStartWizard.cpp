/*
 * Builds the chosen family's dialog on the stack and runs it modally, so the form is destroyed
 * before the call returns.
 */
#include "views/QuickStartWizard.h"

#include "views/LevelWizardForm.h"
#include "views/QmiWizardForm.h"

namespace kv::wizards {

void RunQuickStartWizard(bool massIntegration, QWidget* owner, const WizardContext& ctx) {
    if (massIntegration) {
        wizQmiQS form(ctx, owner);
        form.exec();
    } else {
        wizLevelQS form(ctx, owner);
        form.exec();
    }
}

} // namespace kv::wizards
