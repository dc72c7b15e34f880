#pragma once
// The one page set-up every print of both programs goes through (the echo
// chart, the reports' printer, preview and PDF pages alike). The painter
// draws in the device's own units and carries no scale of its own; the
// lengths a print is laid out in (inches, centimetres, pixels of a 96 dpi
// screen) become device units here, once. Printed text is drawn letter by
// letter, never as a ligature glyph, so a PDF's text layer holds the plain
// words a search looks for ("Offset", not "O" + the "ff" ligature).
#include <QFont>
#include <QPainter>
#include <QRectF>

#include <functional>

class QPagedPaintDevice;
class QPaintDevice;

namespace kv {

// A page's resolution and printable area, and the conversions into device
// units.
class PageGeometry {
public:
    static constexpr qreal kScreenDpi = 96;

    explicit PageGeometry(const QPaintDevice& device);

    // What the device can print on, in device units, from its top left.
    QRectF printableArea() const { return area_; }
    QRectF fromInches(const QRectF& inches) const;
    qreal fromCentimetres(qreal cm) const { return cm / 2.54 * dpiY_; }
    // Device units per pixel of a 96 dpi screen.
    qreal screenScale() const { return dpiY_ / kScreenDpi; }
    qreal fromScreenPixels(qreal px) const { return px * screenScale(); }

private:
    qreal dpiX_ = kScreenDpi;
    qreal dpiY_ = kScreenDpi;
    QRectF area_;
};

// The font as printed text uses it: its size as given, each letter its own
// glyph (no ligatures), so the text a PDF carries reads as typed.
QFont PrintFont(QFont font);
// A font of a screen layout (its size in points on a 96 dpi screen) as that
// layout prints through PrintJob::drawScreenLayout: sized in those pixels,
// which the job's one scale turns into device units.
QFont ScreenLayoutFont(const QFont& font);

// One print on a paged device: begins painting at construction, gives the
// page's geometry, turns pages and ends the print.
class PrintJob {
public:
    explicit PrintJob(QPagedPaintDevice& device);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // False when the device could not be painted on (nothing is printed).
    bool isActive() const { return painter_.isActive(); }
    QPainter& painter() { return painter_; }
    const PageGeometry& page() const { return page_; }
    bool newPage();
    // Ends the print (the last page goes out); false when the device failed.
    bool finish();

    // Draws a layout made for the screen, in pixels of a 96 dpi screen and
    // with the screen's font, into target (device units): the one scale from
    // those pixels to device units, the font sized in the same pixels, so
    // the print shows what the screen shows at that size.
    void drawScreenLayout(const QRectF& target, const QFont& screenFont,
                          const std::function<void(QPainter&, const QRectF&)>& draw);

private:
    QPagedPaintDevice& device_;
    QPainter painter_;
    PageGeometry page_;
};

} // namespace kv
