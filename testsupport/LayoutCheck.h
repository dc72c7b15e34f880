#pragma once
// The layout rules every window of the program keeps, checked on the live
// widgets of a window (offscreen will do):
//   1. inside: every visible widget lies within its parent (a child window
//      within the workspace it belongs to, or the part of it the
//      workspace's scroll bars reach);
//   2. no overlap: the visible parts of sibling widgets do not cover each
//      other (a label counts by its text, a check box by its box and text;
//      child windows of a workspace may overlap, as windows do);
//   3. no cut caption: a label's, button's, check box's, group box's,
//      list's or entry box's text fits the room the widget gives it
//      (measured with the widget's font); every menu of a menu bar and every
//      tool of a toolbar is in sight (or, on a bar too short for its tools,
//      behind its extension button).
// The widgets of Qt's own compound controls (a list's parts, a tab bar's
// arrows, a scroll area's bars) are theirs to place and are not looked into.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kv::test {

struct LayoutCheckOptions {
    // Widgets (with everything in them) left out of the check.
    std::function<bool(const QWidget*)> skip;
    // Sibling pairs that stand over each other by design (a caption on a
    // picture).
    std::function<bool(const QWidget*, const QWidget*)> overlapAllowed;
};

// One line per broken rule ("rule: widget path: detail"); empty when the
// window keeps all three.
QStringList checkLayout(QWidget* window, const LayoutCheckOptions& options = {});

// A readable name of a widget for the messages: its class and object name,
// its text when it has one, and its parents'.
QString widgetPath(const QWidget* w);

// Saves a picture of the window as a PNG at path (its folder made when
// missing). The pictures are for looking at, not compared.
void saveLayoutShot(QWidget* window, const QString& path);

} // namespace kv::test
