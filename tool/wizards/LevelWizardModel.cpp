/*
 * Runs the page logic of a set-up wizard for one measuring point at a time: operation, material,
 * response, transducer, units, and the Empty and Span distances. load fills the lists and boxes
 * from the definitions; each Next or Back click then runs the check of the current page before the
 * page changes. The distance boxes hold text in the units last_units_index points to, and a change
 * of units or point rescales them through AutomaticConversion. Leaving the transducer page reads
 * the limits that the Empty and Span checks compare against. CommitChangesToMemory writes the
 * choices back into the definitions and rescales the other length and speed values when the units
 * differ.
 */
#include "LevelWizardModel.h"

#include <cmath>
#include <cstdio>

#include "DefinitionLoader.h"
#include "PageRules.h"
#include "UnitsConversion.h"
#include "UserInteraction.h"

namespace kv::wizards {

// ---- distance texts ----

DistanceFormat DistanceFormatFor(float v) {
    // The tests run from large to small, so the first that holds gives the range. NaN fails them
    // all and ends up as Negative.
    if (v >= 1000.0f) return DistanceFormat::Thousands;
    if (v >= 100.0f) return DistanceFormat::Hundreds;
    if (v >= 10.0f) return DistanceFormat::Tens;
    if (v >= 0.0f) return DistanceFormat::Units;
    return DistanceFormat::Negative;
}

// Writes a distance with about four significant places. The format's number indexes both tables:
// index 2 gives two decimals and at least two whole digits, so 12.5 becomes "12.50".
std::string FormatDistance(double v, DistanceFormat f, const DecimalSeparator& decsep) {
    static const int kDecimals[] = {0, 1, 2, 3, 4};
    static const int kWhole[] = {4, 3, 2, 1, 0};
    const int k = static_cast<int>(f);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", kDecimals[k], std::fabs(v));
    std::string digits = buf;
    std::string whole = digits, frac;
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        whole = digits.substr(0, dot);
        frac = digits.substr(dot + 1);
    }
    // Pads with leading zeros up to the format's width; a longer whole part is kept, not cut.
    if (static_cast<int>(whole.size()) < kWhole[k]) whole.insert(0, kWhole[k] - whole.size(), '0');
    // The format without whole digits drops a lone zero: -0.5 at index 4 comes out as "-.5000".
    if (kWhole[k] == 0 && whole == "0") whole.clear();
    // The sign is decided on the rounded digits, so a tiny negative value that prints as all zeros
    // gets no minus.
    bool zero = true;
    for (char c : whole + frac)
        if (c != '0') zero = false;
    std::string out = (v < 0 && !zero) ? "-" : "";
    out += whole;
    if (!frac.empty()) {
        const std::string& sep = decsep.win_dec_separator;
        // Takes the first character of the configured separator, or a point when none is set.
        out += sep.empty() ? std::string(".") : sep.substr(0, 1);
        out += frac;
    }
    return out;
}

// Positions are 0 m, 1 cm, 2 mm, 3 ft, 4 in. Equal or out-of-range positions give no factor, which
// convert takes as nothing to do; the zeros on the table's diagonal are therefore never returned.
std::optional<float> DistanceFactor(int from, int to) {
    if (from < 0 || from > 4 || to < 0 || to > 4 || from == to) return std::nullopt;
    // Rows: from m, cm, mm, ft, in; columns: to the same. The compound
    // factors are single-precision products, as the conversion has always
    // used them (m -> ft 3.281, ft -> m 0.3048: not reciprocals).
    const float m_ft = 3.281f, m_in = 39.37f, ft_m = 0.3048f, in_m = 0.0254f;
    const float table[5][5] = {
        {0, 100.0f, 1000.0f, m_ft, m_in},
        {0.01f, 0, 10.0f, 0.01f * m_ft, 0.01f * m_in},
        {0.001f, 0.1f, 0, 0.001f * m_ft, 0.001f * m_in},
        {ft_m, ft_m * 100.0f, ft_m * 1000.0f, 0, 12.0f},
        {in_m, in_m * 100.0f, in_m * 1000.0f, 1.0f / 12.0f, 0},
    };
    return table[from][to];
}

// The factor that takes a limit from metres to the units at this list position, in double
// precision. Position 0 and unknown positions leave the value as it is.
double LimitScale(int position) {
    switch (position) {
    case 1: return 100.0;
    case 2: return 1000.0;
    case 3: return 3.281;
    case 4: return 39.37;
    default: return 1.0;
    }
}

