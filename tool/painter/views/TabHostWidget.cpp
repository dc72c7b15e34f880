/*
 * Bridges a Qt widget and the painter. The painter draws on an off-screen image, whose changes
 * schedule a repaint, and the paint event copies that image to the widget. Mouse and key events
 * are translated and handed to the painter while forwarding is on, and a selection that changed as
 * a result is announced by a signal. The cursor position has to be noted before the painter is
 * told of a press or release, since those calls carry no coordinates.
 */
#include "views/TabHostWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kv::painter {

TabHostWidget::TabHostWidget(QWidget* parent)
    : QWidget(parent), surface_(1, 1), painter_(std::make_unique<clsYourBasicTab>(windows_)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The image is never smaller than 1 x 1, even while the widget has no size.
    surface_.resize(std::max(1, width()), std::max(1, height()), background());
    surface_.setFont(font());
    surface_.setTextColor(fromQColor(palette().color(QPalette::WindowText)));
    // Drawing done inside paintEvent needs no new repaint, as the image is copied right
    // afterwards. Without the inPaint_ test a paint handler that draws would schedule paint after
    // paint.
    surface_.setChangedCallback([this] {
        if (!inPaint_) update();
    });
    windows_.setWindowSurface(handle(), &surface_);
}

// The callback captures this, so it is removed before the members and the QWidget base are torn
// down.
TabHostWidget::~TabHostWidget() { surface_.setChangedCallback({}); }

ColorRef TabHostWidget::background() const { return fromQColor(palette().color(QPalette::Window)); }

void TabHostWidget::registerPage(std::int16_t Index, QWidget* page) {
    if (!page) return;
    if (page->parentWidget() != this) page->setParent(this);
    page->show();
    painter_->TabPageSet(Index, windows_.handleOf(page));
}

void TabHostWidget::paintEvent(QPaintEvent*) {
    inPaint_ = true;
    if (paintHandler_) paintHandler_();
    inPaint_ = false;
    QPainter p(this);
    p.drawImage(0, 0, surface_.image());
}

void TabHostWidget::resizeEvent(QResizeEvent*) {
    surface_.resize(std::max(1, width()), std::max(1, height()), background());
}

void TabHostWidget::afterInput(std::int16_t before) {
    // Pressing the tab that is already selected leaves the index as it was and emits nothing.
    if (painter_->Index() != before) emit tabSelected(painter_->Index());
}

void TabHostWidget::mousePressEvent(QMouseEvent* event) {
    windows_.noteCursor(event->globalPosition().toPoint());
    if (!forwardInput_) return QWidget::mousePressEvent(event);
    const std::int16_t before = painter_->Index();
    painter_->MouseDown();
    afterInput(before);
}

void TabHostWidget::mouseReleaseEvent(QMouseEvent* event) {
    windows_.noteCursor(event->globalPosition().toPoint());
    if (!forwardInput_) return QWidget::mouseReleaseEvent(event);
    painter_->MouseUp();
}

void TabHostWidget::mouseMoveEvent(QMouseEvent* event) {
    windows_.noteCursor(event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TabHostWidget::keyPressEvent(QKeyEvent* event) {
    if (forwardInput_) {
        std::int16_t shift = shiftMaskOf(event->modifiers());
        std::int16_t key = static_cast<std::int16_t>(virtualKeyOf(event->key()));
        const std::int16_t before = painter_->Index();
        // A key without a code, or one the painter answers with 0, goes on to QWidget's own
        // handling.
        if (key != 0 && painter_->KeyDown(shift, key) != 0) {
            event->accept();
            afterInput(before);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

int TabHostWidget::virtualKeyOf(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: break;
    }
    // Qt numbers F1 to F12 consecutively, so F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
    return 0;
}

std::int16_t TabHostWidget::shiftMaskOf(Qt::KeyboardModifiers m) {
    std::int16_t mask = 0;
    if (m & Qt::ShiftModifier) mask |= 1;
    if (m & Qt::ControlModifier) mask |= 2;
    if (m & Qt::AltModifier) mask |= 4;
    return mask;
}

} // namespace kv::painter
