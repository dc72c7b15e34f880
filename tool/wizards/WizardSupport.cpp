/*
 * Supports the quick-start wizards in two ways: a recording host that stands in for the program,
 * and shared helpers for option lists, page order, number text, help and connecting. The wizard
 * model changes its button state and page index, then calls onChange so that the form can redraw.
 * Finish writes the values to memory, sends the page if the port was usable at the start, and
 * passes the result to finished(). Connecting pumps host events until the transfer ends or the
 * wizard closes, so the model's closed flag must be read again after each pump.
 */
#include "WizardSupport.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "LogCategories.h"
#include "ProgramDirectory.h"

namespace kv::wizards {

// ---- RecordingWizardHost ----

void RecordingWizardHost::toggleConnection(bool skipWarning) {
    // The call is logged before the hook runs, so it is on record whichever branch follows. The
    // argument is part of the text: called() needs "toggleConnection 0", not the bare name.
    calls.push_back(std::string("toggleConnection ") + (skipWarning ? "1" : "0"));
    if (onToggle) return onToggle(skipWarning);
    isOnline = !isOnline;
    port_enabled = isOnline;
    // A pending transfer makes ConnectToProduct enter its wait loop; the default pumpEvents then
    // ends it after one round.
    if (isOnline) xfer_state = 1;
}

void RecordingWizardHost::pumpEvents() {
    calls.push_back("pump");
    // A hook replaces the default completely, so it must clear xfer_state itself or close the
    // wizard, or the wait goes on.
    if (onPump) return onPump();
    xfer_state = 0;
}

void RecordingWizardHost::updateGlobalUnits(int unitsCode) {
    calls.push_back("updateGlobalUnits " + std::to_string(unitsCode));
    if (captionFor) {
        cur_units = captionFor(unitsCode);
        return;
    }
    static const char* const kLevel[] = {"m", "cm", "mm", "ft", "in"};
    // Codes count from 1, so 3 gives "mm". A code outside 1 to 5 leaves cur_units as it was.
    if (unitsCode >= 1 && unitsCode <= 5) cur_units = kLevel[unitsCode - 1];
}

bool RecordingWizardHost::called(const std::string& call) const { return callIndex(call) >= 0; }

// Gives the first match, so comparing two indexes shows which call was first made earlier.
int RecordingWizardHost::callIndex(const std::string& call) const {
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call) return static_cast<int>(i);
    return -1;
}

// ---- WizList ----

std::optional<int> WizList::selectedData() const {
    if (!hasSelection()) return std::nullopt;
    return data[static_cast<std::size_t>(selected)];
}

std::string WizList::text() const { return hasSelection() ? texts[static_cast<std::size_t>(selected)] : placeholder; }

void WizList::clear() {
    texts.clear();
    data.clear();
    // The old position would point into removed entries. Placeholder and tooltip stay, so text()
    // now gives the placeholder.
    selected = -1;
}

void WizList::add(const std::string& text, int itemData) {
    // Texts and data are parallel: one position must address the same entry in both.
    texts.push_back(text);
    data.push_back(itemData);
}

void FillFromOptions(WizList& list, const DynaControl& param) {
    for (const OPTIONITEM& o : param.options) list.add(o.option, o.value);
}

bool SelectByData(WizList& list, int value) {
    bool found = false;
    for (int j = 0; j < list.count(); ++j) {
        if (list.data[static_cast<std::size_t>(j)] == value) {
            // There is no break: for data 1, 2, 2 and value 2 the selection moves to position 1
            // and then stays at 2.
            list.selected = j;
            found = true;
        }
    }
    return found;
}

// ---- SimpleWizardPages ----

void SimpleWizardPages::reset(int count) {
    count_ = count;
    index_ = 1;
    // Slot 0 stays false so that page numbers index the array directly. Pages past count_ are
    // enabled too, but next() never looks beyond count_.
    for (int i = 0; i <= 20; ++i) enabled_[i] = i >= 1;
}

bool SimpleWizardPages::enabled(int page) const { return page >= 0 && page <= 20 && enabled_[page]; }

void SimpleWizardPages::setEnabled(int page, bool on) {
    if (page >= 0 && page <= 20) enabled_[page] = on;
}

int SimpleWizardPages::next() {
    for (int i = index_ + 1; i <= count_; ++i) {
        if (enabled(i)) {
            index_ = i;
            return index_;
        }
    }
    // With no enabled page ahead the last page is selected even if it is disabled; with a count of
    // 0 the index stays.
    if (count_ >= 1) index_ = count_;
    return index_;
}

int SimpleWizardPages::back() {
    for (int i = index_ - 1; i >= 1; --i) {
        // Page 1 is accepted even when disabled, so Back has somewhere to go from every later
        // page.
        if (enabled(i) || i == 1) {
            index_ = i;
            return index_;
        }
    }
    index_ = 1;
    return index_;
}

std::filesystem::path WizardContext::directory() const {
    return programDir.empty() ? programDirectory() : programDir;
}

// ---- numbers ----

namespace {
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
} // namespace

bool ReadNumber(std::string_view text, const DecimalSeparator& decsep, double& value) {
    std::string s(trimSpaces(text));
    if (s.empty()) return false;
    const std::string& sep = decsep.win_dec_separator;
    if (!sep.empty() && sep != ".") {
        const auto at = s.find(sep[0]);
        // Only the first separator is replaced: with "," as separator "1,5" becomes "1.5", while
        // "1,2,3" becomes "1.2,3" and fails the end check below.
        if (at != std::string::npos) s[at] = '.';
    }
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
        if (exp == 0) return false;
    }
    // The whole text must be used up. This keeps out spellings strtod would take, such as "inf" or
    // hexadecimal.
    if (i != s.size()) return false;
    const double v = std::strtod(s.c_str(), nullptr);
    // "1e999" is spelled correctly but overflows to infinity. The caller's value is written only
    // after this check.
    if (!std::isfinite(v)) return false;
    value = v;
    return true;
}