// ---- the wizard ----

LevelWizard::LevelWizard(WizardContext ctx, WizardPages& pages) : WizardModelBase(std::move(ctx), pages) {
    focusMainWindowOnClose = true;
    cmbUnits.placeholder = "Units";
    cmbOperation.placeholder = "Operation";
    cmbMaterial.placeholder = "12345678901234567890123456789012345678901234567890";
    cmbResponse.placeholder = "Response";
    cmbTransducer.placeholder = "Transducer";
}

// Index of a definition by its name. Callers treat 0 as "this instrument has no such parameter"
// and skip it.
int LevelWizard::param(const char* name) const { return ctx_.defs.getdynactlbyname(name); }

const std::string& LevelWizard::stored(int idyna, int point, int mark) const {
    return ctx_.defs.dc[idyna].values.get(point, mark);
}

void LevelWizard::load() {
    const Definitions& defs = ctx_.defs;
    progress = 1;
    moving_forward = true;
    // -1 means the units of the boxes are not known yet. It has to be set before selectPoint,
    // whose click handler runs AutomaticConversion: that call then adopts the current selection
    // instead of converting.
    last_units_index = -1;
    cmbPoint.clear();
    for (int n = 1; n <= defs.nr_of_points; ++n) cmbPoint.add("Measuring Point No. " + std::to_string(n), n);
    if (cmbPoint.count() > 0) selectPoint(0);
    loadOptions();
    optOnline = ctx_.host.portEnabled();
    radar = defs.input_device == "ANTENNA";
    rht300 = defs.product_name == "RHT 300";
    hoskeld = defs.product_name == "HOSKELD" || defs.product_name == "Hoskeld";
    if (rht300) {
        // These pages are skipped for this product, so the Units check picks the transducer and
        // reads its limits instead.
        pages_.setEnabled(Transducer, false);
        pages_.setEnabled(Response, false);
    }
    ctx_.ui.setMousePointer(kv::POINTER_DEFAULT);
    ctx_.host.setWindowFlag(kWizardOpenFlag, true);
    changed();
}

void LevelWizard::loadOptions() {
    struct Item {
        const char* name;
        WizList* list;
    } items[] = {{"P001", &cmbOperation}, {"P002", &cmbMaterial}, {"P003", &cmbResponse},
                 {"P004", &cmbTransducer}, {"P005", &cmbUnits}};
    for (const Item& it : items) {
        const int i = param(it.name);
        if (i == 0) continue;
        FillFromOptions(*it.list, ctx_.defs.dc[i]);
        it.list->tooltip = ctx_.defs.dc[i].help;
    }
    if (int i = param("P006")) tipEmpty = ctx_.defs.dc[i].help;
    if (int i = param("P007")) tipSpan = ctx_.defs.dc[i].help;
    InitWizControls(1);
}

// Loads the stored values of one point into the lists and boxes. A point outside 1 to 10 leaves
// them alone, and a stored list value that doesn't read as an integer leaves that list's selection
// unchanged.
void LevelWizard::InitWizControls(int ipoint) {
    const DecimalSeparator& decsep = ctx_.defs.decsep;
    const bool inRange = ipoint >= 1 && ipoint <= 10;
    struct Item {
        const char* name;
        WizList* list;
    } items[] = {{"P001", &cmbOperation}, {"P002", &cmbMaterial}, {"P003", &cmbResponse}, {"P004", &cmbTransducer}};
    for (const Item& it : items) {
        const int i = param(it.name);
        if (i == 0 || !inRange) continue;
        if (auto v = ReadInteger16(stored(i, ipoint, 1), decsep)) SelectByData(*it.list, *v);
    }
    if (inRange) {
        // The boxes show the values, not the blanks that pad them in the table.
        if (int i = param("P006")) setEmptyText(editor::BoxText(stored(i, ipoint, 1)));
        if (int i = param("P007")) setSpanText(editor::BoxText(stored(i, ipoint, 1)));
    }
    // Units are stored once, at point 1, for all points. Only last_units_index is set here, not
    // the list's selection: the boxes now hold values in the stored units, and the next
    // AutomaticConversion brings them to the selected ones. With m stored and ft selected, an
    // Empty of 2 becomes 6.562.
    if (int i = param("P005")) {
        if (auto v = ReadInteger16(stored(i, 1, 1), decsep)) {
            for (int j = 0; j < cmbUnits.count(); ++j)
                if (cmbUnits.data[static_cast<std::size_t>(j)] == *v) last_units_index = j;
        }
    }
}

