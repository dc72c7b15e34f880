#pragma once
// The horizontal detail view: the profile drawn along a distance (or time)
// axis with its echo marks, the Empty mark, the references and the caption
// lines of echo data; a click on the chart picks a threshold breakpoint and a
// right click opens the bias slider, whose value is written to the
// instrument as "P832" at the point and breakpoint.
#include "HorizontalPlot.h"
#include "views/LinearGauge.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QTimer;

namespace kv {
class ServiceLink;
class UserInteraction;
}

namespace kv::echo {

// The chart: paints a HorizontalChart; a mouse press moves the cursor to
// the pressed position and then reports the buttons (1 left, 2 right) and
// the position in the chart's pixels.
class HorizontalEchoView final : public QWidget {
    Q_OBJECT
public:
    explicit HorizontalEchoView(QWidget* parent = nullptr);
    HorizontalChart& chart() { return chart_; }
    const HorizontalChart& chart() const { return chart_; }
    void setAmplitudeRange(std::int16_t lower, std::int16_t upper);
    std::int16_t amplitudeLower() const { return lower_; }
    std::int16_t amplitudeUpper() const { return upper_; }
    // The axis position of a pixel column.
    double positionAt(double px) const;
    // Paints the chart into a rectangle of any painter (screen or printer).
    void render(QPainter& painter, const QRectF& target) const;
    // Where an axis number goes: under its place x on the axis (which = 0
    // left end, 1 middle, 2 right end), the end numbers kept whole inside
    // the chart's rectangle.
    static QRectF axisNumberBox(int which, double x, double top, const QString& number, const QFontMetrics& fm,
                                const QRectF& target);

signals:
    void mouseDown(int button, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF plotArea(const QRectF& r) const;
    double axisLeft() const;
    double axisRight() const;
    HorizontalChart chart_;
    std::int16_t lower_ = -10;
    std::int16_t upper_ = 138;
};

// The bias slider of one breakpoint: a borderless window that pops up over
// everything, takes the keyboard at once (the arrow keys move the pointer
// one step, Page Up and Page Down ten) and closes as soon as the user turns
// elsewhere (a click anywhere else, another window, Enter), writing the
// value it stands at, once. Escape closes it without writing.
class TvtSlider final : public QWidget {
    Q_OBJECT
public:
    explicit TvtSlider(QWidget* parent = nullptr);
    void InitSlider(int slidevalue, int breakpointnr);
    // Shows the slider with its top left at a screen position, moved as
    // little as needed to be whole on that screen, in front and active.
    void popUp(QPoint screenPos);
    // The pointer moved (while dragged or at the release).
    void Slider1_Change(double value);
    // The slider lost the focus: the value is written and the window closes.
    void Slider1_LostFocus();
    std::int16_t slider_value = 0;
    QLabel* Label1 = nullptr;
    QLabel* lblPoint = nullptr;
    QLabel* lblLevel = nullptr;
    LinearGauge* Slider1 = nullptr;

signals:
    // The breakpoint (lblPoint read back) and the bias to write.
    void writeBias(int breakpoint, std::int16_t bias);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool written_ = true;  // nothing to write until InitSlider
};

struct HorizontalWindowHooks {
    std::function<std::string()> unitsCaption;
    std::function<double()> unitsPerUsec;
    // The vertical view's Measure command (loading that view when needed).
    std::function<void()> measure;
    // The vertical view's point (its list loaded when needed); unset: 1.
    std::function<std::int16_t()> verticalPoint;
    // A breakpoint write begins: the editor's reply check then expects this
    // point and mark for "P832".
    std::function<void(std::int16_t point, std::int16_t breakpoint)> beginTvtWrite;
    std::function<QDateTime()> now;
};

class HorizontalEchoWindow final : public QWidget {
    Q_OBJECT
public:
    HorizontalEchoWindow(EchoProfiles& echo, LinkState& st, Definitions& defs, ServiceLink* link,
                         UserInteraction& ui, HorizontalWindowHooks hooks, QWidget* parent = nullptr);
    ~HorizontalEchoWindow() override;

    void DisplayAllProfiles();
    void InitBiasPointsArray();
    void UpdateTvtBias(std::int16_t iBiasValue);
    // button: 1 left, 2 right, 3 both; x, y in the chart's pixels.
    void Strip1_MouseDown(int button, double x, double y);
    void Timer1_Timer();
    void Form_Unload();

    HorizontalEchoView* Strip1 = nullptr;
    QTimer* Timer1 = nullptr;
    TvtSlider* slider() const { return slider_; }
    std::int16_t redraw_countdown = 0;
    int selected_breakpoint = 1;
    std::array<std::int16_t, kBreakpoints + 1> bias_points{};  // 1..40
    std::int16_t tvt_breakpoint = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::string units() const;
    double unitsPerUsec() const;
    std::int16_t verticalPoint() const;

    EchoProfiles& echo_;
    LinkState& st_;
    Definitions& defs_;
    ServiceLink* link_;
    UserInteraction& ui_;
    HorizontalWindowHooks hooks_;
    TvtSlider* slider_ = nullptr;
    bool unloaded_ = false;
};

} // namespace kv::echo
