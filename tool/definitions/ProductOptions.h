#pragma once
// Product options of the VQK 500 Phase II model (dual-point operation, data
// logging, one auxiliary I/O board of five kinds) and of the Quinmark 100/200
// models (dual-point operation only).
//
// The options decide which parameter pages apply, how many points the
// parameters of several pages have, how many mA outputs the tool works with
// and whether one transducer is shared. They live in memory only: each run
// starts with none. Off-line the user states them in a dialog; on-line they
// are read from the option parameters "P347"/"P348" as the upload after
// connecting left them in the parameter table.
//
// The free functions below are the rules on the tables; the controller at the
// end runs them in the order the program needs and reaches the parameter
// editor, the main window's tools and the dialogs through small interfaces.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Definitions.h"

namespace kv {

// The nine option flags: whether the instrument's options are known, and
// which options and boards it has.
struct ProductOptionFlags {
    bool options_known = false;             // the eight flags below hold a choice
    bool dual_point_operation = false;
    bool data_logging = false;
    bool auxiliary_hardware = false;        // an auxiliary I/O board is fitted
    bool digital_input_board = false;       // "8 Digital Inputs"
    bool analog_input_output_board = false; // "2 Analog Inputs / 2 Analog Outputs"
    bool analog_input_board = false;        // "4 Analog Inputs"
    bool analog_output_board = false;       // "4 Analog Outputs"
    bool super_input_output_board = false;  // "8 Digital Inputs / 2 Analog Inputs / 2 Analog Outputs"