// Unlike InitWizControls, this also selects the stored units in the list. Selecting runs the click
// handler, which may rescale the boxes, so the Welcome check reloads them afterwards. False means
// that no list entry matched.
bool LevelWizard::InitWizUnits() {
    const int i = param("P005");
    if (i == 0) return false;
    bool result = false;
    if (auto v = ReadInteger16(stored(i, 1, 1), ctx_.defs.decsep)) {
        for (int j = 0; j < cmbUnits.count(); ++j) {
            if (cmbUnits.data[static_cast<std::size_t>(j)] != *v) continue;
            selectUnits(j);
            last_units_index = j;
            result = true;
        }
    }
    return result;
}

// Captions go by position, so the list must keep the order m, cm, mm, ft, in that DistanceFactor
// uses. Without a match the previous label stays.
void LevelWizard::SetUnitsLabels() {
    static const char* const kCaptions[] = {"m.", "cm.", "mm.", "ft.", "in."};
    const std::string shown = cmbUnits.text();
    for (int j = 0; j < 5 && j < cmbUnits.count(); ++j) {
        if (cmbUnits.texts[static_cast<std::size_t>(j)] == shown) {
            lblEmptyUnits = kCaptions[j];
            return;
        }
    }
}

void LevelWizard::selectPoint(int position) {
    if (position < 0 || position >= cmbPoint.count()) return;
    cmbPoint.selected = position;
    cmbPoint_Click();
}

// Sets the selection and then runs the click handler, as a user's choice would. Positions outside
// the list are ignored.
void LevelWizard::selectUnits(int position) {
    if (position < 0 || position >= cmbUnits.count()) return;
    cmbUnits.selected = position;
    cmbUnits_Click();
}

void LevelWizard::cmbPoint_Click() {
    const int p = cmbPoint.selected + 1;
    // The order matters: loading puts the point's stored values and their units in place, and the
    // conversion then works from those units.
    InitWizControls(p);
    AutomaticConversion();
    lblPointNr = "Point " + std::to_string(p);
}

void LevelWizard::cmbUnits_Click() { AutomaticConversion(); }

// Text in the box enables Next, but clearing the box does not disable it; checkEmpty deals with an
// empty box.
void LevelWizard::setEmptyText(const std::string& text) {
    txtEmpty = text;
    if (!text.empty()) nextEnabled = true;
}

void LevelWizard::setSpanText(const std::string& text) {
    txtSpan = text;
    if (!text.empty()) nextEnabled = true;
}

// ---- units ----

void LevelWizard::AutomaticConversion() {
    const int pos = cmbUnits.selected;
    if (last_units_index == -1) {
        last_units_index = pos;
        return;
    }
    // No units entry chosen: the boxes stay in the units they are in.
    if (pos < 0) return;
    // Recording the new position right after converting keeps a second call from scaling the boxes
    // again.
    if (pos != last_units_index) {
        convert(pos, last_units_index);
        last_units_index = pos;
    }
}

void LevelWizard::convert(int newUnits, int oldUnits) {
    const auto factor = DistanceFactor(oldUnits, newUnits);
    if (!factor) return;
    const DecimalSeparator& decsep = ctx_.defs.decsep;
    auto one = [&](const std::string& text, void (LevelWizard::*set)(const std::string&)) {
        double v = 0;
        // Text that isn't a number stays as typed.
        if (!ReadNumber(text, decsep, v)) return;
        const float f = static_cast<float>(v);
        // Written as a negated test so that NaN is skipped along with zero and negative values.
        if (!(f > 0.0f)) return;
        // Single precision, shown to 7 digits. The factors are not exact reciprocals, so 1 m
        // becomes 3.281 ft and returns as about 1.000049 m.
        const float product = f * *factor;
        (this->*set)(SignificantText(product, 7, decsep));
    };
    one(txtEmpty, &LevelWizard::setEmptyText);
    one(txtSpan, &LevelWizard::setSpanText);
}

