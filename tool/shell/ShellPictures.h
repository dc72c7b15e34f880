#pragma once
// The shell's pictures, drawn in code: the program icon, the splash logo,
// the three connection pictures of status panel 3 and the toolbar icons.
#include <QIcon>
#include <QPixmap>
#include <string>

namespace kv::shell {

QIcon programIcon();
QPixmap logoPixmap(int width, int height);
// 1 off-line, 2 connecting, 3 on-line; a null pixmap for anything else.
QPixmap connectionPicture(int picture);
QIcon toolIcon(const std::string& tool);

} // namespace kv::shell
