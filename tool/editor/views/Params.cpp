// The parameter editor window: its controls, value hooks and link; the
// load, showing and closing; the transfer buttons; validation, units,
// auto-refresh and Find Parameter.
#include "views/Params.h"
#include "views/ParamsSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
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
#include "views/FindParam.h"
#include "PageTransfer.h"
#include "ParamCommit.h"
#include "UnitsConversion.h"
#include "Validation.h"
#include "ValueEntry.h"
#include "ErrorReporter.h"
#include <LogCategories.h>
#include "ProgramDirectory.h"
#include "UserInteraction.h"
#include "DefinitionCache.h"
#include "ScriptReader.h"

namespace kv::editor {

using namespace params_detail;

// Builds the parameter editor window and ties its widgets to the code that does the work. The
// constructor creates the fixed widgets, the measuring probes and the helper objects; load, called
// afterwards, reads the definitions, builds the page containers and shows the first page. Clicks
// then go through small handlers to PageTransfer, AutoRefresh, ParamCommit or the link, which the
// window supplies with what its lists show. The definitions and flags are held in ctx_ by
// reference and shared with those helpers. The link may be null, so it is tested before each use
// here.
frmParams::frmParams(Context context, QWidget* parent) : QWidget(parent), ctx_(std::move(context)) {
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setFont(arialFont(9.75));
    for (auto& v : controls_) v.assign(1, nullptr);  // element 0: the design template, never bound
    pbPicture_.assign(1, nullptr);
    lbLabel_.assign(1, nullptr);

    tabBody_ = new QFrame(this);
    tabBody_->setObjectName(QStringLiteral("tabPropsClientArea"));
    tabBody_->setFrameShape(QFrame::StyledPanel);
    tabBody_->setFrameShadow(QFrame::Raised);

    tabProps_ = new QTabBar(this);
    tabProps_->setObjectName(QStringLiteral("tabProps"));
    tabProps_->setExpanding(false);
    tabProps_->setUsesScrollButtons(true);
    tabProps_->setDrawBase(false);
    // currentChanged also fires when the program changes or removes tabs, so code that does this
    // without wanting a page change has to block the signals, as load does.
    connect(tabProps_, &QTabBar::currentChanged, this, [this](int) { tabProps_Click(); });
    // A press on a tab whose focus change was refused by a commit changes no page.
    tabProps_->installEventFilter(this);

    // Frame1(0): the template of the page containers; kept out of sight.
    auto* templ = new QWidget(this);
    templ->setObjectName(QStringLiteral("Frame1_0"));
    templ->setToolTip(QStringLiteral("Click on a tab, to select a group of parameters."));
    templ->hide();
    // The template takes element 0, so page n is frames_[n] and the page count is the size less
    // one.
    frames_.assign(1, templ);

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
    // Hidden as well as disabled; setToolEnabled changes only the enabled state, not the
    // visibility.
    cmdSend_->hide();
    cmdSendAll_->hide();
    setGetAllHighlight(true);  // the design look until the load clears it
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdRefreshAll_, &QPushButton::clicked, this, [this] { cmdRefreshAll_Click(); });
    connect(cmdRefreshPage_, &QPushButton::clicked, this, [this] { cmdRefreshPage_Click(); });
    connect(cmdSend_, &QPushButton::clicked, this, [this] { cmdSend_Click(); });
    connect(cmdSendAll_, &QPushButton::clicked, this, [this] { cmdSendAll_Click(); });
    connect(cmdHelp_, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });

    // The Global Index frame.
    fGlobalIndex_ = new QFrame(this);
    fGlobalIndex_->setObjectName(QStringLiteral("fGlobalIndex"));
    fGlobalIndex_->setAutoFillBackground(true);
    fGlobalIndex_->setFont(templateFont());
    lblCaption_ = new QLabel(QStringLiteral("Global Index"), fGlobalIndex_);
    lblCaption_->setObjectName(QStringLiteral("lblCaption"));
    lblCaption_->setGeometry(pixels(kGlobalCaption));
    cmbGlobal_ = new QComboBox(fGlobalIndex_);
    cmbGlobal_->setObjectName(QStringLiteral("cmbGlobal"));
    cmbGlobal_->setEditable(true);
    cmbGlobal_->setInsertPolicy(QComboBox::NoInsert);
    cmbGlobal_->setToolTip(QStringLiteral("Select index"));
    cmbGlobal_->setGeometry(pixels(kGlobalList));
    // Each entry carries its number as item data: position 0 holds index 1, position 9 holds index
    // 10.
    for (int n = 1; n <= 10; ++n) cmbGlobal_->addItem(QString::number(n), n);
    cmbGlobal_->installEventFilter(this);
    // activated and textEdited report only what the user does, so an entry or text set by the
    // program does not run these handlers by itself.
    connect(cmbGlobal_, &QComboBox::activated, this, [this](int) { cmbGlobal_Click(); });
    connect(cmbGlobal_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { cmbGlobal_Change(); });
    cmdNext_ = new QPushButton(fGlobalIndex_);
    cmdNext_->setObjectName(QStringLiteral("cmdNext"));
    cmdNext_->setToolTip(QStringLiteral("Increment index"));
    cmdNext_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    cmdNext_->setIconSize(QSize(8, 8));
    cmdNext_->setGeometry(pixels(kGlobalNext));
    cmdNext_->setAutoDefault(false);
    cmdPrevious_ = new QPushButton(fGlobalIndex_);
    cmdPrevious_->setObjectName(QStringLiteral("cmdPrevious"));
    cmdPrevious_->setToolTip(QStringLiteral("Decrement index"));
    cmdPrevious_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    cmdPrevious_->setIconSize(QSize(8, 8));
    cmdPrevious_->setGeometry(pixels(kGlobalPrevious));
    cmdPrevious_->setAutoDefault(false);
    connect(cmdNext_, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdPrevious_, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    chkRememberIndex_ = new QCheckBox(QStringLiteral("Memory"), fGlobalIndex_);
    chkRememberIndex_->setObjectName(QStringLiteral("chkRememberIndex"));
    chkRememberIndex_->setToolTip(QStringLiteral("Check to maintain index to next tab selection"));
    chkRememberIndex_->setGeometry(pixels(kGlobalMemory));

    lblCurUnits_ = new QLabel(this);
    lblCurUnits_->setObjectName(QStringLiteral("lblCurUnits"));
    lblCurUnits_->setFont(arialFont(9.75, true));
    lblCurUnits_->setToolTip(QStringLiteral("Units currently in effect for all parameters."));
    setTextColour(lblCurUnits_, QPalette::Highlight);
    lblCurUnits_->hide();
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

    probeLabel_ = std::make_unique<QLabel>();
    probeCheck_ = std::make_unique<QCheckBox>();
    probeList_ = std::make_unique<QComboBox>();
    probeOption_ = std::make_unique<QComboBox>();
    // An editable list can have a different edit field from a plain one, so the option lists need
    // a probe of their own.
    probeOption_->setEditable(true);
    probeBox_ = std::make_unique<QLineEdit>();
    for (QWidget* w : {static_cast<QWidget*>(probeLabel_.get()), static_cast<QWidget*>(probeCheck_.get()),
                       static_cast<QWidget*>(probeList_.get()), static_cast<QWidget*>(probeOption_.get()),
                       static_cast<QWidget*>(probeBox_.get())}) {
        w->setFont(templateFont());
        // Qt normally polishes a widget when it is first shown. These are never shown, so without
        // this call they could be measured before the style has been applied to them.
        w->ensurePolished();
    }

    fixed_ = DesignLayout();
    layOutGlobalIndex();
    layOutWindow();

    commit_ = std::make_unique<ParamCommit>(*this);
    autoRefresh_ = std::make_unique<AutoRefresh>(ctx_.defs, ctx_.flags, ctx_.host, ctx_.link,
                                                 [this](int idyna) { return shownPointMark(idyna); });
    pageTransfer_ = std::make_unique<PageTransfer>(PageTransfer::Services{
        ctx_.defs, ctx_.flags, ctx_.host, ctx_.ui, ctx_.link, ctx_.updateProgress, ctx_.enableAll});
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName(QStringLiteral("RefreshTimer"));
    refreshTimer_->setInterval(kRefreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { RefreshTimer_Timer(); });
    // Set before a value box exists, because applyEntryFormat makes a box read-only while the
    // lost-focus hook is unset.
    hooks_ = defaultValueHooks();
}