// Reads the limits of the selected transducer, whose list text is the section name in the file.
// Both members are overwritten even when this returns false, so limits of an earlier transducer
// don't linger.
bool LevelWizard::getTransducerInfo() {
    IniReader& ini = ctx_.ini ? *ctx_.ini : libraryIniReader();
    const std::string path = (ctx_.directory() / kTransducerFile).string();
    const std::string section = cmbTransducer.text();
    const DecimalSeparator& decsep = ctx_.defs.decsep;
    auto read = [&](const char* key) {
        std::string value;
        if (NReadIniString(ini, path, section, key, value) == 0) return std::string();
        return decsep.CDecSepInt(value);
    };
    max_distance = read("max");
    blanking_distance = read("blank");
    double mx = 0, bl = 0;
    if (!ReadNumber(max_distance, decsep, mx) || !ReadNumber(blanking_distance, decsep, bl)) return false;
    const int pos = cmbUnits.selected;
    // The limits are scaled once per read, to the units selected at that moment: a maximum of 12
    // with ft selected becomes 39.372. A later change of units needs a fresh read, since
    // AutomaticConversion rescales the boxes and not the limits.
    if (pos >= 1 && pos <= 4) {
        const double scale = LimitScale(pos);
        max_distance = SignificantText(mx * scale, 15, decsep);
        blanking_distance = SignificantText(bl * scale, 15, decsep);
    }
    return true;
}

// When this is false, checkEmpty and checkSpan let the entries through without comparing them.
bool LevelWizard::limitsAvailable() const {
    return IsNumber(max_distance, ctx_.defs.decsep) && IsNumber(blanking_distance, ctx_.defs.decsep);
}

// ---- page checks ----

