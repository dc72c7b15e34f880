/*
 * Main window of the program: it builds menus, toolbar, status panels and the MDI workspace from
 * tables, then keeps them in step with the tool and panel models in ctx_. A click goes through
 * barMain_Click, which checks the guards and the enabled state, and runCommand hands it to a
 * service or a method here. State travels the other way: the models call syncTool, syncSeparators
 * and refreshPanel. Timer1 drives the link's periodic work. Every exit path ends in unloadMain,
 * which raises app_closing before it tears anything down.
 */
#include "views/MainWindow.h"

#include "views/About.h"
#include "CommandTable.h"
#include "FlashFileDialog.h"
#include "HelpLayer.h"
#include "ParamFileCommands.h"
#include "views/ShellPictures.h"
#include "ShellState.h"
#include "StartupRules.h"
#include "StatusPanels.h"
#include "ToolLayout.h"
#include "ModbusLayer.h"

#include "Windows1252.h"
#include "ChildWindow.h"
#include "views/CommMonitorWindow.h"
#include "ErrorReporter.h"
#include "EventPump.h"
#include "PrintPage.h"
#include "ProgramDirectory.h"
#include "UserInteraction.h"
#include "ServiceLink.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QProgressBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::shell {
namespace {

QString q(const std::string& s) { return kv::fromAnsi(s); }

// Names the form, the method and its arguments for ErrorReporter::guard, which wraps the handlers
// below.
kv::ErrorContext where(const std::string& signature, const std::string& args = {}) {
    return kv::ErrorContext{"frmMain", signature, args};
}

} // namespace

// The order matters: widgets and actions are created first, then the listeners are attached, then
// the present state of the models is copied once. A listener that fired earlier would find no
// labels or actions to update.
MainWindow::MainWindow(Context context, QWidget* parent)
    : QMainWindow(parent), ctx_(std::move(context)), printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setWindowIcon(programIcon());
    resize(twipsToPixels(kMainDesignWidthTwips), twipsToPixels(kMainDesignHeightTwips));

    auto* host = new QWidget(this);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Comes after the layout is installed on host, because the bar adds itself to host->layout(),
    // and before the workspace, because the order of adding decides which one is on top.
    buildStatusBar(host);  // along the top edge
    mdi_ = new QMdiArea(host);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    mdi_->setBackground(palette().brush(QPalette::Dark));
    // A child window larger than the workspace is scrolled into view; it
    // never holds the main window at its own size.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(mdi_, 1);
    setCentralWidget(host);

    buildBar();
    markAvailability();
    ctx_.tools.setListener([this](const std::string& tool) { syncTool(tool); });
    ctx_.tools.setLayoutListener([this] { syncSeparators(); });
    // Carries over what was set before the listener existed, including the tools markAvailability
    // has just made unavailable.
    for (const auto& [tool, state] : ctx_.tools.states()) syncTool(tool);
    syncSeparators();

    ctx_.panels.setListener([this](int panel) { refreshPanel(panel); });
    for (int p = 1; p <= 4; ++p) refreshPanel(p);

    // The 500 ms tick keeps one rhythm with the waits of the link: the timer
    // only asks the pump whether the tick is due.
    ctx_.pump.setMainTick([this] { Timer1_Timer(); });
    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    // With the event loop running freely, a tick that falls due is noticed at most about 50 ms
    // late.
    timer1_->setInterval(50);
    connect(timer1_, &QTimer::timeout, this, [this] { ctx_.pump.tickIfDue(); });
    timer1_->start();

    // Only prepared here; it runs between startModbusWatchdog and stopModbusWatchdog.
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
    timer2_->setInterval(1000);
    connect(timer2_, &QTimer::timeout, this, [this] {
        ctx_.services.modbus->watchdogTick();
    });

    // Default actions for showing a dialog, showing the print dialog and ending the program, kept
    // in members so that they can be replaced. unloadMain accepts an empty programEnd_; the other
    // two are called without a test and must be set.
    modal_ = [](QDialog& d) { return d.exec(); };
    printDialog_ = [this](QPrinter& printer, bool setupOnly) {
        QPrintDialog dlg(&printer, this);
        // Clearing the options drops the choices that concern a single print job, such as the page
        // range.
        if (setupOnly) dlg.setOptions(QAbstractPrintDialog::PrintDialogOptions());
        return dlg.exec() == QDialog::Accepted;
    };
    // exit() only tells the event loop to return; the code that called it still runs to its end.
    programEnd_ = [] { QCoreApplication::exit(0); };
}

// All four callbacks capture this. They are cleared so that a later model change or pump tick
// cannot call into a destroyed window.
MainWindow::~MainWindow() {
    ctx_.tools.setListener(nullptr);
    ctx_.tools.setLayoutListener(nullptr);
    ctx_.panels.setListener(nullptr);
    ctx_.pump.setMainTick(nullptr);
}