// ~QWidget would delete the dialog as a child only after the members of this class are gone.
// Deleting it here lets it go while they still exist, and also takes it off the child list, so it
// is not deleted twice.
frmParams::~frmParams() {
    // The dialog refers to this window: it goes first.
    delete findParam_;
    findParam_ = nullptr;
}

// The hooks capture this window and must not be called after it is gone. afterPageChange stays
// unset, and the byUser argument of an option choice is ignored.
frmParams::ValueHooks frmParams::defaultValueHooks() {
    ValueHooks h;
    h.optionChosen = [this](int index, int idyna, bool) { commit_->OptionChosen(index, idyna); };
    h.txtValueLostFocus = [this](int index) { TxtValue_LostFocus(index); };
    h.txtValueKeyPress = [this](int index, int& key) { return txtValue_KeyPress(index, key); };
    return h;
}

void frmParams::setValueHooks(ValueHooks hooks) {
    hooks_ = std::move(hooks);
    // Boxes already on the page took their read-only state from the old hooks, so it is worked out
    // again for each. Element 0 is never bound and is skipped.
    for (std::size_t n = 1; n < controls_[kTxtValue].size(); ++n)
        if (auto* t = txtValue(static_cast<int>(n))) applyEntryFormat(t, static_cast<int>(n));
}

