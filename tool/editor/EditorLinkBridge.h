#pragma once
// The parameter editor on the service link: an EditorHost that reads and
// writes the link's state (LinkState, the tool states, the status bar), the
// EditorLink that hands the editor's requests to the link's wire, and the
// link's LinkReplyHost answered by the editor's value display.
#include <functional>
#include <string>

#include "Definitions.h"
#include "EditorHost.h"
#include "EditorLink.h"
#include "EditorState.h"
#include "LinkNeighbours.h"
#include "LinkState.h"
#include "TransferFlags.h"

namespace kv {
class ServiceLink;
}

namespace kv::editor {

class ValueDisplay;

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

    // On the program's link: the on-line state is the link's.
    LinkEditorHost(ServiceLink& service, ShellHooks hooks);
    // On a link's state alone (a rig with no link built yet): the on-line
    // state is read from the check mark of "mnuLive" that the link keeps.
    LinkEditorHost(LinkState& link, TransferFlags& transfers, ToolStates& tools, ShellHooks hooks);

    bool online() const override;
    bool paramXfrInProgress() const override { return link_.transfer.param_xfr_in_progress; }
    void setParamXfrInProgress(bool on) override {
        if (on)
            transfers_.beginParamExchange();
        else
            transfers_.endParamExchange();
    }
    bool keepaliveSent() const override { return link_.wire.keepalive_sent; }
    void setKeepaliveSent(bool on) override;
    int xferState() const override { return link_.transfer.xfer_state; }
    bool windowFlag(int index) const override;
    void setWindowFlag(int index, bool on) override;
    bool appClosing() const override { return hooks_.appClosing && hooks_.appClosing(); }
    std::string appTitle() const override { return link_.app_title; }
    void UpdateStatusMsg(const std::string& message) override;
    void setMainCaption(const std::string& caption) override;
    void setHelpFile(const std::string& fileName) override;
    void showHelpContext(int contextId) override;

private:
    const ServiceLink* service_ = nullptr;
    LinkState& link_;
    TransferFlags& transfers_;
    ToolStates& tools_;
    ShellHooks hooks_;
};

// The commit's and auto-refresh's side of the service link.
class LinkEditorLink final : public EditorLink {
public:
    // What lies outside the link core: the full upload (run/program mode
    // and packet transfers) and the echo views.
    struct Hooks {
        std::function<void()> UploadAllParams;
        std::function<void()> UpdateGraphs;  // unset: the link's own UpdateGraphs
        std::function<void()> SetGauges;     // frmVertEcho.SetGauges
    };
    LinkEditorLink(ServiceLink& link, Hooks hooks = {});

    bool portUsable() const override;
    bool programModeChecked() const override;
    int runCalMode() const override;
    bool linkBusy() const override;
    void setLinkBusy(bool on) override;
    std::string instProductName() const override;
    bool getallWarned() const override;
    void setGetallWarned(bool on) override;
    bool noSend() const override;
    void setNoSend(bool on) override;
    ReplyOutcome writeAndWait(const PARAMVALUE& pv, double limitSecs, const std::string& sentStatus) override;
    ReplyOutcome readAndWait(const PARAMVALUE& pv, double limitSecs) override;
    void RequestValue(const PARAMVALUE& pv) override;
    void PacedRequestValue(const PARAMVALUE& pv) override;
    void UploadAllParams() override;
    void UpdateGraphs() override;
    void SetGauges() override;

private:
    ServiceLink& link_;
    Hooks hooks_;
};

// The link's view of the editor: a value reply and the units caption, shown
// by the editor window's value display. The link calls it directly.
class ReplyDisplay final : public LinkReplyHost {
public:
    ReplyDisplay(Definitions& defs, EditorFlags& flags, ValueDisplay& display)
        : defs_(defs), flags_(flags), display_(display) {}
    // Shows the reply; a mass-integration model's "P004" reply also sets
    // the units system. The window's verdict on the reply goes back to the
    // link (false: a refused change).
    bool UpdateControl(int i, int point, int mark) override;
    // The caption a "P005" reply names goes through UpdateGlobalUnits (and
    // UpdateQmiUnits for the mass-integration family), so that on-line and
    // off-line changes give the same captions and dependent units.
    void setCurUnits(const std::string& units) override;

private:
    Definitions& defs_;
    EditorFlags& flags_;
    ValueDisplay& display_;
};

} // namespace kv::editor
