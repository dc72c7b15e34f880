#pragma once
// The parameter editor on the service link: an EditorHost that reads and
// writes the link's state (LinkState, the tool states, the status bar), and
// the link's EditorServices answered by the editor window.
#include <functional>
#include <string>

#include "EditorHost.h"
#include "LinkNeighbours.h"
#include "morglbls.h"

namespace kv::editor {

class frmParams;

class LinkEditorHost final : public EditorHost {
public:
    // What the shell provides beside the link.
    struct ShellHooks {
        std::function<void(const std::string&)> statusMessage;   // UpdateStatusMsg of the link
        std::function<bool()> appClosing;
        std::function<void(const std::string&)> setMainCaption;
        std::function<void(const std::string&)> setHelpFile;    // name in the program directory
        std::function<void(int)> showHelpContext;                // in the current help file
    };

    LinkEditorHost(LinkState& link, ToolStates& tools, ShellHooks hooks);

    bool online() const override;
    bool paramXfrInProgress() const override { return link_.param_xfr_in_progress; }
    void setParamXfrInProgress(bool on) override { link_.param_xfr_in_progress = on; }
    bool keepaliveSent() const override { return link_.keepalive_sent; }
    void setKeepaliveSent(bool on) override { link_.keepalive_sent = on; }
    int xferState() const override { return link_.xfer_state; }
    bool windowFlag(int index) const override;
    void setWindowFlag(int index, bool on) override;
    bool appClosing() const override { return hooks_.appClosing && hooks_.appClosing(); }
    std::string appTitle() const override { return link_.app_title; }
    void UpdateStatusMsg(const std::string& message) override;
    void setMainCaption(const std::string& caption) override;
    void setHelpFile(const std::string& fileName) override;
    void showHelpContext(int contextId) override;

private:
    LinkState& link_;
    ToolStates& tools_;
    ShellHooks hooks_;
};

// The link's view of the editor: a value reply and the units caption.
class ParamsLinkServices final : public EditorServices {
public:
    explicit ParamsLinkServices(frmParams& params) : params_(params) {}
    void UpdateControl(int i, int point, int mark) override;
    void setCurUnits(const std::string& units) override;

private:
    frmParams& params_;
};

} // namespace kv::editor