    void clearBoards();
    bool operator==(const ProductOptionFlags&) const = default;
};

// ---- model tests -------------------------------------------------------------

inline constexpr std::string_view kPhase2ProductName = "VQK 500";
inline constexpr std::string_view kPhase2DisplayName = "Sabrevane VQK500 Phase II";

// product_name exactly "VQK 500"; then on-line the script's software_version
// must start with a digit above 2 (a non-digit counts 0), off-line the model
// chosen at start-up must be "Sabrevane VQK500 Phase II".
bool VQK500Phase2Instrument(const Definitions& defs, bool online, std::string_view product_display_name);
// product_name exactly "Quinmark 200" or "Quinmark 100".
bool QuinmarkInstrument(const Definitions& defs);

// ---- option words ------------------------------------------------------------

// The value text of an option parameter as a 16-bit word: trimmed of blanks,
// one to four hexadecimal digits (either case), read as a signed 16-bit
// number ("8000" -> -32768, "FFFF" -> -1). Any other text (empty, longer, a
// sign, other characters) gives 0 and ok = false.
int16_t OptionWordFromText(std::string_view text, bool* ok = nullptr);

// The value of option parameter pname at point 1, mark 1 as a word. A text
// that is not a word (or a missing parameter) counts 0 and is logged.
int16_t ReadOptionWord(const Definitions& defs, std::string_view pname);

// Bit numbers of the option words (bit 0 = least significant).
inline constexpr int kBitDualPoint = 15;       // P348
inline constexpr int kBitDataLogging = 14;     // P348
inline constexpr int kBitAuxiliary = 13;       // P348
inline constexpr int kBitDigitalInput = 13;    // P347
inline constexpr int kBitAnalogInOut = 14;     // P347
inline constexpr int kBitAnalogInput = 12;     // P347
inline constexpr int kBitAnalogOutput = 11;    // P347
inline constexpr int kBitSuperInOut = 10;      // P347

// All nine flags from the two words (options_known set): the instrument's
// bits replace any earlier choice. Several board bits may be set at once.
ProductOptionFlags FlagsFromOptionWords(int16_t p347, int16_t p348);

// ---- pages and tables --------------------------------------------------------

// Whether the controls of page FrameName are built. Any page of another model
// is shown; for the Phase II model "Data Logging" and "Data Log Monitor" need
// data logging and "mA O/P" an analog-output board (exact, untrimmed names).
bool ShowThisFrame(std::string_view FrameName, bool isPhase2, const ProductOptionFlags& flags);

// The static label of the "Basic Setup" page that the dual-point switch
// shows (single point) or hides (dual point).
struct BasicSetupLabel {
    int index = 0;        // entry of defs.labels (the editor's lbLabel index); 0: none
    bool visible = true;
};

// One entry of a dual-point list: the point count for single and for dual
// point operation; single = kUnchanged leaves the count as it is.
struct DualPointEntry {
    static constexpr int16_t kUnchanged = -1;
    const char* name;
    int16_t single;
    int16_t dual;
};

// The Phase II list (127 parameters set for single point, 128 for dual) and
// the Quinmark list (121 both ways; "P007", "P071", "P072" get 2 for dual).
const std::vector<DualPointEntry>& Phase2DualPointList();
const std::vector<DualPointEntry>& QuinmarkDualPointList();
// Number of entries that a switch in that direction sets.
int DualPointListCount(const std::vector<DualPointEntry>& list, bool dual);

// Sets the point count of parameter TheParameterName; false (nothing
// changed) when the loaded definition lacks it.
bool DualPointChg(Definitions& defs, std::string_view TheParameterName, int16_t TheIndexValue);

// The dual-point switch: shared_xdcr (1 single, 0 dual) and the list's point
// counts. Returns the "Basic Setup" label to show or hide.
BasicSetupLabel ApplyDualPointList(Definitions& defs, bool SwitchToDualPoint,
                                   const std::vector<DualPointEntry>& list);
inline BasicSetupLabel DualPointChanges(Definitions& defs, bool SwitchToDualPoint)
{
    return ApplyDualPointList(defs, SwitchToDualPoint, Phase2DualPointList());
}
inline BasicSetupLabel QuinDualPointChanges(Definitions& defs, bool SwitchToDualPoint)
{
    return ApplyDualPointList(defs, SwitchToDualPoint, QuinmarkDualPointList());
}

// Applies the Phase II flags to dc, fm, nr_of_mA_outs and shared_xdcr in
// nine ordered steps (a later step overrides an earlier one). A page the
// definition lacks skips that page's changes and what its step does after
// them (clearing the board flags in the "Communications" step, setting
// nr_of_mA_outs for "mA O/P"); only the last step sets nr_of_mA_outs (to 0
// when no output board is fitted) whether or not "mA O/P" exists. May clear
// the board flags. Call only for the Phase II model.
BasicSetupLabel ApplyPhase2Options(Definitions& defs, ProductOptionFlags& flags);

// Where a "not available" notice label goes inside the page frame.
struct NoticePlacement {
    int left = 0;
    int top = 0;
};
// which: 1 ("This Feature is Not Available", a quarter down) or
// 2 ("It is NOT enabled as a option", 0.4 down), centred across.
NoticePlacement NotAvailablePlacement(int frameWidth, int frameHeight, int labelWidth, int which);

inline constexpr std::string_view kNotAvailable1 = "This Feature is Not Available";
inline constexpr std::string_view kNotAvailable2 = "It is NOT enabled as a option";

// ---- dialog choices ----------------------------------------------------------

// What the "Features and Hardware Options" dialog shows.
struct FeaturesChoice {
    bool online = false;           // OnlineRB selected (else OfflineRB)
    bool dualPoint = false;        // DualPointOperationCB
    bool dataLogging = false;      // DataLoggingCB
    bool auxiliary = false;        // AuxiliaryHardwareCB
    int board = -1;                // selected board button 0..4 in dialog order, -1 none
};
// Board buttons in dialog order.
enum FeaturesBoard : int {
    kBoardDigitalInput = 0, kBoardAnalogInOut = 1, kBoardAnalogInput = 2, kBoardAnalogOutput = 3,
    kBoardSuperInOut = 4
};

// OK of that dialog: the off-line choice sets options_known, the three
// boxes and (only with auxiliary hardware) the selected board; the on-line
// choice clears every flag.
ProductOptionFlags FlagsFromFeaturesChoice(const FeaturesChoice& choice);

// OK of the Quinmark "Product Options" dialog: changes only options_known
// and dual_point_operation.
void ApplyQuinmarkChoice(ProductOptionFlags& flags, bool online, bool dualPoint);

// ---- the controller ----------------------------------------------------------

// What the options need of the parameter editor.
class OptionsEditorView {
public:
    virtual ~OptionsEditorView() = default;
    // Rebuild the selected page (tabProps_Update).
    virtual void tabProps_Update() = 0;
    // Show or hide the Global Index selector for the selected page.
    virtual void SetGlobalIndexFrame() = 0;
    // Caption of the selected tab (cur_tab); empty when there is none.
    virtual std::string selectedTabCaption() const = 0;
    // Shows or hides the editor's static page label lbLabel(index).
    virtual void setPageLabelVisible(int index, bool visible) = 0;
    virtual void hideNotAvailableLabels() = 0;
    // Size of the selected page frame and of the notice label which (1, 2);
    // false when there is no page frame.
    virtual bool noticeGeometry(int which, int& frameWidth, int& frameHeight, int& labelWidth) const = 0;
    // Moves notice label which into the selected page frame at left/top,
    // shows it and brings it to the front.
    virtual void showNotAvailableLabel(int which, int left, int top) = 0;
};

// What the options need of the main window.
class OptionsShellView {
public:
    virtual ~OptionsShellView() = default;
    // The checked state of the tool "mnuLive".
    virtual bool isOnline() const = 0;
    // The enabled state of the tool "mnuModulesAndFeatures".
    virtual void setModulesAndFeaturesEnabled(bool enabled) = 0;
};

// The modal dialogs. Each writes the flags only when confirmed with OK.
class FeaturesDialogRunner {
public:
    virtual ~FeaturesDialogRunner() = default;
    virtual void runFeaturesDialog(ProductOptionFlags& flags) = 0;
};
class QuinmarkDialogRunner {
public:
    virtual ~QuinmarkDialogRunner() = default;
    virtual void runQuinmarkDialog(ProductOptionFlags& flags) = 0;
};

// The option procedures, as the shell, the editor and the wizards call them.
// Every neighbour may be left unset; the step that needs it is then skipped.
class ProductOptionsController {
public:
    explicit ProductOptionsController(Definitions& defs);

