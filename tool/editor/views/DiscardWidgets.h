#pragma once
// Widgets taken out of their window at once and deleted once the event loop
// runs again (a handler of one of them may still be running).
#include <vector>

class QWidget;

namespace kv::editor {

// Each widget leaves its parent now, all of them together: they move under
// one hidden holder in their own window, and the holder leaves the window
// and is deleted later with them. Moving widgets out of a window one by one
// walks the window's whole focus chain for each, which a page of thousands
// of controls cannot afford. Null entries are skipped.
void DiscardWidgets(const std::vector<QWidget*>& widgets);

} // namespace kv::editor
