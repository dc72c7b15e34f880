/*
 * Shows a fixed-size editor window with one tab for each frame of the loaded model definitions.
 * The constructor builds an empty tab bar; load fills it, and ShowFrame can select a page only
 * after that. The current tab is kept as a number from 1, with 0 for none, while QTabBar counts
 * from 0, so each crossing between the two shifts by one. Closing only hides the window until the
 * shell's app_closing flag is set.
 */
#include "ParamsTabStrip.h"

#include "KavelinSplash.h"
#include "ShellState.h"
#include "StartupRules.h"

#include "Ansi.h"
#include "DefinitionLoader.h"
#include "ErrorReporter.h"
#include "ProgramDirectory.h"
#include "UserInteraction.h"
#include "morglbls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>

namespace kv::shell {
namespace {

// Lets the layout below stay in twips, with the conversion to pixels in one place.
QRect twips(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace

ParamsTabStrip::ParamsTabStrip(Context context, QWidget* parent) : QWidget(parent), ctx_(std::move(context)) {
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QString::fromLatin1(kCaption));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    setFont(f);
    setFixedSize(twipsToPixels(8040), twipsToPixels(7935));

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("tabProps"));
    tabs_->setGeometry(twips(120, 45, 7845, 400));
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    // Selecting the third tab reports index 2 and stores 3; an emptied bar reports -1 and stores
    // 0.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { curTab_ = i + 1; });

    auto* page = new QLabel(this);
    page->setObjectName(QStringLiteral("Frame1"));
    page->setGeometry(twips(120, 445, 7845, 6800));
    page->setFrameShape(QFrame::StyledPanel);
    page->setToolTip(QStringLiteral("Click on a tab, to select a group of parameters."));
    note_ = new QLabel(QStringLiteral("The parameter pages are not available in this version."), page);
    note_->setGeometry(0, 0, page->width(), page->height());
    note_->setAlignment(Qt::AlignCenter);
    note_->setEnabled(false);

    lblCurUnits_ = new QLabel(this);
    lblCurUnits_->setObjectName(QStringLiteral("lblCurUnits"));
    lblCurUnits_->setGeometry(twips(45, 7380, 870, 240));
    lblCurUnits_->setToolTip(QStringLiteral("Units currently in effect for all parameters."));
    lblCurUnits_->hide();

    cmdCancel_ = new QPushButton(QStringLiteral("Close"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(twips(5985, 7395, 1155, 435));
    cmdCancel_->setToolTip(QStringLiteral("Close this form"));
    connect(cmdCancel_, &QPushButton::clicked, this, [this] {
        // Inside an MDI area the parent is the subwindow frame. Hiding only this widget would
        // leave an empty frame on screen.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->hide(); else hide();
    });
}

// Old tabs are removed first, so loading again replaces the pages instead of adding to them. On
// failure the bar stays empty and WF_PARAMS_LOADED is not set here.
bool ParamsTabStrip::load() {
    while (tabs_->count() > 0) tabs_->removeTab(0);
    // Both the function and the window it returns may be missing, hence the tests of splash
    // throughout this method.
    KavelinSplash* splash = ctx_.splash ? ctx_.splash() : nullptr;
    if (splash) {
        splash->showWarning();
        // The load below runs on this thread, so the splash gets its chance to paint now.
        QApplication::processEvents();
    }
    const std::string path = (kv::programDirectory() / ctx_.shell.cfg_file_name).string();
    kv::LoadProgress progress;
    // The maximum comes first, then the minimum.
    progress.setRange = [&](int maximum, int minimum) {
        if (splash) splash->setProgressRange(maximum, minimum);
    };
    progress.SetProgres = [&](int value) {
        if (splash) {
            splash->SetProgres(value);
            // Let the bar paint now and then without slowing a long load.
            if (value % 16 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    kv::ScriptIniIndex ini;
    const auto result = kv::LoadModelDefinitions(path, ctx_.defs, ini, &progress);
    if (!result.ok) {
        if (splash) splash->hide();
        ctx_.ui.message(kNoDefinitions, kProgramTitle, kv::MsgButtons::Ok);
        return false;
    }
    // A message on a successful load concerns the cache only, so it goes to the log and not to the
    // user.
    if (!result.message.empty()) kv::ErrorReporter::log("Definition cache: " + result.message);
    loadedFrom_ = result.source == kv::DefinitionSource::Cache ? "cache" : "script";

    for (const auto& frame : ctx_.defs.fm) tabs_->addTab(kv::fromAnsi(frame.name));
    // Set directly, because QTabBar makes the first added tab current by itself and
    // setCurrentIndex(0) then sends no signal.
    curTab_ = ctx_.defs.fm.empty() ? 0 : 1;
    if (curTab_) tabs_->setCurrentIndex(0);
    if (ctx_.setMainCaption) ctx_.setMainCaption(ctx_.link.app_title + " - " + ctx_.defs.product_name);
    if (splash) splash->close();
    ctx_.link.window_flags[kv::WF_PARAMS_LOADED] = true;
    return true;
}

void ParamsTabStrip::showEditor() {
    // The widget and its frame can each have been hidden, so both are shown; raising and
    // activating applies to the outer one.
    show();
    QWidget* w = this;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) w = sub;
    w->show();
    w->raise();
    w->activateWindow();
}

void ParamsTabStrip::ShowFrame(const std::string& frameName) {
    showEditor();
    // The frame number counts from 1, so frame 3 is tab index 2. For an unknown name the window
    // still opens, on the tab it had.
    const int i = kv::getframebyname(frameName, ctx_.defs.fm);
    if (i > 0 && i <= tabs_->count()) tabs_->setCurrentIndex(i - 1);
}

void ParamsTabStrip::UpdateGlobalUnits(int units_value) {
    static const char* const units[] = {"m", "cm", "mm", "ft", "in"};
    // Codes run from 1 to 5, so 4 gives "ft"; any other code leaves the units as they are.
    if (units_value >= 1 && units_value <= 5) setCurUnits(units[units_value - 1]);
}

void ParamsTabStrip::setCurUnits(const std::string& units) {
    units_ = units;
    lblCurUnits_->setText(kv::fromAnsi(units));
}

// Goes through closeEvent, so before app_closing is set this hides the editor and keeps its tabs.
void ParamsTabStrip::unload() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close(); else close();
}

void ParamsTabStrip::closeEvent(QCloseEvent* e) {
    // Until the program ends, closing only hides the editor.
    if (!ctx_.shell.app_closing) {
        // Refusing the event keeps the widget and its loaded pages alive for the next showing.
        e->ignore();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->hide(); else hide();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace kv::shell
