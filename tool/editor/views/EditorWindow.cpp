// The parameter editor window: its fixed controls and their layout, the
// load, showing and closing, the page change of the tabs, the transfer
// buttons, auto-refresh and Find Parameter.
#include "views/EditorWindow.h"

#include "views/EditorParts.h"
#include "views/FindParam.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "views/ViewSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include "Windows1252.h"
#include "AutoRefresh.h"
#include "DefinitionCache.h"
#include "ErrorReporter.h"
#include "PageRules.h"
#include "PageTransfer.h"
#include "ParamCommit.h"
#include "ProgramDirectory.h"
#include "ScriptReader.h"
#include "UserInteraction.h"
#include <LogCategories.h>

namespace kv::editor {

using namespace view_support;

// Drives the parameter editor from construction to closing. The constructor makes the parts and
// every fixed control, all usable but without pages; load() then fills the definitions, adds one
// tab and page container for each entry of fm, and shows the first page. After that a tab click
// goes through tabProps_Click(), which tears down the run-time controls and builds those of the
// new page, while flags.cur_tab tells which page is on display. The parts, the timer and the
// transfer objects work on the same Definitions and EditorFlags, held by reference in the context,
// so both must outlive the window.
frmParams::frmParams(Context context, QWidget* parent) : QWidget(parent), ctx_(std::move(context)) {
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setFont(arialFont(9.75));
    fixed_ = DesignLayout();
    PageLayoutOptions layoutOptions;
    layoutOptions.product_display_name = ctx_.product_display_name;
    layoutOptions.showThisFrame = ctx_.showThisFrame;
    // The parts must exist before any widget is made: pages(), values(), keys() and globalIndex(),
    // called further down, all dereference parts_.
    parts_ = std::make_unique<EditorParts>(
        *this, ctx_.defs, ctx_.flags, ctx_.host, ctx_.ui, ctx_.link, ctx_.product_help_file,
        ParamCommit::Context{ctx_.defs, ctx_.flags, ctx_.host, ctx_.ui, ctx_.link, ctx_.transducerIni, programDir()},
        std::move(layoutOptions));

    // The widgets are made in the order of the window's design: it is their
    // stacking and focus order.
    tabBody_ = new QFrame(this);
    tabBody_->setObjectName(QStringLiteral("tabPropsClientArea"));
    tabBody_->setFrameShape(QFrame::StyledPanel);
    tabBody_->setFrameShadow(QFrame::Raised);

    tabProps_ = new QTabBar(this);
    tabProps_->setObjectName(QStringLiteral("tabProps"));
    tabProps_->setExpanding(false);
    tabProps_->setUsesScrollButtons(true);
    tabProps_->setDrawBase(false);
    // Qt emits this signal for changes made by program too. Code that moves the tab without
    // wanting a page change has to block the strip's signals first.
    connect(tabProps_, &QTabBar::currentChanged, this, [this](int) { tabProps_Click(); });

    pages().createWidgets(tabBody_);

    createButtons();

    globalIndex().createWidgets();
    values().createWidgets();

    label1_ = new QLabel(QStringLiteral("Units"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->hide();
    notAvailable1_ = new QLabel(QStringLiteral("This Feature is Not Available"), this);
    notAvailable1_->setObjectName(QStringLiteral("NotAvailableLabel1"));
    notAvailable2_ = new QLabel(QStringLiteral("It is NOT enabled as a option"), this);
    notAvailable2_->setObjectName(QStringLiteral("NotAvailableLabel2"));
    for (QLabel* l : {notAvailable1_, notAvailable2_}) {
        l->setFont(arialFont(9.75, true));
        setTextColour(l, QPalette::Highlight);
        l->hide();
    }

    // The strip, the page widgets and the Global Index controls all exist by now, which the focus
    // watch and both layout calls below rely on.
    keys().watchTabs(tabProps_);
    globalIndex().layOutGlobalIndex();
    layOutWindow();

    // The callback lets a refresh ask, at the time it needs it, which point and mark the page
    // shows for a parameter.
    autoRefresh_ = std::make_unique<AutoRefresh>(ctx_.defs, ctx_.flags, ctx_.host, ctx_.link,
                                                 [this](int idyna) { return values().shownPointMark(idyna); });
    pageTransfer_ = std::make_unique<PageTransfer>(PageTransfer::Services{
        ctx_.defs, ctx_.flags, ctx_.host, ctx_.ui, ctx_.link, ctx_.updateProgress, ctx_.enableAll});
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName(QStringLiteral("RefreshTimer"));
    // Only the interval is set here. The timer stays stopped until setRefreshTimerEnabled(true).
    refreshTimer_->setInterval(kRefreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { RefreshTimer_Timer(); });
}

// The transfer, help and close buttons, disabled until the link enables them.
void frmParams::createButtons() {
    auto makeButton = [this](const char* name, const char* caption, const char* tip) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(tip));
        b->setFont(arialFont(9));
        b->setAutoDefault(false);
        return b;
    };
    cmdRefreshAll_ = makeButton("cmdRefreshAll", "Get All",
                                "Upload all params from instrument (will take many seconds), to refresh all pages (tabs).");
    cmdRefreshPage_ = makeButton("cmdRefreshPage", "Get Page",
                                 "Upload from the instrument, to refresh the parameters on this page (tab).");
    cmdHelp_ = makeButton("cmdHelp", "Help", "Get Help on using the tabbed Parameter dialog.");
    cmdCancel_ = makeButton("cmdCancel", "Close", "Close this form");
    cmdSend_ = makeButton("cmdSend", "Send Page", "Download the parameters on this page (tab), to the instrument.");
    cmdSendAll_ = makeButton("cmdSendAll", "Send All", "Download the parameters on all pages (tabs), to the instrument.");
    // Enabled by the link while on-line and idle.
    cmdRefreshAll_->setEnabled(false);
    cmdRefreshPage_->setEnabled(false);
    cmdSend_->setEnabled(false);
    cmdSendAll_->setEnabled(false);
    // Hidden as well as disabled: setToolEnabled() changes only the enabled state, so enabling
    // these two does not bring them into view.
    cmdSend_->hide();
    cmdSendAll_->hide();
    setGetAllHighlight(true);  // the design look until the load clears it
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdRefreshAll_, &QPushButton::clicked, this, [this] { cmdRefreshAll_Click(); });
    connect(cmdRefreshPage_, &QPushButton::clicked, this, [this] { cmdRefreshPage_Click(); });
    connect(cmdSend_, &QPushButton::clicked, this, [this] { cmdSend_Click(); });
    connect(cmdSendAll_, &QPushButton::clicked, this, [this] { cmdSendAll_Click(); });
    connect(cmdHelp_, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
}

// The accessors hand out references into parts_, valid for as long as the window lives. They are
// const because they leave the window itself unchanged, yet the part returned can be modified.
PageControls& frmParams::controls() const { return parts_->controls; }
PageBuilder& frmParams::pages() const { return parts_->pages; }
ValueDisplay& frmParams::values() const { return parts_->values; }
FocusAndKeys& frmParams::keys() const { return parts_->keys; }
GlobalIndexPanel& frmParams::globalIndex() const { return parts_->globalIndex; }
PicturesPanel& frmParams::pictures() const { return parts_->pictures; }
ParamCommit& frmParams::commit() const { return parts_->commit; }

// As a child widget the dialog would otherwise be deleted by QWidget's destructor, which runs
// after the members of this class, parts_ among them, are gone. Deleting a null pointer is
// harmless when the dialog was never opened.
frmParams::~frmParams() {
    // The dialog refers to this window: it goes first.
    delete findParam_;
    findParam_ = nullptr;
}

// Switching off takes the button colour from the application's palette instead of a saved one, so
// the plain look follows the current style.
void frmParams::setGetAllHighlight(bool on) {
    QPalette pal = cmdRefreshAll_->palette();
    if (on) pal.setColor(QPalette::Button, QColor(255, 0, 0));
    else pal.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    cmdRefreshAll_->setPalette(pal);
    // The background is filled only while highlighted, so that the red shows behind the button as
    // well.
    cmdRefreshAll_->setAutoFillBackground(on);
    QFont f = cmdRefreshAll_->font();
    f.setBold(on);
    cmdRefreshAll_->setFont(f);
}

void frmParams::showNotAvailable(bool on) {
    notAvailable1_->setVisible(on);
    notAvailable2_->setVisible(on);
}

void frmParams::setToolEnabled(const std::string& name, bool on) {
    // button() also knows Help, Close and the Global Index buttons. This test keeps the link from
    // disabling those by name.
    if (name != "cmdRefreshAll" && name != "cmdRefreshPage" && name != "cmdSend" && name != "cmdSendAll") return;
    if (QPushButton* b = button(name)) b->setEnabled(on);
}

void frmParams::setTabsEnabled(bool on) { tabProps_->setEnabled(on); }

// ---------------------------------------------------------------------------
// Page and whole-set transfers

void frmParams::RefreshSendPage(bool bdirection, int point_request) {
    // Gives the transfer the point and mark chosen on the page for one parameter, in that order. A
    // 0 means the parameter has no such list on the page or its index is not valid.
    auto shown = [this](int idyna) -> std::pair<int, int> {
        if (!ctx_.defs.dc.valid(idyna)) return {0, 0};
        const DynaControl& d = ctx_.defs.dc[idyna];
        auto number = [this](QComboBox* list) {
            if (!list) return 0;
            int16_t v = 0;
            // The list's text is converted rather than its row, so "12" gives 12 whatever its
            // position. Text that is no 16-bit integer counts as 1, the first point or mark, while
            // a missing list gives 0.
            return ToInteger16(toAnsi(list->currentText()), ctx_.defs.decsep, v) == IntegerConversion::Ok ? int(v)
                                                                                                           : 1;
        };
        return {d.cmbPoint > 0 ? number(controls().cmbPoint(d.cmbPoint)) : 0,
                d.cmbMark > 0 ? number(controls().cmbMark(d.cmbMark)) : 0};
    };
    pageTransfer_->RefreshSendPage(bdirection, pages().pageParameters(), shown, point_request);
}

void frmParams::cmdRefreshAll_Click() {
    // Any answer but Yes leaves everything as it was. Without a link, Yes has no effect either.
    if (ctx_.ui.message(kGetAllQuestion, kWarningTitle, MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes) return;
    if (ctx_.link) ctx_.link->UploadAllParams();
}

void frmParams::cmdRefreshPage_Click() {
    // Tested here although a second transfer is refused later on anyway: going on would reach
    // setNoSend(false) below and lift the block while the first transfer still needs it.
    if (pageTransfer_->running()) {
        ctx_.host.UpdateStatusMsg(PageTransfer::kBusy);
        return;
    }
    // Sending stays blocked from before the page is read until the call returns, so that values
    // arriving in the controls are not sent back.
    if (ctx_.link) ctx_.link->setNoSend(true);
    ctx_.flags.getpage_focus_pending = true;
    RefreshSendPage(false, 0);
    if (ctx_.link) ctx_.link->setNoSend(false);
}

void frmParams::cmdSend_Click() { RefreshSendPage(true, 0); }

void frmParams::cmdSendAll_Click() {
    if (ctx_.sendAll) ctx_.sendAll();
}

// Unknown names give null, so callers must test the result. The last two buttons belong to the
// Global Index part and are asked from it on each call.
QPushButton* frmParams::button(const std::string& name) const {
    if (name == "cmdRefreshAll") return cmdRefreshAll_;
    if (name == "cmdRefreshPage") return cmdRefreshPage_;
    if (name == "cmdHelp") return cmdHelp_;
    if (name == "cmdCancel") return cmdCancel_;
    if (name == "cmdSend") return cmdSend_;
    if (name == "cmdSendAll") return cmdSendAll_;
    if (name == "cmdNext") return globalIndex().cmdNext();
    if (name == "cmdPrevious") return globalIndex().cmdPrevious();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Layout of the fixed controls

void frmParams::layOutWindow() {
    EditorMetrics m;
    // An empty strip may report no height. 24 pixels then stand in, so that the body does not
    // slide under the tabs.
    m.tabBarHeight = tabProps_->sizeHint().height() > 0 ? tabProps_->sizeHint().height() : 24;
    // Three tabs of 80 pixels give 240, and 244 with the edges. With no tabs the width stays 0,
    // and no edge is added.
    for (int i = 0; i < tabProps_->count(); ++i) m.tabsWidth += tabProps_->tabRect(i).width();
    if (m.tabsWidth > 0) m.tabsWidth += 4;  // the strip's own edges
    m.frameWidth = tabBody_->frameWidth();
    // In a workspace the window fits its room as far as its pages allow, and
    // follows the room when the workspace changes size.
    room_ = workspaceRoom();
    // Outside a workspace the room is a default QSize, whose width and height are -1. The tests
    // for values above 0 below then skip the scroll bar correction.
    m.maxWidth = room_.width();
    m.maxHeight = room_.height();
    geometry_ = LayOutEditor(fixed_, m, pages().needs());
    // In a room of 800 by 600, a layout 700 high needs the vertical scroll bar. If that is 17
    // wide, the second pass runs with a width of 783. There is no third pass, even if the narrower
    // layout comes out taller.
    if (m.maxHeight > 0 && geometry_.height > m.maxHeight && m.maxWidth > 0) {
        // Taller than the room: the workspace's scroll bar takes its width.
        m.maxWidth -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        geometry_ = LayOutEditor(fixed_, m, pages().needs());
    }
    const EditorGeometry& g = geometry_;
    tabProps_->setGeometry(pixels(g.tabBar));
    tabBody_->setGeometry(pixels(g.body));
    pages().frameTemplate()->setGeometry(pixels(fixed_.frameTemplate));
    // Page containers are numbered from 1 and all get the same rectangle; they lie on top of one
    // another.
    for (int i = 1; i <= pages().frameCount(); ++i) pages().frame(i)->setGeometry(pixels(g.page));
    cmdRefreshAll_->setGeometry(pixels(g.cmdRefreshAll));
    cmdRefreshPage_->setGeometry(pixels(g.cmdRefreshPage));
    cmdHelp_->setGeometry(pixels(g.cmdHelp));
    cmdCancel_->setGeometry(pixels(g.cmdCancel));
    cmdSend_->setGeometry(pixels(g.cmdSend));
    cmdSendAll_->setGeometry(pixels(g.cmdSendAll));
    values().lblCurUnits()->setGeometry(pixels(g.lblCurUnits));
    label1_->setGeometry(pixels(g.label1));
    // The coordinates are those of this window, so a notice that has been given another parent is
    // left where it is. adjustSize() afterwards keeps the position and fits the size to the text.
    // The same holds for the second notice.
    if (notAvailable1_->parentWidget() == this) {
        notAvailable1_->setGeometry(pixels(g.notAvailable1));
        notAvailable1_->adjustSize();
    }
    if (notAvailable2_->parentWidget() == this) {
        notAvailable2_->setGeometry(pixels(g.notAvailable2));
        notAvailable2_->adjustSize();
    }
    // The size is fixed, so the user cannot resize the window; each change of size has to come
    // through this method.
    setFixedSize(g.width, g.height);
    globalIndex().placeGlobalIndex();
}

QSize frmParams::workspaceRoom() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) return {};
    // Only one workspace is watched at a time. Moving to another one takes the filter off the old
    // area first, and workspace_, being a QPointer, reads null if that area was destroyed
    // meanwhile.
    if (workspace_ != area) {
        if (workspace_) workspace_->removeEventFilter(this);
        workspace_ = area;
        area->installEventFilter(this);
    }
    // The child window's frame (title bar and borders) takes its share.
    QMargins margins = sub->contentsMargins();
    // With an inside width of 1000 and margins of 4 on both sides, 992 remain for the window. A
    // workspace smaller than the frame gives 0, not a negative size.
    if (sub->layout()) margins += sub->layout()->contentsMargins();
    const QRect inside = area->contentsRect();
    return {std::max(0, inside.width() - margins.left() - margins.right()),
            std::max(0, inside.height() - margins.top() - margins.bottom())};
}

// The shrunk layout replaces fixed_, and nothing here returns to DesignLayout(). load() therefore
// calls this before the pages are built, so that they are made for the small layout.
void frmParams::ShrinkForm() {
    fixed_ = ShrinkLayout(fixed_);
    layOutWindow();
}

bool frmParams::eventFilter(QObject* watched, QEvent* event) {
    // Resizes before the end of load() are ignored, as the pages are not complete. Comparing with
    // room_ avoids a new layout when the usable room is unchanged. The result is always false, so
    // the workspace still handles its own resize.
    if (watched == workspace_ && event->type() == QEvent::Resize && loaded_ && workspaceRoom() != room_) layOutWindow();
    return false;
}

// ---------------------------------------------------------------------------
// Tabs

int frmParams::tabIndex() const { return tabProps_->currentIndex() + 1; }

// Reads the name stored as tab data, not the visible text, because this string is used to look up
// the page. A tab number out of range gives an empty string.
std::string frmParams::tabCaption(int i) const {
    if (i < 1 || i > tabProps_->count()) return {};
    return tabProps_->tabData(i - 1).toByteArray().toStdString();
}

// Selecting the tab that is already current does nothing. Otherwise the signal is blocked and the
// click handler called directly, so that the page change runs exactly once.
void frmParams::selectTab(int i) {
    if (i < 1 || i > tabProps_->count() || tabProps_->currentIndex() == i - 1) return;
    {
        QSignalBlocker block(tabProps_);
        tabProps_->setCurrentIndex(i - 1);
    }
    tabProps_Click();
}

void frmParams::ShowFrame(const std::string& FrameName) {
    showEditor();
    const int i = getframebyname(FrameName, ctx_.defs.fm);
    // An unknown name leaves the selected tab alone, but the window has been shown by then.
    if (i > 0) selectTab(i);
}

void frmParams::tabProps_Click() {
    const int s = tabIndex();
    auto& f = ctx_.flags;
    // At this point the strip already shows the new tab while cur_tab still names the page on
    // display. Equal numbers mean there is nothing to change, which also ends the nested call made
    // when a refusal sets the tab back.
    if (s == f.cur_tab || s < 1) return;
    const std::string current = ctx_.defs.fm.valid(f.cur_tab) ? ctx_.defs.fm[f.cur_tab].name : std::string();
    if (ctx_.host.paramXfrInProgress()) {
        // With page 2 on display and tab 5 clicked, this selects tab 2 again. The nested
        // tabProps_Click() then finds 2 equal to cur_tab and returns, so the page is not rebuilt.
        ShowFrame(current);
        ctx_.host.UpdateStatusMsg(kTransferBusy);
        return;
    }
    // Checked after the transfer, so that no commit starts while a value is still on its way.
    if (f.edit_pending) {
        ShowFrame(current);
        ctx_.host.UpdateStatusMsg(kParameterChanged);
        // The strip is back on the old page before the commit runs, since the typed value belongs
        // to a control of that page. The page change is not resumed afterwards: the user has to
        // choose the tab again.
        keys().TxtValue_LostFocus(f.focus_index);
        return;
    }
    // Must be read before the old page's controls are unloaded and the Global Index frame is set
    // up anew.
    f.remembered_index = globalIndex().rememberedIndex();
    showNotAvailable(false);
    // Stays true until the Global Index frame is done, so that code reacting to control changes
    // can tell the build from the user's input.
    f.building_page = true;
    pages().UnloadDynaControls();
    pages().ResetControlIndexes();
    pages().CreateDynaFrame(tabCaption(s));
    // params_changed suppresses the initial focus for one page change and is used up by it.
    // Otherwise the focus goes to the first value: kind 1 is a text box, kind 2 a list, and other
    // kinds get no focus.
    if (f.params_changed) f.params_changed = false;
    else if (f.first_value_kind == 1) values().focusValueControl(kTxtValue, 1);
    else if (f.first_value_kind == 2) values().focusValueControl(kCmbValue, 1);
    globalIndex().SetGlobalIndexFrame();
    f.building_page = false;
    if (ctx_.afterPageChange) ctx_.afterPageChange();
}

// Unlike a tab click, this rebuilds even when the tab has not changed, and does not test for a
// running transfer or a pending edit. Callers have to choose a suitable moment.
void frmParams::tabProps_Update() {
    auto& f = ctx_.flags;
    f.building_page = true;
    pages().UnloadDynaControls();
    pages().ResetControlIndexes();
    if (!editorVisible()) {
        // Show the window on "Basic Setup" without a page change of its own:
        // the page is built once, below.
        showEditor();
        const int i = getframebyname("Basic Setup", ctx_.defs.fm);
        if (i > 0) {
            QSignalBlocker block(tabProps_);
            tabProps_->setCurrentIndex(i - 1);
        }
    }
    pages().CreateDynaFrame(tabCaption(tabIndex()));
    // While the quick start flag is set, the focus is left where it is.
    if (!ctx_.host.windowFlag(kQuickStartFlag)) {
        if (f.first_value_kind == 1) values().focusValueControl(kTxtValue, 1);
        else if (f.first_value_kind == 2) values().focusValueControl(kCmbValue, 1);
    }
    globalIndex().SetGlobalIndexFrame();
    f.building_page = false;
}

// ---------------------------------------------------------------------------
// Load, show, hide, unload

std::filesystem::path frmParams::programDir() const {
    return ctx_.programDir.empty() ? programDirectory() : ctx_.programDir;
}

// Used on the successful path and on the failing ones. On failure it runs before the message box,
// so that the splash is gone when the user has to answer.
void frmParams::unloadSplash() {
    if (ctx_.splash.unload) ctx_.splash.unload();
}

bool frmParams::readDefinitions(const std::string& path) {
    source_ = Source::None;
    cacheWritten_ = false;
    ScriptIniIndex ownIni;
    // The window's own reader lives only for this call. The cast gives both branches the type
    // IniReader&, so the choice binds a reference and copies nothing.
    IniReader& ini = ctx_.ini ? *ctx_.ini : static_cast<IniReader&>(ownIni);
    if (BINFileExists(path)) {
        std::string why;
        // A cache that cannot be read is no error for the user: the reason is logged, source_
        // stays None and the script is read instead.
        if (LoadBinFile(GetBINFileName(path), ctx_.defs, &why)) source_ = Source::Cache;
        else ErrorReporter::log(kv::lcEditor(), "Definition cache ignored, reading the script: " + why);
    }
    if (source_ != Source::None) return true;
    // The progress is passed on if either of its callbacks is set; with neither, the loader gets
    // null.
    const bool haveProgress = ctx_.splash.progress.setRange || ctx_.splash.progress.SetProgres;
    if (!NLoadConfigFile(ini, path, ctx_.defs, haveProgress ? &ctx_.splash.progress : nullptr)) {
        unloadSplash();
        const std::string why = ScriptLoadFailure(path);
        ErrorReporter::log(kv::lcDefinitions(), why);
        ctx_.ui.message(std::string(kNoDefinitions) + "\n\n" + why, kProgramTitle, MsgButtons::Ok);
        return false;
    }
    source_ = Source::Script;
    // Only a script load comes this far. Pictures and labels are read into the definitions before
    // load() writes the cache from them.
    ReadScriptPictures(ini, path, ctx_.defs);
    ReadScriptLabels(ini, path, ctx_.defs);
    return true;
}

void frmParams::buildPages() {
    // A script that lists parameters it does not define (one cut short,
    // say) loads, but not silently.
    if (const std::string lacking = UndefinedDefinitionsWarning(ctx_.defs, ctx_.cfg_file_name); !lacking.empty()) {
        ErrorReporter::log(kv::lcDefinitions(), lacking);
        ctx_.host.UpdateStatusMsg(lacking);
    }

    // No control has the focus yet; an index from an earlier page would point at a control that
    // does not exist.
    ctx_.flags.focus_index = 0;
    for (int i = 1; i <= ctx_.defs.fm.size(); ++i) pages().AddFrame(ctx_.defs.fm[i]);
    // This first pass gives the page containers their rectangles before pictures and labels are
    // put on them. The pass at the end repeats it with the measured needs of the pages.
    layOutWindow();
    pictures().DisplayPictures();
    pictures().DisplayLabels();
    // The window takes the size its pages need.
    pages().measurePages();
    layOutWindow();
}

void frmParams::showFirstPage() {
    if (pages().frameCount() >= 1) {
        pages().frame(1)->hide();
        // cur_tab is set by hand and the strip's signal blocked, because the page is built
        // directly below. Going through tabProps_Click() would build it a second time.
        ctx_.flags.cur_tab = 1;
        {
            QSignalBlocker block(tabProps_);
            tabProps_->setCurrentIndex(0);
        }
        pages().CreateDynaFrame(ctx_.defs.fm[1].name);
    }
    // Also runs for a model without pages, so the Global Index frame is set up in either case.
    globalIndex().SetGlobalIndexFrame();
}

bool frmParams::load() {
    try {
        {
            // Removing the current tab makes Qt select another and emit currentChanged, which
            // would start page changes in the middle of the load.
            QSignalBlocker block(tabProps_);
            while (tabProps_->count() > 0) tabProps_->removeTab(0);
        }
        if (NeedsShrink(ctx_.defs.decsep.screen_height)) ShrinkForm();
        if (ctx_.splash.showWarning) ctx_.splash.showWarning();

        const std::string path = (programDir() / ctx_.cfg_file_name).string();
        if (!readDefinitions(path)) return false;
        buildPages();
        if (source_ == Source::Script) {
            std::string why;
            // A failed write is logged and the load goes on, since the definitions are already in
            // memory. After a load from the cache nothing is written and cacheWritten_ stays
            // false.
            cacheWritten_ = SaveBinFile(path, ctx_.defs, &why);
            if (!cacheWritten_) ErrorReporter::log(kv::lcEditor(), "Definition cache not written: " + why);
        }

        showFirstPage();
        ctx_.host.setMainCaption(ctx_.host.appTitle() + " - " + ctx_.defs.product_name);
        unloadSplash();
        setGetAllHighlight(false);
        if (ctx_.link) ctx_.link->setGetallWarned(false);
        ctx_.host.setWindowFlag(kEditorLoadedFlag, true);
        // Set last: from here on eventFilter() lets the window follow its workspace. A load that
        // fails earlier leaves it false.
        loaded_ = true;
        return true;
    } catch (const std::exception& e) {
        // Exceptions derived from std::exception end here as a message and a false result, so the
        // caller sees them like missing definitions.
        ErrorReporter::log(kv::lcEditor(), std::string("Parameter editor load failed: ") + e.what());
        unloadSplash();
        ctx_.ui.message(kNoResources, kProgramTitle, MsgButtons::Ok);
        return false;
    }
}

void frmParams::showEditor() {
    // The sub-window and the window inside it have separate hidden states, so both are shown.
    // Showing just one could leave an empty frame or nothing at all.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->show();
        sub->raise();
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    }
    show();
    raise();
}

