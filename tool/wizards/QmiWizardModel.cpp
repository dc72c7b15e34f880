/*
 * Drives the mass-integration setup from product name to stored values. InitWizard must run first:
 * the layout it picks fixes the order of pages, the step numbers that the checks compare against
 * and the boxes that are filled and read back. Leaving the welcome step loads the parameter table
 * into the lists and boxes, and each later Next goes through Wiz1ValidatePage before the step
 * changes. CommitChangesToMemory then writes the controls back to the same table, so the controls
 * are a working copy until that moment.
 */
#include "QmiWizardModel.h"

#include "PageRules.h"
#include "UserInteraction.h"

namespace kv::wizards {

QmiLayout QmiLayoutFor(const std::string& product_name) {
    if (product_name == "RI500") return QmiLayout::RI500;
    if (product_name == "ZA500") return QmiLayout::ZA500;
    return QmiLayout::VA100;
}

// The position in this list, counted from 1, is the step number, so it has to agree with
// QmiStepsFor. For RI500 the fifth entry is page 2, and stepUnits is 5 there. Moving a page means
// changing both functions.
std::vector<int> QmiWalk(QmiLayout layout) {
    switch (layout) {
    case QmiLayout::RI500: return {1, 9, 10, 11, 2, 3, 4, 5, 6, 7, 8};
    case QmiLayout::ZA500: return {1, 15, 14, 11, 2, 16, 17, 8};
    case QmiLayout::VA100: break;
    }
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

// A step left at 0 cannot match a page index of 1 or more, which lets Wiz1ValidatePage test for
// steps of every layout without asking which one is active.
QmiSteps QmiStepsFor(QmiLayout layout) {
    QmiSteps s;
    s.stepWelcome = 1;
    switch (layout) {
    case QmiLayout::VA100:
        s.stepUnits = 2, s.stepDesignRate = 3, s.stepDesignSpeed = 4, s.stepSpeedConstant = 5;
        s.stepBeltLength = 6, s.stepTestLoad = 7, s.stepCongrats = 8;
        break;
    case QmiLayout::RI500:
        s.stepTestRef = 2, s.stepLoadCells = 3, s.stepRateSystem = 4, s.stepUnits = 5, s.stepDesignRate = 6;
        s.stepDesignSpeed = 7, s.stepSpeedConstant = 8, s.stepBeltLength = 9, s.stepTestLoad = 10;
        s.stepCongrats = 11;
        break;
    case QmiLayout::ZA500:
        s.stepTestRefZN = 2, s.stepLoadCellsZN = 3, s.stepRateSystem = 4, s.stepUnits = 5;
        s.stepDesignRateZN = 6, s.stepTestRateZN = 7, s.stepCongrats = 8;
        break;
    }
    return s;
}

QmiWizard::QmiWizard(WizardContext ctx, WizardPages& pages) : WizardModelBase(std::move(ctx), pages) {
    cmbUnits.placeholder = "Units";
}

int QmiWizard::param(const char* name) const { return ctx_.defs.getdynactlbyname(name); }

// Turns the 1-based step into the page number: step 5 of RI500 reads walk[4], which is 2. An index
// outside the walk, or a walk not yet filled, gives 0.
int QmiWizard::page() const {
    const int i = pages_.index();
    return i >= 1 && i <= static_cast<int>(walk.size()) ? walk[static_cast<std::size_t>(i - 1)] : 0;
}

void QmiWizard::InitWizard() {
    layout = QmiLayoutFor(ctx_.defs.product_name);
    steps = QmiStepsFor(layout);
    walk = QmiWalk(layout);
    switch (layout) {
    case QmiLayout::VA100:
        lblSpeedCons2Visible = false;
        lblTestLoadNoteVisible = false;
        break;
    case QmiLayout::RI500:
        lblSpeedCons1 = kSpeedCons1RI500;
        lblSpeedCons2Visible = true;
        break;
    case QmiLayout::ZA500: break;
    }
}

void QmiWizard::load() {
    progress = 1;
    // On-line is preselected when the port may be used; the welcome check acts on whatever is
    // selected by then.
    optOnline = ctx_.host.portEnabled();
    ctx_.ui.setMousePointer(kv::POINTER_DEFAULT);
    ctx_.host.setWindowFlag(kWizardOpenFlag, true);
    changed();
}

// A parameter the table does not know leaves the list as it was. If the stored text is not a
// readable number, the options are still filled in but no entry is selected here.
void QmiWizard::fillList(WizList& list, const char* name) {
    const int i = param(name);
    if (i == 0) return;
    list.clear();
    FillFromOptions(list, ctx_.defs.dc[i]);
    if (auto v = ReadInteger16(ctx_.defs.dc[i].values.get(1, 1), ctx_.defs.decsep)) SelectByData(list, *v);
}

void QmiWizard::fillBox(std::string& box, const char* name) {
    // The box shows the value, not the blanks that pad it in the table.
    if (int i = param(name)) box = editor::BoxText(ctx_.defs.dc[i].values.get(1, 1));
}

void QmiWizard::loadOptions() {
    const Definitions& defs = ctx_.defs;
    if (const int i = param("P005")) {
        cmbUnits.clear();
        FillFromOptions(cmbUnits, defs.dc[i]);
        if (auto v = ReadInteger16(defs.dc[i].values.get(1, 1), defs.decsep)) {
            // The scan goes on after a match, so if a code occurs twice the later entry is the one
            // selected.
            for (int j = 0; j < cmbUnits.count(); ++j) {
                if (cmbUnits.data[static_cast<std::size_t>(j)] != *v) continue;
                // The selection has to be set before the labels, because SetUnitLabels reads the
                // chosen code back from cmbUnits.
                cmbUnits.selected = j;
                SetUnitLabels(*v > 2 ? kImperialLabels : kMetricLabels);
            }
        } else if (cmbUnits.count() > 0) {
            cmbUnits.selected = 0;
        }
    }
    fillBox(layout == QmiLayout::ZA500 ? txtDesignRateZN : txtDesignRate, "P011");
    fillBox(txtDesignSpeed, "P014");
    fillBox(txtSpeedConstant, "P015");
    fillBox(txtBeltLength, "P016");
    // P017 fills both the test load and the test rate box; the commit takes only the one belonging
    // to the layout.
    fillBox(txtTestLoad, "P017");
    fillBox(txtTestRateZN, "P017");
    if (layout == QmiLayout::RI500) loadRI500Options();
    else if (layout == QmiLayout::ZA500) loadZA500Options();
}

void QmiWizard::loadRI500Options() {
    fillList(cmbTstRefSel, "P002");
    fillList(cmbNrLoadCells, "P003");
    fillList(cmbRateMsmSys, "P004");
    fillBox(txtDate, "P008");
    fillBox(txtTime, "P009");
}

void QmiWizard::loadZA500Options() {
    fillList(cmbTstRefSelZN, "P002");
    fillList(cmbNRLoadCellsZN, "P003");
    fillList(cmbRateMsmSys, "P004");
    fillBox(txtDate, "P008");
    fillBox(txtTime, "P009");
}

// Any argument other than kImperialLabels counts as metric. The speed, belt and load labels change
// even when no units entry is chosen; the rate labels also need its code. On RI500, code 3 reads
// "lb/hr" as imperial and "kg/min" as metric, while on VA100 it is "LT/h" either way.
void QmiWizard::SetUnitLabels(int iunitstype) {
    const bool imperial = iunitstype == kImperialLabels;
    lblDSUnits = imperial ? "ft/min" : "m/sec";
    lblSCUnits = imperial ? "pulse/ft" : "pulse/m";
    lblBLUnits = imperial ? "ft" : "m";
    lblTLUnits = imperial ? "lb/ft" : "kg/m";
    const auto code = cmbUnits.selectedData();
    if (!code) return;
    if (layout != QmiLayout::VA100) {
        static const char* const kImperial[] = {"tons/hr", "LT/hr", "lb/hr", "lb/min"};
        static const char* const kMetric[] = {"tonnes/hr", "kg/hr", "kg/min", ""};
        // Codes start at 1 and the tables hold four texts, so this guards the index; other codes
        // keep the previous rate labels.
        if (*code < 1 || *code > 4) return;
        const std::string text = imperial ? kImperial[*code - 1] : kMetric[*code - 1];
        lblDRUnitsZN = text;
        lblTRUnitsZN = text;
        lblDRUnits = text;
    } else {
        static const char* const kRates[] = {"t/h", "kg/h", "LT/h", "T/h", "lb/h"};
        if (*code >= 1 && *code <= 5) lblDRUnits = kRates[*code - 1];
    }
}

bool QmiWizard::Wiz1ValidatePage() {
    const int index = pages_.index();
    if (index == steps.stepWelcome) {
        bool result = true;
        if (optOnline) {
            result = ConnectToProduct() != 0;
        } else if (ctx_.host.online()) {
            ctx_.host.toggleConnection(false);
        }
        // The wizard can be closed by the time the connection attempt returns; nothing is loaded
        // then.
        if (closed) return false;
        // Loading follows the connection attempt, even a failed one, so the controls show the
        // table as it stands afterwards. Passing the welcome step again overwrites entries that
        // were not committed.
        loadOptions();
        ctx_.host.setBuildingPage(false);
        return result;
    }
    if (index == steps.stepRateSystem) return true;
    if (index == steps.stepUnits) {
        // A list without a chosen entry gives no code to judge: the page stays.
        if (layout == QmiLayout::VA100) {
            const auto code = cmbUnits.selectedData();
            if (!code) return false;
            SetUnitLabels(*code > 2 ? kImperialLabels : kMetricLabels);
            return true;
        }
        const auto system = cmbRateMsmSys.selectedData();
        if (!system) return false;
        if (*system == 1) {
            SetUnitLabels(kImperialLabels);
            return true;
        }
        const auto code = cmbUnits.selectedData();
        if (!code) return false;
        // Code 4 has a rate text only in the imperial table, so it is refused for the metric
        // system.
        if (*code == 4) {
            ctx_.ui.beep();
            changed();
            ctx_.ui.message(kImperialOnly, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
            return false;
        }
        SetUnitLabels(kMetricLabels);
        return true;
    }
    // This is the last step with entries: the cancel button becomes the finish button, and
    // returning true still moves on to the closing page.
    if (index == steps.stepTestLoad || index == steps.stepTestRateZN) {
        nextEnabled = false;
        cancelCaption = kFinishCaption;
        focusCancel = true;
        return true;
    }
    return true;
}

void QmiWizard::btnNext_Click() {
    // Cleared before the check, since the check sets it on the last entry step; clearing it
    // afterwards would lose the focus on Finish.
    focusCancel = false;
    if (!Wiz1ValidatePage()) return changed();
    stepNext();
}

void QmiWizard::btnBack_Click() {
    focusCancel = false;
    stepBack();
}

void QmiWizard::finished(bool sent) {
    if (sent) {
        changed();
        ctx_.ui.message(kSentText, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
        // Only a set that was sent is read back; after a local change the committed table stays as
        // it is.
        ctx_.host.uploadAllParams();
    } else {
        ctx_.ui.message(kLocalText, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    }
    cancelEnabled = true;
    backEnabled = true;
    closeWizard();
}

// Needs loadOptions to have run, because every known parameter with a box is overwritten by that
// box's text. An empty box counts as a value and is stored, whereas a list without a choice is
// skipped.
void QmiWizard::CommitChangesToMemory() {
    Definitions& defs = ctx_.defs;
    const bool ri = layout == QmiLayout::RI500, za = layout == QmiLayout::ZA500, other = !ri && !za;
    auto listValue = [](const WizList& l) -> std::optional<std::string> {
        // Stores the entry's code, not its position: a chosen entry with data 3 is written as "3".
        if (auto d = l.selectedData()) return std::to_string(*d);
        return std::nullopt;  // nothing chosen: the stored value stays
    };
    struct Row {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Row> rows;
    if (!other) {
        rows.push_back({"P002", listValue(ri ? cmbTstRefSel : cmbTstRefSelZN)});
        rows.push_back({"P003", listValue(ri ? cmbNrLoadCells : cmbNRLoadCellsZN)});
        rows.push_back({"P004", listValue(cmbRateMsmSys)});
    }
    rows.push_back({"P005", listValue(cmbUnits)});
    rows.push_back({"P011", za ? txtDesignRateZN : txtDesignRate});
    if (!other) {
        rows.push_back({"P008", txtDate});
        rows.push_back({"P009", txtTime});
    }
    // ZA500 has no pages for P014 to P016, so these rows write back the text that loadOptions put
    // in the boxes.
    rows.push_back({"P014", txtDesignSpeed});
    rows.push_back({"P015", txtSpeedConstant});
    rows.push_back({"P016", txtBeltLength});
    rows.push_back({"P017", za ? txtTestRateZN : txtTestLoad});
    for (const Row& r : rows) {
        const int i = param(r.name);
        if (i == 0 || !r.value) continue;
        defs.dc[i].values.set(1, 1, *r.value);
        // Called after the value is set, so that the editor shows the new one.
        ctx_.host.showPoint(i, 1);
    }
}

} // namespace kv::wizards
