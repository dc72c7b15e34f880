#pragma once
// The linear gauge of the echo views: a vertical scale with either a bar
// rising from the scale's bottom or a pointer at the value, a label over it
// and a caption under it. The model holds everything the gauge shows; the
// widget only paints it and reports clicks.
#include <QWidget>

#include <cstdint>
#include <string>

namespace kv::echo {

inline constexpr int kIndicatorPointer = 0;
inline constexpr int kIndicatorBar = 1;

// Indicator colours of the current-output gauge (0xRRGGBB).
inline constexpr std::uint32_t kGaugeGreen = 0x00C000;
inline constexpr std::uint32_t kGaugeRed = 0xFF0000;

struct LinearGaugeModel {
    double minimum = 0;
    double maximum = 100;
    int indicatorKind = kIndicatorBar;
    int pointerShown = 0;
    int displayFlag = 0;  // kept for callers; the painting does not depend on it
    double pointerValue = 0;
    double barValue = 0;
    std::uint32_t indicatorColour = 0x0000FF;
    std::string label;    // over the scale
    std::string caption;  // under the scale

    // Where v lies on the scale, 0 at the minimum and 1 at the maximum; a
    // value outside the scale is drawn at its end.
    double fraction(double v) const;
};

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
    // (slid while dragged, changed at the release) and lostFocus is raised
    // when the gauge loses the keyboard focus.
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

private:
    double valueAt(double y) const;
    // The width of the widest scale number.
    int numbersWidth() const;
    LinearGaugeModel model_;
    bool interactive_ = false;
};

} // namespace kv::echo
