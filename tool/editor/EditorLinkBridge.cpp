#include "EditorLinkBridge.h"

#include "Params.h"

namespace kv::editor {

LinkEditorHost::LinkEditorHost(LinkState& link, ToolStates& tools, ShellHooks hooks)
    : link_(link), tools_(tools), hooks_(std::move(hooks)) {}

bool LinkEditorHost::online() const { return tools_.checked("mnuLive"); }

bool LinkEditorHost::windowFlag(int index) const {
    return index >= 0 && index < static_cast<int>(link_.window_flags.size()) && link_.window_flags[index];
}

void LinkEditorHost::setWindowFlag(int index, bool on) {
    if (index >= 0 && index < static_cast<int>(link_.window_flags.size())) link_.window_flags[index] = on;
}

void LinkEditorHost::UpdateStatusMsg(const std::string& message) {
    if (hooks_.statusMessage) hooks_.statusMessage(message);
}

void LinkEditorHost::setMainCaption(const std::string& caption) {
    if (hooks_.setMainCaption) hooks_.setMainCaption(caption);
}

void LinkEditorHost::setHelpFile(const std::string& fileName) {
    if (hooks_.setHelpFile) hooks_.setHelpFile(fileName);
}

void LinkEditorHost::showHelpContext(int contextId) {
    if (hooks_.showHelpContext) hooks_.showHelpContext(contextId);
}

void ParamsLinkServices::UpdateControl(int i, int point, int mark) { params_.UpdateControl(i, point, mark); }

void ParamsLinkServices::setCurUnits(const std::string& units) { params_.setCurUnits(units); }

} // namespace kv::editor
