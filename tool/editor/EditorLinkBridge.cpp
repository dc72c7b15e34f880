/*
 * Connects the editor's two interfaces and the link's reply interface to the objects that do the
 * work. Outgoing calls read the link's state directly but change its transfer flags through
 * TransferFlags, and value requests go on to the link or its wire with a mark telling whether the
 * user or the periodic refresh asks. Replies come back through ReplyDisplay, which updates the
 * shared EditorFlags around its calls to the value display. The adapters hold references, so the
 * link, flags and display must outlive them.
 */
#include "EditorLinkBridge.h"

#include "views/ValueDisplay.h"
#include "PageRules.h"
#include "UnitsConversion.h"
#include "ServiceLink.h"

namespace kv::editor {

LinkEditorHost::LinkEditorHost(ServiceLink& service, ShellHooks hooks)
    : service_(&service), link_(service.state()), transfers_(service.transferFlags()),
      tools_(service.indicators().tools()), hooks_(std::move(hooks)) {}

// Leaves service_ null, which is what makes online() fall back to the tool's check mark.
LinkEditorHost::LinkEditorHost(LinkState& link, TransferFlags& transfers, ToolStates& tools, ShellHooks hooks)
    : link_(link), transfers_(transfers), tools_(tools), hooks_(std::move(hooks)) {}

bool LinkEditorHost::online() const { return service_ ? service_->isOnline() : tools_.checked("mnuLive"); }

void LinkEditorHost::setKeepaliveSent(bool on) { LinkWire::setKeepaliveSent(link_, on); }

bool LinkEditorHost::windowFlag(int index) const {
    // The range test comes first, so a negative or too large index reads as false and never
    // reaches the array.
    return index >= 0 && index < static_cast<int>(link_.window_flags.size()) && link_.window_flags[index];
}

void LinkEditorHost::setWindowFlag(int index, bool on) {
    // A write outside the array is dropped silently.
    if (index >= 0 && index < static_cast<int>(link_.window_flags.size())) link_.window_flags[index] = on;
}

void LinkEditorHost::UpdateStatusMsg(const std::string& message) {
    // An empty std::function throws when called, so an unset hook is tested for and the message is
    // dropped; the other shell hooks follow the same rule.
    if (hooks_.statusMessage) hooks_.statusMessage(message);
}

void LinkEditorHost::setMainCaption(const std::string& caption) {
    if (hooks_.setMainCaption) hooks_.setMainCaption(caption);
}

void LinkEditorHost::setHelpFile(const std::string& fileName) {
    if (hooks_.setHelpFile) hooks_.setHelpFile(fileName);
}

void LinkEditorHost::showHelpContext(int contextId) {
    if (hooks_.showHelpContext) hooks_.showHelpContext(contextId);
}

LinkEditorLink::LinkEditorLink(ServiceLink& link, Hooks hooks) : link_(link), hooks_(std::move(hooks)) {}

bool LinkEditorLink::portUsable() const { return link_.portInUse(); }
bool LinkEditorLink::programModeChecked() const { return link_.indicators().tools().checked("tlbRunCalToggle"); }
int LinkEditorLink::runCalMode() const { return link_.state().status.run_cal_mode; }
bool LinkEditorLink::linkBusy() const { return link_.state().transfer.link_busy; }
void LinkEditorLink::setLinkBusy(bool on) {
    if (on)
        link_.transferFlags().claimLink();
    else
        link_.transferFlags().releaseLink();
}
std::string LinkEditorLink::instProductName() const { return link_.state().status.inst_product_name; }
bool LinkEditorLink::getallWarned() const { return link_.state().transfer.getall_warned; }
void LinkEditorLink::setGetallWarned(bool on) {
    if (on)
        link_.transferFlags().markGetallWarned();
    else
        link_.transferFlags().clearGetallWarned();
}
bool LinkEditorLink::noSend() const { return link_.state().transfer.no_send; }
void LinkEditorLink::setNoSend(bool on) {
    if (on)
        link_.transferFlags().holdEditorSends();
    else
        link_.transferFlags().resumeEditorSends();
}

ReplyOutcome LinkEditorLink::writeAndWait(const PARAMVALUE& r, double limitSecs, const std::string& sentStatus) {
    return link_.wire().writeAndWait(r, limitSecs, LinkWire::Asker::User, sentStatus);
}

ReplyOutcome LinkEditorLink::readAndWait(const PARAMVALUE& r, double limitSecs) {
    return link_.wire().readAndWait(r, limitSecs, LinkWire::Asker::User);
}

void LinkEditorLink::RequestValue(const PARAMVALUE& r) { link_.RequestValue(r, LinkWire::Asker::Periodic); }
void LinkEditorLink::PacedRequestValue(const PARAMVALUE& r) { link_.PacedRequestValue(r, LinkWire::Asker::Periodic); }

void LinkEditorLink::UploadAllParams() {
    if (hooks_.UploadAllParams) hooks_.UploadAllParams();
}

void LinkEditorLink::UpdateGraphs() {
    if (hooks_.UpdateGraphs) hooks_.UpdateGraphs();
    else link_.indicators().UpdateGraphs();
}

// Unlike UpdateGraphs, an unset hook has no fallback here: nothing is redrawn.
void LinkEditorLink::SetGauges() {
    if (hooks_.SetGauges) hooks_.SetGauges();
}

bool ReplyDisplay::UpdateControl(int i, int point, int mark) {
    // valid(i) must stand before dc[i] is read.
    if (defs_.product_type == "QMI" && defs_.dc.valid(i) && trimBlanks(defs_.dc[i].name) == "P004") {
        int16_t code = 0;
        // The pair is judged as a whole: if either number puts it out of range, both become 1.
        const int p = ValueTable::inRange(point, mark) ? point : 1;
        const int m = ValueTable::inRange(point, mark) ? mark : 1;
        // Text that does not convert leaves the previous units_code in force.
        if (ToInteger16(defs_.dc[i].values.get(p, m), defs_.decsep, code) == IntegerConversion::Ok)
            flags_.units_code = code;
    }
    display_.UpdateControl(i, point, mark);
    // Read only after the display has handled the reply; earlier, the flag could still hold the
    // verdict on the one before.
    return !flags_.change_rejected;
}

void ReplyDisplay::setCurUnits(const std::string& units) {
    const int code = UnitsCodeOfReplyCaption(defs_.product_type, units);
    // A caption without a units code is only shown; the global and dependent units stay as they
    // are.
    if (code == 0) {
        display_.setCurUnits(units);
        return;
    }
    display_.UpdateGlobalUnits(code);
    if (defs_.product_type == "QMI") display_.UpdateQmiUnits();
}

} // namespace kv::editor
