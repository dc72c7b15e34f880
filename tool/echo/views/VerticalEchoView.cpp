/*
 * Paints an echo profile with position running down the window and amplitude across it, and
 * connects that view to the EchoViews interface. A redraw request passes through PlainEchoViews,
 * which gathers the inputs, to the view, which refills plot_ and schedules a repaint. A computed
 * level travels back the same way to the profileLevel callback. paintEvent only reads plot_ and
 * the amplitude limits.
 */
#include "views/VerticalEchoView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kv::echo {

VerticalEchoView::VerticalEchoView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Strip1"));
    // After the margins in paintEvent this leaves a plot of at least 150 by 266 pixels.
    setMinimumSize(200, 300);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void VerticalEchoView::setAmplitudeRange(std::int16_t lower, std::int16_t upper) {
    lower_ = lower;
    upper_ = upper;
    update();
}

std::optional<double> VerticalEchoView::DisplayProfile(EchoProfiles& echo, const Definitions& defs,
                                                       const VerticalPlotInputs& in) {
    // The namespace qualifier is required: the member of the same name hides the free function,
    // which does the computing.
    auto level = echo::DisplayProfile(plot_, echo, defs, in);
    update();
    return level;
}

std::uint32_t VerticalEchoView::traceColour(int trace) {
    if (trace == 1) return 0x000080;
    if (trace == 2) return 0xFF0000;
    // Six consecutive trace numbers index the colour table, so kReferenceEchoTrace + 2 takes entry
    // 2.
    if (trace >= kReferenceEchoTrace && trace < kReferenceEchoTrace + 6)
        return kReferenceEchoColours[static_cast<std::size_t>(trace - kReferenceEchoTrace)];
    return 0x808080;  // reference threshold curves
}

void VerticalEchoView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(40, 24, -10, -10);
    if (area.width() <= 0 || area.height() <= 0) return;

    // The axis runs from 0 to the range; without a range, to the farthest point drawn.
    double range = plot_.axisRange;
    if (range <= 0) {
        // The last point of a trace lies at origin + increment * (count - 1): five points from 0
        // in steps of 0.5 reach 2. If nothing lies beyond 0, a range of 1 keeps the division in
        // toPoint valid.
        for (const auto& t : plot_.traces)
            if (!t.points.empty()) range = std::max(range, t.origin + t.increment * static_cast<double>(t.points.size() - 1));
        if (range <= 0) range = 1;
    }
    // A span of 1 replaces an empty or reversed range to avoid dividing by zero. With -10 to 138
    // the span is 148, so amplitude 64 falls at 74 / 148, half way across.
    const double ampSpan = upper_ > lower_ ? upper_ - lower_ : 1;
    auto toPoint = [&](double position, double amplitude) {
        return QPointF(area.left() + (amplitude - lower_) / ampSpan * area.width(),
                       area.top() + position / range * area.height());
    };

    painter.setPen(Qt::black);
    painter.drawRect(area);
    painter.drawText(QRectF(0, 0, width(), 20), Qt::AlignCenter, QString::fromLatin1(plot_.axisCaption));

    painter.save();
    // Points outside the axis ranges are cut off at the frame; the restore at the end lifts the
    // clip.
    painter.setClipRect(area);
    for (int t = 1; t < ProfilePlot::kTraces; ++t) {
        const PlotTrace& trace = plot_.traces[static_cast<std::size_t>(t)];
        if (trace.points.empty()) continue;
        const std::uint32_t c = traceColour(t);
        painter.setPen(QPen(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF), 1.5));
        QPainterPath path;
        for (std::size_t i = 0; i < trace.points.size(); ++i) {
            const QPointF p = toPoint(trace.origin + trace.increment * static_cast<double>(i), trace.points[i]);
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        painter.drawPath(path);
    }
    if (plot_.hasMarker) {
        painter.setPen(QPen(Qt::darkGreen, 2));
        // markerX is a position on the axis, so it sets the height, and the marker is a horizontal
        // line from the lower limit to markerLevel.
        painter.drawLine(toPoint(plot_.markerX, lower_), toPoint(plot_.markerX, plot_.markerLevel));
        painter.setPen(Qt::black);
        // The label stays whole inside the chart.
        const QString label = QString::fromLatin1(plot_.label);
        QPointF at = toPoint(plot_.labelX, plot_.labelY);
        const double w = painter.fontMetrics().horizontalAdvance(label);
        // std::clamp needs its lower bound no greater than its upper one, which the inner max
        // ensures when the label is wider than the plot. The y is the text baseline, hence the
        // ascent at the top.
        at.setX(std::clamp(at.x(), area.left() + 2, std::max(area.left() + 2, area.right() - w - 2)));
        at.setY(std::clamp(at.y(), area.top() + painter.fontMetrics().ascent(), area.bottom() - 2));
        painter.drawText(at, label);
    }
    const std::uint32_t cc = plot_.cursorColour;
    painter.setPen(QPen(QColor((cc >> 16) & 0xFF, (cc >> 8) & 0xFF, cc & 0xFF), 1));
    painter.drawLine(toPoint(plot_.cursorX, lower_), toPoint(plot_.cursorX, upper_));
    painter.restore();
}

void VerticalEchoView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QWidget::mousePressEvent(event);
}

void PlainEchoViews::setAmplitudeRange(int view, std::int16_t lower, std::int16_t upper) {
    // Requests for other views, or while no view exists, are ignored.
    if (view == WF_VERT_ECHO && vertical) vertical->setAmplitudeRange(lower, upper);
}

void PlainEchoViews::DisplayProfile() {
    if (!vertical) return;
    const auto level = vertical->DisplayProfile(echo_, defs_, inputs ? inputs() : VerticalPlotInputs{});
    // Tests whether a level was computed, not its value, so a level of 0 is still reported.
    if (level && profileLevel) profileLevel(*level);
}

} // namespace kv::echo
