/*
 * Reduces drawing to fills and text. drawLine sits in the base class and issues only fillRect
 * calls, so a derived surface supplies no line code of its own. Both surfaces draw text through
 * paintText, which maps the dt bits to Qt flags and leaves the painter's state as it found it.
 * ImageSurface writes fills straight into the image memory and reports through touched, while
 * QPainterSurface passes them to a painter it does not own. Font and text colour come from the
 * base class on every text call.
 */
#include "PaintSurface.h"

#include "Windows1252.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace kv::painter {

// Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0. The top byte is ignored.
QColor toQColor(ColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

ColorRef fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

// Steps along the longer axis and moves the other one when err is above 0. From (0, 0) to (4, 2)
// err starts at 0 and the pixels are (0,0), (1,0), (2,1), (3,1). Because a tie does not step, the
// same line walked backwards takes other pixels: (4,2), (3,2), (2,1), (1,1).
std::vector<std::pair<int, int>> linePixels(int x1, int y1, int x2, int y2) {
    std::vector<std::pair<int, int>> out;
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    const int steps = std::max(dx, dy);  // the end pixel is not drawn
    out.reserve(static_cast<std::size_t>(steps));
    int x = x1;
    int y = y1;
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int i = 0; i < steps; ++i) {
            out.emplace_back(x, y);
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i < steps; ++i) {
            out.emplace_back(x, y);
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
    return out;
}

void PaintSurface::drawLine(int x1, int y1, int x2, int y2, ColorRef color) {
    // Without this exit the horizontal branch would issue an empty fill, which ImageSurface still
    // counts and reports.
    if (x1 == x2 && y1 == y2) return;
    if (y1 == y2) {  // horizontal: one fill
        // Going left, the range shifts by one to keep the start and drop the end: from x 10 to 5
        // the fill covers 6 to 10.
        if (x2 > x1)
            fillRect(x1, y1, x2, y1 + 1, color);
        else
            fillRect(x2 + 1, y1, x1 + 1, y1 + 1, color);
        return;
    }
    if (x1 == x2) {
        if (y2 > y1)
            fillRect(x1, y1, x1 + 1, y2, color);
        else
            fillRect(x1, y2 + 1, x1 + 1, y1 + 1, color);
        return;
    }
    // One fill per pixel, so on an ImageSurface a slanted line counts as many drawing calls.
    for (auto [x, y] : linePixels(x1, y1, x2, y2)) fillRect(x, y, x + 1, y + 1, color);
}

ColorRef PaintSurface::setTextColor(ColorRef c) {
    ColorRef old = textColor_;
    textColor_ = c;
    return old;
}

int PaintSurface::save() {
    saved_.push_back({textColor_, font_});
    // The value is the stack depth after the push, so it starts at 1. After three saves,
    // restore(1) brings back the first state and empties the stack; a value beyond the current
    // depth is ignored.
    return static_cast<int>(saved_.size());
}

void PaintSurface::restore(int saved) {
    if (saved < 1 || saved > static_cast<int>(saved_.size())) return;
    textColor_ = saved_[saved - 1].textColor;
    font_ = saved_[saved - 1].font;
    saved_.resize(static_cast<std::size_t>(saved - 1));
}

namespace {

void paintText(QPainter& p, const QFont& font, ColorRef color, const TAB_RECT& r, const std::string& ansi,
               std::uint32_t fmt) {
    p.save();
    p.setFont(font);
    p.setPen(toQColor(color));
    p.setBrush(Qt::NoBrush);
    int flags = 0;
    // Center and Right set together match neither case and fall back to left.
    switch (fmt & 3u) {
    case dt::Center: flags |= Qt::AlignHCenter; break;
    case dt::Right: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft; break;
    }
    // VCenter and Bottom count only together with SingleLine, and VCenter wins when both are set.
    if (fmt & dt::SingleLine) {
        flags |= Qt::TextSingleLine;
        if (fmt & dt::VCenter)
            flags |= Qt::AlignVCenter;
        else if (fmt & dt::Bottom)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (!(fmt & dt::NoPrefix)) flags |= Qt::TextShowMnemonic;
    if (fmt & dt::NoClip) flags |= Qt::TextDontClip;
    QRect rect(r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
    p.drawText(rect, flags, kv::fromAnsi(ansi));
    p.restore();
}

} // namespace

// A size below 1 becomes 1, because a QImage without width or height is null and cannot be painted
// on.
ImageSurface::ImageSurface(int width, int height, ColorRef background)
    : image_(std::max(1, width), std::max(1, height), QImage::Format_RGB32) {
    image_.fill(toQColor(background));
}

void ImageSurface::touched() {
    ++drawCalls_;
    if (changed_) changed_();
}

void ImageSurface::fillRect(int left, int top, int right, int bottom, ColorRef color) {
    // Clipping comes first because the loop writes to raw scan lines. A rectangle that is inverted
    // or wholly outside writes nothing but still reaches touched.
    const int l = std::max(0, left);
    const int t = std::max(0, top);
    const int r = std::min(image_.width(), right);
    const int b = std::min(image_.height(), bottom);
    const QRgb v = toQColor(color).rgb();
    for (int y = t; y < b; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = l; x < r; ++x) line[x] = v;
    }
    touched();
}

ColorRef ImageSurface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return kInvalidColor;
    return fromQColor(QColor::fromRgb(image_.pixel(x, y)));
}

TextSize ImageSurface::textExtent(const std::string& ansi) const {
    QFontMetrics fm(font_, &image_);
    return {fm.horizontalAdvance(kv::fromAnsi(ansi)), fm.height()};
}

void ImageSurface::drawText(const TAB_RECT& r, const std::string& ansi, std::uint32_t format) {
    {
        // The inner block ends the painter before touched runs, so the callback finds the image
        // finished and not being painted on.
        QPainter p(&image_);
        paintText(p, font_, textColor_, r, ansi, format);
    }
    touched();
}

void ImageSurface::resize(int width, int height, ColorRef background) {
    QImage next(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    next.fill(toQColor(background));
    {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_ = std::move(next);
    touched();
}

QPainterSurface::QPainterSurface(QPainter& painter) : painter_(painter) { font_ = painter.font(); }

void QPainterSurface::fillRect(int left, int top, int right, int bottom, ColorRef color) {
    if (right <= left || bottom <= top) return;
    painter_.fillRect(QRect(left, top, right - left, bottom - top), toQColor(color));
}

ColorRef QPainterSurface::pixel(int x, int y) const {
    auto* img = dynamic_cast<QImage*>(painter_.device());
    if (!img || x < 0 || y < 0 || x >= img->width() || y >= img->height()) return kInvalidColor;
    return fromQColor(QColor::fromRgb(img->pixel(x, y)));
}

TextSize QPainterSurface::textExtent(const std::string& ansi) const {
    // Measured for the paint device, so a point-sized font gets its size at that device's
    // resolution, such as a printer's.
    QFontMetrics fm(font_, painter_.device());
    return {fm.horizontalAdvance(kv::fromAnsi(ansi)), fm.height()};
}

void QPainterSurface::drawText(const TAB_RECT& r, const std::string& ansi, std::uint32_t format) {
    paintText(painter_, font_, textColor_, r, ansi, format);
}

} // namespace kv::painter
