#pragma once
// A plain vertical echo view: the profile chart drawn with the distance (or
// time) axis running down the window and the amplitude across it. It paints
// what DisplayProfile put into its ProfilePlot.
#include "VerticalPlot.h"

#include <QWidget>

namespace kv::echo {

class VerticalEchoView final : public QWidget {
    Q_OBJECT
public:
    explicit VerticalEchoView(QWidget* parent = nullptr);

    ProfilePlot& plot() { return plot_; }
    const ProfilePlot& plot() const { return plot_; }
    // The amplitude axis (percent), lower bound first.
    void setAmplitudeRange(std::int16_t lower, std::int16_t upper);
    std::int16_t amplitudeLower() const { return lower_; }
    std::int16_t amplitudeUpper() const { return upper_; }
    // Recomputes the chart from the current profile and repaints; the
    // profile level for the tank gauge when one was computed.
    std::optional<double> DisplayProfile(EchoProfiles& echo, const Definitions& defs, const VerticalPlotInputs& in);

    // The colour of a trace (0xRRGGBB).
    static std::uint32_t traceColour(int trace);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ProfilePlot plot_;
    std::int16_t lower_ = -10;
    std::int16_t upper_ = 138;
};

// The subsystem's views as the decoding and the link reach them, with only
// the plain vertical view present: the shell creates the view, sets
// window_flags index 4 while it is open and says where its inputs come from.
class PlainEchoViews final : public EchoViews {
public:
    PlainEchoViews(EchoProfiles& echo, const Definitions& defs) : echo_(echo), defs_(defs) {}
    VerticalEchoView* vertical = nullptr;
    std::function<VerticalPlotInputs()> inputs;
    // The tank gauge's bar value after a redraw that computed one.
    std::function<void(double)> profileLevel;

    void setAmplitudeRange(int view, std::int16_t lower, std::int16_t upper) override;
    void DisplayProfile() override;
    void DisplayAllProfiles() override {}

private:
    EchoProfiles& echo_;
    const Definitions& defs_;
};

} // namespace kv::echo
