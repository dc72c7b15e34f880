#pragma once
// The commit of one value of the parameter editor: a typed text
// (ProcessTextChange) or a chosen option. Off-line the value is checked
// and stored in the parameter table; on-line it is written to the
// instrument and the editor waits for the reply, putting the old value back
// when none comes or the instrument refuses it.
//
// The commit sees the page through CommitView, which the editor window's
// value display answers; it knows no widget.
#include <ReplyOutcome.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "Definitions.h"
#include "EditorHost.h"
#include "EditorLink.h"
#include "EditorState.h"

namespace kv {
class IniReader;
class UserInteraction;
} // namespace kv

namespace kv::editor {

// What a commit needs of the page on display: the value controls' texts and
// committed values (tags), the option lists' entries, the units captions and
// the "Get All" highlight. Controls are addressed by kind (kv::ControlKind)
// and element number, as the parameter table names them.
class CommitView {
public:
    virtual ~CommitView() = default;
    // The text of value box number; nullopt when the page has none.
    virtual std::optional<std::string> boxText(int number) const = 0;
    // The text a point, mark or option list shows; nullopt when the page has none.
    virtual std::optional<std::string> listText(int kind, int number) const = 0;
    // The position selected in option list number (-1: none); nullopt when
    // the page has none.
    virtual std::optional<int> optionPosition(int number) const = 0;
    // The instrument value of the entry at a position of option list number.
    virtual int optionData(int number, int position) const = 0;
    // The control is visible to the user.
    virtual bool controlShown(int kind, int number) const = 0;
    // The committed value a control remembers.
    virtual std::string tag(int kind, int number) const = 0;
    virtual void setTag(int kind, int number, const std::string& text) = 0;
    // A text put into a value box as the program does.
    virtual void setBoxText(int number, const std::string& text) = 0;
    // An option list back at a position (-1: no entry).
    virtual void setListPosition(int number, int position) = 0;
    virtual void focusValueControl(int kind, int number) = 0;
    // Shows parameter i's stored value again (point and mark 0: no reply check).
    virtual void UpdateControl(int i, int point, int mark) = 0;
    // Every value control of the page again from the table.
    virtual void UpdateControls() = 0;
    // The instrument value of the option selected in a parameter's option
    // list on the page; nullopt when it has none there.
    virtual std::optional<int> selectedOptionValue(const std::string& paramName) const = 0;
    // The units label (lblCurUnits) and what follows from it.
    virtual std::string curUnits() const = 0;
    virtual void setCurUnits(const std::string& units) = 0;
    virtual void UpdateGlobalUnits(int units_value) = 0;
    virtual void UpdateQmiUnits() = 0;
    // A parameter's units in the table and on its units label.
    virtual void setParamUnits(int idyna, const std::string& units) = 0;
    virtual void setGetAllHighlight(bool on) = 0;
};

class ParamCommit {
public:
    static constexpr const char* kProgramModeNeeded =
        "Instrument must be in 'Program Mode' to change parameter, when 'On-line' - click on 'Hand Programmer' "
        "icon in the toolbar.";
    static constexpr const char* kSent = "Parameter sent to instrument";
    // A value is on its way and the user types, picks or moves on.
    static constexpr const char* kBeingTransferred = "Parameter(s) being transferred - please wait...";
    static constexpr const char* kNoResponse = kv::outcomeMessage(kv::ReplyOutcome::NoReply);
    static constexpr const char* kGetAllAdvice = "Other parameters have been affected - click [Get All] to refresh!";
    static constexpr const char* kUploadAll = "Other parameters have been affected - all parameters will be uploaded.";
    static constexpr const char* kUnitsUploadWarning =
        "Changing this parameter will cause all instrument parameters to be uploaded.\r\n"
        "Uploading all of the instrument parameters will take about 30 seconds.\r\n\r\n"
        "Do you want to proceed?";
    static constexpr const char* kMasterReset =
        "You have requested a Master Reset (P999).\r\n\r\n"
        "This will change all parameters of the selected\r\n"
        "point(s) to their original values.\r\n\r\n"
        "Do you want to proceed with the master reset?";
    static constexpr const char* kEmptyTag = "Empty tag value";
    static constexpr const char* kNoSelection = "DEBUG - No active selection!";
    static constexpr double kReplyWait = 3.0;
    static constexpr double kMasterResetWait = 60.0;

    struct Context {
        Definitions& defs;
        EditorFlags& flags;
        EditorHost& host;
        UserInteraction& ui;
        // The service link; null: the port is never usable.
        EditorLink* link = nullptr;
        // Reader of the transducer limits; null: the Tabrel library's.
        IniReader* transducerIni = nullptr;
        // Where trnsduc.cfg lies.
        std::filesystem::path programDir;
    };

    ParamCommit(Context context, CommitView& view) : ctx_(std::move(context)), view_(view) {}

    // Commits the text of value box Index as the value of parameter idyna.
    // True when the edit is complete, false when it was refused or not
    // answered.
    bool ProcessTextChange(int Index, int idyna);
    // The option chosen in option list Index (after the list's own guards).
    void OptionChosen(int Index, int idyna);
    // The change event of value box Index: the echo gauges follow four
    // parameters while on-line.
    void txtValue_Change(int Index);

    // The second master-reset question for a typed value; empty when none
    // is asked.
    static std::string MasterResetValueQuestion(const std::string& product_type, const std::string& product_name,
                                                const std::string& trimmedValue);

private:
    // One value on its way into the table and to the instrument, whichever
    // control it came from: both entry points commit it on one road
    // (writable, send, takeBack).
    struct Outgoing {
        int idyna = 0;
        int point = 1;
        int mark = 1;
        // As the table stores it; the first 20 characters go on the wire.
        std::string value;
        // P999: nothing is stored, the wait is longer and the link is held busy.
        bool masterReset = false;
    };
    enum class Writable { Yes, NoPort, NotProgramMode };
    // Whether an on-line value can be written now; says why not when the
    // instrument is not in program mode.
    Writable writable();
    // Keeps the stored value for a take-back, stores the new one and writes
    // it, waiting for the instrument's answer.
    ReplyOutcome send(const Outgoing& v);
    // After any outcome but acceptance: the stored value back, the user told
    // when no answer came.
    void takeBack(const Outgoing& v, ReplyOutcome outcome);
    // The off-line commits of each kind of control.
    bool storeTyped(int Index, const Outgoing& v);
    void storeOption(int Index, int position, const Outgoing& v);
    // An accepted option: its list's committed position, and what a change
    // that affects other parameters asks for.
    void optionTaken(int Index, const std::string& name, int idyna);
    // The off-line check of a typed value (Validation.h).
    bool IsInvalidParamValue(int ctl_indx, int point, int mark, const std::string& Value, std::string& serrmsg);
    std::pair<int, int> textPointMark(const DynaControl& d) const;
    std::pair<int, int> optionPointMark(const DynaControl& d) const;
    int listNumber(int kind, int number, int fallback) const;
    void unitsFollowUp(const std::string& name, int selectedData);
    void restoreUnits();
    void refuseTyped(int Index);
    void adviseGetAll();

    Context ctx_;
    CommitView& view_;
    std::int16_t prevUnitsCode_ = 0;
    bool unitsTouched_ = false;
};

} // namespace kv::editor
