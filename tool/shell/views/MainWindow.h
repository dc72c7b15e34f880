#pragma once
// The main window: a frame for child windows with the menu bar "Kavelin Plus
// Menu", the toolbar "Kavelin Plus Tools", the four-panel status bar along
// its top edge, the 500 ms tick and the 1000 ms Modbus watchdog timer, the
// dispatch of every tool click, and the exit.
#include "ShellServices.h"
#include "ToolStates.h"

#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;

namespace kv {
struct Definitions;
struct LinkState;
class EventPump;
class ServiceLink;
class UserInteraction;
} // namespace kv

namespace kv::shell {

class HelpLayer;
class StatusPanels;
struct ShellState;

class MainWindow final : public QMainWindow, public kv::LinkWindowHost {
    Q_OBJECT
public:
    static constexpr const char* kExitQuestion =
        "Kavelin Plus does NOT automatically save the parameters.\r\n"
        "If 'Off-line' select 'File..Save Parameters to File'.\r\n"
        "If 'On-line' select 'File..Upload Parameters from Instr. to File'\r\n"
        "\r\n"
        "Do you still want to exit Kavelin Plus ?";
    static constexpr const char* kReportLoading = "Reporting module loading - please wait...";

    struct Context {
        kv::Definitions& defs;
        kv::LinkState& link;
        ShellState& shell;
        kv::ServiceLink& service;
        kv::EventPump& pump;
        kv::UserInteraction& ui;
        ToolStateModel& tools;
        StatusPanels& panels;
        HelpLayer& help;
        ShellServices services;  // every one set
    };

    explicit MainWindow(Context context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- The bar ----
    // The tool-click event: guards, then the command by the tool's name.
    void barMain_Click(const std::string& tool);
    // The action of a tool on a band (nullptr when the band has no such tool).
    QAction* toolAction(const std::string& band, const std::string& tool) const;
    QMenu* popup(const std::string& band) const;
    QToolBar* toolbar() const { return toolbar_; }
    void RemoveEchoMenu();

    // ---- Children ----
    QMdiArea* mdiArea() const { return mdi_; }
    // Puts a window into the workspace in a frame of its own, at the place
    // its load gave it (kept inside the workspace), with the title-bar
    // buttons its own flags ask for, or those given. The frame is hidden
    // until the window is shown, and follows the window's size, hiding and
    // destruction.
    QMdiSubWindow* addChildWindow(QWidget* child);
    QMdiSubWindow* addChildWindow(QWidget* child, Qt::WindowFlags buttons);

    // ---- Timers ----
    // One 500 ms tick: the clock panel, the status message, the link tick.
    void Timer1_Timer();
    void startModbusWatchdog();
    void stopModbusWatchdog();
    bool modbusWatchdogRunning() const;

    // ---- Exit ----
    void exitCommand();
    // Query-unload and unload: flags, child windows, port, Modbus, timers.
    void unloadMain();
    // What ends the process after the unload (the application's quit; tests
    // record it).
    void setProgramEndHandler(std::function<void()> h) { programEnd_ = std::move(h); }
    bool unloaded() const { return unloaded_; }

    // ---- Size and place ----
    // The part of the main window's screen that windows may take (without
    // the desktop's panels).
    QRect availableArea() const;
    // Gives the window a size (client pixels) where that fits the available
    // area with the window's frame, else the largest that does, and puts
    // its frame at the area's top left corner. From then on the window
    // never grows past the area: whatever asks it to be larger (a wider
    // status text, a child window raised) leaves it as large as the area.
    void placeOnScreen(QSize size);

    // ---- Dialog hooks (the program shows them modally; tests script them) ----
    void setModalRunner(std::function<int(QDialog&)> r) { modal_ = std::move(r); }
    // Shows the print dialog (setupOnly: the printer set-up form); true on OK.
    void setPrintDialogRunner(std::function<bool(QPrinter&, bool setupOnly)> r) { printDialog_ = std::move(r); }
    QPrinter& printer() { return printer_; }
    // Prints the horizontal echo chart on a started printer: 1 inch from the
    // top left, 7.5 x 6 inches in landscape, 6 x 4 in portrait.
    static void printEchoChart(QPrinter& printer, EchoCommands& echo);

    // kv::LinkWindowHost
    void ToggleConnection(bool skip_warning) override;
    void setCaption(const std::string& caption) override;

    // Status bar widgets (tests look at them).
    QLabel* panelLabel(int panel) const;

protected:
    // The title bar's close box runs the exit command (its question, then
    // the exit); a close from the session manager ending the session runs
    // the unload without asking.
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    // A tool's description shows in the message panel while the pointer is
    // on the tool; the panel's own message returns afterwards.
    bool event(QEvent* e) override;

private:
    void buildBar();
    QMenu* buildPopup(const std::string& band);
    QAction* makeAction(const std::string& band, const struct ToolPlacement& p, QWidget* owner);
    void buildStatusBar(QWidget* host);
    void syncTool(const std::string& tool);
    void syncSeparators();
    void refreshPanel(int panel);
    void markAvailability();
    void runCommand(const std::string& tool);
    void uploadFlash();
    void toggleLink();
    void commMonitor();
    void printHorizontalProfile();
    void compareReport();
    // A window that has become larger than the available area (its frame
    // counted) shrinks to it and moves to lie inside it.
    void keepWithinScreen();
    void keepWithinScreenSoon();
    int runModal(QDialog& d);
    bool isQmi() const;

    Context ctx_;
    QMdiArea* mdi_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::map<std::string, QMenu*> popups_;
    std::multimap<std::string, QAction*> actions_;               // by tool name
    std::map<std::pair<std::string, std::string>, QAction*> byBand_;  // (band, tool)
    std::vector<std::pair<QAction*, std::vector<std::string>>> separators_;
    std::map<int, QLabel*> panels_;
    QLabel* panel3Picture_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;
    // The Communication Monitor while it is open (cleared when it goes,
    // also while the main window itself is being destroyed).
    QPointer<QWidget> commMonitor_;
    QPrinter printer_;
    std::function<int(QDialog&)> modal_;
    std::function<bool(QPrinter&, bool)> printDialog_;
    std::function<void()> programEnd_;
    bool unloaded_ = false;
    bool placed_ = false;       // placeOnScreen has run: the window keeps within the screen
    bool fitPending_ = false;   // a keepWithinScreen is queued
    bool syncing_ = false;
};

} // namespace kv::shell
