#pragma once
// The drawing surface the painter draws on, in place of a device context.
// Fills, single pixels, text and a small save/restore of the text state;
// lines are built from those by the one line rule below, so every surface
// gets exactly the same pixels.
#include "PainterTypes.h"

#include <QFont>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace kv::painter {

struct TextSize {
    int width = 0;
    int height = 0;
};

class PaintSurface {
public:
    virtual ~PaintSurface() = default;

    // Pixels left <= x < right, top <= y < bottom.
    virtual void fillRect(int left, int top, int right, int bottom, ColorRef color) = 0;
    // kInvalidColor outside the surface or where it cannot be read.
    virtual ColorRef pixel(int x, int y) const = 0;
    // Size of an 8-bit text in the current font (no prefix processing).
    virtual TextSize textExtent(const std::string& ansi) const = 0;
    // Text in the current text colour, transparent background; the format
    // uses the dt:: bits ("&" underlines the next character unless NoPrefix).
    virtual void drawText(const TAB_RECT& r, const std::string& ansi, std::uint32_t format) = 0;

    // A line that includes its start pixel and stops before its end pixel.
    // Slanted lines take the pixels of an integer Bresenham walk.
    void drawLine(int x1, int y1, int x2, int y2, ColorRef color);

    ColorRef textColor() const { return textColor_; }
    // Returns the previous text colour.
    ColorRef setTextColor(ColorRef c);
    const QFont& font() const { return font_; }
    void setFont(const QFont& f) { font_ = f; }

    // Saves the text state (colour, font); restore() takes the value save()
    // gave and drops every later save.
    int save();
    void restore(int saved);

protected:
    ColorRef textColor_ = 0;
    QFont font_;

private:
    struct State {
        ColorRef textColor;
        QFont font;
    };
    std::vector<State> saved_;
};

// Every pixel of a line drawn with PaintSurface::drawLine, in drawing order.
std::vector<std::pair<int, int>> linePixels(int x1, int y1, int x2, int y2);

// A surface over an image: exact pixels, readable back. Used by the tests and
// as the backing store of the host widget.
class ImageSurface final : public PaintSurface {
public:
    ImageSurface(int width, int height, ColorRef background = rgb(192, 192, 192));

    void fillRect(int left, int top, int right, int bottom, ColorRef color) override;
    ColorRef pixel(int x, int y) const override;
    TextSize textExtent(const std::string& ansi) const override;
    void drawText(const TAB_RECT& r, const std::string& ansi, std::uint32_t format) override;

    const QImage& image() const { return image_; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    // New size; the old picture is kept where it overlaps, the rest is filled.
    void resize(int width, int height, ColorRef background);
    // Called after every change of the picture (the host schedules a repaint).
    void setChangedCallback(std::function<void()> cb) { changed_ = std::move(cb); }
    // Number of drawing calls (fills and texts) so far.
    long drawCalls() const { return drawCalls_; }
    void resetDrawCalls() { drawCalls_ = 0; }

private:
    void touched();
    QImage image_;
    std::function<void()> changed_;
    long drawCalls_ = 0;
};

// A surface over a live QPainter (a paint event's or a printer's).
class QPainterSurface final : public PaintSurface {
public:
    explicit QPainterSurface(QPainter& painter);

    void fillRect(int left, int top, int right, int bottom, ColorRef color) override;
    // Readable only when the painter paints on an image.
    ColorRef pixel(int x, int y) const override;
    TextSize textExtent(const std::string& ansi) const override;
    void drawText(const TAB_RECT& r, const std::string& ansi, std::uint32_t format) override;

private:
    QPainter& painter_;
};

QColor toQColor(ColorRef c);
ColorRef fromQColor(const QColor& c);

} // namespace kv::painter
