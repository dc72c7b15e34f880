#pragma once
// The parameter editor inside the program: it makes the editor window
// (frmParams) with its flags, its host and link on the service link, and the
// display of the link's value replies (ReplyDisplay, which the link calls
// directly); it answers the main window's ParameterEditor, follows the tool
// states of the editor's own controls (the transfer buttons and the
// auto-refresh timer that the link enables and disables), and gives the
// product options their view of the editor.
#include "ShellServices.h"

#include "EditorState.h"
#include "LinkNeighbours.h"
#include "ProductOptions.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

namespace kv {
struct Definitions;
class ServiceLink;
class UserInteraction;
namespace editor {
class frmParams;
class LinkEditorHost;
class LinkEditorLink;
class ReplyDisplay;
} // namespace editor
} // namespace kv

namespace kv::shell {

class HelpLayer;
class KavelinSplash;
class ToolStateModel;
struct ShellState;

class ShellParameterEditor final : public ParameterEditor {
public:
    static constexpr const char* kSendAllQuestion =
        "Downloading all of the instrument parameters will take about 30 seconds.\r\n\r\nDo you want to proceed?";
    static constexpr const char* kSendAllStatus = "Parameters downloading...";

    struct Context {
        kv::Definitions& defs;
        kv::ServiceLink& service;
        ShellState& shell;
        kv::UserInteraction& ui;
        ToolStateModel& tools;
        HelpLayer& help;
        std::function<KavelinSplash*()> splash;  // may answer null
        std::function<void(const std::string&)> setMainCaption{};
        // The product options (null: every page is built, no notices).
        kv::ProductOptionsController* options = nullptr;
        // The full upload (null: "Get All" and the commit's advice do nothing).
        std::function<void()> uploadAllParams{};
        // Saves memory to a file (every value) for "Send All"; null: not offered.
        std::function<bool(const std::string& file)> saveAllParams{};
        // Starts the packet transfer xfer_state names on the file.
        std::function<void(const std::string& file)> initPackets{};
    };

    explicit ShellParameterEditor(Context context);
    ~ShellParameterEditor() override;

    kv::editor::frmParams& params() { return *params_; }
    kv::editor::EditorFlags& flags() { return flags_; }
    kv::OptionsEditorView& optionsView();

    // "Send All": memory to the instrument as one packet download.
    void sendAll();

    // The vertical echo view's gauge update, run when a committed value
    // the gauges show changes on-line (null: nothing follows).
    void setGaugeFollowUp(std::function<void()> setGauges) { setGauges_ = std::move(setGauges); }

    // ParameterEditor
    QWidget* window() override;
    bool load() override;
    void showEditor() override;
    void ShowFrame(const std::string& frameName) override;
    bool editPending() const override { return flags_.edit_pending; }
    std::optional<int> selectedOptionValue(const std::string& paramName) const override;
    void UpdateGlobalUnits(int units_value) override;
    void UpdateQmiUnits() override;
    void setUnitsCode(std::int16_t units_code) override { flags_.units_code = units_code; }
    std::string unitsLabel() const override;
    void tabProps_Update() override;
    void showFindParameter() override;
    void unload() override;
    void setTabsEnabled(bool on) override;
    void setGetAllHighlight(bool on) override;
    double unitsPerUsec() const override { return flags_.units_per_usec; }
    void FindParameter(const std::string& name) override;
    void beginTvtWrite(std::int16_t point, std::int16_t breakpoint) override;
    void setCurUnits(const std::string& units) override;

private:
    class OptionsView;
    void followTool(const std::string& tool);

    Context ctx_;
    kv::editor::EditorFlags flags_;
    std::unique_ptr<kv::editor::LinkEditorHost> host_;
    std::unique_ptr<kv::editor::LinkEditorLink> link_;
    QPointer<kv::editor::frmParams> params_;  // a child of the main window's workspace once added
    std::unique_ptr<kv::editor::ReplyDisplay> replyDisplay_;
    std::unique_ptr<OptionsView> optionsView_;
    std::function<void()> setGauges_;
};

} // namespace kv::shell
