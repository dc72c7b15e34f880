#pragma once
// One state record per tool name (checked, enabled, visible); every menu
// entry and toolbar button that shows the name follows it. The checked state
// of "mnuLive" shows the link's connection state, which the link alone sets.
//
// A tool whose command is not available in this build (its subsystem is not
// installed) is marked unavailable: it then reads as disabled whatever the
// connection code asks, so nothing offers a command that cannot run.
#include "LinkNeighbours.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kv::shell {

struct ToolState {
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    bool available = true;
};

class ToolStateModel {
public:
    using Listener = std::function<void(const std::string& tool)>;

    // Every tool of the bar layout and the parameter editor's link-driven
    // controls (kEditorControls), enabled and visible.
    ToolStateModel();
    explicit ToolStateModel(const std::vector<std::string>& names);

    bool has(const std::string& tool) const;
    bool checked(const std::string& tool) const;
    // Requested enabled state and availability together.
    bool enabled(const std::string& tool) const;
    bool visible(const std::string& tool) const;
    // Setting a state of a name the bar does not hold is ignored (logged once).
    void setChecked(const std::string& tool, bool on);
    void setEnabled(const std::string& tool, bool on);
    void setVisible(const std::string& tool, bool on);
    void setAvailable(const std::string& tool, bool on);

    // Called after any change of a tool's state.
    void setListener(Listener listener) { listener_ = std::move(listener); }
    // A second observer beside the bar: the parameter editor follows the
    // states of its own controls ("cmdRefreshAll" ..., "RefreshTimer").
    void setObserver(Listener observer) { observer_ = std::move(observer); }
    // The bar recomputes its layout (after tools were hidden or shown).
    void setLayoutListener(std::function<void()> l) { layoutListener_ = std::move(l); }
    void recalcLayout();

    const std::map<std::string, ToolState>& states() const { return states_; }

private:
    ToolState* find(const std::string& tool);
    const ToolState* find(const std::string& tool) const;
    void changed(const std::string& tool);

    std::map<std::string, ToolState> states_;
    Listener listener_;
    Listener observer_;
    std::function<void()> layoutListener_;
};

// The parameter editor's controls that the link enables and disables under
// the same names as the bar's tools ("RefreshTimer": enabled = running).
const std::vector<std::string>& editorControlNames();

// The model as the service link sees the bar.
class BarToolStates final : public kv::ToolStates {
public:
    explicit BarToolStates(ToolStateModel& model) : model_(model) {}
    bool enabled(const std::string& tool) const override { return model_.enabled(tool); }
    void setEnabled(const std::string& tool, bool on) override { model_.setEnabled(tool, on); }
    bool checked(const std::string& tool) const override { return model_.checked(tool); }
    void setChecked(const std::string& tool, bool on) override { model_.setChecked(tool, on); }

private:
    ToolStateModel& model_;
};

} // namespace kv::shell