// Auto-refresh and page transfer received the link when they were constructed, so a change has to
// be passed on to both as well as stored in ctx_.
void frmParams::setLink(EditorLink* link) {
    ctx_.link = link;
    autoRefresh_->setLink(link);
    pageTransfer_->setLink(link);
}

int frmParams::entryFormat(int number) const {
    const int i = FindDynaStruct(number, kTxtValue, ctx_.defs.dc);
    // -1 means that no parameter belongs to the box; applyEntryFormat then treats it as
    // unfiltered.
    return i > 0 ? ctx_.defs.dc[i].validation_type : -1;
}

void frmParams::applyEntryFormat(QLineEdit* t, int number) {
    const int format = entryFormat(number);
    // A read-only parameter stays so against Delete, cut, paste and drops;
    // a filtered one takes no text past its key filter.
    t->setReadOnly(!hooks_.txtValueLostFocus || format == 5);
    // Pasted or dropped text would get round the key filter. Format 3 therefore loses drops and
    // the context menu, while 9 or -1 keeps both.
    const bool filtered = format >= 0 && format <= 8;
    t->setAcceptDrops(!filtered);
    t->setContextMenuPolicy(filtered ? Qt::NoContextMenu : Qt::DefaultContextMenu);
}

// Gives the point and mark now shown for a parameter. A missing list, an unreadable number or an
// invalid parameter index counts as 1: a point list showing 4 and no mark list give {4, 1}.
std::pair<int, int> frmParams::shownPointMark(int idyna) const {
    if (!ctx_.defs.dc.valid(idyna)) return {1, 1};
    const DynaControl& d = ctx_.defs.dc[idyna];
    auto shown = [this](QComboBox* list) {
        if (!list) return 1;
        int16_t v = 0;
        return ToInteger16(toAnsi(list->currentText()), ctx_.defs.decsep, v) == IntegerConversion::Ok ? int(v) : 1;
    };
    return {d.cmbPoint > 0 ? shown(cmbPoint(d.cmbPoint)) : 1, d.cmbMark > 0 ? shown(cmbMark(d.cmbMark)) : 1};
}


void frmParams::setGetAllHighlight(bool on) {
    QPalette pal = cmdRefreshAll_->palette();
    // Switching off takes the button colour from the application palette rather than from a saved
    // copy, so calls may be repeated or come in any order.
    if (on) pal.setColor(QPalette::Button, QColor(255, 0, 0));
    else pal.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    cmdRefreshAll_->setPalette(pal);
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
    // button() also knows Help, Close and the index buttons; this list keeps them out of reach of
    // the link's enabling and disabling.
    if (name != "cmdRefreshAll" && name != "cmdRefreshPage" && name != "cmdSend" && name != "cmdSendAll") return;
    if (QPushButton* b = button(name)) b->setEnabled(on);
}

void frmParams::setTabsEnabled(bool on) { tabProps_->setEnabled(on); }

// ---------------------------------------------------------------------------
// Page and whole-set transfers

std::vector<int> frmParams::pageParameters() const {
    std::vector<int> out;
    const auto& fm = ctx_.defs.fm;
    // With no valid page on display the list stays empty.
    if (!fm.valid(ctx_.flags.cur_tab)) return out;
    // Parameters belong to a page by its name, not its number, and the ascending loop keeps them
    // in table order.
    const std::string& page = fm[ctx_.flags.cur_tab].name;
    for (int i = 1; i <= static_cast<int>(ctx_.defs.dc.size()); ++i)
        if (ctx_.defs.dc[i].tabname == page) out.push_back(i);
    return out;
}