// ---------------------------------------------------------------- the bar

QAction* MainWindow::makeAction(const std::string& band, const ToolPlacement& p, QWidget* owner) {
    // The same tool may appear in several bands and gets a separate action in each. actions_
    // collects all of them under the tool's name, so syncTool can update every copy, while byBand_
    // finds the one in a given band.
    auto* a = new QAction(q(p.caption), owner);
    a->setObjectName(q(p.tool));
    a->setData(q(std::string(kToolCategory)));
    if (!p.description.empty()) {
        a->setStatusTip(q(p.description));
        a->setToolTip(q(p.description));
    } else {
        QString tip = q(p.caption);
        // The ampersand marks the shortcut letter in a caption and would show up literally in a
        // tip: "&Open" becomes "Open".
        tip.remove(QLatin1Char('&'));
        a->setToolTip(tip.trimmed());
    }
    if (isToggleTool(p.tool)) a->setCheckable(true);
    // The menu bar shows words only; toolbar and popups show the tool's picture.
    if (band != "mnubandPalvex") a->setIcon(toolIcon(p.tool));
    const std::string tool = p.tool;
    // An entry that opens a popup gets no handler; the caller attaches the menu to it instead. The
    // others capture their own copy of the tool name.
    if (p.opens.empty()) {
        connect(a, &QAction::triggered, this, [this, tool] {
            syncTool(tool);  // the model, not the click, decides the checked state
            barMain_Click(tool);
        });
    }
    actions_.emplace(tool, a);
    byBand_[{band, tool}] = a;
    return a;
}

QMenu* MainWindow::buildPopup(const std::string& band) {
    // There is one menu per band. The menu is stored before its entries are built, so a band
    // opened from several places shares it, and a band that leads back to itself finds it here
    // instead of recursing without end. An unknown name gives an empty, untitled menu.
    if (auto it = popups_.find(band); it != popups_.end()) return it->second;
    const Band* b = findBand(band);
    auto* menu = new QMenu(b ? q(b->caption) : QString(), this);
    menu->setObjectName(q(band));
    menu->setToolTipsVisible(false);
    popups_[band] = menu;
    if (!b) return menu;
    std::vector<std::string> group;
    QAction* sep = nullptr;
    for (const auto& p : b->tools) {
        if (p.separatorBefore) {
            // Each separator is stored with the tools that follow it. For A, B, line, C, D, line,
            // E the list receives {null, [A, B]}, then {first line, [C, D]}, and after the loop
            // {second line, [E]}. The null entry stands for the tools before the first line and is
            // skipped by syncSeparators.
            if (sep || !group.empty()) separators_.push_back({sep, group});
            sep = menu->addSeparator();
            group.clear();
        }
        if (!p.opens.empty()) {
            QMenu* sub = buildPopup(p.opens);
            QAction* a = makeAction(band, p, menu);
            a->setMenu(sub);
            menu->addAction(a);
        } else {
            menu->addAction(makeAction(band, p, menu));
        }
        group.push_back(p.tool);
    }
    // The last group has no following separator to trigger its storing, so it is added here.
    if (sep) separators_.push_back({sep, group});
    return menu;
}

void MainWindow::buildBar() {
    menuBar()->setObjectName(QStringLiteral("mnubandPalvex"));
    menuBar()->setWindowTitle(QStringLiteral("Kavelin Plus Menu"));
    // Walking the menu bar builds the popups it leads to, level by level, through buildPopup; the
    // loop after it adds the remaining ones, and bands already built are simply returned.
    for (const auto& p : findBand("mnubandPalvex")->tools) {
        QAction* a = makeAction("mnubandPalvex", p, menuBar());
        if (!p.opens.empty()) a->setMenu(buildPopup(p.opens));
        menuBar()->addAction(a);
    }
    // Popups no menu opens still exist as bands.
    for (const auto& b : barLayout())
        if (b.kind == BandKind::Popup) buildPopup(b.name);

    toolbar_ = new QToolBar(QStringLiteral("Kavelin Plus Tools"), this);
    toolbar_->setObjectName(QStringLiteral("tlbbandPalvex"));
    toolbar_->setMovable(false);
    toolbar_->setIconSize(QSize(24, 24));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    std::vector<std::string> group;
    QAction* sep = nullptr;
    for (const auto& p : findBand("tlbbandPalvex")->tools) {
        if (p.separatorBefore) {
            // Unlike in buildPopup, the tools before the first separator are not recorded, as no
            // line depends on them.
            if (sep) separators_.push_back({sep, group});
            sep = toolbar_->addSeparator();
            group.clear();
        }
        QAction* a = makeAction("tlbbandPalvex", p, toolbar_);
        toolbar_->addAction(a);
        group.push_back(p.tool);
    }
    if (sep) separators_.push_back({sep, group});
}

