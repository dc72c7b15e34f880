/*
 * Draws a vertical scale with a label above, a caption below and either a filled bar or a pointer,
 * which the user can move when the gauge is interactive. The setters store into model_ and
 * paintEvent draws from it. Painting and mouse input share scaleRect, so a value and the height it
 * is drawn at convert both ways. Pointer input updates the model first and then emits slid or
 * changed, so a listener already finds the new value there.
 */
#include "views/LinearGauge.h"

#include <Windows1252.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kv::echo {

// Qt fills the widget with the Window colour before each paintEvent, which therefore does not
// clear the background itself.
LinearGauge::LinearGauge(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(p);
}

void LinearGauge::setScale(double minimum, double maximum) {
    model_.minimum = minimum;
    model_.maximum = maximum;
    update();
}
void LinearGauge::setLabel(const std::string& label) {
    model_.label = label;
    update();
}
void LinearGauge::setIndicatorKind(int kind) {
    model_.indicatorKind = kind;
    update();
}
void LinearGauge::setPointerShown(int shown) {
    model_.pointerShown = shown;
    update();
}
// No repaint is requested, as paintEvent does not read this flag.
void LinearGauge::setDisplayFlag(int flag) { model_.displayFlag = flag; }
void LinearGauge::setPointerValue(double v) {
    model_.pointerValue = v;
    update();
}
void LinearGauge::setBarValue(double v) {
    model_.barValue = v;
    update();
}
void LinearGauge::setIndicatorColour(std::uint32_t rgb) {
    model_.indicatorColour = rgb;
    update();
}
void LinearGauge::setCaption(const std::string& caption) {
    model_.caption = caption;
    update();
}

// Arrow and page keys arrive only with keyboard focus, so an interactive gauge accepts it by click
// or Tab.
void LinearGauge::setInteractive(bool on) {
    interactive_ = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

namespace {
// Room between a scale number and the scale: the gap and the major tick.
constexpr int kNumberGap = 12;
// Room right of the scale for the pointer's arrow.
constexpr int kPointerRoom = 8;
constexpr int kNarrowestScale = 8;
} // namespace

// Steps 0, 5 and 10 are the numbers paintEvent writes. The middle one can be the widest: a scale
// from 0 to 25 shows 12.5 there.
int LinearGauge::numbersWidth() const {
    const QFontMetrics fm = fontMetrics();
    int widest = 0;
    for (int i = 0; i <= 10; i += 5)
        widest = std::max(widest, fm.horizontalAdvance(
                                      QString::number(model_.minimum + (model_.maximum - model_.minimum) * i / 10.0)));
    return widest;
}

// Each side margin is a share of the width with a floor for the numbers or the arrow. At width 100
// with numbers 20 wide, left is max(45, 34) = 45 and right is 100 - 20 = 80. A very small widget
// gives an empty or negative size, so users of the rectangle test for that.
QRectF LinearGauge::scaleRect() const {
    const int textH = fontMetrics().height();
    const double left = std::max(width() * 0.45, double(numbersWidth() + kNumberGap + 2));
    const double right = width() - std::max(width() * 0.2, double(kPointerRoom));
    return QRectF(left, textH + 8, right - left, height() - 2.0 * (textH + 8));
}

QSize LinearGauge::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const int texts = std::max(fm.horizontalAdvance(fromAnsi(model_.label)), fm.horizontalAdvance(fromAnsi(model_.caption)));
    const int scale = numbersWidth() + kNumberGap + 2 + kNarrowestScale + kPointerRoom;
    // The height keeps both text rows and leaves 40 pixels of scale between them.
    return QSize(std::max(texts + 4, scale), 2 * (fm.height() + 8) + 40);
}

// Inverse of the drawing, with larger values higher up. On a scale from y 24 to 176, y 100 gives
// 0.5, which is 0 for a range of -50 to 50. A drag beyond either end stays at that end.
double LinearGauge::valueAt(double y) const {
    const QRectF scale = scaleRect();
    const double top = scale.top(), bottom = scale.bottom();
    // Avoids dividing by a zero height.
    if (bottom <= top) return model_.minimum;
    const double frac = std::clamp((bottom - y) / (bottom - top), 0.0, 1.0);
    return model_.minimum + frac * (model_.maximum - model_.minimum);
}