bool IsNumber(std::string_view text, const DecimalSeparator& decsep) {
    double v = 0;
    return ReadNumber(text, decsep, v);
}

std::optional<int> ReadInteger16(std::string_view text, const DecimalSeparator& decsep) {
    double v = 0;
    if (!ReadNumber(text, decsep, v)) return std::nullopt;
    const double r = std::nearbyint(v);  // default rounding: halves to even
    // The range is tested after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768
    // and fails.
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<int>(r);
}

std::string WithSeparator(std::string text, const DecimalSeparator& decsep) {
    const std::string& sep = decsep.win_dec_separator;
    if (sep.empty() || sep == ".") return text;
    const auto at = text.find('.');
    if (at != std::string::npos) text.replace(at, 1, sep);
    return text;
}

std::string SignificantText(double v, int digits, const DecimalSeparator& decsep) {
    char buf[64];
    // %g drops trailing zeros and turns to an exponent when the whole part has more than `digits`
    // digits: with 4, 12.346 gives "12.35" and 12346 gives "1.235e+04".
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return WithSeparator(buf, decsep);
}

bool NumericKeyAllowed(int keyAscii) {
    return (keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8 || keyAscii == ',' || keyAscii == '.';
}

// ---- help ----

void FieldGotFocus(const WizardContext& ctx) {
    ctx.host.setHelpFile((ctx.directory() / ctx.product_help_file).string());
}

void FieldLostFocus(const WizardContext& ctx) {
    ctx.host.setHelpFile((ctx.directory() / kGeneralHelpFile).string());
}

// ---- connection ----

int ConnectToProduct(WizardHost& host, const std::function<void(bool)>& setNextEnabled,
                     const std::function<bool()>& closed) {
    if (host.online()) return 1;
    if (!host.warnAndGetResponse()) return 0;
    setNextEnabled(false);
    host.setConnectInProgress(true);
    host.toggleConnection(false);
    host.setConnectInProgress(false);
    while (host.xferState() != 0) {
        if (closed()) return 0;
        host.pumpEvents();
    }
    // The last pump can end the transfer and close the wizard together, which leaves the loop
    // without its own check.
    if (closed()) return 0;
    if (host.online() && host.vqk500Phase2Instrument()) {
        host.getHardwareFeaturesForRaradiz();
        host.setToolBarModulesAndFeatures();
    }
    // Next comes back even if the connection failed; only the return value tells the difference.
    setNextEnabled(true);
    return host.portEnabled() ? 1 : 0;
}

// ---- shared model ----

WizardModelBase::WizardModelBase(WizardContext ctx, WizardPages& pages) : ctx_(std::move(ctx)), pages_(pages) {
    qCDebug(lcWizards) << "wizard started for" << ctx_.defs.product_name.c_str();
}

void WizardModelBase::changed() {
    if (onChange) onChange();
}

int WizardModelBase::ConnectToProduct() {
    return wizards::ConnectToProduct(
        ctx_.host,
        [this](bool on) {
            nextEnabled = on;
            changed();
        },
        [this] { return closed; });
}

void WizardModelBase::btnHelp_Click() { ctx_.host.showHelpContext(kWizardHelpContext); }

void WizardModelBase::btnCancel_Click() {
    // The caption doubles as the state: exactly kFinishCaption means apply, any other text means
    // leave without writing.
    if (cancelCaption != kFinishCaption) return closeWizard();
    cancelEnabled = false;
    backEnabled = false;
    focusCancel = false;
    changed();
    finished(applyChanges());
}

bool WizardModelBase::applyChanges() {
    WizardHost& host = ctx_.host;
    // Read once, so switching the mode, sending and the result all follow the same answer.
    const bool send = host.portEnabled();
    if (send) host.setRunCalMode(1);
    host.setParamsChanged(true);
    host.showFrame(kBasicSetupPage);
    CommitChangesToMemory();
    if (!send) return false;
    sendingPanelVisible = true;
    // The form must show the sending panel before refreshSendPage starts.
    changed();
    host.refreshSendPage(true, pointToSend());
    sendingPanelVisible = false;
    return true;
}

void WizardModelBase::closeWizard() {
    unload();
    if (focusMainWindowOnClose) ctx_.host.focusMainWindow();
    changed();
}

void WizardModelBase::unload() {
    if (closed) return;
    // Set before the host calls, so a repeated unload does nothing.
    closed = true;
    qCDebug(lcWizards) << (cancelCaption == kFinishCaption ? "wizard finished" : "wizard cancelled") << "on page"
                       << pages_.index();
    ctx_.host.setWindowFlag(kWizardOpenFlag, false);
    FieldLostFocus(ctx_);
}

void WizardModelBase::stepNext() {
    const int n = pages_.next();
    progress = pages_.index();
    qCDebug(lcWizards) << "wizard next to page" << progress;
    if (n > 1) backEnabled = true;
    changed();
}

void WizardModelBase::stepBack() {
    const int n = pages_.back();
    progress = pages_.index();
    qCDebug(lcWizards) << "wizard back to page" << progress;
    if (n == 1) backEnabled = false;
    if (n < pages_.count()) {
        nextEnabled = true;
        // Leaving the last page turns Finish back into Cancel, so a later click no longer applies
        // the values.
        cancelCaption = "&Cancel";
    }
    changed();
}

} // namespace kv::wizards
