/*
 * Puts the level wizard's pages on screen and ties them to the model in both directions: widget
 * signals write the user's input into the model, and refresh() copies the model's state back to
 * the widgets. The constructor depends on its order: widgets first, then the model's callback and
 * load, then the wording for the instrument variant, and most signal connections last. Later
 * changes reach refresh() through onChange or directly from the list and box handlers. When the
 * model reports itself closed, refresh() also ends the form.
 */
#include "views/LevelWizardForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Windows1252.h"

namespace kv::wizards {

namespace {
const char* const kWelcome1 =
    "The Quick Start Wizard guides you through the minimum parameters required to make an instrument operational.  ";
const char* const kWelcome2 = "See the instrument's manual for full parameter details.";
const char* const kWelcome3 = "Select the connection mode:";
const char* const kWelcome4 =
    "Online help is available for each parameter, via positioning the mouse cursor over a parameter, or selecting "
    "a parameter and pressing [F1].";

// Finds a page's heading by its object name, starting from the page widget that owns the layout.
// applyVariants() uses the results without a null check, so each page asked for here must hold a
// QLabel named "title".
QLabel* titleOf(QVBoxLayout* layout) { return layout->parentWidget()->findChild<QLabel*>("title"); }
} // namespace

wizLevelQS::wizLevelQS(const WizardContext& ctx, QWidget* owner)
    : WizardForm(ctx, owner), model_(ctx, walk_) {
    module_ = "WizLevelQS";
    build();
    // The painter gets the pages in plain number order, 1 up to kPages. wizQmiQS differs here: its
    // order comes from the model.
    std::vector<int> walk;
    for (int n = 1; n <= LevelWizard::kPages; ++n) walk.push_back(n);
    setUpPainter(walk);
    buildFrame(true, "Quick Start Wizard is sending parameters to instrument. Please wait !");
    // refresh() dereferences the widgets, so the callback may be set only after build() and
    // buildFrame(). It has to be in place before load() for changes made during loading to show.
    model_.onChange = [this] { refresh(); };
    model_.load();
    applyVariants();
    refresh();

    connect(btnNext_, &QPushButton::clicked, this, [this] { guarded("Sub btnNext_Click", [this] { model_.btnNext_Click(); }); });
    connect(btnBack_, &QPushButton::clicked, this, [this] { guarded("Sub btnBack_Click", [this] { model_.btnBack_Click(); }); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { guarded("Sub btnCancel_Click", [this] { model_.btnCancel_Click(); }); });
    connect(btnHelp_, &QPushButton::clicked, this, [this] { guarded("Sub btnHelp_Click", [this] { model_.btnHelp_Click(); }); });
    // Watching the second button is enough, since toggled reports both directions: true when it is
    // chosen, false when the first button takes over.
    connect(optOffline_[1], &QRadioButton::toggled, this, [this](bool on) { model_.optOnline = on; });
    // Units and point go through a model method instead of a bare index, so the model can react to
    // the choice before the form is redrawn.
    connect(cmbUnits_, &QComboBox::activated, this, [this](int i) {
        model_.selectUnits(i);
        refresh();
    });
    connect(cmbPoint_, &QComboBox::activated, this, [this](int i) {
        model_.selectPoint(i);
        refresh();
    });
    // For lists where the choice is just an index. The handler keeps a reference to the list,
    // which is valid because the lists are members of model_ and live as long as the form.
    auto plain = [this](QComboBox* box, WizList& list) {
        connect(box, &QComboBox::activated, this, [this, &list](int i) {
            list.selected = i;
            refresh();
        });
    };
    plain(cmbOperation_, model_.cmbOperation);
    plain(cmbMaterial_, model_.cmbMaterial);
    plain(cmbResponse_, model_.cmbResponse);
    plain(cmbTransducer_, model_.cmbTransducer);
    // Connected after the first refresh(), so the text that load() put in the boxes is not sent
    // back as if the user had typed it. From then on each edit updates the model and redraws the
    // form at once.
    connect(txtEmpty_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.setEmptyText(toAnsi(t));
        refresh();
    });
    connect(txtSpan_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.setSpanText(toAnsi(t));
        refresh();
    });
}

