#pragma once
// The quick-start wizards' entry point for the program.
//
// The main window runs the wizard (mass-integration family: product_type
// "QMI") at the end of its load when "Run Quick Start Wizard on startup" was
// ticked, and for the tool "mnuQuickStartWiz" (after showing the parameter
// editor); the call returns when the wizard has closed. The wizard reaches
// the program, the link and the parameter editor only through the
// WizardHost of its context.
#include "WizardSupport.h"

class QWidget;

namespace kv::wizards {

// Shows the wizard of the family (wizQmiQS for the mass-integration family,
// wizLevelQS otherwise) modally with owner as its owner.
void RunQuickStartWizard(bool massIntegration, QWidget* owner, const WizardContext& ctx);

} // namespace kv::wizards
