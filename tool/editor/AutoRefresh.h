#pragma once
// Auto-refresh: one tick of the editor's 700 ms timer reads one parameter
// ticked for auto-refresh from the instrument, in turn over every ticked
// parameter of every page, while on-line and the link is idle.
#include <functional>
#include <utility>

#include "EditorHost.h"
#include "EditorLink.h"
#include "EditorState.h"
#include "Definitions.h"

namespace kv::editor {

inline constexpr int kRefreshIntervalMs = 700;

class AutoRefresh {
public:
    // The point and mark shown by a parameter's lists on the visible page
    // (1 where it has none).
    using ShownIndexes = std::function<std::pair<int, int>(int idyna)>;

    AutoRefresh(Definitions& defs, EditorFlags& flags, EditorHost& host, EditorLink* link, ShownIndexes shown)
        : defs_(defs), flags_(flags), host_(host), link_(link), shown_(std::move(shown)) {}

    // RefreshTimer_Timer.
    void tick();
    // A run-mode request is still going out character by character.
    bool sending() const { return sending_; }
    void setLink(EditorLink* link) { link_ = link; }

private:
    void advance();

    Definitions& defs_;
    EditorFlags& flags_;
    EditorHost& host_;
    EditorLink* link_;
    ShownIndexes shown_;
    bool sending_ = false;
};

} // namespace kv::editor
