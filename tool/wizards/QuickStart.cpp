/*
 * Opens the wizard dialog that fits the product family and forwards the wizards' editor requests
 * to the parameter editor window. The host keeps no state of its own beyond the reference to that
 * window, which must therefore outlive it.
 */
#include "QuickStart.h"

#include <QLabel>

#include "Windows1252.h"
#include "views/Params.h"
#include "views/LevelWizardForm.h"
#include "views/QmiWizardForm.h"

namespace kv::wizards {

void RunQuickStartWizard(bool massIntegration, QWidget* owner, const WizardContext& ctx) {
    if (massIntegration) {
        wizQmiQS form(ctx, owner);
        // exec() blocks until the dialog closes, so the form can live on the stack.
        form.exec();
    } else {
        wizLevelQS form(ctx, owner);
        form.exec();
    }
}

void EditorWizardHost::setParamsChanged(bool on) { editor_.flags().params_changed = on; }
void EditorWizardHost::setBuildingPage(bool on) { editor_.flags().building_page = on; }
void EditorWizardHost::showFrame(const std::string& frameName) { editor_.ShowFrame(frameName); }
void EditorWizardHost::showPoint(int idyna, int point) { editor_.ShowPoint(idyna, point); }
void EditorWizardHost::updateGlobalUnits(int unitsCode) { editor_.UpdateGlobalUnits(unitsCode); }
std::string EditorWizardHost::curUnits() const { return editor_.curUnits(); }
void EditorWizardHost::setPrevUnits(const std::string& units) { editor_.flags().prev_units = units; }

// An index outside the table is ignored. The label number is looked up on each call because 0
// marks a parameter without a label at present; fromAnsi converts the text for Qt.
void EditorWizardHost::setUnitsLabel(int idyna, const std::string& units) {
    const Definitions& defs = editor_.defs();
    if (!defs.dc.valid(idyna)) return;
    const int n = defs.dc[idyna].lblUnits;
    if (n == 0) return;  // not on the page shown
    if (QLabel* l = editor_.lblUnits(n)) l->setText(fromAnsi(units));
}

void EditorWizardHost::updateControls() { editor_.UpdateControls(); }

} // namespace kv::wizards