// The callback captured this form; clearing it keeps anything the model does during its own
// destruction from calling refresh() on a form being torn down.
wizLevelQS::~wizLevelQS() { model_.onChange = nullptr; }

// Page numbers are shared keys: applyVariants() passes the same numbers to picture(), so
// renumbering a page means changing both. The number given to addList and addBox is 1000 plus the
// P number in the heading, for example 1005 for P005, and 0 for the measurement point, which has
// no P number. Only widgets that change later are kept in members.
void wizLevelQS::build() {
    QVBoxLayout* p = addPage(1, "WELCOME", "Quick Start");
    addText(p, kWelcome1);
    addText(p, kWelcome2);
    addText(p, kWelcome3);
    addConnectionChoice(p);
    addText(p, kWelcome4);

    p = addPage(2, "UNITS  -  P005", "Units");
    addText(p, "Select the measurement units for all dimensions:");
    cmbUnits_ = addList(p, 1005);

    p = addPage(3, "MEASUREMENT POINT", "Point");
    addText(p, "Select the measurement point to configure:");
    cmbPoint_ = addList(p, 0);
    addText(p, "All following wizard panels will relate to this point.  Once all parameters are set you can select "
               "another point, or finish the wizard.");

    p = addPage(4, "OPERATION  -  P001", "Operation");
    addText(p, "Select the method of operation for the measurement point:");
    cmbOperation_ = addList(p, 1001);

    p = addPage(5, "MATERIAL  -  P002", "Material");
    lblMaterialTitle_ = titleOf(p);
    lblMaterialMsg1_ = addText(p, "Select the material type that the instrument measures:");
    cmbMaterial_ = addList(p, 1002);

    p = addPage(6, "MAX. PROCESS SPEED  -  P003", "Speed");
    addText(p, "Select the value  which is slightly faster than your process.");
    cmbResponse_ = addList(p, 1003);
    addText(p, "Slower settings provide more accuracy, while faster settings allow for faster material movement.");

    p = addPage(7, "TRANSDUCER  -  P004", "Transducer");
    lblTransducerTitle_ = titleOf(p);
    lblTransducerMsg1_ = addText(p, "Select the model of transducer used on the measurement point:");
    cmbTransducer_ = addList(p, 1004);

    p = addPage(8, "EMPTY DISTANCE  -  P006", "Empty");
    lblEmptyTitle_ = titleOf(p);
    lblEmptyMsg1_ = addText(p,
                            "Enter the distance from the the face of the transducer, to the process empty point "
                            "(usually the bottom of the vessel):");
    // addBox hands back the units label through its last argument, but not the caption. The
    // caption is therefore looked up by its text below, and changing "Empty =" in one place only
    // would leave lblEmpty1_ null.
    txtEmpty_ = addBox(p, "Empty =", 1006, true, &lblEmptyUnits_);
    txtEmpty_->setObjectName(QStringLiteral("txtEmpty"));
    // The caption "Empty =" is the first widget of the box's row.
    for (QLabel* l : p->parentWidget()->findChildren<QLabel*>())
        if (l->text() == QString::fromLatin1("Empty =")) lblEmpty1_ = l;

    p = addPage(9, "SPAN  -  P007", "Span");
    lblSpanMsg1_[0] = addText(p, "Enter the distance from the empty point (bottom of vessel), to the maximum material level.");
    lblSpanMsg1_[1] = addText(p,
                              "Many other parameters are calculated and  tracked as a % of span, even if they are "
                              "entered in units.  The values of these other parameters may change if the Span is "
                              "changed.");
    lblSpanMsg1_[2] = addText(p, "Ensure that the Span value is accurate for your installation.");
    txtSpan_ = addBox(p, "Span =", 1007, true, &lblSpanUnits_);
    txtSpan_->setObjectName(QStringLiteral("txtSpan"));
    lblEmptyforSpan_ = addText(p, "Empty");

    p = addPage(10, "CONGRATULATIONS!", "Done");
    addText(p, "All of the basic parameters for instrument operation are now setup.  Your next step depends on your "
               "connection mode:");
    addText(p, "Offline - adjust any other required parameters, and save parameters to a file.");
    addText(p, "Online - test the instrument's operation and change any required parameters.");
    addText(p, "To change parameters, use the Product Parameters Display / Edit.");
}

