// What the parameter editor's page shows: stored values, instrument
// replies, point and mark changes, the units label; the list handlers.
#include "views/ValueDisplay.h"

#include "views/EditorWindow.h"
#include "views/PageControls.h"
#include "views/ValueBox.h"
#include "views/ViewSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "Windows1252.h"
#include "ErrorReporter.h"
#include <LogCategories.h>
#include "PageRules.h"
#include "UnitsConversion.h"
#include "UserInteraction.h"

namespace kv::editor {

using namespace view_support;

// Stores the neighbours only. createWidgets must run before the units methods, since setCurUnits
// and curUnits use lblCurUnits_ without a null test.
ValueDisplay::ValueDisplay(Neighbours neighbours) : n_(neighbours) {}

void ValueDisplay::createWidgets() {
    // The window is the label's parent and deletes it. The label starts hidden.
    lblCurUnits_ = new QLabel(&n_.window);
    lblCurUnits_->setObjectName(QStringLiteral("lblCurUnits"));
    lblCurUnits_->setFont(arialFont(9.75, true));
    lblCurUnits_->setToolTip(QStringLiteral("Units currently in effect for all parameters."));
    setTextColour(lblCurUnits_, QPalette::Highlight);
    lblCurUnits_->hide();
}

// Gives the entry's data, such as a point number, and not its position. The 0 for a missing list
// or an empty selection lets the click handlers fall back to point 1.
int ValueDisplay::selectedData(QComboBox* list) const {
    if (!list || list->currentIndex() < 0) return 0;
    return list->itemData(list->currentIndex()).toInt();
}

// Unlike selectedData this separates "nothing selected" from an entry whose data is 0: the first
// gives an empty result, the second gives 0.
std::optional<int> ValueDisplay::selectedOptionValue(const std::string& paramName) const {
    const int i = getdynactlbyname(paramName, n_.defs.dc);
    if (i == 0) return std::nullopt;
    QComboBox* list = n_.controls.cmbValue(n_.defs.dc[i].cmbValue);
    if (!list || list->currentIndex() < 0) return std::nullopt;
    return list->itemData(list->currentIndex()).toInt();
}

// Common path for selections made by the program: the list is changed silently, then its click
// handler is called as if it had been clicked. A position outside the list changes nothing and
// calls no handler.
void ValueDisplay::selectEntry(int kind, int number, int position) {
    QComboBox* c = n_.controls.list(kind, number);
    if (!c || position < 0 || position >= c->count()) return;
    // An option list that already shows that entry raises no click: a
    // redisplay never commits an unchanged value again.
    if (kind == kCmbValue && c->currentIndex() == position) return;
    {
        // Blocks this list's signals for the index change only; without it a connected handler
        // could run in addition to the call below.
        QSignalBlocker block(c);
        c->setCurrentIndex(position);
    }
    // Point and mark lists come here even when the entry was already selected, which is how a
    // redisplay reads their value afresh. Value lists pass byUser as false, so ignore_value_click
    // can stop them.
    if (kind == kCmbPoint) cmbPoint_Click(number);
    else if (kind == kCmbMark) cmbMark_Click(number);
    else cmbValue_Click(number, false);
}

void ValueDisplay::setListPosition(int number, int position) {
    // Dropping the selection runs no click handler, so nothing is committed on this path.
    if (position < 0) setOptionText(n_.controls.cmbValue(number), "");
    else selectEntry(kCmbValue, number, position);
}

void ValueDisplay::setOptionText(QComboBox* list, const std::string& text) {
    if (!list) return;
    QSignalBlocker block(list);
    // Comes before the edit text, which the index change would otherwise overwrite.
    list->setCurrentIndex(-1);
    list->setEditText(fromAnsi(text));
}

void ValueDisplay::showStoredText(int number, const std::string& stored) {
    QLineEdit* t = n_.controls.txtValue(number);
    if (!t) return;
    const std::string shown = BoxText(stored);
    // Tag and box receive the same BoxText form. Comparing the raw stored value with the box
    // instead could report a change where nobody typed.
    t->setProperty(kTagProperty, fromAnsi(shown));
    setBoxText(number, shown);
}

// Leaves the tag alone, so a text put in this way still counts as different from the committed
// one.
void ValueDisplay::setBoxText(int number, const std::string& text) {
    QLineEdit* t = n_.controls.txtValue(number);
    if (!t) return;
    showBoxText(t, fromAnsi(text));
}

void ValueDisplay::showStoredOption(int number, int position) {
    QComboBox* list = n_.controls.cmbValue(number);
    if (!list) return;
    // Written before the selection, because the click that may follow ends in OptionChosen, which
    // would otherwise run with the previous position in the tag.
    list->setProperty(kTagProperty, QString::number(position));
    setListPosition(number, position);
}

// chkAuto_Click runs only on a real change of state, and once, as the box's own signal is blocked.
void ValueDisplay::setAutoBox(int number, bool checked) {
    QCheckBox* box = n_.controls.chkAuto(number);
    if (!box || box->isChecked() == checked) return;
    {
        QSignalBlocker block(box);
        box->setChecked(checked);
    }
    chkAuto_Click(number);
}

void ValueDisplay::focusValueControl(int kind, int number) {
    if (QWidget* w = n_.controls.control(kind, number)) w->setFocus(Qt::OtherFocusReason);
}

void ValueDisplay::bringToValueControl(int kind, int number) {
    QWidget* w = n_.controls.control(kind, number);
    if (!w) return;
    n_.window.showEditor();
    // A window that is not active shows no focus: the focus lands on the
    // control once the window is active again.
    n_.window.window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    // The selection is made directly because the focus event may arrive only later, when the
    // window becomes active.
    if (auto* t = qobject_cast<QLineEdit*>(w)) selectFromStart(t);
}

// ---------------------------------------------------------------------------
// Replies and stored values

void ValueDisplay::UpdateControl(int i, int point, int mark) {
    // Judges a reply against what the page shows and then displays it. Inputs are collected first
    // and JudgeReply changes nothing here itself: flags, beep, status message and keepalive are
    // handled from its verdict, and the display comes last because it depends on change_rejected.
    auto& defs = n_.defs;
    auto& f = n_.flags;
    if (!defs.dc.valid(i)) return;
    const DynaControl& d = defs.dc[i];
    ReplyCheckInput in;
    in.name = std::string(trimBlanks(d.name));
    in.nr_of_points = d.nr_of_points;
    in.nr_of_marks = d.nr_of_marks;
    const PageControls& controls = n_.controls;
    QComboBox* pl = controls.cmbPoint(d.cmbPoint);
    QComboBox* ml = controls.cmbMark(d.cmbMark);
    // A missing list and an empty selection both give 0 as the shown point or mark; the has flags
    // carry the difference.
    in.hasPointList = pl != nullptr;
    in.shownPoint = selectedData(pl);
    in.hasMarkList = ml != nullptr;
    in.shownMark = selectedData(ml);
    in.tvt_update = f.tvt_update;
    in.tvt_point = f.tvt_point;
    in.tvt_breakpoint = f.tvt_breakpoint;
    in.keepalive_sent = n_.host.keepaliveSent();
    in.page_xfer_active = f.page_xfer_active;
    in.point = point;
    in.mark = mark;
    const ReplyVerdict v = JudgeReply(in);
    // The flag is used up only when the verdict says so; other replies leave it standing.
    if (v.consumeTvt) f.tvt_update = false;
    // Holds the outcome of this reply alone, so it is reset before the verdict is looked at.
    f.change_rejected = false;
    if (v.rejected) {
        n_.ui.beep();
        n_.host.UpdateStatusMsg(kChangeNotAccepted);
        f.change_rejected = true;
    }
    if (v.clearKeepalive) n_.host.setKeepaliveSent(false);

    // The verdict names the table cell to show, which may differ from the point and mark of the
    // call.
    const std::string& value = d.values.get(v.expectedPoint, v.expectedMark);
    if (d.type == PARAM_TEXT_BOX) {
        if (!f.change_rejected) {
            showStoredText(d.txtValue, value);
            // The units label of this parameter is not touched by replies; setParamUnits and
            // setUnitsLabel can still change it.
            if (in.name != "P450")
                if (QLabel* u = controls.lblUnits(d.lblUnits)) u->setText(fromAnsi(d.units));
        }
    } else if (d.type == PARAM_OPTION_LIST) {
        QComboBox* list = controls.cmbValue(d.cmbValue);
        if (!list) return;
        std::vector<int> data;
        // Collected in list order, so the position in the answer is directly the list index.
        for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
        const OptionChoice c = ChooseOption(data, value, defs.decsep);
        if (c.kind == OptionChoice::Clear) {
            // No entry is selected, so no click follows: no flag is left set
            // to swallow the user's next choice.
            showStoredOption(d.cmbValue, -1);
        } else if (c.kind == OptionChoice::Select && !f.change_rejected) {
            // Makes cmbValue_Click return before OptionChosen, so a value that came from the
            // instrument is not committed again. It is lowered by hand because an entry already
            // shown raises no click to consume it.
            f.ignore_value_click = true;
            showStoredOption(d.cmbValue, c.position);
            f.ignore_value_click = false;
        }
    }
}

void ValueDisplay::UpdateControls() {
    auto& defs = n_.defs;
    const PageControls& controls = n_.controls;
    // Redisplays the current page from the table, without a valid page not at all. Parameters are
    // matched by page name, their value at point 1, mark 1 is shown, and longer tables then have
    // their lists set back to the first entry.
    if (!defs.fm.valid(n_.flags.cur_tab)) return;
    const std::string& page = defs.fm[n_.flags.cur_tab].name;
    for (int i = 1; i <= defs.dc.size(); ++i) {
        const DynaControl& d = defs.dc[i];
        if (d.tabname != page) continue;
        if (d.type != PARAM_TEXT_BOX && d.type != PARAM_OPTION_LIST) continue;
        const std::string& value = d.values.get(1, 1);
        if (d.type == PARAM_TEXT_BOX) {
            showStoredText(d.txtValue, value);
        } else if (QComboBox* list = controls.cmbValue(d.cmbValue)) {
            int16_t v = 0;
            // A value out of range is logged, and one that is no number is passed over in silence;
            // in both cases the list keeps its selection and tag.
            const auto conv = ToInteger16(value, defs.decsep, v);
            if (conv == IntegerConversion::OutOfRange) {
                ErrorReporter::log(kv::lcEditor(), "Option value of " + d.name + " lies outside the 16-bit range: " + value);
            } else if (conv == IntegerConversion::Ok) {
                std::vector<int> data;
                for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
                const int pos = FindEntryByData(data, v);
                // A value without an entry changes nothing here, whereas UpdateControl may clear
                // the list. A changed selection goes through cmbValue_Click without
                // ignore_value_click being raised.
                if (pos >= 0) showStoredOption(d.cmbValue, pos);
            }
        }
        // Re-read: the handlers above may have rebuilt nothing, but stay safe.
        const DynaControl& again = defs.dc[i];
        // Runs cmbPoint_Click even if entry 0 is selected already, and that reads the mark still
        // shown. The mark list follows, so the last display uses the first entry of both.
        if (again.nr_of_points > 1 && controls.cmbPoint(again.cmbPoint)) selectEntry(kCmbPoint, again.cmbPoint, 0);
        if (again.nr_of_marks > 1 && controls.cmbMark(again.cmbMark)) selectEntry(kCmbMark, again.cmbMark, 0);
    }
}

// Shows one point at mark 1. Indexes below 1, unknown parameters and parameters without points are
// ignored.
void ValueDisplay::ShowPoint(int idyna, int ipoint) {
    auto& defs = n_.defs;
    if (idyna < 1 || ipoint < 1 || !defs.dc.valid(idyna)) return;
    const DynaControl& d = defs.dc[idyna];
    if (d.nr_of_points <= 0) return;
    // Stands for parameters with a single point, whatever ipoint was asked for.
    int p = 1;
    if (d.nr_of_points > 1) {
        QComboBox* pl = n_.controls.cmbPoint(d.cmbPoint);
        // Entry positions start at 0: point 4 needs at least four entries and selects position 3.
        // A shorter list is left alone, but the value of that point is still shown.
        if (pl && pl->count() >= ipoint) selectEntry(kCmbPoint, d.cmbPoint, ipoint - 1);
        p = ipoint;
    }
    // Record and value are fetched anew here, after the point handler has run.
    const std::string& value = defs.dc[idyna].values.get(p, 1);
    const DynaControl& now = defs.dc[idyna];
    if (now.type == PARAM_TEXT_BOX) {
        showStoredText(now.txtValue, value);
    } else if (now.type == PARAM_OPTION_LIST) {
        if (QComboBox* list = n_.controls.cmbValue(now.cmbValue)) {
            std::vector<int> data;
            for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
            const OptionChoice c = ChooseOption(data, value, defs.decsep);
            // Otherwise the list keeps its selection, which stays its committed value.
            showStoredOption(now.cmbValue, c.kind == OptionChoice::Select ? c.position : list->currentIndex());
        }
    }
}

// ---------------------------------------------------------------------------
// Point, mark and value lists

void ValueDisplay::showTableValue(int idyna, int point, int mark) {
    auto& defs = n_.defs;
    auto& f = n_.flags;
    EditorLink* link = n_.link;
    // Without a link there is no sending state to guard and the value is simply shown. With one,
    // the earlier state is read before it is raised, so that nested use restores what it found.
    const bool wasNoSend = link && link->noSend();
    if (link) link->setNoSend(true);
    const DynaControl& d = defs.dc[idyna];
    const std::string& value = d.values.get(point, mark);
    if (d.type == PARAM_TEXT_BOX) {
        showStoredText(d.txtValue, value);
    } else if (d.type == PARAM_OPTION_LIST) {
        if (QComboBox* list = n_.controls.cmbValue(d.cmbValue)) {
            std::vector<int> data;
            for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
            const OptionChoice c = ChooseOption(data, value, defs.decsep);
            if (c.kind == OptionChoice::Select) {
                // Keeps this display from reaching OptionChosen while d and value still refer to
                // the parameter's record.
                f.ignore_value_click = true;
                showStoredOption(d.cmbValue, c.position);
                f.ignore_value_click = false;
            } else if (c.kind == OptionChoice::Clear) {
                showStoredOption(d.cmbValue, -1);
            }
        }
    }
    // A page transfer that had set no_send keeps it.
    if (link) link->setNoSend(wasNoSend);
}

void ValueDisplay::cmbPoint_Click(int Index) {
    if (Index == 0) return;
    // Translates the list's number on the page into the parameter's index; a list that belongs to
    // no parameter is ignored.
    const int idyna = FindDynaStruct(Index, kCmbPoint, n_.defs.dc);
    if (idyna < 1) return;
    const DynaControl& d = n_.defs.dc[idyna];
    const PageControls& controls = n_.controls;
    int point = selectedData(controls.cmbPoint(Index));
    // An empty selection gives 0, and points start at 1.
    if (point < 1) point = 1;
    const int mark = controls.cmbMark(d.cmbMark) ? selectedData(controls.cmbMark(d.cmbMark)) : 1;
    showTableValue(idyna, point, mark);
}

void ValueDisplay::cmbMark_Click(int Index) {
    if (Index == 0) return;
    const int idyna = FindDynaStruct(Index, kCmbMark, n_.defs.dc);
    if (idyna < 1) return;
    const DynaControl& d = n_.defs.dc[idyna];
    const PageControls& controls = n_.controls;
    const int mark = selectedData(controls.cmbMark(Index));
    // The point comes from the partner list. Without that list, or with nothing selected in it,
    // point 1 is used: mark 2 then reads the table at (1, 2).
    int point = controls.cmbPoint(d.cmbPoint) ? selectedData(controls.cmbPoint(d.cmbPoint)) : 1;
    if (point < 1) point = 1;
    showTableValue(idyna, point, mark);
}

void ValueDisplay::cmbValue_Click(int Index, bool byUser) {
    auto& f = n_.flags;
    // Tested before the flag, so a selection made while the page is built neither commits nor uses
    // the flag up.
    if (f.building_page || Index == 0) return;
    if (byUser) {
        // A choice of the user is always his, whatever a selection made by
        // program left behind.
        f.ignore_value_click = false;
    } else if (f.ignore_value_click) {
        // One raised flag stops one program click; the next one is reported again.
        f.ignore_value_click = false;
        return;
    }
    const int idyna = FindDynaStruct(Index, kCmbValue, n_.defs.dc);
    if (idyna < 1) return;
    // Reached by user choices and by unflagged program selections alike; the commit side is not
    // told which it was.
    n_.commit.OptionChosen(Index, idyna);
}

void ValueDisplay::chkAuto_Click(int Index) {
    if (Index == 0) return;
    const int idyna = FindDynaStruct(Index, kChkAuto, n_.defs.dc);
    QCheckBox* box = n_.controls.chkAuto(Index);
    if (idyna < 1 || !box) return;
    // Ticked is -1 and not 1, so compare with 0 when reading it.
    n_.defs.dc[idyna].autorefresh = box->isChecked() ? int16_t{-1} : int16_t{0};
}

// ---------------------------------------------------------------------------
// Committed values and what the controls show

std::string ValueDisplay::tag(int kind, int number) const {
    // A missing control and a control that never had a tag both give an empty string.
    QWidget* w = n_.controls.control(kind, number);
    return w ? toAnsi(w->property(kTagProperty).toString()) : std::string();
}

void ValueDisplay::setTag(int kind, int number, const std::string& text) {
    if (QWidget* w = n_.controls.control(kind, number)) w->setProperty(kTagProperty, fromAnsi(text));
}

// An absent box gives no result and an empty box gives an empty text, so callers can tell them
// apart.
std::optional<std::string> ValueDisplay::boxText(int number) const {
    const QLineEdit* box = n_.controls.txtValue(number);
    if (!box) return std::nullopt;
    return toAnsi(box->text());
}

std::optional<std::string> ValueDisplay::listText(int kind, int number) const {
    const QComboBox* list = n_.controls.list(kind, number);
    if (!list) return std::nullopt;
    return toAnsi(list->currentText());
}

// Two kinds of "none": no result when the list does not exist, -1 when it exists with nothing
// selected.
std::optional<int> ValueDisplay::optionPosition(int number) const {
    const QComboBox* list = n_.controls.cmbValue(number);
    if (!list) return std::nullopt;
    return list->currentIndex();
}

// Also 0 for a position outside the list, since Qt returns an invalid value there and that
// converts to 0.
int ValueDisplay::optionData(int number, int position) const {
    const QComboBox* list = n_.controls.cmbValue(number);
    return list ? list->itemData(position).toInt() : 0;
}

bool ValueDisplay::controlShown(int kind, int number) const {
    const QWidget* w = n_.controls.control(kind, number);
    // Qt reports a widget as visible only if its parents are too, so a control on a hidden page
    // counts as not shown.
    return w && w->isVisible();
}

std::pair<int, int> ValueDisplay::shownPointMark(int idyna) const {
    const Definitions& defs = n_.defs;
    // An unknown parameter counts as showing the first point and mark.
    if (!defs.dc.valid(idyna)) return {1, 1};
    const DynaControl& d = defs.dc[idyna];
    // Reads the text the list displays, not the entry's data: "3" gives 3, while a text that is no
    // 16-bit integer gives 1, as does a missing list.
    auto shown = [&defs](QComboBox* list) {
        if (!list) return 1;
        int16_t v = 0;
        return ToInteger16(toAnsi(list->currentText()), defs.decsep, v) == IntegerConversion::Ok ? int(v) : 1;
    };
    const PageControls& controls = n_.controls;
    // Control number 0 means that the parameter has no such list, and 1 is used.
    return {d.cmbPoint > 0 ? shown(controls.cmbPoint(d.cmbPoint)) : 1,
            d.cmbMark > 0 ? shown(controls.cmbMark(d.cmbMark)) : 1};
}

void ValueDisplay::setGetAllHighlight(bool on) { n_.window.setGetAllHighlight(on); }

// ---------------------------------------------------------------------------
// Units

void ValueDisplay::setCurUnits(const std::string& units) {
    // The text must be in place first, because lblCurUnits_Change reads it back through curUnits.
    lblCurUnits_->setText(fromAnsi(units));
    // Every assignment runs the change handling, also one with the same text.
    lblCurUnits_Change();
}

std::string ValueDisplay::curUnits() const { return toAnsi(lblCurUnits_->text()); }

void ValueDisplay::lblCurUnits_Change() {
    // The present factor goes in along with the new caption, and the result replaces it.
    n_.flags.units_per_usec = UnitsPerUsec(curUnits(), n_.flags.units_per_usec);
}

// Changes the record first, even when the parameter has no label at the moment; a later accepted
// reply writes the label from that record.
void ValueDisplay::setParamUnits(int idyna, const std::string& units) {
    Definitions& defs = n_.defs;
    if (!defs.dc.valid(idyna)) return;
    DynaControl& d = defs.dc[idyna];
    d.units = units;
    if (QLabel* l = n_.controls.lblUnits(d.lblUnits)) l->setText(fromAnsi(units));
}

// Changes the label only. The record keeps its own units, so the next accepted reply to a text box
// parameter other than P450 puts those back.
void ValueDisplay::setUnitsLabel(int idyna, const std::string& units) {
    const Definitions& defs = n_.defs;
    if (!defs.dc.valid(idyna)) return;
    const int n = defs.dc[idyna].lblUnits;
    if (n == 0) return;  // not on the page shown
    if (QLabel* l = n_.controls.lblUnits(n)) l->setText(fromAnsi(units));
}

void ValueDisplay::UpdateGlobalUnits(int units_value) {
    const Definitions& defs = n_.defs;
    const CaptionChoice c = UnitsCaptionFor(defs.product_type, defs.product_name, n_.flags.units_code, units_value);
    // Caption and invalid are tested independently. Without a caption the units in effect stay as
    // they are.
    if (c.caption) setCurUnits(*c.caption);
    if (c.invalid) {
        n_.ui.beep();
        n_.ui.message(kUnitsInvalid, frmParams::kProgramTitle, MsgButtons::Ok);
    }
    // Comes after the caption is set, so P011 takes the units now in effect. It runs even if no
    // new caption was given.
    if (defs.product_type == "QMI") {
        const int p011 = getdynactlbyname("P011", defs.dc);
        if (p011 != 0) setParamUnits(p011, curUnits());
    }
}

void ValueDisplay::UpdateQmiUnits() {
    const EditorLink* link = n_.link;
    // Without a link the plan is made with an empty instrument name.
    const std::string inst = link ? link->instProductName() : std::string();
    for (const auto& [name, units] : QmiUnitsPlan(inst, n_.defs.product_name, curUnits())) {
        const int i = getdynactlbyname(name, n_.defs.dc);
        // Parameters named in the plan but not defined in this model are passed over.
        if (i != 0) setParamUnits(i, units);
    }
}

} // namespace kv::editor
