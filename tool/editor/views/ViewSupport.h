#pragma once
// What the parts of the parameter editor window (frmParams, EditorWindow.h)
// share: the properties a page control carries, the Global Index frame's
// design, the fonts, and the conversions from design units and system
// colours.
#include "PageLayout.h"

#include <Windows1252.h>

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>

#include <iterator>
#include <string>

namespace kv::editor::view_support {


inline constexpr const char* kKindProperty = "kvKind";
inline constexpr const char* kNumberProperty = "kvNumber";
inline constexpr const char* kHelpProperty = "kvHelpContextId";
inline constexpr const char* kCaptionProperty = "kvCaption";
inline constexpr const char* kTagProperty = "tag";
inline constexpr const char* kInnerProperty = "kvInner";
inline constexpr int kQuickStartFlag = 9;
inline constexpr int kEditorLoadedFlag = 0;

// A place of the layout as a widget's geometry in pixels.
inline QRect pixels(const PixelRect& r) { return QRect(r.left, r.top, r.width, r.height); }
inline QRect pixels(const TwipRect& r) { return pixels(toPixels(r)); }
inline QRect pixels(const FixedRect& r) { return pixels(toPixels(r)); }

// The Global Index frame's design inside: caption, list with its two
// buttons, memory box.
inline const TwipRect kGlobalCaption{60, 60, 1155, 255};
inline const TwipRect kGlobalList{30, 300, 765, 315};
inline const TwipRect kGlobalNext{810, 270, 255, 180};
inline const TwipRect kGlobalPrevious{810, 480, 255, 165};
inline const TwipRect kGlobalMemory{30, 700, 1005, 300};

// Page-control font of the design templates (8.25 points).
inline QFont templateFont() {
    QFont f = QApplication::font();
    f.setPointSizeF(8.25);
    return f;
}

inline QFont arialFont(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A tab caption as text: "&" is a mnemonic marker for QTabBar.
inline QString tabText(const std::string& name) {
    QString t = fromAnsi(name);
    t.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return t;
}

// Windows system colour index -> the palette role that plays its part.
inline bool systemColourRole(int index, QPalette::ColorRole& role) {
    static const QPalette::ColorRole roles[] = {
        QPalette::Button,          // 0 scroll bar
        QPalette::Window,          // 1 desktop
        QPalette::Highlight,       // 2 active caption
        QPalette::Mid,             // 3 inactive caption
        QPalette::Window,          // 4 menu
        QPalette::Base,            // 5 window
        QPalette::Shadow,          // 6 window frame
        QPalette::WindowText,      // 7 menu text
        QPalette::Text,            // 8 window text
        QPalette::HighlightedText, // 9 caption text
        QPalette::Window,          // 10 active border
        QPalette::Window,          // 11 inactive border
        QPalette::Dark,            // 12 application workspace
        QPalette::Highlight,       // 13 highlight
        QPalette::HighlightedText, // 14 highlighted text
        QPalette::Button,          // 15 button face
        QPalette::Dark,            // 16 button shadow
        QPalette::PlaceholderText, // 17 grey text
        QPalette::ButtonText,      // 18 button text
        QPalette::WindowText,      // 19 inactive caption text
        QPalette::Light,           // 20 button highlight
        QPalette::Shadow,          // 21 3-D dark shadow
        QPalette::Midlight,        // 22 3-D light
        QPalette::ToolTipText,     // 23 tooltip text
        QPalette::ToolTipBase,     // 24 tooltip background
    };
    if (index < 0 || index >= static_cast<int>(std::size(roles))) return false;
    role = roles[index];
    return true;
}

inline void setTextColour(QWidget* w, QPalette::ColorRole from) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, pal.color(from));
    w->setPalette(pal);
}

} // namespace kv::editor::view_support
