/*
 * Keeps one record per tool name and tells the bar's listener and a second observer when a record
 * changes. Setters look the name up, compare, store and then call changed(), so setting a value
 * that already holds causes no callback. Getters read an unknown name as false, while a setter
 * logs it and changes nothing.
 */
#include "ToolStates.h"

#include "ErrorReporter.h"
#include <LogCategories.h>
#include "ToolLayout.h"

#include <set>

namespace kv::shell {

const std::vector<std::string>& editorControlNames() {
    static const std::vector<std::string> names = {"cmdRefreshAll", "cmdRefreshPage", "cmdSend", "cmdSendAll",
                                                   "RefreshTimer"};
    return names;
}

// A name found in both lists still gets a single record, because the map is keyed by name.
ToolStateModel::ToolStateModel() : ToolStateModel(allToolNames()) {
    for (const auto& n : editorControlNames()) states_[n] = ToolState{};
}

ToolStateModel::ToolStateModel(const std::vector<std::string>& names) {
    for (const auto& n : names) states_[n] = ToolState{};
}

ToolState* ToolStateModel::find(const std::string& tool) {
    auto it = states_.find(tool);
    if (it != states_.end()) return &it->second;
    // Static, so one report per name serves all models of the process.
    static std::set<std::string> reported;
    if (reported.insert(tool).second)
        kv::ErrorReporter::log(kv::lcShell(), "Tool state change for unknown tool '" + tool + "' ignored");
    return nullptr;
}

const ToolState* ToolStateModel::find(const std::string& tool) const {
    auto it = states_.find(tool);
    return it == states_.end() ? nullptr : &it->second;
}

bool ToolStateModel::has(const std::string& tool) const { return find(tool) != nullptr; }

bool ToolStateModel::checked(const std::string& tool) const {
    const auto* s = find(tool);
    return s && s->checked;
}

bool ToolStateModel::enabled(const std::string& tool) const {
    const auto* s = find(tool);
    return s && s->enabled && s->available;
}

bool ToolStateModel::visible(const std::string& tool) const {
    const auto* s = find(tool);
    return s && s->visible;
}

// The setters store the new value before calling this, so a callback that reads the model sees it.
void ToolStateModel::changed(const std::string& tool) {
    if (listener_) listener_(tool);
    if (observer_) observer_(tool);
}

void ToolStateModel::setChecked(const std::string& tool, bool on) {
    if (auto* s = find(tool); s && s->checked != on) {
        s->checked = on;
        changed(tool);
    }
}

// The request is stored even for an unavailable tool: enabled() stays false until
// setAvailable(true), then shows the last request.
void ToolStateModel::setEnabled(const std::string& tool, bool on) {
    if (auto* s = find(tool); s && s->enabled != on) {
        s->enabled = on;
        changed(tool);
    }
}

void ToolStateModel::setVisible(const std::string& tool, bool on) {
    if (auto* s = find(tool); s && s->visible != on) {
        s->visible = on;
        changed(tool);
    }
}

void ToolStateModel::setAvailable(const std::string& tool, bool on) {
    if (auto* s = find(tool); s && s->available != on) {
        s->available = on;
        changed(tool);
    }
}

// setVisible does not call this, so several tools can be hidden or shown before one layout pass.
void ToolStateModel::recalcLayout() {
    if (layoutListener_) layoutListener_();
}

} // namespace kv::shell
