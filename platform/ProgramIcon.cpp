/*
 * Paints the icon into a transparent 32 by 32 pixmap on each call.
 */
#include "ProgramIcon.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QRectF>

namespace kv {

QIcon programIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 90, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    p.setPen(QPen(QColor(0, 230, 230), 2.5));
    // Angles are in sixteenths of a degree: 30 to 150. The circles, 20, 12 and 4 wide, share the
    // centre (16, 16).
    for (int i = 0; i < 3; ++i) p.drawArc(QRectF(6 + 4 * i, 6 + 4 * i, 20 - 8 * i, 20 - 8 * i), 30 * 16, 120 * 16);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(16, 22), 3, 3);
    return QIcon(pm);
}

} // namespace kv