bool LevelWizard::Wiz1ValidatePage() {
    const Definitions& defs = ctx_.defs;
    // False keeps the wizard on the current page. Several cases also prepare the page that
    // follows, so they look at moving_forward first.
    switch (pages_.index()) {
    case Welcome: {
        bool result = true;
        if (optOnline) {
            result = ConnectToProduct() != 0;
        } else if (ctx_.host.online()) {
            ctx_.host.toggleConnection(false);
        }
        // The wizard can be closed while the link is being set up; nothing more may be loaded
        // then.
        if (closed) return false;
        // Connecting may have changed the stored values. The units are selected first, then the
        // boxes are reloaded in stored units, and last_units_index is set to match the selection
        // so that no conversion is pending.
        InitWizUnits();
        InitWizControls(1);
        last_units_index = cmbUnits.selected;
        ctx_.host.setBuildingPage(false);
        return result;
    }
    case Units:
        if (!moving_forward) {
            HideCurrentPoint();
            return true;
        }
        if (rht300) {
            if (cmbTransducer.count() > 1) cmbTransducer.selected = 1;
            getTransducerInfo();
        }
        // With a single point the Point page is disabled, so the conversion and labels that its
        // check would do are done here.
        if (defs.nr_of_points == 1) {
            pages_.setEnabled(Point, false);
            AutomaticConversion();
            SetUnitsLabels();
        } else {
            ShowCurrentPoint();
        }
        return true;
    case Point:
        if (!moving_forward) return true;
        // With a shared transducer, operation and material can be edited for the first point only;
        // for the others these pages are disabled.
        if (defs.shared_xdcr == 1) {
            const bool first = cmbPoint.selected <= 0;
            pages_.setEnabled(Operation, first);
            pages_.setEnabled(Material, first);
        }
        AutomaticConversion();
        SetUnitsLabels();
        return true;
    case Transducer:
        if (!moving_forward) return true;
        // A failed read only warns. The wizard still moves on, and the distances are then accepted
        // unchecked if the limits aren't numbers.
        if (!getTransducerInfo()) {
            changed();
            ctx_.ui.message(kTransducerNotFound, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
        }
        return true;
    case Empty:
        if (!moving_forward) return true;
        return checkEmpty();
    case Span:
        if (!moving_forward) return true;
        return checkSpan();
    default:
        return true;
    }
}

bool LevelWizard::checkEmpty() {
    const DecimalSeparator& decsep = ctx_.defs.decsep;
    auto showForSpan = [&] {
        lblEmptyforSpan = "Empty = " + txtEmpty + " " + lblEmptyUnits;
        lblSpanUnits = lblEmptyUnits;
    };
    if (!limitsAvailable()) {
        showForSpan();
        nextEnabled = true;
        return true;
    }
    double typed = 0;
    if (!ReadNumber(txtEmpty, decsep, typed)) {
        nextEnabled = false;
        // An empty box holds the page without a message.
        if (!txtEmpty.empty()) {
            changed();
            ctx_.ui.message(kNotANumber, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
        }
        return false;
    }
    const float v = static_cast<float>(typed);
    const DistanceFormat fmt = DistanceFormatFor(v);
    // Rounds a value the way it will be displayed, using the format chosen by the typed value. The
    // comparisons then agree with what the user sees: at two decimals, 12.344 against a maximum of
    // 12.34 counts as equal and raises no question.
    auto formattedBack = [&](double x) {
        double r = 0;
        ReadNumber(FormatDistance(x, fmt, decsep), decsep, r);
        return static_cast<float>(r);
    };
    double mx = 0, bl = 0;
    ReadNumber(max_distance, decsep, mx);
    ReadNumber(blanking_distance, decsep, bl);
    const float E = formattedBack(v);
    if (E > formattedBack(mx)) {
        changed();
        const std::string text = "Maximum distance is " + FormatDistance(mx, fmt, decsep) + " " + cmbUnits.text() +
                                 "\r" + kStillEnter;
        // The limit can be overridden. Any answer but Yes resets the box and keeps the page.
        if (ctx_.ui.message(text, kProgramTitle, MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes) {
            setEmptyText("0.0");
            return false;
        }
    }
    // A distance equal to the blanking distance is questioned too, while one equal to the maximum
    // is not.
    if (E <= formattedBack(bl)) {
        nextEnabled = false;
        changed();
        const std::string text = std::string(kBelowBlanking) + "\r" + "Blanking distance is " +
                                 FormatDistance(bl, fmt, decsep) + " " + cmbUnits.text() + "\r" + kStillEnter;
        if (ctx_.ui.message(text, kProgramTitle, MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes) {
            setEmptyText("0.0");
            return false;
        }
    }
    setEmptyText(FormatDistance(v, fmt, decsep));
    showForSpan();
    if (ctx_.defs.product_name == "HOSKELD") setSpanText(txtEmpty);
    nextEnabled = true;
    return true;
}

// There is no further page to go to: Next is switched off and the cancel button takes the finish
// caption and the focus.
void LevelWizard::finishState() {
    nextEnabled = false;
    cancelCaption = kFinishCaption;
    focusCancel = true;
}

bool LevelWizard::checkSpan() {
    const DecimalSeparator& decsep = ctx_.defs.decsep;
    if (!limitsAvailable()) {
        finishState();
        return true;
    }
    double typed = 0;
    if (!ReadNumber(txtSpan, decsep, typed)) {
        nextEnabled = false;
        changed();
        ctx_.ui.message(kNotANumber, kProgramTitle, MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    const float S = static_cast<float>(typed);
    double emptyValue = 0;
    ReadNumber(txtEmpty, decsep, emptyValue);
    const float E = static_cast<float>(emptyValue);
    double bl = 0;
    ReadNumber(blanking_distance, decsep, bl);
    if (S > E) {
        changed();
        const std::string text = std::string(kSpanAbove) + "\r" + kStillEnter;
        if (ctx_.ui.message(text, kProgramTitle, MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes) {
            setSpanText("0.0");
            return false;
        }
    } else {
        // Span may reach up to Empty less 1.1 times the blanking distance without a question. With
        // Empty 10 and blanking 0.5 that is 9.45, so a Span of 9.6 asks. A Span above Empty was
        // handled by the other branch, so one question at most appears.
        const float T = static_cast<float>(static_cast<double>(E) - 1.1 * bl);
        if (S > T) {
            changed();
            const std::string text = std::string(kSpanInBlanking) + "\r" + kStillEnter;
            if (ctx_.ui.message(text, kProgramTitle, MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes) {
                setSpanText("0.0");
                return false;
            }
        }
    }
    setSpanText(FormatDistance(S, DistanceFormatFor(S), decsep));
    finishState();
    return true;
}

// ---- buttons ----

void LevelWizard::btnNext_Click() {
    // Set before the check, which reads the direction. focusCancel is cleared here too, so that
    // finishState can set it again during the check.
    moving_forward = true;
    focusCancel = false;
    if (!Wiz1ValidatePage()) return changed();
    stepNext();
}

void LevelWizard::btnBack_Click() {
    moving_forward = false;
    focusCancel = false;
    if (!Wiz1ValidatePage()) return changed();
    stepBack();
}

int LevelWizard::pointToSend() const { return point(); }

// Runs after the point's values have been sent; the argument is not used. With several points it
// offers another round, otherwise it confirms; unless another round is chosen, it uploads all
// parameters and closes.
void LevelWizard::finished(bool) {
    if (closed) return;
    cancelEnabled = true;
    backEnabled = true;
    changed();
    if (ctx_.defs.nr_of_points > 1) {
        if (ctx_.ui.message(kContinueText, kContinueTitle, MsgButtons::YesNo, MsgIcon::None) == MsgResult::Yes) {
            while (pages_.index() > Point) {
                const int before = pages_.index();
                pages_.back();
                // Stops when back() no longer moves, which would otherwise loop forever.
                if (pages_.index() == before) break;
            }
            cancelCaption = kCancelCaption;
            progress = Point;
            nextEnabled = true;
            changed();
            return;
        }
    } else {
        ctx_.ui.message(kAppliedText, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    }
    ctx_.host.uploadAllParams();
    closeWizard();
}

void LevelWizard::CommitChangesToMemory() {
    Definitions& defs = ctx_.defs;
    WizardHost& host = ctx_.host;
    const int pt = point();
    auto write = [&](const char* name, const std::optional<std::string>& value, int atPoint) {
        const int i = param(name);
        // Returns 0 when nothing was written, so the loop below doesn't refresh that parameter's
        // display.
        if (i == 0 || !value) return 0;
        defs.dc[i].values.set(atPoint, 1, *value);
        return i;
    };
    auto listValue = [](const WizList& l) -> std::optional<std::string> {
        if (auto d = l.selectedData()) return std::to_string(*d);
        return std::nullopt;  // nothing chosen: the stored value stays
    };
    const std::pair<const char*, std::optional<std::string>> rows[] = {
        {"P006", txtEmpty},           {"P007", txtSpan},
        {"P001", listValue(cmbOperation)}, {"P002", listValue(cmbMaterial)},
        {"P003", listValue(cmbResponse)},  {"P004", listValue(cmbTransducer)}};
    for (const auto& [name, value] : rows)
        if (int i = write(name, value, pt)) host.showPoint(i, pt);

    const int iunits = param("P005");
    // Without a units parameter or a chosen unit, the values already written stay and no rescaling
    // takes place.
    if (iunits == 0) return;
    const auto code = cmbUnits.selectedData();
    if (!code) return;
    // Must be read before updateGlobalUnits, because the old and new captions are compared below
    // to decide whether to rescale.
    const std::string prev = host.curUnits();
    host.setPrevUnits(prev);
    host.updateGlobalUnits(*code);
    defs.dc[iunits].values.set(1, 1, std::to_string(*code));
    const std::string caption = host.curUnits();
    if (caption == prev) return;

    const editor::UnitsFactors f = editor::ConversionFactors(prev, caption);
    const DecimalSeparator& decsep = defs.decsep;
    auto scale = [&](DynaControl& d, float factor, bool keepTyped) {
        // A control that declares no points or marks still has one value to scale.
        const int points = std::max<int>(1, d.nr_of_points);
        const int marks = std::max<int>(1, d.nr_of_marks);
        for (int p = 1; p <= points && p <= ValueTable::kMaxPoints; ++p) {
            // The Empty and Span of this point were written above in the new units; scaling them
            // would convert them twice. With a factor of 100, a typed 250 stays while another
            // point's 3 becomes 300.
            if (keepTyped && p == pt) continue;  // typed in the new units already
            for (int k = 1; k <= marks && k <= ValueTable::kMaxMarks; ++k) {
                double v = 0;
                if (!ReadNumber(d.values.get(p, k), decsep, v)) continue;
                const float product = static_cast<float>(v) * factor;
                d.values.set(p, k, editor::FormatUnitsValue(product, decsep));
            }
        }
    };
    // Indexes start at 1, as 0 stands for a parameter that wasn't found. Unit text and values
    // change together, so each control stays consistent.
    for (int i = 1; i <= defs.dc.size(); ++i) {
        DynaControl& d = defs.dc[i];
        const std::string units(trimBlanks(d.units));
        const std::string name(trimBlanks(d.name));
        if (editor::IsLengthUnit(units)) {
            d.units = caption;
            host.setUnitsLabel(i, caption);
            scale(d, f.length, name == "P006" || name == "P007");
        } else if (units == "m/S" || units == "ft/S") {
            // Speeds know only two units: the metric captions all map to m/S, ft and in to ft/S.
            // Any other caption keeps the unit as it was.
            std::string speed = units;
            if (caption == "m" || caption == "cm" || caption == "mm") speed = "m/S";
            else if (caption == "ft" || caption == "in") speed = "ft/S";
            d.units = speed;
            host.setUnitsLabel(i, speed);
            scale(d, f.speed, false);
        }
    }
    host.updateControls();
    // The graphs are redrawn only while on-line with the vertical echo flag set.
    if (host.online() && host.windowFlag(kVerticalEchoFlag)) host.updateGraphs();
}

} // namespace kv::wizards
