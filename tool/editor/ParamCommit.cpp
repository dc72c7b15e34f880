#include "ParamCommit.h"

#include <QComboBox>
#include <QLineEdit>

#include "Windows1252.h"
#include "PageRules.h"
#include "views/Params.h"
#include "UnitsConversion.h"
#include "UserInteraction.h"

#include <LogCategories.h>

namespace kv::editor {

namespace {

constexpr const char* kTitle = kv::kProgramTitle;

std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

void traceCommit(const ParamRequest& pv) {
    qCDebug(lcEditor).noquote() << "commit" << fromAnsi(pv.name) << "point" << pv.point << "mark" << pv.mark << "value"
                                << fromAnsi(pv.value);
}

} // namespace

std::string ParamCommit::MasterResetValueQuestion(const std::string& product_type, const std::string& product_name,
                                                  const std::string& v) {
    std::string rule;
    if (product_type == "QMI") {
        if (v == "9") return {};
        rule = " master reset is '9'.";
    } else {
        if (v.empty()) return {};
        rule = " master reset should be blank.";
    }
    return "The value for a " + product_name + rule + "\r\nThe value you entered = " + v +
           ".\r\n\r\nDo you want to proceed with the master reset?";
}

int ParamCommit::listNumber(int kind, int number, int fallback) const {
    QComboBox* list = kind == kCmbPoint ? w_.cmbPoint(number) : w_.cmbMark(number);
    if (!list) return fallback;
    int16_t v = 0;
    if (ToInteger16(toAnsi(list->currentText()), w_.defs().decsep, v) != IntegerConversion::Ok) return fallback;
    return v;
}

std::pair<int, int> ParamCommit::textPointMark(const DynaControl& d) const {
    if (d.nr_of_points > 1 || d.nr_of_marks > 1)
        return {listNumber(kCmbPoint, d.cmbPoint, 1), listNumber(kCmbMark, d.cmbMark, 1)};
    return {1, 1};
}

std::pair<int, int> ParamCommit::optionPointMark(const DynaControl& d) const {
    const bool lists = (d.nr_of_points != 0 && d.nr_of_points != 1) ||
                       (w_.defs().product_name == "VQK 500" && d.nr_of_points == 1);
    if (lists) return {listNumber(kCmbPoint, d.cmbPoint, 1), listNumber(kCmbMark, d.cmbMark, 1)};
    return {1, 1};
}

void ParamCommit::refuseTyped(int Index) {
    if (QLineEdit* box = w_.txtValue(Index)) {
        w_.setBoxText(Index, w_.tag(kTxtValue, Index));
        if (box->isVisible()) w_.focusValueControl(kTxtValue, Index);
    }
    w_.flags().edit_pending = false;
}

void ParamCommit::adviseGetAll() {
    EditorLink* link = w_.link();
    if (link && link->getallWarned()) return;
    w_.setGetAllHighlight(true);
    w_.ui().beep();
    w_.ui().message(kGetAllAdvice, kTitle, MsgButtons::Ok);
    if (link) link->setGetallWarned(true);
}

bool ParamCommit::ProcessTextChange(int Index, int idyna) {
    Definitions& defs = w_.defs();
    EditorFlags& f = w_.flags();
    EditorHost& host = w_.host();
    QLineEdit* box = w_.txtValue(Index);
    if (!box || !defs.dc.valid(idyna)) return false;
    const auto [point, mark] = textPointMark(defs.dc[idyna]);
    const std::string text = toAnsi(box->text());

    if (!host.online()) {
        std::string msg;
        const bool invalid = w_.IsInvalidParamValue(idyna, point, mark, text, msg);
        if (!msg.empty()) {
            if (invalid) {
                w_.ui().message(msg, "Error", MsgButtons::Ok);
                refuseTyped(Index);
                return false;
            }
            w_.ui().message(msg, "Warning", MsgButtons::Ok);
        }
        defs.dc[idyna].values.set(point, mark, text);
        // The box's committed value is now the stored one: a later refusal
        // puts this back, not what the box showed before this commit.
        w_.setTag(kTxtValue, Index, text);
        return true;
    }

    const DynaControl& d = defs.dc[idyna];
    const std::string name(trimBlanks(d.name));
    const bool masterReset = name == "P999";
    const std::string& product = defs.product_name;
    const bool always = product == "VQK 500" || (product == "VE300" && !masterReset);
    ParamRequest pv;
    pv.name = d.name;
    pv.units = d.units;
    pv.point = static_cast<int16_t>(always || d.nr_of_points > 1 ? point : 0);
    pv.mark = static_cast<int16_t>(always || d.nr_of_marks > 1 ? mark : 0);
    pv.value = cut(text, 20);

    EditorLink* link = w_.link();
    if (!link || !link->portUsable()) {
        // Nothing can be written: show the stored value again rather than
        // leave the typed text looking committed.
        w_.UpdateControl(idyna, 0, 0);
        return true;
    }
    if (!link->programModeChecked()) {
        w_.ui().message(kProgramModeNeeded, kTitle, MsgButtons::Ok);
        refuseTyped(Index);
        return false;
    }
    // A master reset may be aimed at point "0" (all points): that is no
    // cell of the table, so nothing is read from or written there.
    f.old_value = defs.dc[idyna].values.get(point, mark);
    if (masterReset) {
        if (!w_.ui().askYesNo(kMasterReset, kTitle)) return false;
        const std::string q =
            MasterResetValueQuestion(defs.product_type, product, std::string(trimBlanks(text)));
        if (!q.empty() && !w_.ui().askYesNo(q, kTitle)) return true;
    }

    // The reply to this write is judged against the page, whatever a
    // keep-alive sent earlier left marked (its answer is no value reply).
    host.setKeepaliveSent(false);
    double limit = kReplyWait;
    bool ownBusy = false;
    if (!masterReset) {
        defs.dc[idyna].values.set(point, mark, text);
    } else {
        limit = kMasterResetWait;
        w_.ui().setMousePointer(11);
        if (!link->linkBusy()) {
            link->setLinkBusy(true);
            ownBusy = true;
        }
    }
    traceCommit(pv);
    const ReplyOutcome outcome = link->writeAndWait(pv, limit, kSent);
    w_.ui().setMousePointer(0);
    if (ownBusy) link->setLinkBusy(false);

    if (outcome == ReplyOutcome::NotSent) {
        // Nothing went out (the link has said why): the box shows its
        // committed value again.
        if (!masterReset) defs.dc[idyna].values.set(point, mark, f.old_value);
        refuseTyped(Index);
        return false;
    }
    // A change that went out may have been taken even when its answer was
    // lost: the advice comes before the no-response status. A refused change
    // changed nothing; after a lost port the program is off-line and has
    // said so.
    if (defs.dc[idyna].refresh_all != 0 && !masterReset && outcome != ReplyOutcome::Refused &&
        outcome != ReplyOutcome::LinkLost)
        adviseGetAll();
    if (!answered(outcome)) {
        if (outcome == ReplyOutcome::NoReply) {
            w_.ui().beep();
            host.UpdateStatusMsg(kNoResponse);
        }
        if (!masterReset) defs.dc[idyna].values.set(point, mark, f.old_value);
        w_.UpdateControl(idyna, 0, 0);
        return false;
    }
    if (outcome == ReplyOutcome::Refused) {
        f.change_rejected = false;
        if (!masterReset) defs.dc[idyna].values.set(point, mark, f.old_value);
        w_.UpdateControl(idyna, 0, 0);
    } else {
        if (QLineEdit* now = w_.txtValue(Index)) w_.setTag(kTxtValue, Index, toAnsi(now->text()));
    }
    if (masterReset) link->UploadAllParams();
    return true;
}

void ParamCommit::unitsFollowUp(const std::string& name, int selected) {
    Definitions& defs = w_.defs();
    EditorFlags& f = w_.flags();
    f.prev_units = w_.curUnits();
    prevUnitsCode_ = f.units_code;
    unitsTouched_ = false;
    const bool qmi = defs.product_type == "QMI";
    if (qmi && name == "P004") {
        f.units_code = static_cast<int16_t>(selected);
        unitsTouched_ = true;
        if (f.units_code != prevUnitsCode_) {
            // The rate units as the page shows them; without P005 on the
            // page, as the table holds them.
            std::optional<int> units = w_.selectedOptionValue("P005");
            if (!units) {
                std::string v;
                int16_t n = 0;
                if (getparamvalue(defs, "P005", v, 1, 1) &&
                    ToInteger16(v, defs.decsep, n) == IntegerConversion::Ok)
                    units = n;
            }
            if (units) {
                w_.UpdateGlobalUnits(*units);
                w_.UpdateQmiUnits();
            }
        }
    }
    if (name == "P005") {
        unitsTouched_ = true;
        w_.UpdateGlobalUnits(selected);
        if (qmi) w_.UpdateQmiUnits();
    }
}

void ParamCommit::restoreUnits() {
    if (!unitsTouched_) return;
    unitsTouched_ = false;
    EditorFlags& f = w_.flags();
    f.units_code = prevUnitsCode_;
    if (w_.curUnits() == f.prev_units) return;
    w_.setCurUnits(f.prev_units);
    if (w_.defs().product_type == "QMI") {
        const int p011 = getdynactlbyname("P011", w_.defs().dc);
        if (p011 != 0) w_.setParamUnits(p011, f.prev_units);
        w_.UpdateQmiUnits();
    }
}

void ParamCommit::OptionChosen(int Index, int idyna) {
    Definitions& defs = w_.defs();
    EditorFlags& f = w_.flags();
    EditorHost& host = w_.host();
    EditorLink* link = w_.link();
    QComboBox* list = w_.cmbValue(Index);
    if (!list || !defs.dc.valid(idyna)) return;
    const std::string tag = w_.tag(kCmbValue, Index);
    if (tag.empty()) {
        host.UpdateStatusMsg(kEmptyTag);
        return;
    }
    int16_t tagPos = 0;
    if (ToInteger16(tag, defs.decsep, tagPos) != IntegerConversion::Ok) tagPos = -1;
    const int position = list->currentIndex();
    if (tagPos == position) return;
    if (link && link->noSend()) {
        w_.setListPosition(Index, tagPos);
        w_.ui().beep();
        host.UpdateStatusMsg(frmParams::kBeingTransferred);
        return;
    }
    if (host.online() && host.paramXfrInProgress()) {
        w_.setListPosition(Index, tagPos);
        host.UpdateStatusMsg(kSent);
        return;
    }
    const DynaControl& d = defs.dc[idyna];
    const std::string name(trimBlanks(d.name));
    const auto [point, mark] = optionPointMark(d);
    const int data = position >= 0 ? list->itemData(position).toInt() : 0;
    if (position >= 0) unitsFollowUp(name, data);
    else unitsTouched_ = false;

    if (!host.online()) {
        if (position >= 0) {
            defs.dc[idyna].values.set(point, mark, std::to_string(data));
            w_.setTag(kCmbValue, Index, std::to_string(position));
        }
        const std::string now = w_.curUnits();
        if (defs.product_type != "QMI" && now != f.prev_units && unitsTouched_) {
            for (int i : ConvertParamUnits(defs, f.prev_units, now)) w_.setParamUnits(i, defs.dc[i].units);
            w_.UpdateControls();
        }
        unitsTouched_ = false;
        return;
    }

    if (!link || !link->portUsable()) {
        // Nothing can be written: the list shows the stored option again.
        restoreUnits();
        w_.UpdateControl(idyna, 0, 0);
        return;
    }
    if (!link->programModeChecked()) {
        w_.ui().message(kProgramModeNeeded, kTitle, MsgButtons::Ok);
        restoreUnits();
        w_.setListPosition(Index, tagPos);
        return;
    }
    if (name == "P005" && d.refresh_all != 0 && defs.product_type != "QMI") {
        if (w_.ui().message(kUnitsUploadWarning, "Warning", MsgButtons::YesNo) != MsgResult::Yes) {
            restoreUnits();
            w_.UpdateControl(idyna, 0, 0);
            return;
        }
    }
    if (position < 0) {
        w_.ui().beep();
        host.UpdateStatusMsg(kNoSelection);
        restoreUnits();
        return;
    }
    f.old_value = defs.dc[idyna].values.get(point, mark);
    defs.dc[idyna].values.set(point, mark, std::to_string(data));
    const std::string& product = defs.product_name;
    const bool always = product == "VQK 500" || product == "VE300";
    ParamRequest pv;
    pv.name = d.name;
    pv.units = d.units;
    pv.point = static_cast<int16_t>(always || d.nr_of_points > 1 ? point : 0);
    pv.mark = static_cast<int16_t>(always || d.nr_of_marks > 1 ? mark : 0);
    pv.value = std::to_string(data);
    host.setKeepaliveSent(false);
    traceCommit(pv);
    const ReplyOutcome outcome = link->writeAndWait(pv, kReplyWait, kSent);
    if (f.ignore_value_click) f.ignore_value_click = false;
    if (outcome != ReplyOutcome::Accepted) {
        // Not sent, unanswered or refused: the stored option again.
        if (outcome == ReplyOutcome::Refused) f.change_rejected = false;
        if (outcome == ReplyOutcome::NoReply) {
            w_.ui().beep();
            host.UpdateStatusMsg(kNoResponse);
        }
        defs.dc[idyna].values.set(point, mark, f.old_value);
        restoreUnits();
        w_.UpdateControl(idyna, 0, 0);
        return;
    }
    unitsTouched_ = false;
    if (QComboBox* now = w_.cmbValue(Index)) w_.setTag(kCmbValue, Index, std::to_string(now->currentIndex()));
    if (defs.dc[idyna].refresh_all != 0) {
        if (name == "P005" || (defs.product_type == "QMI" && name == "P004")) {
            w_.ui().beep();
            w_.ui().message(kUploadAll, kTitle, MsgButtons::Ok);
            link->UploadAllParams();
        } else {
            adviseGetAll();
        }
    }
}

void ParamCommit::txtValue_Change(int Index) {
    if (Index < 1) return;
    const int i = FindDynaStruct(Index, kTxtValue, w_.defs().dc);
    if (i < 1) return;
    const std::string name(trimBlanks(w_.defs().dc[i].name));
    if (name != "P911" && name != "P923" && name != "P006" && name != "P203") return;
    if (!w_.host().online() || !w_.host().windowFlag(4)) return;
    if (EditorLink* link = w_.link()) {
        link->UpdateGraphs();
        link->SetGauges();
    }
}

} // namespace kv::editor