void frmParams::hideEditor() {
    // Inside a workspace the frame is hidden rather than the content, or an empty child window
    // would stay behind.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->hide();
    else hide();
}

bool frmParams::editorVisible() const {
    // isHidden() reports only an explicit hide. Unlike isVisible(), it does not count the editor
    // as hidden merely because the main window around it is.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return !sub->isHidden() && !isHidden();
    return !isHidden();
}

// Either close ends up in closeEvent(), which accepts only when appClosing() is true. The host
// must report that before this call, or the editor is merely hidden.
void frmParams::unload() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

void frmParams::closeEvent(QCloseEvent* event) {
    if (!ctx_.host.appClosing()) {
        // Until the program ends the editor only hides: pages, values and
        // the selected tab stay as they are.
        event->ignore();
        hideEditor();
        return;
    }
    event->accept();
}

void frmParams::cmdCancel_Click() {
    // The Close button clears the auto boxes of all parameters before hiding. Closing by the
    // window's own frame goes through closeEvent() instead, which leaves them as they are.
    for (auto& d : ctx_.defs.dc) values().setAutoBox(d.chkAuto, false);
    hideEditor();
}

void frmParams::cmdHelp_Click() { ctx_.host.showHelpContext(kHelpContext); }


// ---------------------------------------------------------------------------
// Auto-refresh and Find Parameter

void frmParams::setRefreshTimerEnabled(bool on) {
    // Starting a running QTimer begins its interval again. Without the isActive() test, enabling
    // it every 500 ms would keep a 700 ms timer from ever firing.
    if (on && !refreshTimer_->isActive()) refreshTimer_->start();
    else if (!on && refreshTimer_->isActive()) refreshTimer_->stop();
}

void frmParams::RefreshTimer_Timer() { autoRefresh_->tick(); }

void frmParams::showFindParameter() {
    // Made on first use and kept until the window's destructor. The dialog must therefore not
    // delete itself on closing, as findParam_ is a plain pointer and would be left dangling.
    if (!findParam_) findParam_ = new frmFindParam(*this, this);
    findParam_->show();
    // For a dialog that is already open but covered, show() alone changes nothing; these calls
    // bring it to the front and give it the focus.
    findParam_->raise();
    findParam_->activateWindow();
}

} // namespace kv::editor
