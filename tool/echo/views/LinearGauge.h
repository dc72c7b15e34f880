#pragma once
// The linear gauge of the echo views: the widget paints its model
// (LinearGaugeModel.h) and reports clicks.
#include "LinearGaugeModel.h"

#include <QWidget>

#include <cstdint>
#include <string>

namespace kv::echo {

class LinearGauge final : public QWidget {
    Q_OBJECT
public:
    explicit LinearGauge(QWidget* parent = nullptr);

    const LinearGaugeModel& model() const { return model_; }
    void setScale(double minimum, double maximum);
    void setLabel(const std::string& label);
    void setIndicatorKind(int kind);
    void setPointerShown(int shown);
    void setDisplayFlag(int flag);
    void setPointerValue(double v);
    void setBarValue(double v);
    void setIndicatorColour(std::uint32_t rgb);
    void setCaption(const std::string& caption);

    // A slider gauge: the pointer follows a press or drag of the left button
    // (slid while dragged, changed at the release), the arrow keys move it
    // one step and Page Up and Page Down ten (changed at each key), and
    // lostFocus is raised when the gauge loses the keyboard focus.
    void setInteractive(bool on);

    // The narrowest gauge whose scale numbers, scale and pointer all show.
    QSize minimumSizeHint() const override;
    // The scale's rectangle in the gauge (numbers on its left).
    QRectF scaleRect() const;

signals:
    void clicked();
    void slid(double value);
    void changed(double value);
    void lostFocus();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double valueAt(double y) const;
    // The width of the widest scale number.
    int numbersWidth() const;
    LinearGaugeModel model_;
    bool interactive_ = false;
};

} // namespace kv::echo
