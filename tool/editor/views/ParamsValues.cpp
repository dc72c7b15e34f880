// The parameter editor's value display: access to the page controls, the
// values shown in them (stored values, instrument replies, point and mark
// changes) and the point, mark and value list handlers.
#include "views/Params.h"
#include "views/ParamsSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "Windows1252.h"
#include "UserInteraction.h"

namespace kv::editor {

using namespace params_detail;

// ---------------------------------------------------------------------------
// Control access

QWidget* frmParams::control(int kind, int number) const {
    // Kinds 1 to 7 index controls_ directly. Number 0 is refused because element 0 is no control,
    // so an array of size 4 answers for 1 to 3 and gives null for 4. Callers take null to mean
    // that the control is not there.
    if (kind < 1 || kind > 7 || number < 1) return nullptr;
    const auto& array = controls_[kind];
    return number < static_cast<int>(array.size()) ? array[number] : nullptr;
}

// Element 0 is left out of the count: an array of size 4 counts 3 controls, numbered 1 to 3. A
// kind outside 1 to 7 counts none.
int frmParams::controlCount(int kind) const {
    if (kind < 1 || kind > 7) return 0;
    return static_cast<int>(controls_[kind].size()) - 1;
}

// The cast gives null for a missing control and for a widget of another class alike, so one null
// test in the caller covers both.
QLineEdit* frmParams::txtValue(int n) const { return qobject_cast<QLineEdit*>(control(kTxtValue, n)); }
QComboBox* frmParams::cmbValue(int n) const { return qobject_cast<QComboBox*>(control(kCmbValue, n)); }
QComboBox* frmParams::cmbPoint(int n) const { return qobject_cast<QComboBox*>(control(kCmbPoint, n)); }
QComboBox* frmParams::cmbMark(int n) const { return qobject_cast<QComboBox*>(control(kCmbMark, n)); }
QCheckBox* frmParams::chkAuto(int n) const { return qobject_cast<QCheckBox*>(control(kChkAuto, n)); }
QLabel* frmParams::lblDescription(int n) const { return qobject_cast<QLabel*>(control(kLblDescription, n)); }
QLabel* frmParams::lblUnits(int n) const { return qobject_cast<QLabel*>(control(kLblUnits, n)); }

// Limits selectEntry to the three list kinds; a text box or check box number gives null even where
// such a control exists.
QComboBox* frmParams::combo(int kind, int number) const {
    if (kind != kCmbPoint && kind != kCmbMark && kind != kCmbValue) return nullptr;
    return qobject_cast<QComboBox*>(control(kind, number));
}

// Returns the data of the selected entry, not its position. No list and no selection both give 0,
// which cannot be told from an entry whose data is 0; selectedOptionValue keeps these apart.
int frmParams::selectedData(QComboBox* list) const {
    if (!list || list->currentIndex() < 0) return 0;
    return list->itemData(list->currentIndex()).toInt();
}

// An empty result means that the parameter is unknown, has no list or shows no selection. A
// returned 0 is therefore a real entry's data.
std::optional<int> frmParams::selectedOptionValue(const std::string& paramName) const {
    const int i = getdynactlbyname(paramName, ctx_.defs.dc);
    if (i == 0) return std::nullopt;
    QComboBox* list = cmbValue(ctx_.defs.dc[i].cmbValue);
    if (!list || list->currentIndex() < 0) return std::nullopt;
    return list->itemData(list->currentIndex()).toInt();
}

// Selects an entry by its position, counted from 0, and then runs the list's click handler
// directly. Positions outside the list are ignored. Point and mark lists run their handler even
// when the entry is already shown, which reads the value from the table again.
void frmParams::selectEntry(int kind, int number, int position) {
    QComboBox* c = combo(kind, number);
    if (!c || position < 0 || position >= c->count()) return;
    // An option list that already shows that entry raises no click: a
    // redisplay never commits an unchanged value again.
    if (kind == kCmbValue && c->currentIndex() == position) return;
    {
        // Qt's own change signal is held back so that the handler runs once, from the call below.
        // The inner block ends the blocking before that call.
        QSignalBlocker block(c);
        c->setCurrentIndex(position);
    }
    if (kind == kCmbPoint) cmbPoint_Click(number);
    else if (kind == kCmbMark) cmbMark_Click(number);
    else cmbValue_Click(number, false);
}

// A negative position means no entry: the selection is dropped and no click handler runs. Other
// positions go through selectEntry and can raise a click.
void frmParams::setListPosition(int number, int position) {
    if (position < 0) setOptionText(cmbValue(number), "");
    else selectEntry(kCmbValue, number, position);
}

void frmParams::setOptionText(QComboBox* list, const std::string& text) {
    if (!list) return;
    QSignalBlocker block(list);
    // The selection has to go first, because changing the index also rewrites the edit text and
    // would overwrite the text set on the next line.
    list->setCurrentIndex(-1);
    list->setEditText(fromAnsi(text));
}

void frmParams::showStoredText(int number, const std::string& stored) {
    QLineEdit* t = txtValue(number);
    if (!t) return;
    const std::string shown = BoxText(stored);
    // The tag holds the committed text in the form the box shows it, so box and tag agree until
    // someone edits the box. It is set first, so that a handler of the text change already finds
    // the new value.
    t->setProperty(kTagProperty, fromAnsi(shown));
    setBoxText(number, shown);
}

// Changes the text alone and leaves the tag, so the box can differ from its committed value;
// showStoredText sets both.
void frmParams::setBoxText(int number, const std::string& text) {
    QLineEdit* t = txtValue(number);
    if (!t) return;
    showBoxText(t, fromAnsi(text));
}

void frmParams::showStoredOption(int number, int position) {
    QComboBox* list = cmbValue(number);
    if (!list) return;
    // The committed position is kept as decimal text, "2" for the third entry and "-1" for none.
    // It is stored before the selection because selecting may run cmbValue_Click, and code reached
    // from there must find the new position.
    list->setProperty(kTagProperty, QString::number(position));
    setListPosition(number, position);
}

// A box already in the wanted state is left alone and autorefresh is not written. Otherwise the
// signal is blocked and chkAuto_Click is called once by hand.
void frmParams::setAutoBox(int number, bool checked) {
    QCheckBox* box = chkAuto(number);
    if (!box || box->isChecked() == checked) return;
    {
        QSignalBlocker block(box);
        box->setChecked(checked);
    }
    chkAuto_Click(number);
}

void frmParams::focusValueControl(int kind, int number) {
    if (QWidget* w = control(kind, number)) w->setFocus(Qt::OtherFocusReason);
}

void frmParams::bringToValueControl(int kind, int number) {
    QWidget* w = control(kind, number);
    if (!w) return;
    showEditor();
    // A window that is not active shows no focus: the focus lands on the
    // control once the window is active again.
    window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    // Selected here as well, since an inactive window delivers no focus event yet that could do
    // it.
    if (auto* t = qobject_cast<QLineEdit*>(w)) selectFromStart(t);
}

// ---------------------------------------------------------------------------
// Reply and point display

void frmParams::UpdateControl(int i, int point, int mark) {
    // Shows an instrument reply in three steps: the shown point and mark and the transfer flags
    // are gathered, JudgeReply decides on them, and the verdict is applied to the flags before the
    // value is displayed. The display depends on change_rejected, so that order matters.
    auto& defs = ctx_.defs;
    auto& f = ctx_.flags;
    if (!defs.dc.valid(i)) return;
    const DynaControl& d = defs.dc[i];
    ReplyCheckInput in;
    in.name = std::string(trimBlanks(d.name));
    in.nr_of_points = d.nr_of_points;
    in.nr_of_marks = d.nr_of_marks;
    QComboBox* pl = cmbPoint(d.cmbPoint);
    QComboBox* ml = cmbMark(d.cmbMark);
    // shownPoint is 0 both without a list and without a selection; the separate flag lets
    // JudgeReply tell the two apart. The mark list is handled the same way.
    in.hasPointList = pl != nullptr;
    in.shownPoint = selectedData(pl);
    in.hasMarkList = ml != nullptr;
    in.shownMark = selectedData(ml);
    in.tvt_update = f.tvt_update;
    in.tvt_point = f.tvt_point;
    in.tvt_breakpoint = f.tvt_breakpoint;
    in.keepalive_sent = ctx_.host.keepaliveSent();
    in.page_xfer_active = f.page_xfer_active;
    in.point = point;
    in.mark = mark;
    const ReplyVerdict v = JudgeReply(in);
    if (v.consumeTvt) f.tvt_update = false;
    // Cleared on each reply, so that an earlier rejection does not hold back this value.
    f.change_rejected = false;
    if (v.rejected) {
        ctx_.ui.beep();
        ctx_.host.UpdateStatusMsg(kChangeNotAccepted);
        f.change_rejected = true;
    }
    if (v.clearKeepalive) ctx_.host.setKeepaliveSent(false);

    // The value is read at the point and mark of the verdict, which need not be the ones passed
    // in.
    const std::string& value = d.values.get(v.expectedPoint, v.expectedMark);
    if (d.type == 1) {
        // After a rejection the box keeps its text, its tag and its units label.
        if (!f.change_rejected) {
            showStoredText(d.txtValue, value);
            if (in.name != "P450")
                if (QLabel* u = lblUnits(d.lblUnits)) u->setText(fromAnsi(d.units));
        }
    } else if (d.type == 2) {
        QComboBox* list = cmbValue(d.cmbValue);
        if (!list) return;
        std::vector<int> data;
        // data[k] belongs to entry k, so a position found in data can be used as a list index.
        for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
        const OptionChoice c = ChooseOption(data, value, defs.decsep);
        if (c.kind == OptionChoice::Clear) {
            // No entry is selected, so no click follows: no flag is left set
            // to swallow the user's next choice.
            showStoredOption(d.cmbValue, -1);
        } else if (c.kind == OptionChoice::Select && !f.change_rejected) {
            // selectEntry calls cmbValue_Click, which sees the flag and returns before
            // optionChosen is called. The reset afterwards is needed when the entry was already
            // selected: then no click ran to use the flag up.
            f.ignore_value_click = true;
            showStoredOption(d.cmbValue, c.position);
            f.ignore_value_click = false;
        }
    }
}

void frmParams::ShowPoint(int idyna, int ipoint) {
    auto& defs = ctx_.defs;
    if (idyna < 1 || ipoint < 1 || !defs.dc.valid(idyna)) return;
    const DynaControl& d = defs.dc[idyna];
    if (d.nr_of_points <= 0) return;
    // A parameter with a single point is read at point 1 whatever ipoint says.
    int p = 1;
    if (d.nr_of_points > 1) {
        QComboBox* pl = cmbPoint(d.cmbPoint);
        // Points count from 1 and list positions from 0, so point 3 is entry 2. The selection runs
        // cmbPoint_Click, which shows the value at the mark selected; the code below then shows
        // mark 1.
        if (pl && pl->count() >= ipoint) selectEntry(kCmbPoint, d.cmbPoint, ipoint - 1);
        p = ipoint;
    }
    const std::string& value = defs.dc[idyna].values.get(p, 1);
    const DynaControl& now = defs.dc[idyna];
    if (now.type == 1) {
        showStoredText(now.txtValue, value);
    } else if (now.type == 2) {
        if (QComboBox* list = cmbValue(now.cmbValue)) {
            std::vector<int> data;
            for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
            const OptionChoice c = ChooseOption(data, value, defs.decsep);
            // Otherwise the list keeps its selection, which stays its committed value.
            showStoredOption(now.cmbValue, c.kind == OptionChoice::Select ? c.position : list->currentIndex());
        }
    }
}

bool frmParams::AutoFocus() {
    auto& f = ctx_.flags;
    // Acts only while online with a parameter transfer in progress; otherwise the focus stays
    // where it is.
    if (!ctx_.host.online() || !ctx_.host.paramXfrInProgress()) return false;
    bool result = false;
    // Kind 2 returns the focus to an option list and kind 1 to a text box. The pending focus is
    // settled first, and its result is what the caller gets.
    if (f.focus_kind == 2) {
        result = settleFocusWhileSending(false, kBeingTransferred);
        focusValueControl(kCmbValue, f.focus_index);
    } else if (f.focus_kind == 1) {
        result = settleFocusWhileSending(true, kBeingTransferred);
        if (f.focus_index != 0) focusValueControl(kTxtValue, f.focus_index);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Point, mark and value lists

void frmParams::showTableValue(int idyna, int point, int mark) {
    auto& defs = ctx_.defs;
    auto& f = ctx_.flags;
    // no_send is raised while the table value is put on the page, and the earlier state is kept
    // for the end.
    const bool wasNoSend = noSend();
    setNoSend(true);
    const DynaControl& d = defs.dc[idyna];
    const std::string& value = d.values.get(point, mark);
    if (d.type == 1) {
        showStoredText(d.txtValue, value);
    } else if (d.type == 2) {
        if (QComboBox* list = cmbValue(d.cmbValue)) {
            std::vector<int> data;
            for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
            const OptionChoice c = ChooseOption(data, value, defs.decsep);
            // Any result other than Select or Clear leaves both the selection and the tag as they
            // were.
            if (c.kind == OptionChoice::Select) {
                f.ignore_value_click = true;
                showStoredOption(d.cmbValue, c.position);
                f.ignore_value_click = false;
            } else if (c.kind == OptionChoice::Clear) {
                showStoredOption(d.cmbValue, -1);
            }
        }
    }
    // A page transfer that had set no_send keeps it.
    setNoSend(wasNoSend);
}

void frmParams::cmbPoint_Click(int Index) {
    if (Index == 0) return;
    // Index is the number of the list on the page; FindDynaStruct turns it into the index of the
    // parameter that owns it, below 1 when there is none.
    const int idyna = FindDynaStruct(Index, kCmbPoint, ctx_.defs.dc);
    if (idyna < 1) return;
    const DynaControl& d = ctx_.defs.dc[idyna];
    int point = selectedData(cmbPoint(Index));
    // With nothing selected selectedData gives 0, which is raised to the first point. A parameter
    // without a mark list is read at mark 1, so point 3 alone reads the table at (3, 1).
    if (point < 1) point = 1;
    const int mark = cmbMark(d.cmbMark) ? selectedData(cmbMark(d.cmbMark)) : 1;
    showTableValue(idyna, point, mark);
}

void frmParams::cmbMark_Click(int Index) {
    if (Index == 0) return;
    const int idyna = FindDynaStruct(Index, kCmbMark, ctx_.defs.dc);
    if (idyna < 1) return;
    const DynaControl& d = ctx_.defs.dc[idyna];
    const int mark = selectedData(cmbMark(Index));
    // Mirrors cmbPoint_Click: the mark comes from the clicked list, the point from its partner
    // list or 1 if there is none.
    int point = cmbPoint(d.cmbPoint) ? selectedData(cmbPoint(d.cmbPoint)) : 1;
    if (point < 1) point = 1;
    showTableValue(idyna, point, mark);
}

void frmParams::cmbValue_Click(int Index, bool byUser) {
    auto& f = ctx_.flags;
    // While a page is being built selections report nothing, and this early return leaves
    // ignore_value_click untouched.
    if (f.building_page || Index == 0) return;
    if (byUser) {
        // A choice of the user is always his, whatever a selection made by
        // program left behind.
        f.ignore_value_click = false;
    } else if (f.ignore_value_click) {
        // The flag swallows a single program click and is used up here.
        f.ignore_value_click = false;
        return;
    }
    const int idyna = FindDynaStruct(Index, kCmbValue, ctx_.defs.dc);
    if (idyna < 1) return;
    if (hooks_.optionChosen) hooks_.optionChosen(Index, idyna, byUser);
}

void frmParams::chkAuto_Click(int Index) {
    if (Index == 0) return;
    const int idyna = FindDynaStruct(Index, kChkAuto, ctx_.defs.dc);
    QCheckBox* box = chkAuto(Index);
    if (idyna < 1 || !box) return;
    // A ticked box is stored as -1, not 1, so readers must test for nonzero.
    ctx_.defs.dc[idyna].autorefresh = box->isChecked() ? int16_t{-1} : int16_t{0};
}

} // namespace kv::editor
