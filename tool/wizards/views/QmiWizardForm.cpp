/*
 * Builds the seventeen pages of the mass wizard, for belt scales and solids flowmeters, and keeps
 * them in step with QmiWizard. Each list and box is bound to its model field as it is created; the
 * binding carries user input to the model and also registers the pair, which refresh() later walks
 * to copy the model back. InitWizard() must run before the painter is set up, because the page
 * order and the visibility of some notes are read from the model. As in the level wizard, a closed
 * model makes refresh() end the form.
 */
#include "views/QmiWizardForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Windows1252.h"

namespace kv::wizards {

wizQmiQS::wizQmiQS(const WizardContext& ctx, QWidget* owner) : WizardForm(ctx, owner), model_(ctx, walk_) {
    module_ = "WizQmiQS";
    build();
    // Runs after build() but before onChange is set, so nothing in this step can trigger refresh()
    // on a form without its frame. The walk, the note flags and the speed constant text are read
    // from the model only afterwards.
    model_.InitWizard();
    setUpPainter(model_.walk);
    buildFrame(false, "Quick Startup Wizard is sending parameters to instrument. Please wait !");
    // The mass wizard's progress area: 50 twips from the left, 1000 above the bottom.
    placeProgressArea(50, 1000);
    // These notes are settled once here and are not part of refresh(), so a later change of the
    // flags or of lblSpeedCons1 would not show.
    if (!model_.lblSpeedCons2Visible) lblSpeedCons_[2]->hide();
    if (!model_.lblTestLoadNoteVisible) lblTestLoad1_->hide();
    lblSpeedCons_[1]->setText(fromAnsi(model_.lblSpeedCons1));
    // Set once the widgets and the frame exist, and before load(), so changes made while loading
    // can be drawn.
    model_.onChange = [this] { refresh(); };
    model_.load();
    refresh();

    connect(btnNext_, &QPushButton::clicked, this, [this] { guarded("Sub btnNext_Click", [this] { model_.btnNext_Click(); }); });
    connect(btnBack_, &QPushButton::clicked, this, [this] { guarded("Sub btnBack_Click", [this] { model_.btnBack_Click(); }); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { guarded("Sub btnCancel_Click", [this] { model_.btnCancel_Click(); }); });
    connect(btnHelp_, &QPushButton::clicked, this, [this] { guarded("Sub btnHelp_Click", [this] { model_.btnHelp_Click(); }); });
    connect(optOffline_[1], &QRadioButton::toggled, this, [this](bool on) { model_.optOnline = on; });
}

// The callback holds this form, so it is dropped before the model is destroyed and can no longer
// lead to refresh().
wizQmiQS::~wizQmiQS() { model_.onChange = nullptr; }

// Ties a combo box to a model list in both directions. The address stored in lists_ and the
// reference in the handler must outlive the form's use of them, which holds for members of model_.
// Call it once per box: a second call would connect a second handler and sync the box twice.
// activated fires only for a user's choice, so filling the list from code does not come back here.
void wizQmiQS::bindList(QComboBox* box, WizList& list) {
    lists_.emplace_back(box, &list);
    connect(box, &QComboBox::activated, this, [this, &list](int i) {
        list.selected = i;
        refresh();
    });
}

// Ties an edit box to a model string under the same lifetime rule as bindList. Typing only stores
// the text, converted to the ANSI form the model uses; there is no refresh(), so other widgets do
// not follow until the next one. The object name lets a box be found by name from outside.
void wizQmiQS::bindBox(QLineEdit* box, std::string& text, const char* name) {
    box->setObjectName(QString::fromLatin1(name));
    boxes_.emplace_back(box, &text);
    connect(box, &QLineEdit::textChanged, this, [&text](const QString& t) { text = toAnsi(t); });
}

// Page numbers are identifiers, not the visiting order: the closing page is 8 although pages 9 to
// 17 come after it by number. The order comes from model_.walk.
void wizQmiQS::build() {
    buildWelcomePage();
    buildBeltScaleDesignPages();
    buildFinishPage();
    buildBeltScaleSetupPages();
    buildClockPages();
    buildFlowmeterPages();
}

// Page 1: what the wizard does and the connection mode.
void wizQmiQS::buildWelcomePage() {
    QVBoxLayout* p = addPage(1, "WELCOME", "Quick Start");
    addText(p, "The Quick Start Wizard guides you through the minimum parameters required to make an instrument "
               "operational.  ");
    addText(p, "See the instrument's manual for full parameter details.");
    addText(p, "Select the connection mode:");
    addConnectionChoice(p);
    addText(p, "Online help is available for each parameter, via positioning the mouse cursor over a parameter, or "
               "selecting a parameter and pressing [F1].");
}

// Pages 2-7: the belt scale's units, design rate and speed, speed
// constant, belt length and test load.
void wizQmiQS::buildBeltScaleDesignPages() {
    QmiWizard& m = model_;
    QVBoxLayout* p = addPage(2, "DESIGN RATE UNITS  -  P005", "Units");
    addText(p, "The selected units will be used for weight related parameter entry and display in this program, and "
               "on the instrument LCD:");
    // The assignment inside the call fills the member and passes the same pointer on, so the box
    // cannot be created without being bound. As in the level wizard, 1005 is 1000 plus the number
    // in P005.
    bindList(cmbUnits_ = addList(p, 1005), m.cmbUnits);

    p = addPage(3, "DESIGN RATE  -  P011", "Design Rate");
    addText(p, "Enter the design rate of material flow, for the belt scale, from the supplied design data sheet:");
    // The last argument of addBox receives the units label. refresh() writes to that label without
    // a null check, so a box whose units are listed there must pass its address.
    bindBox(txtDesignRate_ = addBox(p, "", 1011, true, &lblDRUnits_), m.txtDesignRate, "txtDesignRate");

    p = addPage(4, "DESIGN SPEED  -  P014", "Speed");
    addText(p, "Enter the design speed for the conveyor belt:");
    bindBox(txtDesignSpeed_ = addBox(p, "", 1014, true, &lblDSUnits_), m.txtDesignSpeed, "txtDesignSpeed");

    p = addPage(5, "SPEED CONSTANT  -  P015", "Speed Constant");
    lblSpeedCons_[0] = addText(p, "Enter the speed constant, from the supplied design data sheet:");
    bindBox(txtSpeedConstant_ = addBox(p, "", 1015, true, &lblSCUnits_), m.txtSpeedConstant, "txtSpeedConstant");
    // This text is only a starting value; the constructor replaces it with the model's
    // lblSpeedCons1 after InitWizard(). The note after it is hidden when the model says so.
    lblSpeedCons_[1] = addText(p, QmiWizard::kSpeedCons1VA100);
    lblSpeedCons_[2] = addText(p,
                               "If speed sensor Pulses per Revolution and Pulley Circumference are to be entered, "
                               "click [Next] to ignore this parameter (enter the data in the Calibration tab of "
                               "Instrument Parameters Display/Edit).");

    p = addPage(6, "BELT LENGTH  -  P016", "Belt");
    addText(p, "Please enter the length of the conveyor belt (one belt revolution):");
    bindBox(txtBeltLength_ = addBox(p, "", 1016, true, &lblBLUnits_), m.txtBeltLength, "txtBeltLength");

    p = addPage(7, "TEST LOAD  -  P017", "Test Load");
    addText(p, "Enter the load to be referenced when performing a span:");
    bindBox(txtTestLoad_ = addBox(p, "", 1017, true, &lblTLUnits_), m.txtTestLoad, "txtTestLoad");
    // Kept in a member because the constructor hides it when lblTestLoadNoteVisible is false.
    lblTestLoad1_ = addText(p,
                            "If E-cal was selected for your Test Reference (P002), click [Next] to ignore this "
                            "parameter.  Enter the appropriate information in the E-cal tab of the Instrument "
                            "Display/Edit window.");
}

// Page 8: what to do once the wizard is done.
void wizQmiQS::buildFinishPage() {
    QVBoxLayout* p = addPage(8, "CONGRATULATIONS!", "Done");
    addText(p, "All of the basic parameters for instrument operation are now setup.  Your next step depends on your "
               "connection mode:");
    addText(p, "Offline - adjust any other required parameters, and save parameters to a file.");
    addText(p, "Online - test the instrument's operation and change any required parameters.");
    addText(p, "To change parameters, use the Instrument Parameters Display / Edit window.");
}

// Pages 9-11: the belt scale's test reference, load cells and system of
// measurement.
void wizQmiQS::buildBeltScaleSetupPages() {
    // These pages use the belt scale's own fields for P002 and P003. The flowmeter pages repeat
    // both parameters with separate lists, so a change to one set does not carry over to the
    // other.
    QmiWizard& m = model_;
    QVBoxLayout* p = addPage(9, "TEST REFERENCE  -  P002", "Test Reference");
    addText(p, "Select the type of reference used to represent a material load:");
    bindList(cmbTstRefSel_ = addList(p, 1002), m.cmbTstRefSel);
    addText(p, "If E-cal selected, then the E-cal parameters must be entered via the E-cal tab of the Instrument "
               "Parameters Display/Edit window, when you have completed this wizard.");

    p = addPage(10, "NUMBER OF LOAD CELLS  -  P003", "Load Cells");
    addText(p, "Tolvane belt scales are available in models of one, two or four load cell design.");
    addText(p, "Select the number of load cells corresponding to the belt scale connected:");
    bindList(cmbNrLoadCells_ = addList(p, 1003), m.cmbNrLoadCells);

    p = addPage(11, "RATE MEASUREMENT SYSTEM", "");
    addText(p, "P004");
    addText(p, "Select the system of measurement to be used:");
    bindList(cmbRateMsmSys_ = addList(p, 1004), m.cmbRateMsmSys);
    // Only the picture is hidden, and for every instrument. The page and its list stay built and
    // bound, so cmbRateMsmSys is still kept in sync.
    picture(11)->hide();
}

// Pages 12-13: the instrument's date and time.
void wizQmiQS::buildClockPages() {
    // Date and time travel as plain text: the form does not check the format shown in the prompt,
    // so 14-05-30 reaches the model exactly as typed. These boxes have no units, hence the null
    // label pointer.
    QmiWizard& m = model_;
    QVBoxLayout* p = addPage(12, "DATE  -  P008", "Date");
    addText(p, "Enter the current date, in mm-dd-yyyy format:");
    bindBox(txtDate_ = addBox(p, "", 1008, false, nullptr), m.txtDate, "txtDate");

    p = addPage(13, "TIME  -  P009", "Time");
    addText(p, "Enter the current time, in hh-mm-ss format:");
    bindBox(txtTime_ = addBox(p, "", 1009, false, nullptr), m.txtTime, "txtTime");
}

// Pages 14-17: the solids flowmeter's load cells, test reference, design
// rate and test rate.
void wizQmiQS::buildFlowmeterPages() {
    // The parameters match earlier pages but have their own widgets and model fields: P003 is on
    // pages 10 and 14, P002 on 9 and 15, P011 on 3 and 16, P017 on 7 and 17. Unlike the belt scale
    // pages, these pass 0 instead of 1000 plus the P number.
    QmiWizard& m = model_;
    QVBoxLayout* p = addPage(14, "NUMBER OF LOAD CELLS - P003", "Load Cells");
    addText(p, "Tolvane solids flowmeters are available in models of one or two load cell design, or with an LVDT "
               "sensor.");
    addText(p, "Select the number if load cells corresonding to the solids flowmeter.  For an LVDT sensor, select "
               "one load cell.");
    bindList(cmbNRLoadCellsZN_ = addList(p, 0), m.cmbNRLoadCellsZN);

    p = addPage(15, "TEST REFERENCE - P002", "Test Reference");
    addText(p, "Select the type of reference used to represent a material load.");
    bindList(cmbTstRefSelZN_ = addList(p, 0), m.cmbTstRefSelZN);
    addText(p, "If E-cal selected, then the E-cal parameters must be entered via the E-cal tab if the Instrument "
               "Parameters Display/Edit window, when you have completed this wizard.");

    p = addPage(16, "DESIGN RATE - P011", "Design Rate");
    addText(p, "Enter the design rate of material flow, for the solids flowmeter. from the supplied data sheet.");
    bindBox(txtDesignRateZN_ = addBox(p, "", 0, false, &lblDRUnitsZN_), m.txtDesignRateZN, "txtDesignRateZN");

    p = addPage(17, "TEST RATE - P017", "Test Rate");
    addText(p, "Enter the test rate to be referenced when performing a span:");
    bindBox(txtTestRateZN_ = addBox(p, "", 0, false, &lblTRUnitsZN_), m.txtTestRateZN, "txtTestRateZN");
    addText(p, "If E-cal was selected for your Test Reference (P002) click [Next] to ignore ths parameter.  Enter "
               "the appropriate information in the E-cal tab of the Instrument Display/Edit window.");
}

void wizQmiQS::refresh() {
    const QmiWizard& m = model_;
    // Covers just the pairs registered by bindList and bindBox; a widget created without them
    // would never show the model's value.
    for (auto& [box, list] : lists_) syncList(box, *list);
    for (auto& [box, text] : boxes_) syncBox(box, *text);
    {
        // Both buttons are blocked so that toggled does not write optOnline back. Both are also
        // set, because in an exclusive pair unchecking the chosen button has no effect; checking
        // the other one is what moves the choice.
        const QSignalBlocker b0(optOffline_[0]), b1(optOffline_[1]);
        optOffline_[1]->setChecked(m.optOnline);
        optOffline_[0]->setChecked(!m.optOnline);
    }
    // Rebuilt on each call because it holds pointers into this form and its model; a static table
    // would keep those of the first form.
    const std::pair<QLabel*, const std::string*> labels[] = {
        {lblDRUnits_, &m.lblDRUnits},     {lblDSUnits_, &m.lblDSUnits},    {lblSCUnits_, &m.lblSCUnits},
        {lblBLUnits_, &m.lblBLUnits},     {lblTLUnits_, &m.lblTLUnits},    {lblDRUnitsZN_, &m.lblDRUnitsZN},
        {lblTRUnitsZN_, &m.lblTRUnitsZN}};
    for (const auto& [label, text] : labels) label->setText(fromAnsi(*text));
    // Must come before the reset below, since m is model_ under another name and would otherwise
    // already read false.
    syncFrame(m.nextEnabled, m.backEnabled, m.cancelEnabled, m.cancelCaption, m.focusCancel, m.progress,
              m.sendingPanelVisible);
    model_.focusCancel = false;  // the focus moves once, not on every refresh
    // Last step, so that the closing state has been shown before the form ends.
    finishIfClosed(m.closed);
}

} // namespace kv::wizards