void LinearGauge::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Emitted for a plain gauge too, and before the pointer moves, so a slot still reads the
        // old value.
        emit clicked();
        if (interactive_) {
            setPointerValue(valueAt(event->position().y()));
            emit slid(model_.pointerValue);
        }
    }
    QWidget::mousePressEvent(event);
}

void LinearGauge::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the held ones are tested.
    if (interactive_ && (event->buttons() & Qt::LeftButton)) {
        setPointerValue(valueAt(event->position().y()));
        emit slid(model_.pointerValue);
    }
    QWidget::mouseMoveEvent(event);
}

void LinearGauge::mouseReleaseEvent(QMouseEvent* event) {
    // Reports the value of the last press or move; the release position is not read.
    if (interactive_ && event->button() == Qt::LeftButton) emit changed(model_.pointerValue);
    QWidget::mouseReleaseEvent(event);
}

void LinearGauge::keyPressEvent(QKeyEvent* event) {
    int steps = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: steps = 1; break;
    case Qt::Key_Down:
    case Qt::Key_Left: steps = -1; break;
    case Qt::Key_PageUp: steps = 10; break;
    case Qt::Key_PageDown: steps = -10; break;
    default: break;
    }
    // Other keys go to QWidget, which leaves them ignored, so the parent can handle them.
    if (!interactive_ || steps == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    setPointerValue(model_.stepped(model_.pointerValue, steps));
    emit changed(model_.pointerValue);
    event->accept();
}

void LinearGauge::focusOutEvent(QFocusEvent* event) {
    if (interactive_) emit lostFocus();
    QWidget::focusOutEvent(event);
}

void LinearGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int textH = fontMetrics().height();
    const QRectF scale = scaleRect();
    if (scale.height() <= 0 || scale.width() <= 0) return;
    const std::uint32_t c = model_.indicatorColour;
    const QColor colour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    // Fraction 0 lies at the bottom: a fraction of 0.25 on a scale from y 24 to 176 gives 176 - 38
    // = 138.
    auto yOf = [&](double v) { return scale.bottom() - model_.fraction(v) * scale.height(); };

    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 2, width(), textH), Qt::AlignCenter, fromAnsi(model_.label));
    painter.drawText(QRectF(0, height() - textH - 2, width(), textH), Qt::AlignCenter, fromAnsi(model_.caption));
    painter.fillRect(scale, Qt::white);
    painter.drawRect(scale);

    // Ten divisions, numbered at the ends and the middle.
    for (int i = 0; i <= 10; ++i) {
        const double v = model_.minimum + (model_.maximum - model_.minimum) * i / 10.0;
        const double y = yOf(v);
        painter.drawLine(QPointF(scale.left() - (i % 5 == 0 ? 8 : 4), y), QPointF(scale.left(), y));
        // The number's box ends 10 pixels left of the scale, 2 clear of the long tick.
        if (i % 5 == 0)
            painter.drawText(QRectF(0, y - textH / 2.0, scale.left() - kNumberGap + 2, textH), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(v));
    }
    // A bar takes precedence over the pointer and ignores pointerShown. It is inset by one pixel
    // to keep the frame visible.
    if (model_.indicatorKind == kIndicatorBar) {
        const double top = yOf(model_.barValue);
        painter.fillRect(QRectF(QPointF(scale.left() + 1, top), QPointF(scale.right() - 1, scale.bottom() - 1)), colour);
    } else if (model_.pointerShown) {
        const double y = yOf(model_.pointerValue);
        QPolygonF arrow;
        // The tip touches the scale's left edge, and the base ends 6 pixels past the right edge,
        // within kPointerRoom.
        arrow << QPointF(scale.left(), y) << QPointF(scale.right() + 6, y - 6) << QPointF(scale.right() + 6, y + 6);
        painter.setBrush(colour);
        painter.setPen(colour.darker());
        painter.drawPolygon(arrow);
    }
}

} // namespace kv::echo