// Gives null when the band does not contain the tool, even if another band does.
QAction* MainWindow::toolAction(const std::string& band, const std::string& tool) const {
    auto it = byBand_.find({band, tool});
    return it == byBand_.end() ? nullptr : it->second;
}

QMenu* MainWindow::popup(const std::string& band) const {
    auto it = popups_.find(band);
    return it == popups_.end() ? nullptr : it->second;
}

void MainWindow::markAvailability() {
    // The view-toolbar toggles and "Close Program" have no command.
    for (const char* t : {"tbPalvexMenu", "tbPalvexToolbar", "mnuClose"}) ctx_.tools.setAvailable(t, false);
}

// Copies checked, enabled and visible from the model to every action of the tool. It never writes
// to the model, so it can be called at any time and as often as needed; a tool without actions
// changes nothing.
void MainWindow::syncTool(const std::string& tool) {
    const bool checked = ctx_.tools.checked(tool);
    const bool enabled = ctx_.tools.enabled(tool);
    const bool visible = ctx_.tools.visible(tool);
    auto range = actions_.equal_range(tool);
    for (auto it = range.first; it != range.second; ++it) {
        QAction* a = it->second;
        if (a->isCheckable() && a->isChecked() != checked) {
            // Blocked so that this correction is not reported as a toggle. The earlier blocking
            // state is restored rather than assumed to be off.
            const bool blocked = a->blockSignals(true);
            a->setChecked(checked);
            a->blockSignals(blocked);
        }
        a->setEnabled(enabled);
        a->setVisible(visible);
    }
}

// A line stays only while at least one tool of the group behind it is visible. When C and D are
// both hidden, the line before them goes too, so two lines never stand side by side around an
// empty group.
void MainWindow::syncSeparators() {
    for (auto& [sep, group] : separators_) {
        if (!sep) continue;
        bool any = false;
        for (const auto& t : group) any = any || ctx_.tools.visible(t);
        sep->setVisible(any);
    }
}

void MainWindow::RemoveEchoMenu() {
    kv::ErrorReporter::guard(where("Sub RemoveEchoMenu"), [this] {
        // Hidden in the model and not directly on the actions, because the next syncTool would
        // overwrite a change made only there.
        for (const auto& t : echoToolNames()) ctx_.tools.setVisible(t, false);
        ctx_.tools.recalcLayout();
    });
}

// ---------------------------------------------------------------- status bar

namespace {

// The message panel: takes the room the other panels leave, never more (a
// long message never widens the window); a message longer than the room
// ends in "..." and shows whole as the panel's tip.
class MessagePanel final : public QLabel {
public:
    MessagePanel(const QString& tip, QWidget* parent) : QLabel(parent), tip_(tip) {
        // Ignored makes the layout disregard the text's width, so this panel shrinks and grows
        // with the space and not with the message.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(tip_);
    }
    void setMessage(const QString& text) {
        // The full text is kept apart from what the label shows, so a panel that becomes wider can
        // show more of it again.
        message_ = text;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        fit();
    }

private:
    void fit() {
        // As much of the message as the label's own measure of its text
        // (frame, margin and indent counted) finds room for.
        setText(message_);
        // Measured with the whole message set, so the hint minus the text's advance is the room
        // taken by frame, margin and indent. With a hint of 258, a text of 250 and a panel 200
        // wide, that is 8, and the message is cut to 192. The max covers a panel narrower than its
        // own border.
        if (minimumSizeHint().width() > width()) {
            const int around = minimumSizeHint().width() - fontMetrics().horizontalAdvance(message_);
            setText(fontMetrics().elidedText(message_, Qt::ElideRight, std::max(0, width() - around)));
        }
        setToolTip(text() == message_ ? tip_ : message_);
    }
    QString tip_;
    QString message_;
};

} // namespace