bool frmParams::pageTransferRunning() const { return pageTransfer_->running(); }

void frmParams::RefreshSendPage(bool bdirection, int point_request) {
    // Differs from shownPointMark in that a missing list gives 0 instead of 1. A point list
    // showing 4 without a mark list is {4, 0} here; unreadable text still counts as 1.
    auto shown = [this](int idyna) -> std::pair<int, int> {
        if (!ctx_.defs.dc.valid(idyna)) return {0, 0};
        const DynaControl& d = ctx_.defs.dc[idyna];
        auto number = [this](QComboBox* list) {
            if (!list) return 0;
            int16_t v = 0;
            return ToInteger16(toAnsi(list->currentText()), ctx_.defs.decsep, v) == IntegerConversion::Ok ? int(v)
                                                                                                           : 1;
        };
        return {d.cmbPoint > 0 ? number(cmbPoint(d.cmbPoint)) : 0, d.cmbMark > 0 ? number(cmbMark(d.cmbMark)) : 0};
    };
    pageTransfer_->RefreshSendPage(bdirection, pageParameters(), shown, point_request);
}

void frmParams::cmdRefreshAll_Click() {
    // Any answer but Yes leaves the instrument alone. The question is asked even without a link,
    // in which case Yes does nothing.
    if (ctx_.ui.message(kGetAllQuestion, kWarningTitle, MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes) return;
    if (ctx_.link) ctx_.link->UploadAllParams();
}

void frmParams::cmdRefreshPage_Click() {
    // Tested before no_send and the focus flag are touched, so a refused click does not disturb
    // the transfer that is running.
    if (pageTransfer_->running()) {
        ctx_.host.UpdateStatusMsg(PageTransfer::kBusy);
        return;
    }
    // no_send is held for the length of the call and then cleared, not put back to an earlier
    // value.
    setNoSend(true);
    ctx_.flags.getpage_focus_pending = true;
    RefreshSendPage(false, 0);
    setNoSend(false);
}

void frmParams::cmdSend_Click() { RefreshSendPage(true, 0); }

void frmParams::cmdSendAll_Click() {
    if (ctx_.sendAll) ctx_.sendAll();
}

QPushButton* frmParams::button(const std::string& name) const {
    if (name == "cmdRefreshAll") return cmdRefreshAll_;
    if (name == "cmdRefreshPage") return cmdRefreshPage_;
    if (name == "cmdHelp") return cmdHelp_;
    if (name == "cmdCancel") return cmdCancel_;
    if (name == "cmdSend") return cmdSend_;
    if (name == "cmdSendAll") return cmdSendAll_;
    if (name == "cmdNext") return cmdNext_;
    if (name == "cmdPrevious") return cmdPrevious_;
    return nullptr;
}

void frmParams::setCurUnits(const std::string& units) {
    lblCurUnits_->setText(fromAnsi(units));
    // Every assignment runs the change handling, also one with the same text.
    lblCurUnits_Change();
}

std::string frmParams::curUnits() const { return toAnsi(lblCurUnits_->text()); }

// ---------------------------------------------------------------------------
// Load, show, hide, unload

std::filesystem::path frmParams::programDir() const {
    return ctx_.programDir.empty() ? programDirectory() : ctx_.programDir;
}

std::string frmParams::scriptPath() const { return (programDir() / ctx_.cfg_file_name).string(); }

// Runs in a fixed order: definitions, page containers, pictures and labels, measuring, window
// layout, cache, first page. Each step uses what the earlier ones left in ctx_.defs and in the
// widgets. Both failure returns have already shown their message.
bool frmParams::load() {
    // Called on each way out, and before the message box when the load fails.
    auto unloadSplash = [this] {
        if (ctx_.splash.unload) ctx_.splash.unload();
    };
    try {
        {
            // Removing tabs changes the current one; unblocked, that would run the page change
            // while the pages are being replaced.
            QSignalBlocker block(tabProps_);
            while (tabProps_->count() > 0) tabProps_->removeTab(0);
        }
        if (NeedsShrink(ctx_.defs.decsep.screen_height)) ShrinkForm();
        if (ctx_.splash.showWarning) ctx_.splash.showWarning();

        const std::string path = scriptPath();
        source_ = Source::None;
        cacheWritten_ = false;
        ScriptIniIndex ownIni;
        // The reader given in ctx_ wins; otherwise the local index serves and lasts until load
        // returns. The cast gives both branches the same type.
        IniReader& ini = ctx_.ini ? *ctx_.ini : static_cast<IniReader&>(ownIni);
        // A cache that cannot be read is not fatal: the reason is logged, source_ stays None and
        // the script is read instead.
        if (BINFileExists(path)) {
            std::string why;
            if (LoadBinFile(GetBINFileName(path), ctx_.defs, &why)) source_ = Source::Cache;
            else ErrorReporter::log(kv::lcEditor(), "Definition cache ignored, reading the script: " + why);
        }
        if (source_ == Source::None) {
            // One of the two callbacks is enough to pass the progress on; with neither set the
            // reader gets null.
            const bool haveProgress = ctx_.splash.progress.setRange || ctx_.splash.progress.SetProgres;
            if (!NLoadConfigFile(ini, path, ctx_.defs, haveProgress ? &ctx_.splash.progress : nullptr)) {
                unloadSplash();
                ctx_.ui.message(kNoDefinitions, kProgramTitle, MsgButtons::Ok);
                return false;
            }
            source_ = Source::Script;
            // Read separately only on the script path. After a cache load, the pictures and labels
            // are whatever LoadBinFile put into the definitions.
            ReadScriptPictures(ini, path, ctx_.defs);
            ReadScriptLabels(ini, path, ctx_.defs);
        }

        ctx_.flags.focus_index = 0;
        for (int i = 1; i <= ctx_.defs.fm.size(); ++i) AddFrame(ctx_.defs.fm[i]);
        layOutWindow();
        // Pictures and labels must exist before the pages are measured, because the fitting reads
        // their sizes and parents. The layout above runs without those needs, and the one after
        // the measuring takes them into account.
        DisplayPictures();
        DisplayLabels();
        // The window takes the size its pages need.
        measurePages();
        layOutWindow();
        // Only a load from the script writes the cache. A failed write is logged and the load goes
        // on, leaving cacheWritten_ false.
        if (source_ == Source::Script) {
            std::string why;
            cacheWritten_ = SaveBinFile(path, ctx_.defs, &why);
            if (!cacheWritten_) ErrorReporter::log(kv::lcEditor(), "Definition cache not written: " + why);
        }

        // Page numbers start at 1 and tab positions at 0, so page 1 is tab 0. The tab is selected
        // with signals blocked and the page built by a direct call, which keeps it from being
        // built twice. A model without pages skips all this.
        if (frameCount() >= 1) {
            frames_[1]->hide();
            ctx_.flags.cur_tab = 1;
            {
                QSignalBlocker block(tabProps_);
                tabProps_->setCurrentIndex(0);
            }
            CreateDynaFrame(ctx_.defs.fm[1].name);
        }
        SetGlobalIndexFrame();
        ctx_.host.setMainCaption(ctx_.host.appTitle() + " - " + ctx_.defs.product_name);
        unloadSplash();
        setGetAllHighlight(false);
        if (ctx_.link) ctx_.link->setGetallWarned(false);
        // Set last, so a load that fails does not report the editor as loaded.
        ctx_.host.setWindowFlag(kEditorLoadedFlag, true);
        loaded_ = true;
        return true;
    } catch (const std::exception& e) {
        // Whatever std::exception ended the load, the user sees the same message; its own text
        // goes only to the log.
        ErrorReporter::log(kv::lcEditor(), std::string("Parameter editor load failed: ") + e.what());
        unloadSplash();
        ctx_.ui.message(kNoResources, kProgramTitle, MsgButtons::Ok);
        return false;
    }
}

void frmParams::showEditor() {
    // Inside an MDI area the parent is the sub-window frame, which has to be shown, raised and
    // made active along with the window itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->show();
        sub->raise();
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    }
    show();
    raise();
}

