/*
 * Converts print lengths into device units and runs one print job. PrintJob takes its geometry
 * from the device, and drawScreenLayout combines that geometry's scale with a pixel-sized font.
 */
#include "PrintPage.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace kv {

PageGeometry::PageGeometry(const QPaintDevice& device)
    : dpiX_(device.logicalDpiX() > 0 ? device.logicalDpiX() : kScreenDpi),
      dpiY_(device.logicalDpiY() > 0 ? device.logicalDpiY() : kScreenDpi),
      area_(0, 0, device.width(), device.height()) {}

QRectF PageGeometry::fromInches(const QRectF& inches) const {
    return QRectF(inches.x() * dpiX_, inches.y() * dpiY_, inches.width() * dpiX_, inches.height() * dpiY_);
}

QFont PrintFont(QFont font) {
    // Without shaping a Latin text keeps one glyph per letter: no "ff" or
    // "fi" ligature stands in the text layer for two letters.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QFont ScreenLayoutFont(const QFont& font) {
    QFont f = PrintFont(font);
    // 10 points become 13 pixels (10 * 96 / 72 = 13.3). A size left in points would follow the
    // device's resolution and then be scaled again.
    if (font.pixelSize() <= 0)
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSizeF() * PageGeometry::kScreenDpi / 72))));
    return f;
}

PrintJob::PrintJob(QPagedPaintDevice& device) : device_(device), page_(device) {
    painter_.begin(&device_);
}

PrintJob::~PrintJob() {
    // After finish the painter is inactive and is not ended twice.
    if (painter_.isActive()) painter_.end();
}

bool PrintJob::newPage() { return painter_.isActive() && device_.newPage(); }

bool PrintJob::finish() { return painter_.isActive() && painter_.end(); }

void PrintJob::drawScreenLayout(const QRectF& target, const QFont& screenFont,
                                const std::function<void(QPainter&, const QRectF&)>& draw) {
    if (!painter_.isActive() || !draw) return;
    const qreal scale = page_.screenScale();
    painter_.save();
    // Moved before scaling, because target is in device units. At 600 dpi the scale is 6.25, and a
    // target 1250 wide is drawn as 200 pixels.
    painter_.translate(target.topLeft());
    painter_.scale(scale, scale);
    painter_.setFont(ScreenLayoutFont(screenFont));
    draw(painter_, QRectF(0, 0, target.width() / scale, target.height() / scale));
    painter_.restore();
}

} // namespace kv
