/*
 * Paints the shell's small pictures with QPainter when they are asked for, so no image files are
 * loaded. Pixmaps need a running GUI application, so these functions must not be called before
 * QApplication exists. A tool icon goes from a table lookup by tool name to one drawing for each
 * size and state; the other pictures are drawn directly, the logo in proportion to the size asked
 * for.
 */
#include "ShellPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstring>
#include <map>

namespace kv::shell {
namespace {

struct Glyph {
    // Points at a string literal and is not owned; a temporary string must not be put here.
    const char* text;
    QColor colour;
};

// A short sign and a group colour for each toolbar tool.
const std::map<std::string, Glyph>& glyphs() {
    // Defined before the map, whose entries copy these colours. Both are built at the first call
    // and kept.
    static const QColor link(30, 110, 200), file(70, 140, 70), setup(150, 90, 30), echo(130, 60, 150),
        report(90, 90, 90);
    static const std::map<std::string, Glyph> g = {
        {"mnuLive", {"ON", link}},         {"mnuCommMon", {"MON", link}},
        {"mnuOpen", {"LD", file}},         {"mnuSave", {"SV", file}},
        {"mnuDownload", {"DN", file}},     {"mnuUpload", {"UP", file}},
        {"mnuModulesAndFeatures", {"MF", setup}}, {"mnuQuickStartWiz", {"QS", setup}},
        {"tlbParams", {"PAR", setup}},     {"tlbFindParam", {"FND", setup}},
        {"tlbRunCalToggle", {"CAL", setup}}, {"mnuPrintReports", {"RPT", report}},
        {"mnuLdVelmora", {"LE", echo}},    {"mnuSvVelmora", {"SE", echo}},
        {"tlbVelmora", {"VP", echo}},      {"tlbVlmDetail", {"HP", echo}},
        {"tlbMeasure", {"MS", echo}},      {"mnuMeasuredValue", {"MV", echo}},
        {"tlbPrint", {"PR", echo}},        {"mnuInfoEdit", {"EI", echo}},
    };
    return g;
}

QPixmap glyphPixmap(const Glyph& g, int size, bool disabled) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = disabled ? QColor(175, 175, 175) : g.colour;
    p.setBrush(c);
    p.setPen(c.darker(140));
    // The inset leaves room for the outline: at size 24 the box runs from 1.5 to 22.5.
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 4, 4);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    // Signs of three letters get a smaller font to fit the box: at size 32 they are 9 pixels high
    // and two letters are 12; at size 24 it is 7 and 9.
    f.setPixelSize(std::strlen(g.text) > 2 ? size * 3 / 10 : size * 4 / 10);
    p.setFont(f);
    p.setPen(disabled ? QColor(235, 235, 235) : Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromLatin1(g.text));
    return pm;
}

} // namespace

QIcon programIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 90, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    p.setPen(QPen(QColor(0, 230, 230), 2.5));
    // Qt counts arc angles in sixteenths of a degree, so each arc runs from 30 to 150 degrees,
    // over the top. The squares measure 20, 12 and 4 and share the centre (16, 16).
    for (int i = 0; i < 3; ++i) p.drawArc(QRectF(6 + 4 * i, 6 + 4 * i, 20 - 8 * i, 20 - 8 * i), 30 * 16, 120 * 16);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 22), 3, 3);
    return QIcon(pm);
}

QPixmap logoPixmap(int width, int height) {
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(10, 40, 90));
    g.setColorAt(1, QColor(20, 90, 150));
    p.fillRect(pm.rect(), g);
    // A level signal over a tank line: the echo the instruments measure.
    p.setPen(QPen(QColor(90, 200, 255, 160), 2));
    QPainterPath wave;
    for (int x = 0; x <= width; x += 2) {
        const double t = double(x) / width;
        // The base line lies at 0.78 of the height. At t = 0.62 the exponential is 1 and lifts the
        // curve by 0.45, to about 0.33; a ninth of the width away the lift is down to about a
        // third. The sine adds a ripple of 0.03.
        const double y = height * 0.78 - height * 0.45 * std::exp(-std::pow((t - 0.62) * 9, 2)) +
                         height * 0.03 * std::sin(t * 60);
        if (x == 0) wave.moveTo(x, y); else wave.lineTo(x, y);
    }
    p.drawPath(wave);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(0, int(height * 0.85), width, int(height * 0.85));
    return pm;
}

QPixmap connectionPicture(int picture) {
    QColor c;
    switch (picture) {
    case 1: c = QColor(200, 40, 40); break;
    case 2: c = QColor(230, 180, 0); break;
    case 3: c = QColor(40, 170, 60); break;
    // Leaves before a pixmap is made, so the caller can test the result with isNull.
    default: return QPixmap();
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(c.darker(150));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pm;
}

QIcon toolIcon(const std::string& tool) {
    auto it = glyphs().find(tool);
    // The name must match a table key exactly, including case; otherwise the icon is empty.
    if (it == glyphs().end()) return QIcon();
    QIcon icon;
    // The grey drawing is supplied for the disabled state so that Qt does not derive one from the
    // coloured picture.
    for (int size : {24, 32}) {
        icon.addPixmap(glyphPixmap(it->second, size, false), QIcon::Normal);
        icon.addPixmap(glyphPixmap(it->second, size, true), QIcon::Disabled);
    }
    return icon;
}

} // namespace kv::shell