// Runs once, so a variant flag that changed later would not reach the captions. The three tests
// are independent, not alternatives: if two flags were set, the later block would win wherever
// both write, as with the symbol of picture 3.
void wizLevelQS::applyVariants() {
    if (model_.radar) {
        lblTransducerTitle_->setText(QString::fromLatin1("ANTENNA TYPE"));
        lblTransducerMsg1_->setText(
            QString::fromLatin1("Select the antenna type which is attached to the Radar instrument."));
        picture(7)->setSymbol(QString::fromLatin1("Antenna"));
    }
    if (model_.rht300) {
        picture(5)->hide();
        picture(3)->setSymbol(QString::fromLatin1("RHT 300 Point"));
    }
    if (model_.hoskeld) {
        lblMaterialTitle_->setText(QString::fromLatin1("SURFACE  -  P002"));
        lblMaterialMsg1_->setText(QString::fromLatin1("Select the type of surface on the reflecting crane."));
        lblEmptyTitle_->setText(QString::fromLatin1("MAXIMUM DISTANCE  -  P006"));
        lblEmptyMsg1_->setText(QString::fromLatin1("Enter the maximum distance between two cranes."));
        if (lblEmpty1_) lblEmpty1_->hide();
        picture(8)->setSymbol(QString::fromLatin1("Distance"));
        lblSpanMsg1_[0]->setText(QString::fromLatin1("Preset to the Maximum Distance (P006)."));
        lblSpanMsg1_[1]->setText(QString::fromLatin1("Enter a lower value if desired."));
        lblSpanMsg1_[2]->setText(QString::fromLatin1("If not high enough, enter a higher value for P006."));
        picture(9)->hide();
        picture(3)->setSymbol(QString::fromLatin1("Hoskeld Point"));
        for (int n : {4, 5, 6}) picture(n)->hide();
    }
    const std::string tip = model_.tipEmpty;
    txtEmpty_->setToolTip(fromAnsi(tip));
    txtSpan_->setToolTip(fromAnsi(model_.tipSpan));
}

void wizLevelQS::refresh() {
    const LevelWizard& m = model_;
    syncList(cmbUnits_, m.cmbUnits);
    syncList(cmbPoint_, m.cmbPoint);
    syncList(cmbOperation_, m.cmbOperation);
    syncList(cmbMaterial_, m.cmbMaterial);
    syncList(cmbResponse_, m.cmbResponse);
    syncList(cmbTransducer_, m.cmbTransducer);
    syncBox(txtEmpty_, m.txtEmpty);
    syncBox(txtSpan_, m.txtSpan);
    {
        // setChecked emits toggled, whose handler writes optOnline; blocking both buttons keeps
        // this a one-way copy from model to form.
        const QSignalBlocker b0(optOffline_[0]), b1(optOffline_[1]);
        optOffline_[1]->setChecked(m.optOnline);
        optOffline_[0]->setChecked(!m.optOnline);
    }
    lblEmptyUnits_->setText(fromAnsi(m.lblEmptyUnits));
    lblSpanUnits_->setText(fromAnsi(m.lblSpanUnits));
    lblEmptyforSpan_->setText(fromAnsi(m.lblEmptyforSpan));
    lblPointNr_->setText(fromAnsi(m.lblPointNr));
    lblPointNrCap_->setVisible(m.pointIndicatorVisible);
    lblPointNr_->setVisible(m.pointIndicatorVisible);
    // m refers to model_ itself, so focusCancel may be cleared only after syncFrame has read it.
    syncFrame(m.nextEnabled, m.backEnabled, m.cancelEnabled, m.cancelCaption, m.focusCancel, m.progress,
              m.sendingPanelVisible);
    model_.focusCancel = false;  // the focus moves once, not on every refresh
    // Kept last so that the final state is on the widgets before the form ends.
    finishIfClosed(m.closed);
}

} // namespace kv::wizards
