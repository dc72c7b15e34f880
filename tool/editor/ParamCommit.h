#pragma once
// The commit of one value of the parameter editor: a typed text
// (ProcessTextChange) or a chosen option. Off-line the value is checked
// and stored in the parameter table; on-line it is written to the
// instrument and the editor waits for the reply, putting the old value back
// when none comes or the instrument refuses it.
#include <string>
#include <utility>

#include "Definitions.h"

namespace kv::editor {

class frmParams;

class ParamCommit {
public:
    static constexpr const char* kProgramModeNeeded =
        "Instrument must be in 'Program Mode' to change parameter, when 'On-line' - click on 'Hand Programmer' "
        "icon in the toolbar.";
    static constexpr const char* kSent = "Parameter sent to instrument";
    static constexpr const char* kNoResponse = "No response from instrument - try again!";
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

    explicit ParamCommit(frmParams& w) : w_(w) {}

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
    std::pair<int, int> textPointMark(const DynaControl& d) const;
    std::pair<int, int> optionPointMark(const DynaControl& d) const;
    int listNumber(int kind, int number, int fallback) const;
    void unitsFollowUp(const std::string& name, int selectedData);
    void restoreUnits();
    void refuseTyped(int Index);
    void adviseGetAll();

    frmParams& w_;
    std::int16_t prevUnitsCode_ = 0;
    bool unitsTouched_ = false;
};

} // namespace kv::editor
