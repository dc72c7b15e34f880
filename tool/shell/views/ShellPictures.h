#pragma once
// The shell's pictures: the program icon, the splash logo and the three
// connection pictures of status panel 3 drawn in code, and the pictures of
// the tools (the icon theme's for common actions, the program's own SVG
// drawings otherwise).
#include <QIcon>
#include <QPixmap>
#include <string>

namespace kv::shell {

QIcon programIcon();
QPixmap logoPixmap(int width, int height);
// 1 off-line, 2 connecting, 3 on-line; a null pixmap for anything else.
QPixmap connectionPicture(int picture);
// A null icon for a tool without a picture (the menus' popup titles).
QIcon toolIcon(const std::string& tool);
// The program's own drawing of a tool (empty when the tool has none).
QString toolPictureResource(const std::string& tool);

} // namespace kv::shell