void frmParams::hideEditor() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->hide();
    else hide();
}

// isHidden tells only whether a widget was itself hidden, so an editor in a main window that is
// not on screen still counts as visible. In an MDI area both the frame and the window must be
// unhidden.
bool frmParams::editorVisible() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return !sub->isHidden() && !isHidden();
    return !isHidden();
}

// Goes through closeEvent, also by way of the sub-window, which closes only if its widget agrees.
// The host must therefore report appClosing by now, or the editor merely hides.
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

// Unlike closing by the window frame, the Close button first clears the auto-refresh boxes of the
// parameters in the table.
void frmParams::cmdCancel_Click() {
    for (auto& d : ctx_.defs.dc) setAutoBox(d.chkAuto, false);
    hideEditor();
}

void frmParams::cmdHelp_Click() { ctx_.host.showHelpContext(kHelpContext); }


// ---------------------------------------------------------------------------
// Validation

bool frmParams::IsInvalidParamValue(int ctl_indx, int point, int mark, const std::string& Value,
                                     std::string& serrmsg) {
    IniReader& ini = ctx_.transducerIni ? *ctx_.transducerIni : libraryIniReader();
    // The callback reads the option shown for "P004" when the validation asks for it, and answers
    // an empty text if that parameter or its list is not there.
    ValidationContext vc{ctx_.defs, ini, programDir(), [this]() -> std::string {
                             const int p004 = getdynactlbyname("P004", ctx_.defs.dc);
                             QComboBox* list = p004 > 0 ? cmbValue(ctx_.defs.dc[p004].cmbValue) : nullptr;
                             return list ? toAnsi(list->currentText()) : std::string();
                         }};
    // The qualified name is needed: inside the class the plain name finds this member, which hides
    // the free function.
    return kv::editor::IsInvalidParamValue(vc, ctl_indx, point, mark, Value, serrmsg);
}