void MainWindow::buildStatusBar(QWidget* host) {
    auto* bar = new QWidget(host);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // Creates panel n and records it in panels_, where refreshPanel and panelLabel look it up.
    // Panel 2 is the one that shortens its text and sets its own tip; a width of 0 means no
    // minimum.
    auto panel = [&](int n, const char* tip, int width) {
        auto* l = n == 2 ? new MessagePanel(QString::fromLatin1(tip), bar) : new QLabel(bar);
        l->setObjectName(QStringLiteral("Panel%1").arg(n));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (tip && n != 2) l->setToolTip(QString::fromLatin1(tip));
        if (width > 0) l->setMinimumWidth(width);
        panels_[n] = l;
        return l;
    };
    row->addWidget(panel(1, nullptr, 80));
    // The stretch factor gives this panel all the width the fixed and minimum-sized ones leave.
    row->addWidget(panel(2, "Info Messages", 0), 1);

    // Panel 3 is a picture and a text side by side in one holder without a gap. Only the text
    // label is in panels_; the picture has its own member.
    auto* p3 = new QWidget(bar);
    auto* p3row = new QHBoxLayout(p3);
    p3row->setContentsMargins(0, 0, 0, 0);
    p3row->setSpacing(0);
    panel3Picture_ = new QLabel(p3);
    panel3Picture_->setObjectName(QStringLiteral("Panel3Picture"));
    panel3Picture_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel3Picture_->setFixedWidth(22);
    panel3Picture_->setAlignment(Qt::AlignCenter);
    p3row->addWidget(panel3Picture_);
    p3row->addWidget(panel(3, "Connection Status", 110));
    row->addWidget(p3);

    progress_ = new QProgressBar(bar);
    progress_->setObjectName(QStringLiteral("Panel4"));
    progress_->setToolTip(QStringLiteral("Transfer Status"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(150);
    row->addWidget(progress_);
    // The cast relies on the constructor having given host a QVBoxLayout.
    static_cast<QVBoxLayout*>(host->layout())->addWidget(bar);
}

QLabel* MainWindow::panelLabel(int panel) const {
    auto it = panels_.find(panel);
    return it == panels_.end() ? nullptr : it->second;
}

// Panel 4 is the progress bar and takes a number; the others take text from the panel model. A
// number with no label is passed over, and panel 3 also gets the picture of the connection state.
void MainWindow::refreshPanel(int panel) {
    if (panel == 4) {
        progress_->setValue(ctx_.panels.progress());
        return;
    }
    if (auto* m = dynamic_cast<MessagePanel*>(panelLabel(panel))) m->setMessage(q(ctx_.panels.text(panel)));
    else if (auto* l = panelLabel(panel)) l->setText(q(ctx_.panels.text(panel)));
    if (panel == 3) panel3Picture_->setPixmap(connectionPicture(ctx_.panels.picture(3)));
}

// ---------------------------------------------------------------- timers

void MainWindow::Timer1_Timer() {
    kv::ErrorReporter::guard(where("Sub Timer1_Timer"), [this] {
        // Written to the model rather than to the label; the clock text is set anew at every tick,
        // the minute's change included.
        ctx_.panels.setPanelText(1, QTime::currentTime().toString(QStringLiteral("h:mm AP")).toStdString());
        ctx_.service.indicators().StatusMessageTick();
        // The link is polled only while link_active is set; unloadMain clears it before the port
        // is released.
        if (ctx_.shell.link_active) ctx_.service.CommTimer();
    });
}

void MainWindow::startModbusWatchdog() { timer2_->start(); }
void MainWindow::stopModbusWatchdog() { timer2_->stop(); }
bool MainWindow::modbusWatchdogRunning() const { return timer2_->isActive(); }

// ---------------------------------------------------------------- dispatch

void MainWindow::barMain_Click(const std::string& tool) {
    kv::ErrorReporter::guard(where("Sub barMain_Click", "Tool=" + tool), [&] {
        // A pending edit or a running parameter transfer is passed to checkGuards with the tool,
        // which decides whether the command may start. The first answers with a message box, the
        // second only with a line in the status panel.
        const bool editPending = ctx_.services.editor->editPending();
        switch (checkGuards(tool, editPending, ctx_.link.transfer.param_xfr_in_progress)) {
        case GuardOutcome::EditPending:
            ctx_.ui.message(kEditPendingMessage, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
            return;
        case GuardOutcome::TransferInProgress:
            ctx_.service.indicators().UpdateStatusMsg(kTransferInProgressMessage);
            return;
        case GuardOutcome::Proceed:
            break;
        }
        // A tool that is disabled runs nothing, whoever asks.
        if (!ctx_.tools.enabled(tool)) return;
        runCommand(tool);
    });
}

// Expects the guards to have been passed already, so call barMain_Click and not this when a
// command comes from outside. A tool without a command falls to None and does nothing.
void MainWindow::runCommand(const std::string& tool) {
    auto& s = ctx_.services;
    using C = ShellCommand;
    switch (commandForTool(tool)) {
    case C::None: break;
    case C::LoadParamFile: s.files->mnuOpen_Click(); break;
    case C::SaveParamFile: s.files->mnuSave_Click(); break;
    case C::UploadToFile: s.files->mnuUpload_Click(); break;
    case C::DownloadFromFile: s.files->mnuDownload_Click(); break;
    case C::LoadEchoProfile: s.echo->mnuLdVelmora_Click(); break;
    case C::SaveEchoProfile: s.echo->mnuSvVelmora_Click(); break;
    case C::UploadFlash: uploadFlash(); break;
    case C::DownloadFlash:
        // Noted before the download starts, since the connection may change during it.
        ctx_.shell.was_online = ctx_.service.isOnline();
        if (ctx_.defs.flash_support == "Modbus") s.online->DnloadFlashViaModbus();
        else s.online->DnloadFlashViaKavelin();
        break;
    case C::Exit: exitCommand(); break;
    case C::ToggleLink: toggleLink(); break;
    case C::CommMonitor: commMonitor(); break;
    case C::MeasuredValue:
        s.echo->showVerticalView();
        s.echo->showReadingMonitor();
        break;
    case C::VerticalEcho:
        // An open view is unloaded first, so the command always starts with a freshly loaded one.
        if (s.echo->verticalViewOpen()) s.echo->unloadVerticalView();
        s.echo->mnuVelmora_Click();
        break;
    case C::HorizontalEcho:
        if (s.echo->horizontalViewOpen()) s.echo->unloadHorizontalView();
        s.echo->showHorizontalView();
        break;
    case C::PrintHorizontalEcho: printHorizontalProfile(); break;
    case C::EchoInfoEdit: s.echo->showEchoInfoEditor(); break;
    case C::QuickStartWizard:
        // The editor is brought up before the wizard runs, and the hourglass covers the time the
        // wizard needs to appear.
        s.editor->showEditor();
        ctx_.service.indicators().SetMousePointer(kv::POINTER_HOURGLASS);
        s.wizards->runQuickStart(isQmi(), this);
        break;
    case C::ModulesAndFeatures: s.options->ShowFeaturesForRaradizForm(); break;
    case C::FindParameter: s.editor->showFindParameter(); break;
    case C::ShowPage: s.editor->ShowFrame(pageForTool(tool)); break;
    case C::CompareReport: compareReport(); break;
    case C::FactoryReport:
        ctx_.service.indicators().UpdateStatusMsg(kReportLoading);
        s.reports->GenerateReports("");
        break;
    // The result is not needed: what the user sets stays in printer_, which printHorizontalProfile
    // uses later.
    case C::PrinterSettings: printDialog_(printer_, true); break;
    case C::ComPortSettings: s.showCommProps(); break;
    case C::HelpContents: ctx_.help.showContents("Kv.hlp"); break;
    case C::ProductHelp: ctx_.help.showContents(ctx_.shell.product_help_file); break;
    case C::HowToHelp: ctx_.help.showContext("Kv.hlp", 10); break;
    case C::About: {
        // Can live on the stack because runModal returns only after the dialog is finished.
        AboutBox about(ctx_.shell.app_version, supportEmailSetting(), this);
        runModal(about);
        break;
    }
    case C::ShowEditor: s.editor->showEditor(); break;
    case C::RunCalToggle: s.online->RunCalToggle(); break;
    case C::Measure: s.echo->measure(); break;
    }
}

bool MainWindow::isQmi() const { return ctx_.defs.product_type == "QMI"; }

int MainWindow::runModal(QDialog& d) { return modal_(d); }

void MainWindow::uploadFlash() {
    auto* online = ctx_.services.online;
    // Must be read before QuickConnect, which may go on-line; the cancel branch compares against
    // it.
    ctx_.shell.was_online = ctx_.service.isOnline();
    if (!online->QuickConnect(false)) return;
    ctx_.service.indicators().UpdateStatusMsg(" ");
    const auto chosen =
        ctx_.ui.saveFile(flashFileDialogRequest(ctx_.shell, "Save Instrument's Flash ROM to file",
                                                "Flash ROM files   (*.hex) |*.hex| All Files  (*.*)|*.*"));
    if (!chosen) {
        // Cancel: a connection made just for this command is undone.
        if (ctx_.service.isOnline() != ctx_.shell.was_online) online->ToggleConnection(true);
        return;
    }
    // From here the order is file name, remembered file, transfer state, message, and InitPackets
    // last, when everything the transfer needs is in place.
    const std::string file = withDefaultExtension(*chosen, "hex");
    rememberFlashFile(ctx_.shell, file);
    ctx_.service.transferFlags().beginTransfer(kv::XFER_FLASH_FROM_INSTRUMENT);
    ctx_.service.indicators().UpdateStatusMsg("Uploading software from instrument to file...");
    online->InitPackets(file);
}

void MainWindow::toggleLink() {
    // The result is read from isOnline() afterwards, because the toggle may have gone either way
    // or failed to connect.
    ctx_.services.online->ToggleConnection(false);
    if (ctx_.service.isOnline()) {
        // Wait for the upload that going on-line starts.
        while (ctx_.link.transfer.xfer_state != kv::XFER_IDLE && !ctx_.shell.app_closing) {
            // Pumping events keeps the window alive and lets the upload advance while this method
            // waits. The user can close the program meanwhile, which is why app_closing also ends
            // the loop.
            ctx_.pump.pumpOnce();
            ctx_.pump.clock().idle();
        }
        // Looks at the first character of the version only: "3.02" qualifies, "2.40" does not. The
        // test for an empty string comes first so that there is a character to read.
        const bool vqk2 = ctx_.defs.product_name == "VQK 500" && !ctx_.defs.software_version.empty() &&
                          ctx_.defs.software_version[0] > '2' && ctx_.defs.software_version[0] <= '9';
        if (vqk2) ctx_.services.options->GetHardwareFeaturesForRaradiz();
        if (isQuinmarkModel(ctx_.defs.product_name)) ctx_.services.options->GetQuinHardwareFeaturesForRaradiz();
    }
    // SetToolBarModulesAndFeatures
    ctx_.tools.setEnabled("mnuModulesAndFeatures", !ctx_.service.isOnline());
}

void MainWindow::commMonitor() {
    // The new state comes from the model. The check mark Qt flipped on the click has been put back
    // by syncTool before this runs, so the flip happens exactly once.
    const bool nowChecked = !ctx_.tools.checked("mnuCommMon");
    ctx_.tools.setChecked("mnuCommMon", nowChecked);
    if (nowChecked) {
        // The window is created at the first use and again after it was closed. This needs
        // commMonitor_ to read as null once the window is destroyed; otherwise the next click
        // would show a deleted window.
        if (!commMonitor_) {
            auto* w = new kv::CommMonitorWindow(ctx_.service, this);
            commMonitor_ = w;
            addChildWindow(w);
        }
        kv::showChildWindow(commMonitor_);
    } else if (commMonitor_) {
        delete commMonitor_.data();  // its unload clears the open flag and unchecks the tool
    }
}

void MainWindow::printEchoChart(QPrinter& printer, EchoCommands& echo) {
    kv::PrintJob job(printer);
    // Without an active job there is nothing to paint on, so the chart is not drawn.
    if (!job.isActive()) return;
    // One blank starts the page.
    QPainter& painter = job.painter();
    painter.drawText(QPointF(0, painter.fontMetrics().ascent()), QStringLiteral(" "));
    // Measures in inches; the page set-up turns them into device units.
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // One inch in from the left and the top. Landscape reaches 8.5 inches across and 7 down,
    // portrait 7 across and 5 down.
    const QRectF chart(1.0, 1.0, landscape ? 7.5 : 6.0, landscape ? 6.0 : 4.0);
    echo.printHorizontalChart(job, chart);
    job.finish();  // the page goes to the printer
}

void MainWindow::printHorizontalProfile() {
    auto* echo = ctx_.services.echo;
    // The chart is printed through the horizontal view, so it is opened first if needed. It stays
    // open when the print dialog is cancelled.
    if (!echo->horizontalViewOpen()) echo->showHorizontalView();
    if (!printDialog_(printer_, false)) return;
    printEchoChart(printer_, *echo);
}

void MainWindow::compareReport() {
    const auto file = ctx_.ui.openFile(fileDialogRequest(ctx_.shell, "Load prm file you wish to use for comparison report",
                                                         "Parameters files(*.prm) |*.prm| All Files  (*.*)|*.*", "prm"));
    if (!file) return;
    rememberDialogFile(ctx_.shell, *file);
    ctx_.service.indicators().UpdateStatusMsg(kReportLoading);
    // The chosen file is what separates this from the factory report, which passes an empty name
    // to the same call.
    ctx_.services.reports->GenerateReports(*file);
}

// ---------------------------------------------------------------- exit

void MainWindow::exitCommand() {
    // Anything but Yes leaves the program running, with nothing changed yet.
    if (ctx_.ui.message(kExitQuestion, kProgramTitle, kv::MsgButtons::YesNo, kv::MsgIcon::None) != kv::MsgResult::Yes)
        return;
    // Mode 1 is reset while the link still works. The three seconds let the request go out with
    // events still handled, before unloadMain releases the port.
    if (ctx_.link.status.run_cal_mode == 1 && ctx_.service.isOnline()) {
        ctx_.services.online->SetRunCalMode(0);
        ctx_.service.WaitAndAllowEvents(3.0, 0);
    }
    ctx_.services.modbus->CloseSvrApp();
    unloadMain();
}

void MainWindow::unloadMain() {
    // Makes a second call harmless. The steps below can bring further close events, and those see
    // app_closing and do not ask again.
    if (unloaded_) return;
    // Query-unload: from here on the child windows really unload.
    ctx_.shell.app_closing = true;
    // Removed by itself, before the remaining child windows are closed together; deleting a null
    // pointer is allowed here.
    delete commMonitor_.data();
    ctx_.services.editor->unload();
    mdi_->closeAllSubWindows();
    // Unload: release what the process holds before it ends.
    timer1_->stop();
    timer2_->stop();
    ctx_.shell.link_active = false;
    ctx_.service.releasePortAtExit();
    ctx_.services.modbus->shutdown();
    unloaded_ = true;
    hide();
    // Last, when the process holds nothing more; an empty function leaves the event loop running.
    if (programEnd_) programEnd_();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // While the program is ending the close goes straight through; asking again would put the exit
    // question twice.
    if (ctx_.shell.app_closing || unloaded_) {
        QMainWindow::closeEvent(e);
        return;
    }
    // The window stays as it is; the exit decides whether the program ends.
    e->ignore();
    if (qApp->isSavingSession()) {
        // The session is ending: no question, no instrument switch.
        unloadMain();
        return;
    }
    exitCommand();
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        // The empty tip arrives when the pointer leaves an entry, and the panel then goes back to
        // the model's text. A tip is never stored in the model, so it cannot displace a message.
        // Returning true keeps the event from QMainWindow, which would look for a QStatusBar.
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        if (tip.isEmpty()) refreshPanel(2);
        else if (auto* m = dynamic_cast<MessagePanel*>(panelLabel(2))) m->setMessage(tip);
        return true;
    }
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------- size and place

QRect MainWindow::availableArea() const {
    // The fixed 1024 by 768 serves when no screen is known, so callers always have an area to work
    // with.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

namespace {

// The window's frame around its client area (title bar and borders), as
// far as the window system has told it; nothing before it is shown.
QMargins frameMarginsOf(const QWidget* w) {
    // A frame starting at x = 100 around a client area starting at 108 gives a left margin of 8.
    // Negative differences count as 0.
    const QRect frame = w->frameGeometry(), client = w->geometry();
    return {std::max(0, client.left() - frame.left()), std::max(0, client.top() - frame.top()),
            std::max(0, frame.right() - client.right()), std::max(0, frame.bottom() - client.bottom())};
}

// In these three states the window system sets the size, and a resize from here would work against
// it.
bool takesItsOwnSize(const QWidget* w) {
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

} // namespace

void MainWindow::placeOnScreen(QSize size) {
    // A frame the window manager has put around the window by now counts.
    QApplication::processEvents();
    const QRect area = availableArea();
    const QSize room = area.size().shrunkBy(frameMarginsOf(this));
    // Cut to the room first, then raised to the minimum, which is itself cut to the room. With
    // room for 1008 by 700, a wish of 1200 by 650 and a minimum of 400 by 300, the result is 1008
    // by 650.
    resize(size.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));
    move(area.topLeft());
    // Until this is set the resize and move events of the window's start trigger no correction.
    placed_ = true;
}

void MainWindow::keepWithinScreenSoon() {
    // fitPending_ folds a burst of events, such as a drag, into one check. Since this is the
    // timer's context object, the call is dropped if the window is destroyed first.
    if (!placed_ || fitPending_ || unloaded_) return;
    fitPending_ = true;
    // After the events of the moment: a frame or a size the window system
    // is still settling.
    QTimer::singleShot(0, this, [this] {
        fitPending_ = false;
        keepWithinScreen();
    });
}

void MainWindow::keepWithinScreen() {
    if (!placed_ || unloaded_ || !isVisible() || !takesItsOwnSize(this)) return;
    const QRect area = availableArea();
    QRect frame = frameGeometry();
    // Only a window too large for the area is corrected. One that fits may be dragged partly off
    // the screen and stays there.
    if (frame.width() <= area.width() && frame.height() <= area.height()) return;
    const QSize room = area.size().shrunkBy(frameMarginsOf(this));
    resize(size().boundedTo(room));
    // Read again because the resize has changed it.
    frame = frameGeometry();
    // Moved as little as needed to lie inside the area.
    const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    // bottom() is the last row inside, hence the + 1. With an area of rows 0 to 1079 and a frame
    // 1000 high, the lowest top is 80, so a frame at 120 moves to 80. The max keeps the bounds in
    // order for clamp when the frame is still taller than the area.
    const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    // A move brings a new move event and with it another check, which ends early once the frame
    // fits.
    if (QPoint(x, y) != frame.topLeft()) move(x, y);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    keepWithinScreenSoon();
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    keepWithinScreenSoon();
}

namespace {

// Keeps a child window's frame in the workspace in step with the window: a
// window that hides or closes itself takes its frame along, one that is
// destroyed takes its frame with it, and one whose own size changes (a
// gauge shown or hidden, a smaller screen's layout) gets a frame to fit.
class FrameFollower final : public QObject {
public:
    // Owned by the frame and so deleted with it. The child's destroyed signal arrives in the
    // middle of its destruction, so the frame is hidden at once and deleted later from the event
    // loop.
    FrameFollower(QMdiSubWindow* frame, QWidget* child) : QObject(frame), frame_(frame) {
        child->installEventFilter(this);
        connect(child, &QObject::destroyed, frame, [frame] {
            frame->hide();
            frame->deleteLater();
        });
    }

    // A 300 by 200 window in a frame with margins of 4 left, right and below and 24 above needs
    // 308 by 228. A layout's margins, if there is one, are added on top.
    static QSize frameSizeFor(QMdiSubWindow* frame, QSize inner) {
        QMargins m = frame->contentsMargins();
        if (frame->layout()) m += frame->layout()->contentsMargins();
        return inner.grownBy(m);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* child = static_cast<QWidget*>(watched);
        // While the frame is being destroyed (its window goes with it) it is
        // no frame any more: nothing to follow.
        auto* frame = qobject_cast<QMdiSubWindow*>(frame_);
        if (!frame) return false;
        // A minimised or shaded frame hides and shrinks its window itself.
        const bool frameOwnsChild = frame->isShaded() || (frame->windowState() & Qt::WindowMinimized);
        // HideToParent comes when the window itself is hidden, not when the main window
        // disappears, so hiding the program leaves the frames as they are.
        if (event->type() == QEvent::HideToParent && !frameOwnsChild) {
            frame->hide();
        } else if (event->type() == QEvent::Resize && !frameOwnsChild) {
            const QSize wanted = frameSizeFor(frame, child->size());
            // The comparison stops the loop: resizing the frame resizes the window, which would
            // ask for the frame again.
            if (frame->size() != wanted) frame->resize(wanted);
        }
        // The filter only watches; the window still receives each event.
        return false;
    }

private:
    // Kept as a plain QObject; eventFilter checks at each event that it is still a QMdiSubWindow.
    QObject* frame_;
};

} // namespace

QMdiSubWindow* MainWindow::addChildWindow(QWidget* child) {
    // A window's own flags say which title-bar buttons it has; a fixed size
    // rules out maximising.
    const Qt::WindowFlags own = child->windowFlags();
    Qt::WindowFlags buttons = own & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // A window that names no buttons and does not ask for a custom title bar gets all three. With
    // CustomizeWindowHint, having none is taken as its wish.
    if (!buttons && !(own & Qt::CustomizeWindowHint))
        buttons = Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    if (child->minimumSize() == child->maximumSize()) buttons &= ~Qt::WindowMaximizeButtonHint;
    return addChildWindow(child, buttons);
}

QMdiSubWindow* MainWindow::addChildWindow(QWidget* child, Qt::WindowFlags buttons) {
    // Where the window's load placed it: a position in the workspace.
    const bool placed = child->testAttribute(Qt::WA_Moved);
    // Position and size are read before setWidget, which moves the window into the frame and
    // changes both.
    const QPoint at = child->pos();
    const QSize size = child->size();
    auto* frame = new QMdiSubWindow(nullptr, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                 Qt::WindowSystemMenuHint | buttons);
    // Closing the frame destroys it together with the window inside, so pointers to that window
    // must not be used afterwards.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWidget(child);
    mdi_->addSubWindow(frame);
    frame->hide();  // shown when the window is shown
    frame->resize(FrameFollower::frameSizeFor(frame, size));
    // Installed after the frame has its first size, so the setting up does not pass through the
    // filter.
    new FrameFollower(frame, child);
    if (placed) {
        // Kept inside the workspace where it has room.
        const QSize room = mdi_->viewport()->size();
        // In a room 1000 wide, a frame 400 wide asked to stand at 700 goes to 600, and a negative
        // position goes to 0. A frame wider than the room also starts at 0, with its title bar's
        // left end in reach.
        const int x = std::clamp(at.x(), 0, std::max(0, room.width() - frame->width()));
        const int y = std::clamp(at.y(), 0, std::max(0, room.height() - frame->height()));
        frame->move(x, y);
    }
    return frame;
}

// ---------------------------------------------------------------- link side

void MainWindow::ToggleConnection(bool skip_warning) {
    // Passes the request on without what toggleLink adds: it neither waits for the upload nor
    // updates the modules and features tool.
    ctx_.services.online->ToggleConnection(skip_warning);
}

void MainWindow::setCaption(const std::string& caption) { setWindowTitle(q(caption)); }

} // namespace kv::shell
