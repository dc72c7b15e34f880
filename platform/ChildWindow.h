#pragma once
// A child window of the main window lives in the main window's workspace,
// inside a frame of its own (title bar, border, buttons); without a
// workspace (a test, a window on its own) it is its own window. These act on
// whichever of the two is the window the user sees.
#include <QPoint>
#include <QSize>

class QWidget;

namespace kv {

// The frame around w in the workspace, or w itself.
QWidget* windowFrame(QWidget* w);
// Shows the window, brings it in front of the other child windows and makes
// it the active one.
void showChildWindow(QWidget* w);
// Brings a shown window to the front.
void raiseChildWindow(QWidget* w);
// Places the window (its frame's top left) in the workspace.
void moveChildWindow(QWidget* w, QPoint topLeft);
// Closes the window as its title bar's close box does.
void closeChildWindow(QWidget* w);
// Grows a caption (label, check box, option button) from its top left to
// the size its text needs in its font, where the design made it smaller.
void growToCaption(QWidget* w);
// Puts a dialog in the middle of the screen it belongs to (its parent's),
// whole on that screen even when the screen is small.
void centreOnScreen(QWidget* dialog);
// Puts a dialog over the middle of the window that owns it (its parent's
// window, frame to frame), kept whole inside that screen's available area;
// without an owner, in the middle of the screen. The dialog's frame is taken
// to be as wide as the owner's, which the same window manager draws. Qt's
// own placement guesses the frame (10 and 40 pixels when it cannot see one)
// and so sets a dialog off the owner's middle. Call when it is shown.
void centreOnOwner(QWidget* dialog);
// A window of its own (a dialog, a preview) at the size it prefers where
// the available area of its screen (its owner's) has room, else as large as
// the area less the window's frame (its own once the window manager has
// drawn it, else its owner's), but no smaller than its least size allows;
// placed over its owner's middle, or the screen's, whole inside the area.
void fitOnScreen(QWidget* window, QSize preferred);
// A dialog whose size never changes: its frame offers no resizing and its
// title bar no minimise or maximise box, only its caption and, with
// closeBox, its close box. A dialog laid out by a layout takes the size its
// layout asks for; one without keeps the size it has when it is first shown
// (its least and largest size are that size, which is what tells a window
// manager that it cannot be resized or maximised). Call before the dialog
// is first shown.
void makeFixedDialog(QWidget* dialog, bool closeBox = true);

} // namespace kv