bool frmParams::GetMaxBlank(const std::string& stransdtype, double& max, double& blank, int units) {
    IniReader& ini = ctx_.transducerIni ? *ctx_.transducerIni : libraryIniReader();
    return kv::editor::GetMaxBlank(ini, (programDir() / kTransducerFile).string(), stransdtype, max, blank, units,
                                   ctx_.defs.decsep);
}

// ---------------------------------------------------------------------------
// Units

void frmParams::lblCurUnits_Change() {
    ctx_.flags.units_per_usec = UnitsPerUsec(curUnits(), ctx_.flags.units_per_usec);
}

void frmParams::setParamUnits(int idyna, const std::string& units) {
    if (!ctx_.defs.dc.valid(idyna)) return;
    // The table is changed even when the parameter's units label is not on the page. The label
    // follows only if it exists.
    DynaControl& d = ctx_.defs.dc[idyna];
    d.units = units;
    if (QLabel* l = lblUnits(d.lblUnits)) l->setText(fromAnsi(units));
}

void frmParams::UpdateGlobalUnits(int units_value) {
    const Definitions& defs = ctx_.defs;
    // The result may hold a caption, the invalid mark, both or neither. Without a caption the
    // units label keeps its text.
    const CaptionChoice c = UnitsCaptionFor(defs.product_type, defs.product_name, ctx_.flags.units_code, units_value);
    if (c.caption) setCurUnits(*c.caption);
    if (c.invalid) {
        ctx_.ui.beep();
        ctx_.ui.message(kUnitsInvalid, kProgramTitle, MsgButtons::Ok);
    }
    // Comes after the caption is set, so "P011" takes over the new units, or the old ones when no
    // caption was chosen.
    if (defs.product_type == "QMI") {
        const int p011 = getdynactlbyname("P011", defs.dc);
        if (p011 != 0) setParamUnits(p011, curUnits());
    }
}

void frmParams::UpdateQmiUnits() {
    const std::string inst = ctx_.link ? ctx_.link->instProductName() : std::string();
    // Without a link the plan is made with an empty instrument name. Planned parameters that the
    // loaded model lacks are skipped.
    for (const auto& [name, units] : QmiUnitsPlan(inst, ctx_.defs.product_name, curUnits())) {
        const int i = getdynactlbyname(name, ctx_.defs.dc);
        if (i != 0) setParamUnits(i, units);
    }
}

// ---------------------------------------------------------------------------
// Auto-refresh and Find Parameter

void frmParams::setRefreshTimerEnabled(bool on) {
    // Starting a running QTimer begins its interval again, so repeated enabling would put off the
    // next tick each time. The test leaves a running timer alone.
    if (on && !refreshTimer_->isActive()) refreshTimer_->start();
    else if (!on && refreshTimer_->isActive()) refreshTimer_->stop();
}

bool frmParams::refreshTimerEnabled() const { return refreshTimer_->isActive(); }

void frmParams::RefreshTimer_Timer() { autoRefresh_->tick(); }

void frmParams::showFindParameter() {
    // The dialog is created on first use and kept; later calls bring the same one to the front.
    if (!findParam_) findParam_ = new frmFindParam(*this, this);
    findParam_->show();
    findParam_->raise();
    findParam_->activateWindow();
}

} // namespace kv::editor
