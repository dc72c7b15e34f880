/*
 * Turns a set of option flags into point counts, page settings and an mA output count in the
 * shared Definitions tables. The flags come from two hexadecimal option words or from a dialog
 * choice; the free functions apply them to the tables, and the controller keeps the current flags
 * and runs those functions in order. Each application switches the dual-point counts; for the
 * Phase II model, page steps then follow that may overwrite them. The controller updates the
 * editor only after the tables are set, because the page rebuild and the notices follow from them.
 */
#include "ProductOptions.h"

#include "ErrorReporter.h"
#include <LogCategories.h>

#include <initializer_list>

namespace kv {

// Leaves auxiliary_hardware and the other options alone; only the five board kinds are dropped.
void ProductOptionFlags::clearBoards()
{
    digital_input_board = false;
    analog_input_output_board = false;
    analog_input_board = false;
    analog_output_board = false;
    super_input_output_board = false;
}

// ---- model tests -------------------------------------------------------------

bool VQK500Phase2Instrument(const Definitions& defs, bool online, std::string_view product_display_name)
{
    if (defs.product_name != kPhase2ProductName) return false;
    if (online) {
        // The revision the script names, not the one the instrument reports;
        // only its first character counts ("10.01" is revision 1).
        const char c = defs.software_version.empty() ? '\0' : defs.software_version.front();
        // "3.10" gives 3 and passes, "2.99" gives 2 and does not; an empty version or a leading
        // letter gives 0 and does not pass either.
        const int first = (c >= '0' && c <= '9') ? c - '0' : 0;
        return first > 2;
    }
    return product_display_name == kPhase2DisplayName;
}

bool QuinmarkInstrument(const Definitions& defs)
{
    return defs.product_name == "Quinmark 200" || defs.product_name == "Quinmark 100";
}

// ---- option words ------------------------------------------------------------

int16_t OptionWordFromText(std::string_view text, bool* ok)
{
    const std::string_view t = trimBlanks(text);
    auto fail = [&]() -> int16_t {
        if (ok) *ok = false;
        return 0;
    };
    // Four hex digits are the most that fit 16 bits, so the loop below cannot overflow. Leading
    // zeros count towards the limit: "00FF" is accepted, "000FF" is not.
    if (t.empty() || t.size() > 4) return fail();
    unsigned value = 0;
    for (char c : t) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return fail();
        // The first digit is the most significant: "2F" gives 2, then 2 * 16 + 15 = 47.
        value = value * 16 + digit;
    }
    if (ok) *ok = true;
    // Keeps the bit pattern and lets bit 15 become the sign: "C000" is 49152 unsigned and comes
    // back as -16384.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

int16_t ReadOptionWord(const Definitions& defs, std::string_view pname)
{
    std::string text;
    // present only selects the wording of the log entry; whether the text parses decides the
    // result.
    const bool present = getparamvalue(defs, pname, text, 1, 1);
    bool ok = false;
    const int16_t word = OptionWordFromText(text, &ok);
    if (!ok) {
        // An option parameter the instrument did not fill in (or filled with
        // something else) means "no options", not a failure of the caller.
        ErrorReporter::log(kv::lcDefinitions(), "Product options: " + std::string(pname) +
                           (present ? " value \"" + text + "\" is not a hexadecimal word" : " is missing") +
                           " - taken as 0");
    }
    return word;
}

namespace {
// Works on the unsigned pattern, so bit 15 of a negative word reads like any other: -32768 is
// 0x8000, and shifted right by 15 it leaves 1.
bool bit(int16_t word, int n)
{
    return (static_cast<uint16_t>(word) >> n) & 1u;
}
} // namespace

// The same bit number means different things in the two words: bit 13 is the auxiliary hardware in
// P348 but the digital input board in P347. With p348 = 0xE000 and p347 = 0x2000 the result has
// dual point, data logging, auxiliary hardware and the digital input board. Board bits are taken
// even if the auxiliary bit is clear; the "Communications" step of ApplyPhase2Options deals with
// that case.
ProductOptionFlags FlagsFromOptionWords(int16_t p347, int16_t p348)
{
    ProductOptionFlags f;
    f.options_known = true;
    f.dual_point_operation = bit(p348, kBitDualPoint);
    f.data_logging = bit(p348, kBitDataLogging);
    f.auxiliary_hardware = bit(p348, kBitAuxiliary);
    f.digital_input_board = bit(p347, kBitDigitalInput);
    f.analog_input_output_board = bit(p347, kBitAnalogInOut);
    f.analog_input_board = bit(p347, kBitAnalogInput);
    f.analog_output_board = bit(p347, kBitAnalogOutput);
    f.super_input_output_board = bit(p347, kBitSuperInOut);
    return f;
}

// ---- pages and tables --------------------------------------------------------

bool ShowThisFrame(std::string_view FrameName, bool isPhase2, const ProductOptionFlags& f)
{
    if (!isPhase2) return true;
    if (FrameName == "Data Logging" || FrameName == "Data Log Monitor") return f.data_logging;
    // The digital input and analog input boards bring no outputs, so neither of them makes this
    // page appear.
    if (FrameName == "mA O/P")
        return f.analog_input_output_board || f.analog_output_board || f.super_input_output_board;
    return true;
}

namespace {

using E = DualPointEntry;
constexpr int16_t kKeep = DualPointEntry::kUnchanged;

// Stores the bare pointers, so names must outlive the list; the string literals passed here do.
void add(std::vector<E>& out, int16_t single, int16_t dual, std::initializer_list<const char*> names)
{
    for (const char* n : names) out.push_back({n, single, dual});
}

// Parameters with one point for single and two for dual operation that both
// models share.
const std::initializer_list<const char*> kOneTwoHead = {
    "P002", "P004", "P050", "P051", "P052", "P053", "P054", "P055", "P070", "P136",
    "P320", "P321", "P322", "P323"};
// A group of its own because the Phase II list places "P609" before it and "P612" after it, which
// the Quinmark list leaves out.
const std::initializer_list<const char*> kOneTwoTail = {
    "P610", "P611"};
const std::initializer_list<const char*> kOneTwoRest = {
    "P620", "P621", "P622", "P623", "P630", "P633", "P640", "P641", "P642", "P650", "P651", "P652",
    "P653", "P654", "P660", "P700", "P701", "P704", "P705", "P706", "P710", "P711", "P712", "P713",
    "P800", "P801", "P802", "P803", "P804", "P817", "P818", "P819", "P820", "P821", "P822", "P823",
    "P825", "P830", "P831", "P832", "P833", "P834", "P835", "P840", "P841", "P842", "P843", "P844",
    "P845", "P850", "P851", "P852", "P924", "P925", "P926", "P999"};
// Same count in both modes, yet written on every switch, so these parameters end up with 2 points
// whatever the loaded definition gave them.
const std::initializer_list<const char*> kTwoTwo = {
    "P003", "P006", "E165", "E166", "E167", "E168", "P300", "P301", "P661", "P663", "P664", "P728",
    "P805", "P806", "P807", "P810", "P815", "P816", "P905", "P912", "P922", "P923", "P927"};
const std::initializer_list<const char*> kThreeThreeShared = {
    "P060", "P061", "P062", "P304", "P305", "P702", "P703", "P707", "P708", "P729", "P920", "P921"};
const std::initializer_list<const char*> kP600ToP608 = {
    "P600", "P601", "P602", "P603", "P604", "P605", "P606", "P607", "P608"};

std::vector<E> buildPhase2List()
{
    std::vector<E> l;
    add(l, 1, 3, {"P001", "P121"});
    add(l, 1, 2, kOneTwoHead);
    add(l, 1, 2, {"P324", "P325", "P326", "P327"});
    add(l, 1, 2, kP600ToP608);
    add(l, 1, 2, {"P609"});
    add(l, 1, 2, kOneTwoTail);
    add(l, 1, 2, {"P612"});
    add(l, 1, 2, kOneTwoRest);
    add(l, 2, 2, kTwoTwo);
    add(l, 3, 3, {"P007", "P071", "P072"});
    add(l, 3, 3, kThreeThreeShared);
    // The one entry that a switch to single point skips, hence 127 counts set for single and 128
    // for dual.
    add(l, kKeep, 2, {"P618"});
    return l;
}

std::vector<E> buildQuinmarkList()
{
    std::vector<E> l;
    add(l, 1, 3, {"P001", "P121"});
    add(l, 1, 2, kOneTwoHead);
    add(l, 1, 2, kP600ToP608);
    add(l, 1, 2, kOneTwoTail);
    add(l, 1, 2, kOneTwoRest);
    add(l, 2, 2, kTwoTwo);
    add(l, 3, 3, kThreeThreeShared);
    // These three go down from 3 to 2 for dual point here, while the Phase II list keeps them at
    // 3; that is why they stand outside the shared group.
    add(l, 3, 2, {"P007", "P071", "P072"});
    return l;
}

// Every entry of dc on page tabname (exact, untrimmed) gets nr points.
void setPagePoints(Definitions& defs, std::string_view tabname, int16_t nr)
{
    for (DynaControl& d : defs.dc)
        if (d.tabname == tabname) d.nr_of_points = nr;
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<DualPointEntry>& Phase2DualPointList()
{
    static const std::vector<E> list = buildPhase2List();
    return list;
}

const std::vector<DualPointEntry>& QuinmarkDualPointList()
{
    static const std::vector<E> list = buildQuinmarkList();
    return list;
}

int DualPointListCount(const std::vector<DualPointEntry>& list, bool dual)
{
    int n = 0;
    for (const E& e : list)
        if ((dual ? e.dual : e.single) != kKeep) ++n;
    return n;
}

bool DualPointChg(Definitions& defs, std::string_view TheParameterName, int16_t TheIndexValue)
{
    const int i = defs.getdynactlbyname(TheParameterName);
    // Index 0 means "not found", so entry 0 of dc is never written.
    if (i == 0) return false;
    defs.dc[i].nr_of_points = TheIndexValue;
    return true;
}

BasicSetupLabel ApplyDualPointList(Definitions& defs, bool SwitchToDualPoint, const std::vector<DualPointEntry>& list)
{
    BasicSetupLabel label;
    label.visible = !SwitchToDualPoint;
    // Labels count from 1, which leaves index 0 free to mean "none". The valid() test stops the
    // loop if nr_of_labels exceeds the table, and the first match wins.
    for (int i = 1; i <= defs.nr_of_labels && defs.labels.valid(i); ++i) {
        if (defs.labels[i].frame_name == "Basic Setup") {
            label.index = i;
            break;
        }
    }
    defs.shared_xdcr = SwitchToDualPoint ? 0 : 1;
    for (const E& e : list) {
        const int16_t n = SwitchToDualPoint ? e.dual : e.single;
        // The result is ignored on purpose of the loop: a name the definition lacks is passed over
        // and the remaining entries are still set.
        if (n != kKeep) DualPointChg(defs, e.name, n);
    }
    return label;
}

namespace {

void showDataLoggingPage(Definitions& defs, const ProductOptionFlags& f)
{
    // Writes 0 as well as 1, so switching the option off undoes an earlier application.
    if (const int i = defs.getframebyname("Data Logging"); i > 0) defs.fm[i].git = f.data_logging ? 1 : 0;
}

// The communications board is a third port; without it no board is fitted.
void sizeCommunicationsPage(Definitions& defs, ProductOptionFlags& f)
{
    if (const int i = defs.getframebyname("Communications"); i > 0) {
        if (f.auxiliary_hardware) {
            setPagePoints(defs, "Communications", 3);
            defs.fm[i].gim = 3;
        } else {
            setPagePoints(defs, "Communications", 2);
            defs.fm[i].gim = 2;
            // Changes the caller's flags, so the later steps see no board and fall back to the
            // basic sizes. With a digital input bit set but no auxiliary hardware, the discrete
            // inputs page gets 8 points, not 16.
            f.clearBoards();
        }
    }
}

void sizeDiscreteInputsPage(Definitions& defs, const ProductOptionFlags& f)
{
    if (const int i = defs.getframebyname("Discrete I/P's"); i > 0) {
        // 8 points without a board that adds digital inputs, 8 + 8 = 16 with one.
        const int16_t n = (f.digital_input_board || f.super_input_output_board) ? 16 : 8;
        setPagePoints(defs, "Discrete I/P's", n);
        defs.fm[i].gim = n;
    }
}

// The analog input page: points inputs, chosen through its Global Index.
void sizeAnalogInputs(Definitions& defs, int16_t points)
{
    if (const int i = defs.getframebyname("mA I/P"); i > 0) {
        setPagePoints(defs, "mA I/P", points);
        defs.fm[i].gic = "mA I/P #";
        defs.fm[i].git = 1;
        defs.fm[i].gim = points;
    }
}

// The analog output page: points outputs, chosen through its Global Index.
void sizeAnalogOutputs(Definitions& defs, int16_t points)
{
    if (const int i = defs.getframebyname("mA O/P"); i > 0) {
        setPagePoints(defs, "mA O/P", points);
        defs.nr_of_mA_outs = points;
        defs.fm[i].gim = points;
        defs.fm[i].git = 1;
    }
}

// Two analog inputs and two analog outputs.
void applyAnalogInputOutputBoard(Definitions& defs, const ProductOptionFlags& f)
{
    if (!f.analog_input_output_board && !f.super_input_output_board) return;
    // The instrument's own input counts too: 1 + 2 on the board = 3. Outputs exist only on the
    // board, so there the count is 2.
    sizeAnalogInputs(defs, 3);
    sizeAnalogOutputs(defs, 2);
}

// Four analog inputs.
void applyAnalogInputBoard(Definitions& defs, const ProductOptionFlags& f)
{
    if (!f.analog_input_board) return;
    // Own input plus four on the board: 1 + 4 = 5.
    sizeAnalogInputs(defs, 5);
}

// Four analog outputs.
void applyAnalogOutputBoard(Definitions& defs, const ProductOptionFlags& f)
{
    if (!f.analog_output_board) return;
    sizeAnalogOutputs(defs, 4);
}

// No analog input board: the instrument's own input only.
void keepOwnAnalogInputOnly(Definitions& defs, const ProductOptionFlags& f)
{
    // An analog output board alone does not stop this step, as it adds no inputs.
    if (f.analog_input_output_board || f.analog_input_board || f.super_input_output_board) return;
    if (const int i = defs.getframebyname("mA I/P"); i > 0) {
        setPagePoints(defs, "mA I/P", 1);
        defs.fm[i].git = 0;
    }
}

// No analog output board: no mA outputs at all.
void removeAnalogOutputs(Definitions& defs, const ProductOptionFlags& f)
{
    // Exactly the opposite of the conditions under which a board step sizes the outputs, so one
    // application never does both.
    if (f.analog_input_output_board || f.analog_output_board || f.super_input_output_board) return;
    if (const int i = defs.getframebyname("mA O/P"); i > 0) defs.fm[i].git = 0;
    defs.nr_of_mA_outs = 0;
}

} // namespace

// The order matters: a later step overrides what an earlier one set on the
// same page.
BasicSetupLabel ApplyPhase2Options(Definitions& defs, ProductOptionFlags& f)
{
    // Goes first because it sets counts by parameter name, while the page steps below set them for
    // whole pages and must have the last word.
    const BasicSetupLabel label = DualPointChanges(defs, f.dual_point_operation);
    showDataLoggingPage(defs, f);
    // Must precede the steps below, which read the board flags it may clear.
    sizeCommunicationsPage(defs, f);
    sizeDiscreteInputsPage(defs, f);
    applyAnalogInputOutputBoard(defs, f);
    // Option words can name several boards. With both the combined board and the analog input
    // board set, inputs go to 3 and then to 5; the output step likewise turns 2 into 4.
    applyAnalogInputBoard(defs, f);
    applyAnalogOutputBoard(defs, f);
    keepOwnAnalogInputOnly(defs, f);
    removeAnalogOutputs(defs, f);
    return label;
}

// A frame of 400 by 300 with a label 100 wide gives left 200 - 50 = 150, and top 75 for notice 1
// or 120 for the other. Fractions are cut off, and a label wider than the frame gets a negative
// left.
NoticePlacement NotAvailablePlacement(int frameWidth, int frameHeight, int labelWidth, int which)
{
    NoticePlacement p;
    p.left = frameWidth / 2 - labelWidth / 2;
    p.top = static_cast<int>(frameHeight * (which == 1 ? 0.25 : 0.4));
    return p;
}

// ---- dialog choices ----------------------------------------------------------

ProductOptionFlags FlagsFromFeaturesChoice(const FeaturesChoice& c)
{
    ProductOptionFlags f;
    if (c.online) return f;  // taken from the instrument when going on-line
    f.options_known = true;
    f.dual_point_operation = c.dualPoint;
    f.data_logging = c.dataLogging;
    f.auxiliary_hardware = c.auxiliary;
    // A board button left selected without the auxiliary box has no effect. Comparing one number
    // with each kind sets at most one board flag, and -1 sets none.
    if (f.auxiliary_hardware) {
        f.digital_input_board = c.board == kBoardDigitalInput;
        f.analog_input_output_board = c.board == kBoardAnalogInOut;
        f.analog_input_board = c.board == kBoardAnalogInput;
        f.analog_output_board = c.board == kBoardAnalogOutput;
        f.super_input_output_board = c.board == kBoardSuperInOut;
    }
    return f;
}

void ApplyQuinmarkChoice(ProductOptionFlags& flags, bool online, bool dualPoint)
{
    // On-line both become false until the instrument's word is read; the remaining flags keep
    // their values.
    flags.options_known = !online;
    flags.dual_point_operation = !online && dualPoint;
}

// ---- the controller ----------------------------------------------------------

ProductOptionsController::ProductOptionsController(Definitions& defs) : defs_(defs) {}

// Without a shell the program counts as off-line, so the model test then goes by the display name.
bool ProductOptionsController::isOnline() const { return shell_ && shell_->isOnline(); }

bool ProductOptionsController::VQK500Phase2Instrument() const
{
    // The kv:: prefix is needed: inside the class the plain name finds this member, not the free
    // function.
    return kv::VQK500Phase2Instrument(defs_, isOnline(), product_display_name_);
}

bool ProductOptionsController::QuinmarkInstrument() const { return kv::QuinmarkInstrument(defs_); }

bool ProductOptionsController::ShowThisFrame(std::string_view FrameName) const
{
    return kv::ShowThisFrame(FrameName, VQK500Phase2Instrument(), flags_);
}

void ProductOptionsController::applyLabel(const BasicSetupLabel& label)
{
    if (editor_ && label.index > 0) editor_->setPageLabelVisible(label.index, label.visible);
}

void ProductOptionsController::hideNotices()
{
    if (editor_) editor_->hideNotAvailableLabels();
}

// The notice follows the rebuild because its place is computed from the selected page's frame.
void ProductOptionsController::refreshEditor()
{
    if (editor_) editor_->tabProps_Update();
    ShowNotAvailableMessage();
    if (editor_) editor_->SetGlobalIndexFrame();
}

// Passes flags_ itself, not a copy, so board flags cleared during the application stay cleared for
// later calls.
void ProductOptionsController::SetFeaturesForRaradiz()
{
    if (!VQK500Phase2Instrument()) return;
    applyLabel(ApplyPhase2Options(defs_, flags_));
}

void ProductOptionsController::ShowFeaturesForRaradizForm()
{
    if (!VQK500Phase2Instrument()) return;
    hideNotices();
    // The dialog writes the flags only on OK. After a cancel the options therefore count as
    // unknown, while the other flags keep their values and are applied again below.
    flags_.options_known = false;
    if (featuresDialog_) featuresDialog_->runFeaturesDialog(flags_);
    SetFeaturesForRaradiz();
    refreshEditor();
}

void ProductOptionsController::ShowNotAvailableMessage()
{
    if (!VQK500Phase2Instrument() || !editor_) return;
    if (ShowThisFrame(editor_->selectedTabCaption())) return;
    for (int which = 1; which <= 2; ++which) {
        int fw = 0, fh = 0, lw = 0;
        // Without a page frame there is nowhere to put a notice, so both are given up.
        if (!editor_->noticeGeometry(which, fw, fh, lw)) return;
        const NoticePlacement p = NotAvailablePlacement(fw, fh, lw, which);
        editor_->showNotAvailableLabel(which, p.left, p.top);
    }
}

void ProductOptionsController::SetToolBarModulesAndFeatures()
{
    if (shell_) shell_->setModulesAndFeaturesEnabled(!shell_->isOnline());
}

void ProductOptionsController::GetHardwareFeaturesForRaradiz()
{
    const int16_t p347 = ReadOptionWord(defs_, "P347");
    const int16_t p348 = ReadOptionWord(defs_, "P348");
    flags_ = FlagsFromOptionWords(p347, p348);
    // Old notices go before the refresh, which puts them back only if the selected page is still
    // left out under the new flags.
    hideNotices();
    SetFeaturesForRaradiz();
    refreshEditor();
}

// Unlike the Phase II form, options_known is not reset first, so a cancel leaves the flags as they
// were and the same counts are applied again.
void ProductOptionsController::ShowQuinFeaturesForRaradizForm()
{
    if (quinDialog_) quinDialog_->runQuinmarkDialog(flags_);
    applyLabel(QuinDualPointChanges(defs_, flags_.dual_point_operation));
    refreshEditor();
}

// Takes only bit 15 of P348: "8000" selects dual point, while a missing or unreadable value counts
// 0 and selects single point. The data logging and board flags are not touched.
void ProductOptionsController::GetQuinHardwareFeaturesForRaradiz()
{
    const int16_t p348 = ReadOptionWord(defs_, "P348");
    flags_.options_known = true;
    flags_.dual_point_operation = bit(p348, kBitDualPoint);
    SetQuinFeaturesForRaradiz();
    refreshEditor();
}

// Sets the tables and the label without refreshing the editor; a caller that needs the page
// rebuilt does that itself, as the on-line read above does.
void ProductOptionsController::SetQuinFeaturesForRaradiz()
{
    applyLabel(QuinDualPointChanges(defs_, flags_.dual_point_operation));
}

} // namespace kv
