#pragma once
// What the parameter editor needs of the windows and the link around it:
// the on-line state, the link's request flags, the program-wide window
// flags, the status bar, the main caption and the help engine. The shell
// (with the service link) implements it; RecordingEditorHost serves tests
// and stand-alone use.
#include <ProgramTitles.h>

#include <array>
#include <string>
#include <vector>

namespace kv::editor {

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // The checked state of the tool "mnuLive".
    virtual bool online() const = 0;
    // A parameter request waits for its reply.
    virtual bool paramXfrInProgress() const = 0;
    virtual void setParamXfrInProgress(bool on) = 0;
    // The link tick has sent its keep-alive; the next reply answers it.
    virtual bool keepaliveSent() const = 0;
    virtual void setKeepaliveSent(bool on) = 0;
    // The link's transfer state (0 idle).
    virtual int xferState() const = 0;
    // window_flags by index (0 editor loaded, 9 quick-start wizard open ...).
    virtual bool windowFlag(int index) const = 0;
    virtual void setWindowFlag(int index, bool on) = 0;
    // The main window has begun to unload: the editor really unloads.
    virtual bool appClosing() const = 0;
    // First part of every main caption ("Tolvane Kavelin Plus").
    virtual std::string appTitle() const = 0;

    // Status-bar panel 2, blanked after four ticks.
    virtual void UpdateStatusMsg(const std::string& message) = 0;
    virtual void setMainCaption(const std::string& caption) = 0;
    // The application's current help file (a name in the program directory)
    // and the help topic of one context number in it.
    virtual void setHelpFile(const std::string& fileName) = 0;
    virtual void showHelpContext(int contextId) = 0;
};

// In-memory host: every value is a public field; messages and help calls
// are recorded.
class RecordingEditorHost final : public EditorHost {
public:
    bool isOnline = false;
    bool param_xfr_in_progress = false;
    bool keepalive_sent = false;
    int xfer_state = 0;
    std::array<bool, 11> window_flags{};
    bool app_closing = false;
    std::string app_title = kv::kAppTitle;
    std::vector<std::string> statusMessages;
    std::string caption;
    std::string helpFile = "kv.hlp";
    std::vector<std::pair<std::string, int>> helpShown;  // file, context

    bool online() const override { return isOnline; }
    bool paramXfrInProgress() const override { return param_xfr_in_progress; }
    void setParamXfrInProgress(bool on) override { param_xfr_in_progress = on; }
    bool keepaliveSent() const override { return keepalive_sent; }
    void setKeepaliveSent(bool on) override { keepalive_sent = on; }
    int xferState() const override { return xfer_state; }
    bool windowFlag(int index) const override {
        return index >= 0 && index < static_cast<int>(window_flags.size()) && window_flags[index];
    }
    void setWindowFlag(int index, bool on) override {
        if (index >= 0 && index < static_cast<int>(window_flags.size())) window_flags[index] = on;
    }
    bool appClosing() const override { return app_closing; }
    std::string appTitle() const override { return app_title; }
    void UpdateStatusMsg(const std::string& message) override { statusMessages.push_back(message); }
    void setMainCaption(const std::string& c) override { caption = c; }
    void setHelpFile(const std::string& fileName) override { helpFile = fileName; }
    void showHelpContext(int contextId) override { helpShown.emplace_back(helpFile, contextId); }

    bool sawStatus(const std::string& message) const {
        for (const auto& m : statusMessages)
            if (m == message) return true;
        return false;
    }
};

} // namespace kv::editor
