/*
 * Builds the parameter editor window and stands between it and the rest of the shell. The
 * constructor makes the host and the link first, hands both to the window with a set of callbacks,
 * then registers a reply display with the service so that value replies reach the window's values.
 * Calls from the shell are passed on to the window, which is held by a weak pointer: once Qt has
 * destroyed it, they do nothing or return a fallback. The edit flags live in this object, so the
 * shell can read and set them without a window.
 */
#include "ShellParameterEditor.h"

#include "HelpLayer.h"
#include "views/KavelinSplash.h"
#include "ShellState.h"
#include "ToolStates.h"

#include "EditorLinkBridge.h"
#include "views/FindParam.h"
#include "views/EditorWindow.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"

#include "ErrorReporter.h"
#include "ProgramDirectory.h"
#include "UserInteraction.h"
#include "ServiceLink.h"

#include <QApplication>
#include <QLabel>

namespace kv::shell {

// The product options' view of the editor window.
class ShellParameterEditor::OptionsView final : public kv::OptionsEditorView {
public:
    explicit OptionsView(ShellParameterEditor& w) : w_(w) {}

    void tabProps_Update() override { w_.params().tabProps_Update(); }
    void SetGlobalIndexFrame() override { w_.params().globalIndex().SetGlobalIndexFrame(); }
    // cur_tab is checked against the page table first; an index outside it gives an empty caption.
    std::string selectedTabCaption() const override {
        const auto& fm = w_.ctx_.defs.fm;
        const int t = w_.flags_.cur_tab;
        return fm.valid(t) ? fm[t].name : std::string();
    }
    // Labels count from 1, so entry 0 is refused: with five entries, indexes 1 to 4 are accepted.
    // A null entry is skipped.
    void setPageLabelVisible(int index, bool visible) override {
        const auto& labels = w_.params().pictures().lbLabel();
        if (index >= 1 && index < static_cast<int>(labels.size()) && labels[index]) labels[index]->setVisible(visible);
    }
    void hideNotAvailableLabels() override { w_.params().showNotAvailable(false); }
    // On false the three outputs keep their old values, so the caller must not use them. The width
    // comes from the size hint because the label takes that size only later, in
    // showNotAvailableLabel.
    bool noticeGeometry(int which, int& frameWidth, int& frameHeight, int& labelWidth) const override {
        QWidget* page = w_.params().pages().frame(w_.flags_.cur_tab);
        QLabel* label = notice(which);
        if (!page || !label) return false;
        frameWidth = page->width();
        frameHeight = page->height();
        labelWidth = label->sizeHint().width();
        return true;
    }
    void showNotAvailableLabel(int which, int left, int top) override {
        QWidget* page = w_.params().pages().frame(w_.flags_.cur_tab);
        QLabel* label = notice(which);
        if (!page || !label) return;
        // The new parent comes first: move counts from the parent's corner, and setParent hides
        // the widget, so show has to follow. raise puts the label above the page's other controls.
        label->setParent(page);
        label->adjustSize();
        label->move(left, top);
        label->show();
        label->raise();
    }

private:
    // Finds the label by object name, such as "NotAvailableLabel1" for 1. The search covers nested
    // children, so a label that was moved onto a page is still found. Null when there is no such
    // name.
    QLabel* notice(int which) const {
        return w_.params().findChild<QLabel*>(QStringLiteral("NotAvailableLabel%1").arg(which));
    }
    ShellParameterEditor& w_;
};

ShellParameterEditor::ShellParameterEditor(Context context) : ctx_(std::move(context)) {
    auto& service = ctx_.service;
    kv::editor::LinkEditorHost::ShellHooks hooks;
    hooks.statusMessage = [&service](const std::string& m) { service.indicators().UpdateStatusMsg(m); };
    // Read at each call, so the link host sees the flag change when the main window begins to
    // unload.
    hooks.appClosing = [this] { return ctx_.shell.app_closing; };
    hooks.setMainCaption = ctx_.setMainCaption;
    hooks.setHelpFile = [this](const std::string& f) { ctx_.help.setHelpFile(f); };
    hooks.showHelpContext = [this](int id) { ctx_.help.showContext(ctx_.help.helpFile(), id); };
    host_ = std::make_unique<kv::editor::LinkEditorHost>(service, std::move(hooks));
    kv::editor::LinkEditorLink::Hooks linkHooks;
    linkHooks.UploadAllParams = ctx_.uploadAllParams;
    // setGauges_ is still empty here and is set later through setGaugeFollowUp, so it is tested at
    // each call and not copied now.
    linkHooks.SetGauges = [this] {
        if (setGauges_) setGauges_();
    };
    link_ = std::make_unique<kv::editor::LinkEditorLink>(service, std::move(linkHooks));

    kv::editor::frmParams::Splash splash;
    // Each splash callback asks for the splash again, since it may be gone by then. Here the
    // events are processed at once so that the warning is painted before the load goes on.
    splash.showWarning = [this] {
        if (auto* s = ctx_.splash ? ctx_.splash() : nullptr) {
            s->showWarning();
            QApplication::processEvents();
        }
    };
    // The maximum comes first and the minimum second, against the usual order.
    splash.progress.setRange = [this](int maximum, int minimum) {
        if (auto* s = ctx_.splash ? ctx_.splash() : nullptr) s->setProgressRange(maximum, minimum);
    };
    // With values 0 to 300 the events run 19 times (0, 16, ... 288). User input is held back so
    // that a click cannot start a command in the middle of the load.
    splash.progress.SetProgres = [this](int value) {
        if (auto* s = ctx_.splash ? ctx_.splash() : nullptr) {
            s->SetProgres(value);
            // Let the bar paint now and then without slowing a long load.
            if (value % 16 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    splash.unload = [this] {
        if (auto* s = ctx_.splash ? ctx_.splash() : nullptr) s->close();
    };

    kv::editor::frmParams::Context pctx{.defs = ctx_.defs,
                                        .flags = flags_,
                                        .host = *host_,
                                        .ui = ctx_.ui,
                                        .cfg_file_name = ctx_.shell.cfg_file_name,
                                        .product_display_name = ctx_.shell.product_display_name,
                                        .product_help_file = ctx_.shell.product_help_file,
                                        .splash = std::move(splash)};
    if (ctx_.options) {
        auto* options = ctx_.options;
        pctx.showThisFrame = [options](const std::string& page) { return options->ShowThisFrame(page); };
    }
    pctx.programDir = kv::programDirectory();
    pctx.link = link_.get();
    pctx.updateProgress = [&service](int percent) { service.indicators().UpdateProgress(percent); };
    pctx.enableAll = [&service] { service.indicators().EnableAll(); };
    pctx.sendAll = [this] { sendAll(); };
    if (ctx_.options) {
        auto* options = ctx_.options;
        // The two model tests are independent of each other, and only the first one also shows the
        // notice, after its features have been set.
        pctx.afterPageChange = [options] {
            if (options->VQK500Phase2Instrument()) {
                options->SetFeaturesForRaradiz();
                options->ShowNotAvailableMessage();
            }
            if (options->QuinmarkInstrument()) options->SetQuinFeaturesForRaradiz();
        };
    }
    // The window starts without a parent. Whoever gives it one takes over its deletion; see the
    // destructor.
    params_ = new kv::editor::frmParams(std::move(pctx));
    // The link shows each value reply through the editor's display itself,
    // for as long as the window exists.
    replyDisplay_ = std::make_unique<kv::editor::ReplyDisplay>(ctx_.defs, flags_, params_->values());
    service.setEditor(replyDisplay_.get());
    // The display works on the window's values, so the service must drop it when the window dies.
    // The lambda captures the service and not this object, so it still works if the window lives
    // longer than the editor object.
    QObject::connect(params_, &QObject::destroyed, [&service] { service.setEditor(nullptr); });
    optionsView_ = std::make_unique<OptionsView>(*this);

    // The link enables and disables the editor's own controls by name.
    ctx_.tools.setObserver([this](const std::string& tool) { followTool(tool); });
    // The observer reports later changes only, so the present state of each control is copied once
    // here.
    for (const auto& name : editorControlNames()) followTool(name);
}

// The observer and the display are withdrawn first, so that neither is called during the teardown.
// The window is deleted here while the flags, host and link it was given still exist, as members
// go after this body. A window with a parent is left to that parent.
ShellParameterEditor::~ShellParameterEditor() {
    ctx_.tools.setObserver(nullptr);
    ctx_.service.setEditor(nullptr);
    if (params_ && !params_->parent()) delete params_.data();
}

// The second test accepts names that begin with "cmd"; a name such as "tlbParams" is ignored.
void ShellParameterEditor::followTool(const std::string& tool) {
    if (!params_) return;
    if (tool == "RefreshTimer") params_->setRefreshTimerEnabled(ctx_.tools.enabled(tool));
    else if (tool.rfind("cmd", 0) == 0) params_->setToolEnabled(tool, ctx_.tools.enabled(tool));
}

kv::OptionsEditorView& ShellParameterEditor::optionsView() { return *optionsView_; }

void ShellParameterEditor::sendAll() {
    auto& st = ctx_.service.state();
    if (ctx_.ui.message(kSendAllQuestion, "Warning", kv::MsgButtons::YesNo, kv::MsgIcon::None) != kv::MsgResult::Yes)
        return;
    // Tested after the question, because the state can change while the box is open; st is a
    // reference and shows the present values.
    if (st.transfer.xfer_state != kv::XFER_IDLE || !st.comport.enabled) return;
    // Both callbacks are needed, so they are checked before the file is written.
    if (!ctx_.saveAllParams || !ctx_.initPackets) return;
    const std::string file = kv::programFile("tmp.prm").string();
    if (!ctx_.saveAllParams(file)) return;  // the save has said why
    // Begun only after a successful save, so a failed one leaves no transfer marked as running. It
    // must precede initPackets, which starts the transfer that xfer_state names.
    ctx_.service.transferFlags().beginTransfer(kv::XFER_PARAMS_TO_INSTRUMENT);
    ctx_.service.indicators().UpdateStatusMsg(kSendAllStatus);
    ctx_.initPackets(file);
}

QWidget* ShellParameterEditor::window() { return params_; }
// A destroyed window counts as a failed load.
bool ShellParameterEditor::load() { return params_ && params_->load(); }
void ShellParameterEditor::showEditor() {
    if (params_) params_->showEditor();
}
void ShellParameterEditor::ShowFrame(const std::string& frameName) {
    if (params_) params_->ShowFrame(frameName);
}
std::optional<int> ShellParameterEditor::selectedOptionValue(const std::string& paramName) const {
    return params_ ? params_->values().selectedOptionValue(paramName) : std::nullopt;
}
void ShellParameterEditor::UpdateGlobalUnits(int units_value) {
    if (params_) params_->values().UpdateGlobalUnits(units_value);
}
void ShellParameterEditor::UpdateQmiUnits() {
    if (params_) params_->values().UpdateQmiUnits();
}
// Metres are the fallback both without a window and while the units are still empty, so the caller
// always gets a usable caption.
std::string ShellParameterEditor::unitsLabel() const {
    if (!params_) return "m";
    const std::string u = params_->values().curUnits();
    return u.empty() ? std::string("m") : u;
}
void ShellParameterEditor::tabProps_Update() {
    if (params_) params_->tabProps_Update();
}
void ShellParameterEditor::showFindParameter() {
    if (params_) params_->showFindParameter();
}
void ShellParameterEditor::FindParameter(const std::string& name) {
    if (!params_) return;
    showEditor();
    // The finder is a local object and ends with this call; the window is shown before it
    // searches.
    kv::editor::frmFindParam finder(*params_);
    finder.FindParameter(name);
}
// Needs no window, as the flags belong to this object. A second call before the reply replaces the
// awaited point and breakpoint.
void ShellParameterEditor::beginTvtWrite(std::int16_t point, std::int16_t breakpoint) {
    flags_.tvt_update = true;
    flags_.tvt_point = point;
    flags_.tvt_breakpoint = breakpoint;
}
void ShellParameterEditor::unload() {
    if (params_) params_->unload();
}
void ShellParameterEditor::setTabsEnabled(bool on) {
    if (params_) params_->setTabsEnabled(on);
}
void ShellParameterEditor::setGetAllHighlight(bool on) {
    if (params_) params_->setGetAllHighlight(on);
}
void ShellParameterEditor::setCurUnits(const std::string& units) {
    // The display itself outlives the window but works on the window's values, hence the test of
    // params_.
    if (params_) replyDisplay_->setCurUnits(units);
}

} // namespace kv::shell