    void setEditor(OptionsEditorView* editor) { editor_ = editor; }
    void setShell(OptionsShellView* shell) { shell_ = shell; }
    void setFeaturesDialog(FeaturesDialogRunner* dialog) { featuresDialog_ = dialog; }
    void setQuinmarkDialog(QuinmarkDialogRunner* dialog) { quinDialog_ = dialog; }
    // The model chosen at start-up ("Choose Instrument").
    void setProductDisplayName(std::string name) { product_display_name_ = std::move(name); }
    const std::string& productDisplayName() const { return product_display_name_; }

    ProductOptionFlags& flags() { return flags_; }
    const ProductOptionFlags& flags() const { return flags_; }

    bool isOnline() const;
    bool VQK500Phase2Instrument() const;
    bool QuinmarkInstrument() const;
    // For the editor's page builder.
    bool ShowThisFrame(std::string_view FrameName) const;
    // Applies the flags to the tables (Phase II model only); the editor calls
    // it on every page switch.
    void SetFeaturesForRaradiz();
    // Start-up and the tool "mnuModulesAndFeatures": the modal dialog, then
    // the flags applied and the page rebuilt (Phase II model only).
    void ShowFeaturesForRaradizForm();
    // The notice on a page that the options leave out (Phase II model only).
    void ShowNotAvailableMessage();
    // "mnuModulesAndFeatures" enabled exactly while off-line.
    void SetToolBarModulesAndFeatures();
    // After going on-line, once the upload has ended: the options from
    // "P347"/"P348" of the parameter table.
    void GetHardwareFeaturesForRaradiz();

    // Quinmark models (the callers test the model).
    void ShowQuinFeaturesForRaradizForm();
    void GetQuinHardwareFeaturesForRaradiz();
    void SetQuinFeaturesForRaradiz();

private:
    void applyLabel(const BasicSetupLabel& label);
    void hideNotices();
    void refreshEditor();

    Definitions& defs_;
    ProductOptionFlags flags_;
    std::string product_display_name_;
    OptionsEditorView* editor_ = nullptr;
    OptionsShellView* shell_ = nullptr;
    FeaturesDialogRunner* featuresDialog_ = nullptr;
    QuinmarkDialogRunner* quinDialog_ = nullptr;
};

} // namespace kv
