#pragma once
// The echo windows of the program together: the vertical and horizontal
// views, the reading monitor, the echo info editor and the timed-measurement
// setup, opened, closed and redrawn as the main window's commands, the link
// and the parameter editor ask; and the main window's echo-profile file
// commands (load a trio for viewing, save the current profile).
#include "views/EchoDialogs.h"
#include "views/HorizontalEchoWindow.h"
#include "views/VerticalEchoWindow.h"

#include <QPointer>

#include <functional>
#include <string>

class QRectF;

namespace kv {
class PrintJob;
}

namespace kv::echo {

// What the echo windows need of the rest of the program; each may be unset.
struct EchoEnvironment {
    std::function<QWidget*()> parent;  // the main window (null: top-level windows)
    // Puts a new child window (the views, the reading monitor) into the main
    // window's workspace; unset: the window stands on its own.
    std::function<void(QWidget*)> adopt;
    std::function<std::string()> unitsCaption;
    std::function<double()> unitsPerUsec;
    std::function<std::string()> productDisplayName;
    std::function<void(bool)> enableEditorTabs;
    std::function<void(const std::string&)> findParameter;
    std::function<void(int)> showHelp;
    std::function<void()> runCalToggle;
    std::function<void(std::int16_t point, std::int16_t breakpoint)> beginTvtWrite;
};

inline constexpr const char* kReadingProfile = "Reading Echo Profile from file...";
inline constexpr const char* kReadOk = "Echo Profile file read successful.";
inline constexpr const char* kReadFailed = "Echo Profile file read FAILED!";
inline constexpr const char* kSavingProfile = "Saving Echo Profile to file...";
inline constexpr const char* kSaveFailed = "Echo Profile file save FAILED!";
inline constexpr const char* kSaveFailedBox = "The Echo Profile could not be saved:\n";
inline constexpr const char* kNoValidProfile = "There is no valid Echo Profile loaded!";
inline constexpr const char* kProfileFilter = "Echo Profile files   (*.raw)|*.raw| All Files  (*.*)|*.*";

class EchoSuite final : public EchoViews {
public:
    // Registers itself as the profiles' views.
    EchoSuite(EchoProfiles& echo, LinkState& st, Definitions& defs, ServiceLink* link, UserInteraction& ui,
              EchoEnvironment env);
    ~EchoSuite() override;

    VerticalEchoWindow* vertical() const { return verticalViewOpen() ? vertical_.data() : nullptr; }
    HorizontalEchoWindow* horizontal() const { return horizontalViewOpen() ? horizontal_.data() : nullptr; }
    ReadingMonitor* readingMonitor() const { return reading_; }

    // ---- Windows ----
    // A window closed by the user counts as unloaded at once (it deletes
    // itself a moment later).
    bool verticalViewOpen() const { return vertical_ && st_.window_flags[WF_VERT_ECHO]; }
    VerticalEchoWindow& loadVerticalView();  // loads (not shown) when closed
    void showVerticalView();                 // loads when closed, shows
    void unloadVerticalView();
    void mnuVelmora_Click();                 // a fresh vertical view
    bool horizontalViewOpen() const { return horizontal_ && st_.window_flags[WF_HORIZ_ECHO]; }
    HorizontalEchoWindow& loadHorizontalView();
    void showHorizontalView();
    void unloadHorizontalView();
    void showReadingMonitor();
    void showEchoInfoEditor();  // modal
    void loadEchoInfoEditor();  // loaded, not shown
    void showTimedMeasureSetup();  // modal
    void showDisplayOptions();     // modal
    // The main window's Measure tools: the vertical view's Measure command
    // (the view is opened first when closed).
    void measure();
    // The horizontal chart on the job's page in a rectangle given in inches,
    // drawn as the view shows it at that size (the view is loaded when
    // closed, and drawn first when it has not been yet).
    void printHorizontalChart(PrintJob& job, const QRectF& inches);
    void setTimedMeasureEnabled(bool on);
    void showGaugeOffline();
    void prepareModeGauge();
    void setModeGauge(std::uint32_t rgb, const std::string& caption);
    void updateGraphs();

    // ---- File commands ----
    void mnuLdVelmora_Click();
    void mnuSvVelmora_Click();

    // ---- EchoViews ----
    void setAmplitudeRange(int view, std::int16_t lower, std::int16_t upper) override;
    void DisplayProfile() override;
    void DisplayAllProfiles() override;

private:
    void status(const std::string& message);
    QWidget* parentWindow() const { return env_.parent ? env_.parent() : nullptr; }
    std::string units() const { return env_.unitsCaption ? env_.unitsCaption() : std::string(); }
    std::string displayName() const { return env_.productDisplayName ? env_.productDisplayName() : std::string(); }

    EchoProfiles& echo_;
    LinkState& st_;
    Definitions& defs_;
    ServiceLink* link_;
    UserInteraction& ui_;
    EchoEnvironment env_;
    QPointer<VerticalEchoWindow> vertical_;
    QPointer<HorizontalEchoWindow> horizontal_;
    QPointer<ReadingMonitor> reading_;
    QPointer<EchoInfoEditor> info_;
};

} // namespace kv::echo
