#pragma once
// What the service link needs of the windows around it: the tool states of
// the main window's bar (and of the parameter editor's buttons), the status
// bar, the main window's connection commands and caption, the parameter
// editor's page control, and the echo-profile parser and views. The shell,
// the editor and the echo views implement these; the Null/Recording classes
// here serve tests and stand in until those windows exist.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kv {

// Tool states by name. The link uses the main window's tools ("mnuLive",
// "tlbRunCalToggle", "mnuComSet", "mnuUpload", "mnuDownload", "tlbMeasure",
// "mnuMeasuredValue", "mnuUploadFlash", "mnuDownloadFlash", "mnuCommMon")
// and, under the same names as their controls, the parameter editor's
// buttons "cmdRefreshAll", "cmdRefreshPage", "cmdSend", "cmdSendAll" and its
// auto-refresh timer "RefreshTimer" (enabled = running). The checked state of
// "mnuLive" shows the link's connection state (ServiceLink::connection());
// the link alone writes it.
class ToolStates {
public:
    virtual ~ToolStates() = default;
    virtual bool enabled(const std::string& tool) const = 0;
    virtual void setEnabled(const std::string& tool, bool on) = 0;
    virtual bool checked(const std::string& tool) const = 0;
    virtual void setChecked(const std::string& tool, bool on) = 0;
};

// An in-memory tool-state table; unknown tools read as disabled, unchecked.
// Counts writes, so a test can see that unchanged states are not rewritten.
class MapToolStates final : public ToolStates {
public:
    struct State {
        bool enabled = false;
        bool checked = false;
    };
    std::map<std::string, State> states;
    int writes = 0;

    bool enabled(const std::string& tool) const override {
        auto it = states.find(tool);
        return it != states.end() && it->second.enabled;
    }
    void setEnabled(const std::string& tool, bool on) override {
        ++writes;
        states[tool].enabled = on;
    }
    bool checked(const std::string& tool) const override {
        auto it = states.find(tool);
        return it != states.end() && it->second.checked;
    }
    void setChecked(const std::string& tool, bool on) override {
        ++writes;
        states[tool].checked = on;
    }
};

// The main window's status bar: panel 2 transient messages, panel 3 the
// connection state (text and picture 1 off-line, 2 connecting, 3 on-line),
// panel 4 the transfer progress.
class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual void setPanelText(int panel, const std::string& text) = 0;
    virtual void setPanelPicture(int panel, int picture) = 0;
    // percent, 0..100
    virtual void setProgress(int percent) = 0;
};

class RecordingStatusBar final : public StatusBar {
public:
    std::map<int, std::string> text;
    std::map<int, int> picture;
    int progress = 0;
    std::vector<std::string> messages;  // every panel-2 text, in order

    void setPanelText(int panel, const std::string& t) override {
        text[panel] = t;
        if (panel == 2) messages.push_back(t);
    }
    void setPanelPicture(int panel, int p) override { picture[panel] = p; }
    void setProgress(int percent) override { progress = percent; }
};

// The main window's connection commands and caption.
class LinkWindowHost {
public:
    virtual ~LinkWindowHost() = default;
    // Flips the on-line state ("mnuLive"); skip_warning skips the switch to
    // run mode before going off-line.
    virtual void ToggleConnection(bool skip_warning) = 0;
    virtual void setCaption(const std::string& caption) = 0;
};

// The parameter editor's side of a received value.
class LinkReplyHost {
public:
    virtual ~LinkReplyHost() = default;
    // Shows the stored value of parameter i (index in dc) at point and mark
    // when it is on the page shown. The reply display's verdict: false when
    // it judged the reply a refused change (another point or mark than the
    // page shows); the link hands it to the exchange the reply answers.
    virtual bool UpdateControl(int i, int point, int mark) = 0;
    // Caption of the editor's units label (lblCurUnits).
    virtual void setCurUnits(const std::string& units) = 0;
};

// The echo-profile parser, converter and views.
class LinkEchoHost {
public:
    virtual ~LinkEchoHost() = default;
    // Takes one received byte; 1 complete and correct, -1 error, 0 continue.
    virtual int ParseVelmoraProfile(std::uint8_t byte) = 0;
    // The current profile's valid flag.
    virtual void setProfileValid(bool valid) = 0;
    // ExtractRawAndTvt followed by CreateVelmoraText.
    virtual void ExtractRawAndTvt() = 0;
    virtual void CreateVelmoraText() = 0;
    // raw's valid flag after ExtractRawAndTvt.
    virtual bool rawValid() const = 0;
    virtual void LogMeasurement() = 0;
    virtual void DisplayProfile() = 0;      // vertical view
    virtual void DisplayAllProfiles() = 0;  // horizontal view
};

class NullMainWindow final : public LinkWindowHost {
public:
    void ToggleConnection(bool) override {}
    void setCaption(const std::string&) override {}
};

class NullEditor final : public LinkReplyHost {
public:
    bool UpdateControl(int, int, int) override { return true; }
    void setCurUnits(const std::string&) override {}
};

class NullEcho : public LinkEchoHost {
public:
    int ParseVelmoraProfile(std::uint8_t) override { return 0; }
    void setProfileValid(bool) override {}
    void ExtractRawAndTvt() override {}
    void CreateVelmoraText() override {}
    bool rawValid() const override { return false; }
    void LogMeasurement() override {}
    void DisplayProfile() override {}
    void DisplayAllProfiles() override {}
};

} // namespace kv
