#pragma once
// The vertical echo window: shot and point lists, Measure, timed measurement,
// the echo chart with the tank-mimic and mA-output gauges, and its one-second
// refresh tick (timed cycle, button states, gauge poll, first redraw). The
// tick's slot is public so a test drives it without waiting.
#include "EchoProfiles.h"
#include "views/LinearGauge.h"
#include "VerticalEchoLogic.h"
#include "views/VerticalEchoView.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace kv {
class ServiceLink;
class UserInteraction;
}

namespace kv::echo {

// What the window needs of the windows around it; each may be left unset.
struct VerticalWindowHooks {
    std::function<std::string()> unitsCaption;  // the parameter editor's units label
    std::function<double()> unitsPerUsec;       // units per microsecond without a profile velocity
    std::function<std::string()> productDisplayName;  // the model chosen at start-up
    std::function<void(bool)> enableEditorTabs;       // the parameter editor's tab strip
    std::function<void()> showDisplayOptions;          // modal; unset: the echo display options dialog
    std::function<void()> loadEchoInfoEditor;          // loaded, not shown, after a measurement
    std::function<void()> showEchoInfoEditor;          // modal, before a timed measurement
    // Modal; fills the profiles' tminfo (Cancel: savemode -1). Unset: the
    // timed measurement cannot be set up and counts as cancelled.
    std::function<void()> showTimedMeasureSetup;
    std::function<void()> showReadingMonitor;
    std::function<void()> refreshReadingMonitor;
    // Places the parameter editor and shows the named parameter in it.
    std::function<void(const std::string&)> findParameter;
    std::function<void(int)> showHelp;  // context id
};

class VerticalEchoWindow final : public QWidget {
    Q_OBJECT
public:
    // Loads the window: flags, lists, gauges, axis and timer. link may be
    // null (off-line tools and tests: nothing can be measured).
    VerticalEchoWindow(EchoProfiles& echo, LinkState& st, Definitions& defs, ServiceLink* link,
                       UserInteraction& ui, VerticalWindowHooks hooks, QWidget* parent = nullptr);
    ~VerticalEchoWindow() override;

    // The Measure command (button, key M, the main window's Measure tools).
    void cmdMeasure_Click();
    // "Options ...": the display options dialog, modal (or the hook's own).
    void cmdDisplay_Click();
    // One complete measure request; re-entry while one waits is ignored.
    void GetEcho();
    // Redraws the chart (gauges first, then the chart and the tank level).
    void DisplayProfile();
    void SetGauges();
    void RequestGaugesData();
    void ProcessRefreshTick();
    void ShrinkForm();
    // The refresh timer's slot.
    void tmrRefresh_Timer();
    // Unload: clears the window's flag and stops the timer.
    void Form_Unload();

    // The point of the point list (1..10).
    std::int16_t point() const;
    std::string shotLetter() const;

    // Seconds since midnight (null: the system clock).
    std::function<double()> timeOfDay;

    // Controls, for the shell and tests.
    VerticalEchoView* Strip1 = nullptr;
    LinearGauge* LGTank = nullptr;
    LinearGauge* LGmaOut = nullptr;
    QComboBox* cmbShot = nullptr;
    QComboBox* cmbPoint = nullptr;
    QCheckBox* chkTimed = nullptr;
    QCheckBox* chkTankMimic = nullptr;
    QCheckBox* chkMamp = nullptr;
    QPushButton* cmdMeasure = nullptr;
    QPushButton* cmdDisplay = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdCloseVelmora = nullptr;
    QTimer* tmrRefresh = nullptr;

    RefreshCounters counters;
    bool recheck_flag = false;
    double profile_level = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame of the shot and point lists and the timed check box; its
    // controls top down.
    std::array<QWidget*, 5> buildShotFrame();
    // Measure, Options, the gauge check boxes, Help and Close.
    void buildButtonColumn();
    void buildChartAndGauges();
    void stackFrameControls(const std::array<QWidget*, 5>& frameTopDown);
    void connectControls();
    void fitLeftColumn();
    void Form_Load();
    void chkMamp_Click(bool checked);
    void chkTankMimic_Click(bool checked);
    void chkTimed_Click(bool checked);
    void applyMaState();
    bool online() const;
    void status(const std::string& message);
    void widen(int twips);
    void requestGauge(const std::string& name);

    EchoProfiles& echo_;
    LinkState& st_;
    Definitions& defs_;
    ServiceLink* link_;
    UserInteraction& ui_;
    VerticalWindowHooks hooks_;
    QFrame* Frame1_ = nullptr;
    int designWidth_ = 0;  // the width the design's steps give (0: not yet changed)
    bool measuring_ = false;
    bool unloaded_ = false;
};

// The echo views as the decoding and the link reach them: the vertical
// window when open, and the horizontal view's redraw when one is given.
class WindowEchoViews final : public EchoViews {
public:
    VerticalEchoWindow* vertical = nullptr;
    std::function<void(std::int16_t, std::int16_t)> horizontalRange;
    std::function<void()> displayAll;

    void setAmplitudeRange(int view, std::int16_t lower, std::int16_t upper) override;
    void DisplayProfile() override;
    void DisplayAllProfiles() override;
};

} // namespace kv::echo
