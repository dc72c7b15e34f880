/*
 * Commits one edit, a typed text or a chosen option, to the parameter table and, when on-line, to
 * the instrument. Both entry points build an Outgoing and branch on the host being on-line:
 * off-line the value goes straight to the table, on-line it passes writable, then send, and
 * takeBack undoes it unless the outcome is Accepted. The control's tag holds the last committed
 * text or list position, which a refused edit falls back to. Option edits also change the units
 * display before anything is sent, so unitsFollowUp must run first and restoreUnits must follow on
 * the paths that give up.
 */
#include "ParamCommit.h"

#include "Windows1252.h"
#include "PageRules.h"
#include "IniReaders.h"
#include "UnitsConversion.h"
#include "UserInteraction.h"
#include "Validation.h"

#include <LogCategories.h>

namespace kv::editor {

namespace {

constexpr const char* kTitle = kv::kProgramTitle;

// Shorter texts pass through unchanged; a text of 24 characters keeps its first 20 when n is 20.
std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Called with the record as it goes on the wire, so the value is already shortened and point or
// mark may be 0.
void traceCommit(const PARAMVALUE& pv) {
    qCDebug(lcEditor).noquote() << "commit" << fromAnsi(pv.name) << "point" << pv.point << "mark" << pv.mark << "value"
                                << fromAnsi(pv.value);
}

} // namespace

// An empty result means no question is needed. For "QMI" the value "9" passes silently and "5" is
// questioned; for other types an empty value passes and "5" is questioned. The caller trims the
// value first, so a box of blanks counts as empty.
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

bool ParamCommit::IsInvalidParamValue(int ctl_indx, int point, int mark, const std::string& Value,
                                      std::string& serrmsg) {
    IniReader& ini = ctx_.transducerIni ? *ctx_.transducerIni : libraryIniReader();
    // The callback reads the P004 option text from the page when the validation asks for it, so a
    // choice not yet in the table counts. It yields an empty text when the table has no P004 or
    // the page shows no such list.
    ValidationContext vc{ctx_.defs, ini, ctx_.programDir, [this]() -> std::string {
                             const int p004 = getdynactlbyname("P004", ctx_.defs.dc);
                             if (p004 <= 0) return {};
                             return view_.listText(kCmbValue, ctx_.defs.dc[p004].cmbValue).value_or(std::string());
                         }};
    return kv::editor::IsInvalidParamValue(vc, ctl_indx, point, mark, Value, serrmsg);
}

// The fallback covers a list that is not on the page as well as one whose text is no 16-bit
// number, so callers always get a usable index. With fallback 1, a list showing "3" gives 3 and
// one showing nothing gives 1.
int ParamCommit::listNumber(int kind, int number, int fallback) const {
    const std::optional<std::string> text = view_.listText(kind, number);
    if (!text) return fallback;
    int16_t v = 0;
    if (ToInteger16(*text, ctx_.defs.decsep, v) != IntegerConversion::Ok) return fallback;
    return v;
}

std::pair<int, int> ParamCommit::textPointMark(const DynaControl& d) const {
    // More than one point or mark is enough to read both lists; the one with a single entry may be
    // missing from the page and then gives 1.
    if (d.nr_of_points > 1 || d.nr_of_marks > 1)
        return {listNumber(kCmbPoint, d.cmbPoint, 1), listNumber(kCmbMark, d.cmbMark, 1)};
    return {1, 1};
}

std::pair<int, int> ParamCommit::optionPointMark(const DynaControl& d) const {
    // Here the number of points alone decides whether the lists are read. A parameter with one
    // point normally gives {1, 1}, but for "VQK 500" its lists are read too.
    const bool lists = (d.nr_of_points != 0 && d.nr_of_points != 1) ||
                       (ctx_.defs.product_name == "VQK 500" && d.nr_of_points == 1);
    if (lists) return {listNumber(kCmbPoint, d.cmbPoint, 1), listNumber(kCmbMark, d.cmbMark, 1)};
    return {1, 1};
}

// Puts the committed text from the tag back into the box and moves the focus there if the user can
// see it. The pending edit is dropped even when the page no longer has the box.
void ParamCommit::refuseTyped(int Index) {
    if (view_.boxText(Index)) {
        view_.setBoxText(Index, view_.tag(kTxtValue, Index));
        if (view_.controlShown(kTxtValue, Index)) view_.focusValueControl(kTxtValue, Index);
    }
    ctx_.flags.edit_pending = false;
}

void ParamCommit::adviseGetAll() {
    EditorLink* link = ctx_.link;
    // The link remembers that the advice was given, so later edits do not repeat it while that
    // mark is set. Without a link there is nowhere to remember it.
    if (link && link->getallWarned()) return;
    view_.setGetAllHighlight(true);
    ctx_.ui.beep();
    ctx_.ui.message(kGetAllAdvice, kTitle, MsgButtons::Ok);
    if (link) link->setGetallWarned(true);
}

ParamCommit::Writable ParamCommit::writable() {
    EditorLink* link = ctx_.link;
    // Tested before the program mode because it also rules out a null link. A Yes from here
    // therefore guarantees the link that send dereferences.
    if (!link || !link->portUsable()) return Writable::NoPort;
    if (!link->programModeChecked()) {
        ctx_.ui.message(kProgramModeNeeded, kTitle, MsgButtons::Ok);
        return Writable::NotProgramMode;
    }
    return Writable::Yes;
}

// Call only after writable has returned Yes. The table already holds the new value while the reply
// is awaited, so a caller must pass every outcome except Accepted to takeBack.
ReplyOutcome ParamCommit::send(const Outgoing& v) {
    Definitions& defs = ctx_.defs;
    EditorLink& link = *ctx_.link;
    DynaControl& d = defs.dc[v.idyna];
    // Saved before the table is overwritten below; takeBack has no other copy of the old value.
    ctx_.flags.old_value = d.values.get(v.point, v.mark);
    // The reply to this write is judged against the page, whatever a
    // keep-alive sent earlier left marked (its answer is no value reply).
    ctx_.host.setKeepaliveSent(false);
    double limit = kReplyWait;
    bool ownBusy = false;
    if (!v.masterReset) {
        d.values.set(v.point, v.mark, v.value);
    } else {
        limit = kMasterResetWait;
        ctx_.ui.setMousePointer(kv::POINTER_HOURGLASS);
        // The link is marked busy only if nobody else has done so, and ownBusy makes sure that
        // only this call's own mark is removed afterwards.
        if (!link.linkBusy()) {
            link.setLinkBusy(true);
            ownBusy = true;
        }
    }
    // Some models take point and mark with every value; otherwise they go
    // only with a parameter that has more than one.
    const std::string& product = defs.product_name;
    // A 0 means the field is not given. A parameter with 4 points and 1 mark, edited at point 2,
    // goes out as point 2, mark 0; on a "VQK 500" the same edit goes out as point 2, mark 1.
    // "VE300" does likewise except for a master reset.
    const bool always = product == "VQK 500" || (product == "VE300" && !v.masterReset);
    PARAMVALUE pv;
    pv.name = d.name;
    pv.units = d.units;
    pv.point = static_cast<int16_t>(always || d.nr_of_points > 1 ? v.point : 0);
    pv.mark = static_cast<int16_t>(always || d.nr_of_marks > 1 ? v.mark : 0);
    // Only the copy for the wire is shortened; the table keeps the full text.
    pv.value = cut(v.value, 20);
    traceCommit(pv);
    const ReplyOutcome outcome = link.writeAndWait(pv, limit, kSent);
    if (ownBusy) link.setLinkBusy(false);
    return outcome;
}

void ParamCommit::takeBack(const Outgoing& v, ReplyOutcome outcome) {
    // The refusal is dealt with here, so the flag is cleared and does not carry over to a later
    // commit.
    if (outcome == ReplyOutcome::Refused) ctx_.flags.change_rejected = false;
    if (outcome == ReplyOutcome::NoReply) {
        ctx_.ui.beep();
        ctx_.host.UpdateStatusMsg(kNoResponse);
    }
    // A master reset wrote nothing into the table.
    if (!v.masterReset) ctx_.defs.dc[v.idyna].values.set(v.point, v.mark, ctx_.flags.old_value);
}

bool ParamCommit::storeTyped(int Index, const Outgoing& v) {
    std::string msg;
    const bool invalid = IsInvalidParamValue(v.idyna, v.point, v.mark, v.value, msg);
    // A message with a valid verdict is only a warning: the user sees it and the value is stored
    // all the same. With an invalid verdict the box returns to its tag and the table stays
    // untouched.
    if (!msg.empty()) {
        if (invalid) {
            ctx_.ui.message(msg, "Error", MsgButtons::Ok);
            refuseTyped(Index);
            return false;
        }
        ctx_.ui.message(msg, "Warning", MsgButtons::Ok);
    }
    ctx_.defs.dc[v.idyna].values.set(v.point, v.mark, v.value);
    // The box's committed value is now the stored one: a later refusal
    // puts this back, not what the box showed before this commit.
    view_.setTag(kTxtValue, Index, v.value);
    return true;
}

bool ParamCommit::ProcessTextChange(int Index, int idyna) {
    Definitions& defs = ctx_.defs;
    const std::optional<std::string> typed = view_.boxText(Index);
    // The table index is checked before any access to defs.dc below.
    if (!typed || !defs.dc.valid(idyna)) return false;
    const auto [point, mark] = textPointMark(defs.dc[idyna]);
    Outgoing v{idyna, point, mark, *typed, trimBlanks(defs.dc[idyna].name) == "P999"};

    if (!ctx_.host.online()) return storeTyped(Index, v);
    switch (writable()) {
    case Writable::NoPort:
        // Nothing can be written: show the stored value again rather than
        // leave the typed text looking committed.
        view_.UpdateControl(idyna, 0, 0);
        return true;
    case Writable::NotProgramMode:
        refuseTyped(Index);
        return false;
    case Writable::Yes:
        break;
    }
    if (v.masterReset) {
        // A master reset may be aimed at point "0" (all points): that is no
        // cell of the table, so nothing is read from or written there. The
        // second question declined leaves the edit complete.
        if (!ctx_.ui.askYesNo(kMasterReset, kTitle)) return false;
        const std::string q = MasterResetValueQuestion(defs.product_type, defs.product_name,
                                                       std::string(trimBlanks(v.value)));
        if (!q.empty() && !ctx_.ui.askYesNo(q, kTitle)) return true;
    }
    const ReplyOutcome outcome = send(v);
    // Undoes the hourglass that send shows for a master reset; for other values it changes nothing
    // the commit had set.
    ctx_.ui.setMousePointer(kv::POINTER_DEFAULT);

    if (outcome == ReplyOutcome::NotSent) {
        // Nothing went out (the link has said why): the box shows its
        // committed value again.
        takeBack(v, outcome);
        refuseTyped(Index);
        return false;
    }
    // A change that went out may have been taken even when its answer was
    // lost: the advice comes before the no-response status. A refused change
    // changed nothing; after a lost port the program is off-line and has
    // said so.
    if (defs.dc[idyna].refresh_all != 0 && !v.masterReset && outcome != ReplyOutcome::Refused &&
        outcome != ReplyOutcome::LinkLost)
        adviseGetAll();
    if (outcome != ReplyOutcome::Accepted) {
        takeBack(v, outcome);
        view_.UpdateControl(idyna, 0, 0);
        if (!answered(outcome)) return false;
    } else if (const auto now = view_.boxText(Index)) {
        view_.setTag(kTxtValue, Index, *now);
    }
    if (v.masterReset) ctx_.link->UploadAllParams();
    return true;
}

// Records the units label and units code first, so restoreUnits can return to them, then applies
// the new choice to the display. Parameters other than P005, and P004 on "QMI", leave
// unitsTouched_ false, which turns a later restoreUnits into a no-op.
void ParamCommit::unitsFollowUp(const std::string& name, int selected) {
    Definitions& defs = ctx_.defs;
    EditorFlags& f = ctx_.flags;
    f.prev_units = view_.curUnits();
    prevUnitsCode_ = f.units_code;
    unitsTouched_ = false;
    const bool qmi = defs.product_type == "QMI";
    if (qmi && name == "P004") {
        f.units_code = static_cast<int16_t>(selected);
        unitsTouched_ = true;
        // Choosing the same code again needs no new captions.
        if (f.units_code != prevUnitsCode_) {
            // The rate units as the page shows them; without P005 on the
            // page, as the table holds them.
            std::optional<int> units = view_.selectedOptionValue("P005");
            if (!units) {
                std::string v;
                int16_t n = 0;
                if (getparamvalue(defs, "P005", v, 1, 1) &&
                    ToInteger16(v, defs.decsep, n) == IntegerConversion::Ok)
                    units = n;
            }
            // If neither the page nor the table gives a whole number for P005, the captions stay
            // as they are.
            if (units) {
                view_.UpdateGlobalUnits(*units);
                view_.UpdateQmiUnits();
            }
        }
    }
    if (name == "P005") {
        unitsTouched_ = true;
        view_.UpdateGlobalUnits(selected);
        if (qmi) view_.UpdateQmiUnits();
    }
}

void ParamCommit::restoreUnits() {
    // Clearing the mark makes a second call harmless and keeps an old record from being applied to
    // a later edit.
    if (!unitsTouched_) return;
    unitsTouched_ = false;
    EditorFlags& f = ctx_.flags;
    f.units_code = prevUnitsCode_;
    // The units code is already back at this point; the label and the captions that depend on it
    // are redone only if the label really changed.
    if (view_.curUnits() == f.prev_units) return;
    view_.setCurUnits(f.prev_units);
    if (ctx_.defs.product_type == "QMI") {
        const int p011 = getdynactlbyname("P011", ctx_.defs.dc);
        if (p011 != 0) view_.setParamUnits(p011, f.prev_units);
        view_.UpdateQmiUnits();
    }
}

void ParamCommit::storeOption(int Index, int position, const Outgoing& v) {
    Definitions& defs = ctx_.defs;
    EditorFlags& f = ctx_.flags;
    // With no entry selected there is no instrument value to store, so table and tag keep the
    // previous option.
    if (position >= 0) {
        defs.dc[v.idyna].values.set(v.point, v.mark, v.value);
        view_.setTag(kCmbValue, Index, std::to_string(position));
    }
    const std::string now = view_.curUnits();
    // Off-line no instrument can supply values in the new units, so the table is converted here
    // and the page redrawn from it. unitsTouched_ guards against prev_units being left from an
    // earlier edit.
    if (defs.product_type != "QMI" && now != f.prev_units && unitsTouched_) {
        for (int i : ConvertParamUnits(defs, f.prev_units, now)) view_.setParamUnits(i, defs.dc[i].units);
        view_.UpdateControls();
    }
    unitsTouched_ = false;
}

void ParamCommit::optionTaken(int Index, const std::string& name, int idyna) {
    const Definitions& defs = ctx_.defs;
    // The new units are now final, so nothing may restore the old ones.
    unitsTouched_ = false;
    if (const auto now = view_.optionPosition(Index)) view_.setTag(kCmbValue, Index, std::to_string(*now));
    if (defs.dc[idyna].refresh_all == 0) return;
    // A units change affects so many values that the full upload starts at once; for other
    // parameters with refresh_all set the user is only advised to fetch them.
    if (name == "P005" || (defs.product_type == "QMI" && name == "P004")) {
        ctx_.ui.beep();
        ctx_.ui.message(kUploadAll, kTitle, MsgButtons::Ok);
        ctx_.link->UploadAllParams();
    } else {
        adviseGetAll();
    }
}

void ParamCommit::OptionChosen(int Index, int idyna) {
    Definitions& defs = ctx_.defs;
    EditorFlags& f = ctx_.flags;
    EditorHost& host = ctx_.host;
    UserInteraction& ui = ctx_.ui;
    EditorLink* link = ctx_.link;
    const std::optional<int> shown = view_.optionPosition(Index);
    if (!shown || !defs.dc.valid(idyna)) return;
    const std::string tag = view_.tag(kCmbValue, Index);
    if (tag.empty()) {
        host.UpdateStatusMsg(kEmptyTag);
        return;
    }
    int16_t tagPos = 0;
    // An unreadable tag counts as -1, no entry, so a real selection still differs from it and is
    // committed.
    if (ToInteger16(tag, defs.decsep, tagPos) != IntegerConversion::Ok) tagPos = -1;
    const int position = *shown;
    // The choice already committed needs no write: tag "2" with position 2 ends here.
    if (tagPos == position) return;
    if (link && link->noSend()) {
        view_.setListPosition(Index, tagPos);
        ui.beep();
        host.UpdateStatusMsg(kBeingTransferred);
        return;
    }
    if (host.online() && host.paramXfrInProgress()) {
        view_.setListPosition(Index, tagPos);
        host.UpdateStatusMsg(kSent);
        return;
    }
    const DynaControl& d = defs.dc[idyna];
    const std::string name(trimBlanks(d.name));
    const auto [point, mark] = optionPointMark(d);
    // The 0 used without a selection is a placeholder. It is never stored or sent, because
    // storeOption skips a negative position and the on-line path returns before send.
    const int data = position >= 0 ? view_.optionData(Index, position) : 0;
    if (position >= 0) unitsFollowUp(name, data);
    else unitsTouched_ = false;
    const Outgoing v{idyna, point, mark, std::to_string(data), false};

    if (!host.online()) return storeOption(Index, position, v);
    switch (writable()) {
    case Writable::NoPort:
        // Nothing can be written: the list shows the stored option again.
        restoreUnits();
        view_.UpdateControl(idyna, 0, 0);
        return;
    case Writable::NotProgramMode:
        restoreUnits();
        view_.setListPosition(Index, tagPos);
        return;
    case Writable::Yes:
        break;
    }
    // Asked before anything is written, so declining needs only the units and the list put back,
    // not the table.
    if (name == "P005" && d.refresh_all != 0 && defs.product_type != "QMI") {
        if (ui.message(kUnitsUploadWarning, "Warning", MsgButtons::YesNo) != MsgResult::Yes) {
            restoreUnits();
            view_.UpdateControl(idyna, 0, 0);
            return;
        }
    }
    if (position < 0) {
        ui.beep();
        host.UpdateStatusMsg(kNoSelection);
        restoreUnits();
        return;
    }
    const ReplyOutcome outcome = send(v);
    if (f.ignore_value_click) f.ignore_value_click = false;
    if (outcome != ReplyOutcome::Accepted) {
        // Not sent, unanswered or refused: the stored option again.
        takeBack(v, outcome);
        restoreUnits();
        view_.UpdateControl(idyna, 0, 0);
        return;
    }
    optionTaken(Index, name, idyna);
}

void ParamCommit::txtValue_Change(int Index) {
    if (Index < 1) return;
    const int i = FindDynaStruct(Index, kTxtValue, ctx_.defs.dc);
    if (i < 1) return;
    const std::string name(trimBlanks(ctx_.defs.dc[i].name));
    // These are the parameters the graphs and gauges follow; changes in other boxes end here.
    if (name != "P911" && name != "P923" && name != "P006" && name != "P203") return;
    if (!ctx_.host.online() || !ctx_.host.windowFlag(4)) return;
    if (EditorLink* link = ctx_.link) {
        link->UpdateGraphs();
        link->SetGauges();
    }
}

} // namespace kv::editor
