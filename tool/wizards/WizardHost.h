#pragma once
// What the quick-start wizards need of the program around them: the on-line
// state and the connection, the link's transfer state, program mode, the
// full read-back, and the parameter editor's page, point and units services
// (showing the "Basic Setup" page and sending it is the editor's page
// transfer). The shell answers it with the real main window, link and
// editor; RecordingWizardHost serves tests and stand-alone use.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kv::wizards {

class WizardHost {
public:
    virtual ~WizardHost() = default;

    // ---- main window and link ----
    // The checked state of the tool "mnuLive".
    virtual bool online() const = 0;
    // comport.enabled: the service port may be used.
    virtual bool portEnabled() const = 0;
    // xfer_state of the link (0 idle).
    virtual int xferState() const = 0;
    // The on-line warning (WarnAndGetResponse); true when the user said Yes.
    virtual bool warnAndGetResponse() = 0;
    // frmMain.ToggleConnection.
    virtual void toggleConnection(bool skipWarning) = 0;
    // connect_in_progress.
    virtual void setConnectInProgress(bool on) = 0;
    // One round of window messages (timers and the link keep running).
    virtual void pumpEvents() = 0;
    virtual bool vqk500Phase2Instrument() const = 0;
    virtual void getHardwareFeaturesForRaradiz() = 0;
    virtual void setToolBarModulesAndFeatures() = 0;
    // SetRunCalMode: 0 run, 1 program.
    virtual void setRunCalMode(int mode) = 0;
    // UploadAllParams: starts the read-back of the whole set (nothing off-line).
    virtual void uploadAllParams() = 0;
    // Redraws the open echo views.
    virtual void updateGraphs() = 0;
    // window_flags by index (4 vertical echo view open, 9 wizard open).
    virtual bool windowFlag(int index) const = 0;
    virtual void setWindowFlag(int index, bool on) = 0;
    virtual void focusMainWindow() = 0;

    // ---- parameter editor ----
    virtual void setParamsChanged(bool on) = 0;
    virtual void setBuildingPage(bool on) = 0;
    // frmParams.ShowFrame.
    virtual void showFrame(const std::string& frameName) = 0;
    // frmParams.RefreshSendPage(bdirection, point_request): transfers every
    // parameter of the editor's current page; returns when done or given up.
    virtual void refreshSendPage(bool send, int pointRequest) = 0;
    // ShowPoint(idyna, point).
    virtual void showPoint(int idyna, int point) = 0;
    // frmParams.UpdateGlobalUnits(code).
    virtual void updateGlobalUnits(int unitsCode) = 0;
    // Caption of frmParams.lblCurUnits.
    virtual std::string curUnits() const = 0;
    // prev_units.
    virtual void setPrevUnits(const std::string& units) = 0;
    // Caption of the parameter's units label on the editor's page (when shown).
    virtual void setUnitsLabel(int idyna, const std::string& units) = 0;
    // UpdateControls.
    virtual void updateControls() = 0;

    // ---- help ----
    // The application's current help file (full path).
    virtual void setHelpFile(const std::string& path) = 0;
    virtual std::string helpFile() const = 0;
    // The topic of a context id in the current help file.
    virtual void showHelpContext(int contextId) = 0;
};

// In-memory host: public fields, every call recorded in `calls` as text
// ("showFrame Basic Setup", "refreshSendPage 1 2" ...). Hooks let a test
// model what the program does in between (going on-line, the upload).
class RecordingWizardHost : public WizardHost {
public:
    bool isOnline = false;
    bool port_enabled = false;
    int xfer_state = 0;
    bool warnAnswerYes = true;
    bool connect_in_progress = false;
    bool vqk500Phase2 = false;
    std::array<bool, 11> window_flags{};
    bool params_changed = false;
    bool building_page = true;
    std::string cur_units = "m";
    std::string prev_units;
    std::string help_file;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, int>> helpShown;  // file, context

    // What toggleConnection does; unset: it flips both on-line flags (going
    // on-line then starts a one-round upload: xfer_state 1 until the next pump).
    std::function<void(bool skipWarning)> onToggle;
    // Runs on each pump round; unset: the transfer in progress ends.
    std::function<void()> onPump;
    // UpdateGlobalUnits; unset: the level captions of codes 1..5.
    std::function<std::string(int code)> captionFor;

    bool online() const override { return isOnline; }
    bool portEnabled() const override { return port_enabled; }
    int xferState() const override { return xfer_state; }
    bool warnAndGetResponse() override {
        calls.push_back("warn");
        return warnAnswerYes;
    }
    void toggleConnection(bool skipWarning) override;
    void setConnectInProgress(bool on) override {
        connect_in_progress = on;
        calls.push_back(on ? "connect_in_progress 1" : "connect_in_progress 0");
    }
    void pumpEvents() override;
    bool vqk500Phase2Instrument() const override { return vqk500Phase2; }
    void getHardwareFeaturesForRaradiz() override { calls.push_back("getHardwareFeatures"); }
    void setToolBarModulesAndFeatures() override { calls.push_back("setToolBarModulesAndFeatures"); }
    void setRunCalMode(int mode) override { calls.push_back("setRunCalMode " + std::to_string(mode)); }
    void uploadAllParams() override { calls.push_back("uploadAllParams"); }
    void updateGraphs() override { calls.push_back("updateGraphs"); }
    bool windowFlag(int index) const override {
        return index >= 0 && index < static_cast<int>(window_flags.size()) && window_flags[index];
    }
    void setWindowFlag(int index, bool on) override {
        if (index >= 0 && index < static_cast<int>(window_flags.size())) window_flags[index] = on;
    }
    void focusMainWindow() override { calls.push_back("focusMainWindow"); }
    void setParamsChanged(bool on) override {
        params_changed = on;
        calls.push_back(on ? "params_changed 1" : "params_changed 0");
    }
    void setBuildingPage(bool on) override { building_page = on; }
    void showFrame(const std::string& frameName) override { calls.push_back("showFrame " + frameName); }
    void refreshSendPage(bool send, int pointRequest) override {
        calls.push_back("refreshSendPage " + std::to_string(send ? 1 : 0) + " " + std::to_string(pointRequest));
    }
    void showPoint(int idyna, int point) override {
        calls.push_back("showPoint " + std::to_string(idyna) + " " + std::to_string(point));
    }
    void updateGlobalUnits(int unitsCode) override;
    std::string curUnits() const override { return cur_units; }
    void setPrevUnits(const std::string& units) override { prev_units = units; }
    void setUnitsLabel(int idyna, const std::string& units) override {
        calls.push_back("setUnitsLabel " + std::to_string(idyna) + " " + units);
    }
    void updateControls() override { calls.push_back("updateControls"); }
    void setHelpFile(const std::string& path) override { help_file = path; }
    std::string helpFile() const override { return help_file; }
    void showHelpContext(int contextId) override { helpShown.emplace_back(help_file, contextId); }

    bool called(const std::string& call) const;
    // Position of the first call equal to `call`; -1 when none.
    int callIndex(const std::string& call) const;
};

} // namespace kv::wizards
