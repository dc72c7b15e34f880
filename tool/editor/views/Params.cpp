#include "views/Params.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QLayout>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

#include "Ansi.h"
#include "AutoRefresh.h"
#include "views/FindParam.h"
#include "PageTransfer.h"
#include "ParamCommit.h"
#include "UnitsConversion.h"
#include "Validation.h"
#include "views/ValueBox.h"
#include "ValueEntry.h"
#include "ErrorReporter.h"
#include "ProgramDirectory.h"
#include "UserInteraction.h"
#include "DefinitionCache.h"
#include "ScriptReader.h"

namespace kv::editor {
namespace {

constexpr const char* kKindProperty = "kvKind";
constexpr const char* kNumberProperty = "kvNumber";
constexpr const char* kHelpProperty = "kvHelpContextId";
constexpr const char* kCaptionProperty = "kvCaption";
constexpr const char* kTagProperty = "tag";
constexpr const char* kInnerProperty = "kvInner";
constexpr int kQuickStartFlag = 9;
constexpr int kEditorLoadedFlag = 0;

QRect pixels(const TwipRect& r) {
    return QRect(twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width), twipsToPixels(r.height));
}

QRect pixels(const FixedRect& r) {
    return QRect(twipsToPixels(r.left), twipsToPixels(r.top), twipsToPixels(r.width), twipsToPixels(r.height));
}

// The Global Index frame's design inside: caption, list with its two
// buttons, memory box.
const TwipRect kGlobalCaption{60, 60, 1155, 255};
const TwipRect kGlobalList{30, 300, 765, 315};
const TwipRect kGlobalNext{810, 270, 255, 180};
const TwipRect kGlobalPrevious{810, 480, 255, 165};
const TwipRect kGlobalMemory{30, 700, 1005, 300};

// Page-control font of the design templates (8.25 points).
QFont templateFont() {
    QFont f = QApplication::font();
    f.setPointSizeF(8.25);
    return f;
}

QFont arialFont(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A tab caption as text: "&" is a mnemonic marker for QTabBar.
QString tabText(const std::string& name) {
    QString t = fromAnsi(name);
    t.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return t;
}

// Windows system colour index -> the palette role that plays its part.
bool systemColourRole(int index, QPalette::ColorRole& role) {
    static const QPalette::ColorRole roles[] = {
        QPalette::Button,          // 0 scroll bar
        QPalette::Window,          // 1 desktop
        QPalette::Highlight,       // 2 active caption
        QPalette::Mid,             // 3 inactive caption
        QPalette::Window,          // 4 menu
        QPalette::Base,            // 5 window
        QPalette::Shadow,          // 6 window frame
        QPalette::WindowText,      // 7 menu text
        QPalette::Text,            // 8 window text
        QPalette::HighlightedText, // 9 caption text
        QPalette::Window,          // 10 active border
        QPalette::Window,          // 11 inactive border
        QPalette::Dark,            // 12 application workspace
        QPalette::Highlight,       // 13 highlight
        QPalette::HighlightedText, // 14 highlighted text
        QPalette::Button,          // 15 button face
        QPalette::Dark,            // 16 button shadow
        QPalette::PlaceholderText, // 17 grey text
        QPalette::ButtonText,      // 18 button text
        QPalette::WindowText,      // 19 inactive caption text
        QPalette::Light,           // 20 button highlight
        QPalette::Shadow,          // 21 3-D dark shadow
        QPalette::Midlight,        // 22 3-D light
        QPalette::ToolTipText,     // 23 tooltip text
        QPalette::ToolTipBase,     // 24 tooltip background
    };
    if (index < 0 || index >= static_cast<int>(std::size(roles))) return false;
    role = roles[index];
    return true;
}

void setTextColour(QWidget* w, QPalette::ColorRole from) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, pal.color(from));
    w->setPalette(pal);
}

} // namespace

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
    connect(tabProps_, &QTabBar::currentChanged, this, [this](int) { tabProps_Click(); });

    // Frame1(0): the template of the page containers; kept out of sight.
    auto* templ = new QWidget(this);
    templ->setObjectName(QStringLiteral("Frame1_0"));
    templ->setToolTip(QStringLiteral("Click on a tab, to select a group of parameters."));
    templ->hide();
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
    for (int n = 1; n <= 10; ++n) cmbGlobal_->addItem(QString::number(n), n);
    cmbGlobal_->installEventFilter(this);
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
    probeOption_->setEditable(true);
    for (QWidget* w : {static_cast<QWidget*>(probeLabel_.get()), static_cast<QWidget*>(probeCheck_.get()),
                       static_cast<QWidget*>(probeList_.get()), static_cast<QWidget*>(probeOption_.get())}) {
        w->setFont(templateFont());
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
    hooks_ = defaultValueHooks();
}

frmParams::~frmParams() {
    // The dialog refers to this window: it goes first.
    delete findParam_;
    findParam_ = nullptr;
}

frmParams::ValueHooks frmParams::defaultValueHooks() {
    ValueHooks h;
    h.optionChosen = [this](int index, int idyna, bool) { commit_->OptionChosen(index, idyna); };
    h.txtValueLostFocus = [this](int index) { TxtValue_LostFocus(index); };
    h.txtValueKeyPress = [this](int index, int& key) { return txtValue_KeyPress(index, key); };
    return h;
}

void frmParams::setValueHooks(ValueHooks hooks) {
    hooks_ = std::move(hooks);
    for (std::size_t n = 1; n < controls_[kTxtValue].size(); ++n)
        if (auto* t = txtValue(static_cast<int>(n))) applyEntryFormat(t, static_cast<int>(n));
}

void frmParams::setLink(EditorLink* link) {
    ctx_.link = link;
    autoRefresh_->setLink(link);
    pageTransfer_->setLink(link);
}

int frmParams::entryFormat(int number) const {
    const int i = FindDynaStruct(number, kTxtValue, ctx_.defs.dc);
    return i > 0 ? ctx_.defs.dc[i].validation_type : -1;
}

void frmParams::applyEntryFormat(QLineEdit* t, int number) {
    const int format = entryFormat(number);
    // A read-only parameter stays so against Delete, cut, paste and drops;
    // a filtered one takes no text past its key filter.
    t->setReadOnly(!hooks_.txtValueLostFocus || format == 5);
    const bool filtered = format >= 0 && format <= 8;
    t->setAcceptDrops(!filtered);
    t->setContextMenuPolicy(filtered ? Qt::NoContextMenu : Qt::DefaultContextMenu);
}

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

// ---------------------------------------------------------------------------
// Fixed controls

void frmParams::layOutWindow() {
    EditorMetrics m;
    m.tabBarHeight = tabProps_->sizeHint().height() > 0 ? tabProps_->sizeHint().height() : 24;
    for (int i = 0; i < tabProps_->count(); ++i) m.tabsWidth += tabProps_->tabRect(i).width();
    if (m.tabsWidth > 0) m.tabsWidth += 4;  // the strip's own edges
    m.frameWidth = tabBody_->frameWidth();
    // In a workspace the window fits its room as far as its pages allow, and
    // follows the room when the workspace changes size.
    room_ = workspaceRoom();
    m.maxWidth = room_.width();
    m.maxHeight = room_.height();
    geometry_ = LayOutEditor(fixed_, m, needs_);
    if (m.maxHeight > 0 && geometry_.height > m.maxHeight && m.maxWidth > 0) {
        // Taller than the room: the workspace's scroll bar takes its width.
        m.maxWidth -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        geometry_ = LayOutEditor(fixed_, m, needs_);
    }
    const EditorGeometry& g = geometry_;
    auto rect = [](const PixelRect& r) { return QRect(r.left, r.top, r.width, r.height); };
    tabProps_->setGeometry(rect(g.tabBar));
    tabBody_->setGeometry(rect(g.body));
    frames_[0]->setGeometry(pixels(fixed_.frameTemplate));
    for (std::size_t i = 1; i < frames_.size(); ++i) frames_[i]->setGeometry(rect(g.page));
    cmdRefreshAll_->setGeometry(rect(g.cmdRefreshAll));
    cmdRefreshPage_->setGeometry(rect(g.cmdRefreshPage));
    cmdHelp_->setGeometry(rect(g.cmdHelp));
    cmdCancel_->setGeometry(rect(g.cmdCancel));
    cmdSend_->setGeometry(rect(g.cmdSend));
    cmdSendAll_->setGeometry(rect(g.cmdSendAll));
    lblCurUnits_->setGeometry(rect(g.lblCurUnits));
    label1_->setGeometry(rect(g.label1));
    if (notAvailable1_->parentWidget() == this) {
        notAvailable1_->setGeometry(rect(g.notAvailable1));
        notAvailable1_->adjustSize();
    }
    if (notAvailable2_->parentWidget() == this) {
        notAvailable2_->setGeometry(rect(g.notAvailable2));
        notAvailable2_->adjustSize();
    }
    setFixedSize(g.width, g.height);
    placeGlobalIndex();
}

QSize frmParams::workspaceRoom() const {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) return {};
    if (workspace_ != area) {
        auto* self = const_cast<frmParams*>(this);
        if (self->workspace_) self->workspace_->removeEventFilter(self);
        self->workspace_ = area;
        area->installEventFilter(self);
    }
    // The child window's frame (title bar and borders) takes its share.
    QMargins margins = sub->contentsMargins();
    if (sub->layout()) margins += sub->layout()->contentsMargins();
    const QRect inside = area->contentsRect();
    return {std::max(0, inside.width() - margins.left() - margins.right()),
            std::max(0, inside.height() - margins.top() - margins.bottom())};
}

void frmParams::ShrinkForm() {
    fixed_ = ShrinkLayout(fixed_);
    layOutWindow();
}

// ---------------------------------------------------------------------------
// Pages fitted to their texts

int frmParams::contentsWidth(const ControlSpec& spec) const {
    auto listWidth = [](QComboBox* probe, const std::vector<ListEntry>& items) {
        const QFontMetrics fm(probe->font());
        int widest = 0;
        for (const auto& e : items) widest = std::max(widest, fm.horizontalAdvance(fromAnsi(e.text)));
        if (widest == 0) return 0;
        // The list's frame and arrow around its text field.
        QStyleOptionComboBox opt;
        opt.initFrom(probe);
        opt.editable = probe->isEditable();
        opt.frame = true;
        opt.rect = QRect(0, 0, 200, 21);
        const QRect field = probe->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, probe);
        return widest + (opt.rect.width() - field.width());
    };
    switch (spec.kind) {
    case kLblDescription:
    case kLblUnits:
        if (spec.caption.empty()) return 0;
        probeLabel_->setText(fromAnsi(spec.caption));
        return probeLabel_->minimumSizeHint().width();
    case kChkAuto: return probeCheck_->minimumSizeHint().width();
    case kCmbPoint:
    case kCmbMark: return listWidth(probeList_.get(), spec.items);
    case kCmbValue: return listWidth(probeOption_.get(), spec.items);
    default: return 0;
    }
}

std::vector<FitItem> frmParams::fitItems(int page, const PageLayout& layout, std::vector<QWidget*>& statics) const {
    std::vector<FitItem> items;
    for (const ControlSpec& spec : layout.controls)
        items.push_back({spec.rect, contentsWidth(spec), 0, spec.kind == kLblDescription || spec.kind == kLblUnits});
    statics.clear();
    QWidget* container = frame(page);
    if (!container) return items;
    const auto& defs = ctx_.defs;
    for (int i = 1; i < static_cast<int>(pbPicture_.size()) && i <= defs.pictures.size(); ++i) {
        QLabel* box = pbPicture_[i];
        if (!box || box->parentWidget() != container) continue;
        const PICTUREINFO& p = defs.pictures[i];
        // A picture box takes its picture's own size.
        items.push_back({TwipRect{p.left, p.top, 0, 0}, box->width(), box->height(), false});
        statics.push_back(box);
    }
    for (int i = 1; i < static_cast<int>(lbLabel_.size()) && i <= defs.labels.size(); ++i) {
        QLabel* l = lbLabel_[i];
        if (!l || l->parentWidget() != container) continue;
        const LABELINFO& info = defs.labels[i];
        const TwipRect design{info.left, info.top, info.width, info.height};
        // Its text wraps within its design width, downwards as far as needed.
        items.push_back({design, 0, l->heightForWidth(twipsToPixels(info.width)), false});
        statics.push_back(l);
    }
    return items;
}

std::vector<PixelRect> frmParams::fitPage(int page, const PageLayout& layout) {
    std::vector<QWidget*> statics;
    std::vector<PixelRect> rects = FitPage(fitItems(page, layout, statics));
    // The page's pictures and labels go where the fitted page puts them.
    for (std::size_t k = 0; k < statics.size(); ++k) {
        const PixelRect& r = rects[layout.controls.size() + k];
        statics[k]->setGeometry(r.left, r.top, r.width, r.height);
    }
    return rects;
}

PageNeeds frmParams::pageNeeds(int page, std::vector<PixelRect> rects) const {
    PageNeeds n;
    n.content = std::move(rects);
    if (ctx_.defs.fm.valid(page)) {
        const GlobalIndexPlan plan = PlanGlobalIndex(ctx_.defs.fm[page], false, 1);
        if (plan.visible) {
            const QSize size = globalIndexSize(fromAnsi(plan.caption));
            n.globalWidth = size.width();
            n.globalHeight = size.height();
        }
    }
    return n;
}

void frmParams::measurePages() {
    needs_.assign(frames_.size(), PageNeeds{});
    PageLayoutOptions options;
    options.product_display_name = ctx_.product_display_name;
    options.showThisFrame = ctx_.showThisFrame;
    for (int p = 1; p < static_cast<int>(frames_.size()) && ctx_.defs.fm.valid(p); ++p) {
        const PageLayout layout = LayoutPage(ctx_.defs, ctx_.defs.fm[p].name, options);
        std::vector<PixelRect> rects = fitPage(p, layout);
        needs_[static_cast<std::size_t>(p)] = pageNeeds(p, std::move(rects));
    }
}

void frmParams::setGetAllHighlight(bool on) {
    QPalette pal = cmdRefreshAll_->palette();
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
    if (name != "cmdRefreshAll" && name != "cmdRefreshPage" && name != "cmdSend" && name != "cmdSendAll") return;
    if (QPushButton* b = button(name)) b->setEnabled(on);
}

void frmParams::setTabsEnabled(bool on) { tabProps_->setEnabled(on); }

// ---------------------------------------------------------------------------
// Page and whole-set transfers

std::vector<int> frmParams::pageParameters() const {
    std::vector<int> out;
    const auto& fm = ctx_.defs.fm;
    if (!fm.valid(ctx_.flags.cur_tab)) return out;
    const std::string& page = fm[ctx_.flags.cur_tab].name;
    for (int i = 1; i <= static_cast<int>(ctx_.defs.dc.size()); ++i)
        if (ctx_.defs.dc[i].tabname == page) out.push_back(i);
    return out;
}

bool frmParams::pageTransferRunning() const { return pageTransfer_->running(); }

void frmParams::RefreshSendPage(bool bdirection, int point_request) {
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
    if (ctx_.ui.message(kGetAllQuestion, kWarningTitle, MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes) return;
    if (ctx_.link) ctx_.link->UploadAllParams();
}

void frmParams::cmdRefreshPage_Click() {
    if (pageTransfer_->running()) {
        ctx_.host.UpdateStatusMsg(PageTransfer::kBusy);
        return;
    }
    ctx_.flags.no_send = true;
    ctx_.flags.getpage_focus_pending = true;
    RefreshSendPage(false, 0);
    ctx_.flags.no_send = false;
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

bool frmParams::load() {
    auto unloadSplash = [this] {
        if (ctx_.splash.unload) ctx_.splash.unload();
    };
    try {
        {
            QSignalBlocker block(tabProps_);
            while (tabProps_->count() > 0) tabProps_->removeTab(0);
        }
        if (NeedsShrink(ctx_.defs.decsep.screen_height)) ShrinkForm();
        if (ctx_.splash.showWarning) ctx_.splash.showWarning();

        const std::string path = scriptPath();
        source_ = Source::None;
        cacheWritten_ = false;
        ScriptIniIndex ownIni;
        IniReader& ini = ctx_.ini ? *ctx_.ini : static_cast<IniReader&>(ownIni);
        if (BINFileExists(path)) {
            std::string why;
            if (LoadBinFile(GetBINFileName(path), ctx_.defs, &why)) source_ = Source::Cache;
            else ErrorReporter::log("Definition cache ignored, reading the script: " + why);
        }
        if (source_ == Source::None) {
            const bool haveProgress = ctx_.splash.progress.setRange || ctx_.splash.progress.SetProgres;
            if (!NLoadConfigFile(ini, path, ctx_.defs, haveProgress ? &ctx_.splash.progress : nullptr)) {
                unloadSplash();
                ctx_.ui.message(kNoDefinitions, kProgramTitle, MsgButtons::Ok);
                return false;
            }
            source_ = Source::Script;
            ReadScriptPictures(ini, path, ctx_.defs);
            ReadScriptLabels(ini, path, ctx_.defs);
        }

        ctx_.flags.focus_index = 0;
        for (int i = 1; i <= ctx_.defs.fm.size(); ++i) AddFrame(ctx_.defs.fm[i]);
        layOutWindow();
        DisplayPictures();
        DisplayLabels();
        // The window takes the size its pages need.
        measurePages();
        layOutWindow();
        if (source_ == Source::Script) {
            std::string why;
            cacheWritten_ = SaveBinFile(path, ctx_.defs, &why);
            if (!cacheWritten_) ErrorReporter::log("Definition cache not written: " + why);
        }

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
        ctx_.flags.getall_warned = false;
        ctx_.host.setWindowFlag(kEditorLoadedFlag, true);
        loaded_ = true;
        return true;
    } catch (const std::exception& e) {
        ErrorReporter::log(std::string("Parameter editor load failed: ") + e.what());
        unloadSplash();
        ctx_.ui.message(kNoResources, kProgramTitle, MsgButtons::Ok);
        return false;
    }
}

void frmParams::showEditor() {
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

bool frmParams::editorVisible() const {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return !sub->isHidden() && !isHidden();
    return !isHidden();
}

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
    for (auto& d : ctx_.defs.dc) setAutoBox(d.chkAuto, false);
    hideEditor();
}

void frmParams::cmdHelp_Click() { ctx_.host.showHelpContext(kHelpContext); }

// ---------------------------------------------------------------------------
// Pages

void frmParams::AddFrame(const FRAME& page) {
    // The page containers lie in the tab strip's client area.
    auto* container = new QWidget(tabBody_);
    container->setGeometry(geometry_.page.left, geometry_.page.top, geometry_.page.width, geometry_.page.height);
    container->setObjectName(QStringLiteral("Frame1_%1").arg(frames_.size()));
    container->setProperty(kCaptionProperty, QByteArray::fromStdString(page.name));
    container->setFont(templateFont());
    container->hide();
    frames_.push_back(container);
    QSignalBlocker block(tabProps_);
    const int t = tabProps_->addTab(tabText(page.name));
    tabProps_->setTabData(t, QByteArray::fromStdString(page.name));
}

QWidget* frmParams::frame(int i) const {
    return i >= 1 && i < static_cast<int>(frames_.size()) ? frames_[i] : nullptr;
}

int frmParams::tabIndex() const { return tabProps_->currentIndex() + 1; }

std::string frmParams::tabCaption(int i) const {
    if (i < 1 || i > tabProps_->count()) return {};
    return tabProps_->tabData(i - 1).toByteArray().toStdString();
}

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
    if (i > 0) selectTab(i);
}

void frmParams::tabProps_Click() {
    const int s = tabIndex();
    auto& f = ctx_.flags;
    if (s == f.cur_tab || s < 1) return;
    const std::string current = ctx_.defs.fm.valid(f.cur_tab) ? ctx_.defs.fm[f.cur_tab].name : std::string();
    if (ctx_.host.paramXfrInProgress()) {
        ShowFrame(current);
        ctx_.host.UpdateStatusMsg(kTransferBusy);
        return;
    }
    if (f.edit_pending) {
        ShowFrame(current);
        ctx_.host.UpdateStatusMsg(kParameterChanged);
        if (hooks_.txtValueLostFocus) hooks_.txtValueLostFocus(f.focus_index);
        return;
    }
    f.remembered_index = RememberedIndexFromText(toAnsi(cmbGlobal_->currentText()));
    showNotAvailable(false);
    f.building_page = true;
    UnloadDynaControls();
    ResetControlIndexes();
    CreateDynaFrame(tabCaption(s));
    if (f.params_changed) f.params_changed = false;
    else if (f.first_value_kind == 1) focusValueControl(kTxtValue, 1);
    else if (f.first_value_kind == 2) focusValueControl(kCmbValue, 1);
    SetGlobalIndexFrame();
    f.building_page = false;
    if (hooks_.afterPageChange) hooks_.afterPageChange();
}

void frmParams::tabProps_Update() {
    auto& f = ctx_.flags;
    f.building_page = true;
    UnloadDynaControls();
    ResetControlIndexes();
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
    CreateDynaFrame(tabCaption(tabIndex()));
    if (!ctx_.host.windowFlag(kQuickStartFlag)) {
        if (f.first_value_kind == 1) focusValueControl(kTxtValue, 1);
        else if (f.first_value_kind == 2) focusValueControl(kCmbValue, 1);
    }
    SetGlobalIndexFrame();
    f.building_page = false;
}

void frmParams::CreateDynaFrame(const std::string& sfrname) {
    auto& f = ctx_.flags;
    f.first_value_kind = 0;
    PageLayoutOptions options;
    options.product_display_name = ctx_.product_display_name;
    options.showThisFrame = ctx_.showThisFrame;
    layout_ = LayoutPage(ctx_.defs, sfrname, options);
    const int s = tabIndex();
    // The Global Index frame stands on the page on display, in front of it.
    if (QWidget* now = frame(s); now && fGlobalIndex_->parentWidget() != now) {
        fGlobalIndex_->setParent(now);
        fGlobalIndex_->hide();
    }
    // Where the controls go: their design places, fitted to their texts
    // together with the page's pictures and labels.
    const int page = getframebyname(sfrname, ctx_.defs.fm);
    std::vector<PixelRect> rects = fitPage(page, layout_);
    std::size_t next = 0;
    for (int i : layout_.params) {
        const int p = getframebyname(ctx_.defs.dc[i].tabname, ctx_.defs.fm);
        while (next < layout_.controls.size() && layout_.controls[next].param == i) {
            const std::size_t k = next++;
            const ControlSpec& spec = layout_.controls[k];
            if (p > 0) createControl(spec, frames_[p], rects[k]);
            if (spec.kind == kCmbValue && f.first_value_kind == 0) f.first_value_kind = 2;
            if (spec.kind == kTxtValue && f.first_value_kind == 0) f.first_value_kind = 1;
        }
        ShowPoint(i, 1);
    }
    pageRects_ = rects;
    if (page > 0 && page < static_cast<int>(needs_.size())) {
        // A page whose texts now need more room (other units) widens the window.
        const PageNeeds now = pageNeeds(page, std::move(rects));
        const PixelExtent had = ContentExtent(needs_[static_cast<std::size_t>(page)].content);
        const PixelExtent has = ContentExtent(now.content);
        needs_[static_cast<std::size_t>(page)] = now;
        if (has.right > had.right || has.bottom > had.bottom) layOutWindow();
    }
    if (QWidget* old = frame(f.cur_tab)) old->hide();
    if (QWidget* now = frame(s)) {
        now->show();
        now->raise();
    }
    f.cur_tab = static_cast<int16_t>(s);
}

QWidget* frmParams::createControl(const ControlSpec& spec, QWidget* container, const PixelRect& place) {
    QWidget* w = nullptr;
    const int number = spec.number;
    switch (spec.kind) {
    case kLblDescription:
    case kLblUnits: {
        auto* l = new QLabel(container);
        w = l;
        break;
    }
    case kChkAuto: {
        auto* c = new QCheckBox(container);
        connect(c, &QCheckBox::clicked, this, [this, number](bool) { chkAuto_Click(number); });
        w = c;
        break;
    }
    case kCmbPoint:
    case kCmbMark: {
        auto* c = new QComboBox(container);
        const int kind = spec.kind;
        connect(c, &QComboBox::activated, this, [this, kind, number](int) {
            if (kind == kCmbPoint) cmbPoint_Click(number);
            else cmbMark_Click(number);
        });
        w = c;
        break;
    }
    case kCmbValue: {
        auto* c = new QComboBox(container);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        connect(c, &QComboBox::activated, this, [this, number](int) { cmbValue_Click(number, true); });
        w = c;
        break;
    }
    case kTxtValue: {
        auto* t = new QLineEdit(container);
        connect(t, &QLineEdit::textChanged, this, [this, number](const QString&) { txtValue_Change(number); });
        w = t;
        break;
    }
    default:
        return nullptr;
    }
    w->setObjectName(QStringLiteral("%1_%2")
                         .arg(QLatin1String(spec.kind == kLblDescription ? "lblDescription"
                                            : spec.kind == kChkAuto      ? "chkAuto"
                                            : spec.kind == kCmbPoint     ? "cmbPoint"
                                            : spec.kind == kCmbMark      ? "cmbMark"
                                            : spec.kind == kCmbValue     ? "cmbValue"
                                            : spec.kind == kTxtValue     ? "txtValue"
                                                                         : "lblUnits"))
                         .arg(number));
    w->setProperty(kKindProperty, spec.kind);
    w->setProperty(kNumberProperty, number);
    w->setProperty(kHelpProperty, spec.helpContextId);
    w->setFont(templateFont());
    w->hide();
    auto& array = controls_[spec.kind];
    if (static_cast<int>(array.size()) <= number) array.resize(number + 1, nullptr);
    array[number] = w;
    // The number goes into the record before the contents are set, so that
    // the handlers the contents run can find the parameter.
    SetControlNumber(ctx_.defs.dc[spec.param], spec.kind, static_cast<int16_t>(number));
    if (spec.kind == kTxtValue) applyEntryFormat(static_cast<QLineEdit*>(w), number);
    if (spec.kind == kCmbValue) {
        // Typing into an option list is refused; only its entries are chosen.
        QLineEdit* inner = static_cast<QComboBox*>(w)->lineEdit();
        inner->setReadOnly(true);
        inner->setAcceptDrops(false);
        inner->setProperty(kKindProperty, spec.kind);
        inner->setProperty(kNumberProperty, number);
        inner->setProperty(kInnerProperty, true);
        inner->installEventFilter(this);
    }

    w->setGeometry(place.left, place.top, place.width, place.height);
    if (!spec.tooltip.empty()) w->setToolTip(fromAnsi(spec.tooltip));
    w->installEventFilter(this);
    switch (spec.kind) {
    case kLblDescription:
    case kLblUnits:
        static_cast<QLabel*>(w)->setText(fromAnsi(spec.caption));
        w->show();
        w->lower();  // labels lie beneath the other controls
        break;
    case kChkAuto:
        w->show();
        setAutoBox(number, spec.checked);
        break;
    case kCmbPoint:
    case kCmbMark: {
        auto* c = static_cast<QComboBox*>(w);
        {
            QSignalBlocker block(c);
            for (const auto& e : spec.items) c->addItem(fromAnsi(e.text), e.data);
            c->setCurrentIndex(-1);
        }
        w->show();
        if (spec.selected >= 0) selectEntry(spec.kind, number, spec.selected);
        break;
    }
    case kCmbValue: {
        auto* c = static_cast<QComboBox*>(w);
        {
            QSignalBlocker block(c);
            for (const auto& e : spec.items) c->addItem(fromAnsi(e.text), e.data);
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        }
        w->show();
        break;
    }
    default:
        w->show();
        break;
    }
    return w;
}

void frmParams::UnloadDynaControls() {
    tearingDown_ = true;
    pageFocus_ = nullptr;
    boxFocus_.forget();
    static const int order[] = {kChkAuto, kLblUnits, kLblDescription, kTxtValue, kCmbValue, kCmbMark, kCmbPoint};
    for (int kind : order) {
        auto& array = controls_[kind];
        while (array.size() > 1) {
            QWidget* w = array.back();
            array.pop_back();
            if (!w) continue;
            w->removeEventFilter(this);
            w->blockSignals(true);
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
    }
    layout_ = PageLayout{};
    tearingDown_ = false;
}

void frmParams::ResetControlIndexes() { kv::editor::ResetControlIndexes(ctx_.defs.dc); }

void frmParams::UpdateControls() {
    auto& defs = ctx_.defs;
    if (!defs.fm.valid(ctx_.flags.cur_tab)) return;
    const std::string& page = defs.fm[ctx_.flags.cur_tab].name;
    for (int i = 1; i <= defs.dc.size(); ++i) {
        const DynaControl& d = defs.dc[i];
        if (d.tabname != page) continue;
        if (d.type != 1 && d.type != 2) continue;
        const std::string& value = d.values.get(1, 1);
        if (d.type == 1) {
            showStoredText(d.txtValue, value);
        } else if (QComboBox* list = cmbValue(d.cmbValue)) {
            int16_t v = 0;
            const auto conv = ToInteger16(value, defs.decsep, v);
            if (conv == IntegerConversion::OutOfRange) {
                ErrorReporter::log("Option value of " + d.name + " lies outside the 16-bit range: " + value);
            } else if (conv == IntegerConversion::Ok) {
                std::vector<int> data;
                for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
                const int pos = FindEntryByData(data, v);
                if (pos >= 0) showStoredOption(d.cmbValue, pos);
            }
        }
        // Re-read: the handlers above may have rebuilt nothing, but stay safe.
        const DynaControl& again = defs.dc[i];
        if (again.nr_of_points > 1 && cmbPoint(again.cmbPoint)) selectEntry(kCmbPoint, again.cmbPoint, 0);
        if (again.nr_of_marks > 1 && cmbMark(again.cmbMark)) selectEntry(kCmbMark, again.cmbMark, 0);
    }
}

// ---------------------------------------------------------------------------
// Control access

QWidget* frmParams::control(int kind, int number) const {
    if (kind < 1 || kind > 7 || number < 1) return nullptr;
    const auto& array = controls_[kind];
    return number < static_cast<int>(array.size()) ? array[number] : nullptr;
}

int frmParams::controlCount(int kind) const {
    if (kind < 1 || kind > 7) return 0;
    return static_cast<int>(controls_[kind].size()) - 1;
}

QLineEdit* frmParams::txtValue(int n) const { return qobject_cast<QLineEdit*>(control(kTxtValue, n)); }
QComboBox* frmParams::cmbValue(int n) const { return qobject_cast<QComboBox*>(control(kCmbValue, n)); }
QComboBox* frmParams::cmbPoint(int n) const { return qobject_cast<QComboBox*>(control(kCmbPoint, n)); }
QComboBox* frmParams::cmbMark(int n) const { return qobject_cast<QComboBox*>(control(kCmbMark, n)); }
QCheckBox* frmParams::chkAuto(int n) const { return qobject_cast<QCheckBox*>(control(kChkAuto, n)); }
QLabel* frmParams::lblDescription(int n) const { return qobject_cast<QLabel*>(control(kLblDescription, n)); }
QLabel* frmParams::lblUnits(int n) const { return qobject_cast<QLabel*>(control(kLblUnits, n)); }

QComboBox* frmParams::combo(int kind, int number) const {
    if (kind != kCmbPoint && kind != kCmbMark && kind != kCmbValue) return nullptr;
    return qobject_cast<QComboBox*>(control(kind, number));
}

int frmParams::selectedData(QComboBox* list) const {
    if (!list || list->currentIndex() < 0) return 0;
    return list->itemData(list->currentIndex()).toInt();
}

std::optional<int> frmParams::selectedOptionValue(const std::string& paramName) const {
    const int i = getdynactlbyname(paramName, ctx_.defs.dc);
    if (i == 0) return std::nullopt;
    QComboBox* list = cmbValue(ctx_.defs.dc[i].cmbValue);
    if (!list || list->currentIndex() < 0) return std::nullopt;
    return list->itemData(list->currentIndex()).toInt();
}

void frmParams::selectEntry(int kind, int number, int position) {
    QComboBox* c = combo(kind, number);
    if (!c || position < 0 || position >= c->count()) return;
    // An option list that already shows that entry raises no click: a
    // redisplay never commits an unchanged value again.
    if (kind == kCmbValue && c->currentIndex() == position) return;
    {
        QSignalBlocker block(c);
        c->setCurrentIndex(position);
    }
    if (kind == kCmbPoint) cmbPoint_Click(number);
    else if (kind == kCmbMark) cmbMark_Click(number);
    else cmbValue_Click(number, false);
}

void frmParams::setListPosition(int number, int position) {
    if (position < 0) setOptionText(cmbValue(number), "");
    else selectEntry(kCmbValue, number, position);
}

void frmParams::setOptionText(QComboBox* list, const std::string& text) {
    if (!list) return;
    QSignalBlocker block(list);
    list->setCurrentIndex(-1);
    list->setEditText(fromAnsi(text));
}

void frmParams::showStoredText(int number, const std::string& stored) {
    QLineEdit* t = txtValue(number);
    if (!t) return;
    const std::string shown = BoxText(stored);
    t->setProperty(kTagProperty, fromAnsi(shown));
    setBoxText(number, shown);
}

void frmParams::setBoxText(int number, const std::string& text) {
    QLineEdit* t = txtValue(number);
    if (!t) return;
    showBoxText(t, fromAnsi(text));
}

void frmParams::showStoredOption(int number, int position) {
    QComboBox* list = cmbValue(number);
    if (!list) return;
    list->setProperty(kTagProperty, QString::number(position));
    if (position < 0) setOptionText(list, "");
    else selectEntry(kCmbValue, number, position);
}

void frmParams::setAutoBox(int number, bool checked) {
    QCheckBox* box = chkAuto(number);
    if (!box || box->isChecked() == checked) return;
    {
        QSignalBlocker block(box);
        box->setChecked(checked);
    }
    chkAuto_Click(number);
}

void frmParams::focusValueControl(int kind, int number) {
    if (QWidget* w = control(kind, number)) w->setFocus(Qt::OtherFocusReason);
}

void frmParams::bringToValueControl(int kind, int number) {
    QWidget* w = control(kind, number);
    if (!w) return;
    showEditor();
    // A window that is not active shows no focus: the focus lands on the
    // control once the window is active again.
    window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    if (auto* t = qobject_cast<QLineEdit*>(w)) selectFromStart(t);
}

// ---------------------------------------------------------------------------
// Reply and point display

void frmParams::UpdateControl(int i, int point, int mark) {
    auto& defs = ctx_.defs;
    auto& f = ctx_.flags;
    if (!defs.dc.valid(i)) return;
    const DynaControl& d = defs.dc[i];
    ReplyCheckInput in;
    in.name = std::string(trimBlanks(d.name));
    in.nr_of_points = d.nr_of_points;
    in.nr_of_marks = d.nr_of_marks;
    QComboBox* pl = cmbPoint(d.cmbPoint);
    QComboBox* ml = cmbMark(d.cmbMark);
    in.hasPointList = pl != nullptr;
    in.shownPoint = selectedData(pl);
    in.hasMarkList = ml != nullptr;
    in.shownMark = selectedData(ml);
    in.tvt_update = f.tvt_update;
    in.tvt_point = f.tvt_point;
    in.tvt_breakpoint = f.tvt_breakpoint;
    in.keepalive_sent = ctx_.host.keepaliveSent();
    in.page_xfer_active = f.page_xfer_active;
    in.point = point;
    in.mark = mark;
    const ReplyVerdict v = JudgeReply(in);
    if (v.consumeTvt) f.tvt_update = false;
    f.change_rejected = false;
    if (v.rejected) {
        ctx_.ui.beep();
        ctx_.host.UpdateStatusMsg(kChangeNotAccepted);
        f.change_rejected = true;
    }
    if (v.clearKeepalive) ctx_.host.setKeepaliveSent(false);

    const std::string& value = d.values.get(v.expectedPoint, v.expectedMark);
    if (d.type == 1) {
        if (!f.change_rejected) {
            showStoredText(d.txtValue, value);
            if (in.name != "P450")
                if (QLabel* u = lblUnits(d.lblUnits)) u->setText(fromAnsi(d.units));
        }
    } else if (d.type == 2) {
        QComboBox* list = cmbValue(d.cmbValue);
        if (!list) return;
        std::vector<int> data;
        for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
        const OptionChoice c = ChooseOption(data, value, defs.decsep);
        if (c.kind == OptionChoice::Clear) {
            // No entry is selected, so no click follows: no flag is left set
            // to swallow the user's next choice.
            showStoredOption(d.cmbValue, -1);
        } else if (c.kind == OptionChoice::Select && !f.change_rejected) {
            f.ignore_value_click = true;
            showStoredOption(d.cmbValue, c.position);
            f.ignore_value_click = false;
        }
    }
}

void frmParams::ShowPoint(int idyna, int ipoint) {
    auto& defs = ctx_.defs;
    if (idyna < 1 || ipoint < 1 || !defs.dc.valid(idyna)) return;
    const DynaControl& d = defs.dc[idyna];
    if (d.nr_of_points <= 0) return;
    int p = 1;
    if (d.nr_of_points > 1) {
        QComboBox* pl = cmbPoint(d.cmbPoint);
        if (pl && pl->count() >= ipoint) selectEntry(kCmbPoint, d.cmbPoint, ipoint - 1);
        p = ipoint;
    }
    const std::string& value = defs.dc[idyna].values.get(p, 1);
    const DynaControl& now = defs.dc[idyna];
    if (now.type == 1) {
        showStoredText(now.txtValue, value);
    } else if (now.type == 2) {
        if (QComboBox* list = cmbValue(now.cmbValue)) {
            std::vector<int> data;
            for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
            const OptionChoice c = ChooseOption(data, value, defs.decsep);
            // Otherwise the list keeps its selection, which stays its committed value.
            showStoredOption(now.cmbValue, c.kind == OptionChoice::Select ? c.position : list->currentIndex());
        }
    }
}

bool frmParams::AutoFocus() {
    auto& f = ctx_.flags;
    if (!ctx_.host.online() || !ctx_.host.paramXfrInProgress()) return false;
    bool result = false;
    if (f.focus_kind == 2) {
        if (f.getpage_focus_pending) {
            f.getpage_focus_pending = false;
            f.focus_returning = true;
            result = true;
        } else {
            ctx_.host.UpdateStatusMsg(kBeingTransferred);
        }
        focusValueControl(kCmbValue, f.focus_index);
    } else if (f.focus_kind == 1) {
        if (f.enter_focus_pending) {
            f.enter_focus_pending = false;
            f.focus_returning = true;
            result = true;
        } else if (f.getpage_focus_pending) {
            f.getpage_focus_pending = false;
            f.focus_returning = true;
            result = true;
        } else {
            ctx_.host.UpdateStatusMsg(kBeingTransferred);
        }
        if (f.focus_index != 0) focusValueControl(kTxtValue, f.focus_index);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Point, mark and value lists

void frmParams::showTableValue(int idyna, int point, int mark) {
    auto& defs = ctx_.defs;
    auto& f = ctx_.flags;
    const bool wasNoSend = f.no_send;
    f.no_send = true;
    const DynaControl& d = defs.dc[idyna];
    const std::string& value = d.values.get(point, mark);
    if (d.type == 1) {
        showStoredText(d.txtValue, value);
    } else if (d.type == 2) {
        if (QComboBox* list = cmbValue(d.cmbValue)) {
            std::vector<int> data;
            for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
            const OptionChoice c = ChooseOption(data, value, defs.decsep);
            if (c.kind == OptionChoice::Select) {
                f.ignore_value_click = true;
                showStoredOption(d.cmbValue, c.position);
                f.ignore_value_click = false;
            } else if (c.kind == OptionChoice::Clear) {
                showStoredOption(d.cmbValue, -1);
            }
        }
    }
    // A page transfer that had set no_send keeps it.
    f.no_send = wasNoSend;
}

void frmParams::cmbPoint_Click(int Index) {
    if (Index == 0) return;
    const int idyna = FindDynaStruct(Index, kCmbPoint, ctx_.defs.dc);
    if (idyna < 1) return;
    const DynaControl& d = ctx_.defs.dc[idyna];
    int point = selectedData(cmbPoint(Index));
    if (point < 1) point = 1;
    const int mark = cmbMark(d.cmbMark) ? selectedData(cmbMark(d.cmbMark)) : 1;
    showTableValue(idyna, point, mark);
}

void frmParams::cmbMark_Click(int Index) {
    if (Index == 0) return;
    const int idyna = FindDynaStruct(Index, kCmbMark, ctx_.defs.dc);
    if (idyna < 1) return;
    const DynaControl& d = ctx_.defs.dc[idyna];
    const int mark = selectedData(cmbMark(Index));
    int point = cmbPoint(d.cmbPoint) ? selectedData(cmbPoint(d.cmbPoint)) : 1;
    if (point < 1) point = 1;
    showTableValue(idyna, point, mark);
}

void frmParams::cmbValue_Click(int Index, bool byUser) {
    auto& f = ctx_.flags;
    if (f.building_page || Index == 0) return;
    if (byUser) {
        // A choice of the user is always his, whatever a selection made by
        // program left behind.
        f.ignore_value_click = false;
    } else if (f.ignore_value_click) {
        f.ignore_value_click = false;
        return;
    }
    const int idyna = FindDynaStruct(Index, kCmbValue, ctx_.defs.dc);
    if (idyna < 1) return;
    if (hooks_.optionChosen) hooks_.optionChosen(Index, idyna, byUser);
}

void frmParams::chkAuto_Click(int Index) {
    if (Index == 0) return;
    const int idyna = FindDynaStruct(Index, kChkAuto, ctx_.defs.dc);
    QCheckBox* box = chkAuto(Index);
    if (idyna < 1 || !box) return;
    ctx_.defs.dc[idyna].autorefresh = box->isChecked() ? int16_t{-1} : int16_t{0};
}

// ---------------------------------------------------------------------------
// Global Index

void frmParams::SetGlobalIndexFrame() {
    fGlobalIndex_->hide();
    fGlobalIndex_->raise();
    const auto& defs = ctx_.defs;
    if (!defs.fm.valid(ctx_.flags.cur_tab)) return;
    const GlobalIndexPlan plan =
        PlanGlobalIndex(defs.fm[ctx_.flags.cur_tab], chkRememberIndex_->isChecked(), ctx_.flags.remembered_index);
    if (!plan.visible) return;
    {
        QSignalBlocker block(cmbGlobal_);
        cmbGlobal_->clear();
        for (int n = 1; n <= plan.entries; ++n) cmbGlobal_->addItem(QString::number(n), n);
        cmbGlobal_->setCurrentIndex(-1);
        cmbGlobal_->setEditText(QString());
    }
    lblCaption_->setText(fromAnsi(plan.caption));
    layOutGlobalIndex();
    placeGlobalIndex();
    fGlobalIndex_->show();
    if (plan.untickMemory) {
        chkRememberIndex_->setChecked(false);
        ctx_.host.UpdateStatusMsg(plan.statusMessage);
    }
    if (plan.selectEntry > 0) selectGlobalEntry(plan.selectEntry - 1);
}

QSize frmParams::globalIndexSize(const QString& caption) const {
    // As wide as its caption and its memory box need, never narrower than
    // the design.
    const QRect design = pixels(kGlobalCaption);
    const int captionWidth = std::max(design.width(), lblCaption_->fontMetrics().horizontalAdvance(caption) + 2);
    const QRect memory = pixels(kGlobalMemory);
    const int memoryWidth = std::max(memory.width(), chkRememberIndex_->minimumSizeHint().width());
    const QRect frameDesign = pixels(fixed_.fGlobalIndex);
    const int width = std::max({frameDesign.width(), design.left() + captionWidth + 2, memory.left() + memoryWidth + 2,
                                pixels(kGlobalNext).right() + 2});
    return {width, std::max(frameDesign.height(), memory.bottom() + 2)};
}

void frmParams::layOutGlobalIndex() {
    const QSize size = globalIndexSize(lblCaption_->text());
    // The caption stands above the list's buttons, its text at its top.
    const QRect design = pixels(kGlobalCaption);
    const int captionHeight = std::min(design.height(), pixels(kGlobalNext).top() - design.top());
    lblCaption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblCaption_->setGeometry(design.left(), design.top(), size.width() - design.left() - 2, captionHeight);
    const QRect memory = pixels(kGlobalMemory);
    chkRememberIndex_->setGeometry(memory.left(), memory.top(),
                                   std::max(memory.width(), chkRememberIndex_->minimumSizeHint().width()),
                                   memory.height());
    fGlobalIndex_->resize(size);
}

void frmParams::placeGlobalIndex() {
    // On the page on display: the corner the design gives it, below any of
    // the page's controls that reach into its columns.
    if (!fGlobalIndex_ || fGlobalIndex_->parentWidget() == this) return;
    const QSize size = fGlobalIndex_->size();
    const PixelRect r = PlaceGlobalIndex(pageRects_, geometry_.globalIndexHome(size.width(), size.height()));
    fGlobalIndex_->setGeometry(r.left, r.top, r.width, r.height);
}

void frmParams::selectGlobalEntry(int position) {
    if (position < 0 || position >= cmbGlobal_->count()) return;
    {
        QSignalBlocker block(cmbGlobal_);
        cmbGlobal_->setCurrentIndex(position);
    }
    cmbGlobal_Click();
}

void frmParams::setGlobalText(const std::string& text) {
    {
        QSignalBlocker block(cmbGlobal_);
        QSignalBlocker blockEdit(cmbGlobal_->lineEdit());
        cmbGlobal_->setEditText(fromAnsi(text));
    }
    cmbGlobal_Change();
}

void frmParams::cmbGlobal_Change() {
    const std::string text = toAnsi(cmbGlobal_->currentText());
    if (!IndexTextNumeric(text)) return;
    if (NumericTextValue(text) <= 0) {
        setGlobalText("1");  // its change applies the 1
        return;
    }
    OverrideIndex(IndexTextValue(text));
}

void frmParams::cmbGlobal_Click() {
    const std::string text = toAnsi(cmbGlobal_->currentText());
    if (IndexTextNumeric(text)) OverrideIndex(IndexTextValue(text));
}

void frmParams::cmdNext_Click() {
    if (auto t = NextIndexText(toAnsi(cmbGlobal_->currentText()), cmbGlobal_->count())) setGlobalText(*t);
}

void frmParams::cmdPrevious_Click() {
    if (auto t = PreviousIndexText(toAnsi(cmbGlobal_->currentText()))) setGlobalText(*t);
}

int frmParams::OverrideIndex(int inew) {
    const auto& defs = ctx_.defs;
    const int cur = ctx_.flags.cur_tab;
    if (!defs.fm.valid(cur)) return 0;
    const QByteArray caption = frame(cur) ? frame(cur)->property(kCaptionProperty).toByteArray() : QByteArray();
    auto listsOf = [&](int kind) {
        std::vector<IndexList> lists;
        for (int n = 1; n <= controlCount(kind); ++n) {
            QComboBox* c = combo(kind, n);
            if (!c) continue;
            IndexList l;
            l.kind = kind;
            l.number = n;
            l.entries = c->count();
            l.onCurrentPage = c->parentWidget() && c->parentWidget()->property(kCaptionProperty).toByteArray() == caption;
            lists.push_back(l);
        }
        return lists;
    };
    const OverridePlan plan = PlanOverrideIndex(defs.fm[cur].git, inew, listsOf(kCmbPoint), listsOf(kCmbMark),
                                                caption.toStdString(), defs.product_name);
    for (const auto& s : plan.selections) selectEntry(s.kind, s.number, s.position);
    return plan.count;
}

// ---------------------------------------------------------------------------
// Pictures and labels

namespace {
// Who places the pictures and labels: the editor after reading the script,
// the cache's routines after a load from the cache.
ErrorContext pictureLabelErrorContext(const char* what, bool fromCache) {
    if (fromCache) return {"modQzAdditions", std::string("Sub BIN") + what, ""};
    return {"frmParams", std::string("Sub ") + what, ""};
}
} // namespace

void frmParams::DisplayPictures() {
    auto& defs = ctx_.defs;
    for (int i = 1; i <= defs.pictures.size(); ++i) {
        const PICTUREINFO& p = defs.pictures[i];
        QLabel* box = nullptr;
        const int k = getframebyname(p.frame_name, defs.fm);
        const std::string file = (programDir() / p.picture_file).string();
        QPixmap pm;
        if (k == 0) {
            ErrorReporter::log("Picture " + std::to_string(i) + " (" + p.picture_file + "): no page named \"" +
                               p.frame_name + "\" - not shown");
        } else if (p.picture_file.empty() || !pm.load(QString::fromStdString(file))) {
            // A picture that cannot be loaded is a definition fault the user
            // is told of; the other pictures are still placed.
            ErrorReporter::report(pictureLabelErrorContext("DisplayPictures", source_ == Source::Cache),
                                  "Picture " + std::to_string(i) + ": cannot load " + file + " - not shown");
        } else {
            box = new QLabel(frames_[k]);
            box->setObjectName(QStringLiteral("pbPicture_%1").arg(i));
            box->setGeometry(pixels(TwipRect{p.left, p.top, p.width, p.height}));
            box->setPixmap(pm);
            box->resize(pm.size());  // the box takes the picture's own size
            box->show();
        }
        pbPicture_.push_back(box);
    }
}

void frmParams::DisplayLabels() {
    auto& defs = ctx_.defs;
    for (int i = 1; i <= defs.labels.size(); ++i) {
        LABELINFO& info = defs.labels[i];
        QLabel* l = nullptr;
        const int k = getframebyname(info.frame_name, defs.fm);
        if (k == 0) {
            ErrorReporter::log("Label " + std::to_string(i) + ": no page named \"" + info.frame_name +
                               "\" - not shown");
        } else {
            l = new QLabel(frames_[k]);
            l->setObjectName(QStringLiteral("lbLabel_%1").arg(i));
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            l->setGeometry(pixels(TwipRect{info.left, info.top, info.width, info.height}));
            l->setText(fromAnsi(info.text));
            QFont font = l->font();
            if (!info.font.empty()) font.setFamily(fromAnsi(info.font));
            if (info.size > 0) font.setPointSize(info.size);
            l->setFont(font);
            const auto colour = DecodeLabelColour(info.colour);
            QPalette::ColorRole role = QPalette::WindowText;
            if (!colour) {
                ErrorReporter::report(pictureLabelErrorContext("DisplayLabels", source_ == Source::Cache),
                                      "Label " + std::to_string(i) + ": colour \"" + info.colour +
                                          "\" is not a number - default colour kept");
            } else if (colour->system) {
                if (systemColourRole(colour->systemIndex, role)) setTextColour(l, role);
                else ErrorReporter::log("Label " + std::to_string(i) + ": unknown system colour \"" + info.colour +
                                        "\" - default colour kept");
            } else {
                QPalette pal = l->palette();
                pal.setColor(QPalette::WindowText, QColor(colour->red, colour->green, colour->blue));
                l->setPalette(pal);
            }
            l->show();
            l->lower();
            // Keep what the label reports, as the cache stores it.
            const QRect g = l->geometry();
            info.left = static_cast<int16_t>(g.x() * kTwipsPerPixel);
            info.top = static_cast<int16_t>(g.y() * kTwipsPerPixel);
            info.width = static_cast<int16_t>(g.width() * kTwipsPerPixel);
            info.height = static_cast<int16_t>(g.height() * kTwipsPerPixel);
            const double pt = l->font().pointSizeF();
            if (pt > 0) info.size = static_cast<int16_t>(pt + 0.5);
        }
        lbLabel_.push_back(l);
    }
}

// ---------------------------------------------------------------------------
// Focus and keys

void frmParams::valueGotFocus(int kind, int number) {
    if (kind == kTxtValue) txtValueGotFocus(number);
    else cmbValueGotFocus(number);
}

void frmParams::txtValueGotFocus(int Index) {
    auto& f = ctx_.flags;
    EditorHost& host = ctx_.host;
    if (f.focus_returning) {
        // The focus came back by the program's own doing.
        f.focus_returning = false;
        host.setHelpFile(ctx_.product_help_file);
        return;
    }
    if (!host.paramXfrInProgress()) {
        f.focus_kind = 1;
        f.focus_index = static_cast<int16_t>(Index);
    }
    const bool inFlight = host.online() && host.paramXfrInProgress();
    if (f.focus_kind == 2) {
        if (inFlight) {
            if (!f.getpage_focus_pending) {
                host.UpdateStatusMsg(ParamCommit::kSent);
            } else {
                f.getpage_focus_pending = false;
                f.focus_returning = true;
            }
            focusValueControl(kCmbValue, f.focus_index);
            return;
        }
    } else if (Index != f.focus_index) {
        if (inFlight) {
            if (f.enter_focus_pending) {
                f.enter_focus_pending = false;
                f.focus_returning = true;
            } else if (!f.getpage_focus_pending) {
                host.UpdateStatusMsg(ParamCommit::kSent);
            } else {
                f.getpage_focus_pending = false;
                f.focus_returning = true;
            }
            if (f.focus_index != 0) host.setHelpFile(ctx_.product_help_file);
            return;
        }
    }
    if (QLineEdit* t = txtValue(Index)) t->setProperty(kTagProperty, t->text());
    host.setHelpFile(ctx_.product_help_file);
}

void frmParams::cmbValueGotFocus(int Index) {
    auto& f = ctx_.flags;
    EditorHost& host = ctx_.host;
    f.ignore_value_click = false;
    if (f.focus_returning) {
        f.focus_returning = false;
        return;
    }
    if (!host.paramXfrInProgress()) {
        f.focus_kind = 2;
        f.focus_index = static_cast<int16_t>(Index);
    }
    const bool inFlight = host.online() && host.paramXfrInProgress();
    if (f.focus_kind == 1) {
        if (inFlight) {
            if (f.enter_focus_pending) {
                f.enter_focus_pending = false;
                f.focus_returning = true;
            } else if (!f.getpage_focus_pending) {
                host.UpdateStatusMsg(ParamCommit::kSent);
            } else {
                f.getpage_focus_pending = false;
                f.focus_returning = true;
            }
            focusValueControl(kTxtValue, f.focus_index);
            return;
        }
    } else if (Index != f.focus_index) {
        if (inFlight) {
            if (f.getpage_focus_pending) {
                f.getpage_focus_pending = false;
                f.focus_returning = true;
            } else {
                ctx_.ui.beep();
                host.UpdateStatusMsg(kBeingTransferred);
            }
            if (f.focus_index != 0) focusValueControl(kCmbValue, f.focus_index);
            return;
        }
    }
    if (QComboBox* c = cmbValue(Index)) c->setProperty(kTagProperty, QString::number(c->currentIndex()));
    host.setHelpFile(ctx_.product_help_file);
}

void frmParams::valueLostFocus(int kind, int number) {
    if (kind == kTxtValue && hooks_.txtValueLostFocus) {
        hooks_.txtValueLostFocus(number);
        return;
    }
    ctx_.host.setHelpFile(kGeneralHelpFile);
}

std::string frmParams::tag(int kind, int number) const {
    QWidget* w = control(kind, number);
    return w ? toAnsi(w->property(kTagProperty).toString()) : std::string();
}

void frmParams::setTag(int kind, int number, const std::string& text) {
    if (QWidget* w = control(kind, number)) w->setProperty(kTagProperty, fromAnsi(text));
}

bool frmParams::txtValue_KeyPress(int Index, int& KeyAscii) {
    if (Index < 1) return true;
    const int i = FindDynaStruct(Index, kTxtValue, ctx_.defs.dc);
    if (i < 1) return true;
    auto& f = ctx_.flags;
    EditorHost& host = ctx_.host;
    const KeyVerdict v = FilterKey(ctx_.defs.dc[i].validation_type, KeyAscii);
    if (!v.accepted) {
        ctx_.ui.beep();
        host.UpdateStatusMsg(v.message);
        return false;
    }
    if (host.online() && host.paramXfrInProgress()) {
        const std::string remembered = tag(kTxtValue, Index);
        if (remembered.empty()) return true;
        setBoxText(Index, remembered);
        ctx_.ui.beep();
        host.UpdateStatusMsg(kBeingTransferred);
        return false;
    }
    f.edit_pending = true;
    if (KeyAscii != kKeyEnter) return true;
    host.setParamXfrInProgress(false);
    setCurUnits(curUnits());
    f.enter_focus_pending = true;
    queueTab();
    f.edit_pending = false;
    return false;
}

void frmParams::queueTab() {
    // The Tab goes to whatever has the focus once the key handling is over,
    // and moves the focus on as the user's own Tab would.
    QTimer::singleShot(0, this, [] {
        QWidget* fw = QApplication::focusWidget();
        if (!fw) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QApplication::sendEvent(fw, &press);
    });
}

void frmParams::TxtValue_LostFocus(int Index) {
    auto& f = ctx_.flags;
    QLineEdit* t = txtValue(Index);
    const std::string text = t ? toAnsi(t->text()) : std::string();
    ctx_.host.setHelpFile(kGeneralHelpFile);
    if (!f.edit_pending && trimBlanks(text) == trimBlanks(tag(kTxtValue, Index))) return;
    if (Index < 1) return;
    const int i = FindDynaStruct(Index, kTxtValue, ctx_.defs.dc);
    if (i < 1) return;
    if (ProcessTextChange(Index, i)) {
        ctx_.host.setParamXfrInProgress(false);
        f.edit_pending = false;
        setCurUnits(curUnits());
    }
}

bool frmParams::ProcessTextChange(int Index, int idyna) { return commit_->ProcessTextChange(Index, idyna); }

void frmParams::txtValue_Change(int Index) { commit_->txtValue_Change(Index); }

// ---------------------------------------------------------------------------
// Validation

bool frmParams::IsInvalidParamValue(int ctl_indx, int point, int mark, const std::string& Value,
                                     std::string& serrmsg) {
    IniReader& ini = ctx_.transducerIni ? *ctx_.transducerIni : libraryIniReader();
    ValidationContext vc{ctx_.defs, ini, programDir(), [this]() -> std::string {
                             const int p004 = getdynactlbyname("P004", ctx_.defs.dc);
                             QComboBox* list = p004 > 0 ? cmbValue(ctx_.defs.dc[p004].cmbValue) : nullptr;
                             return list ? toAnsi(list->currentText()) : std::string();
                         }};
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
    DynaControl& d = ctx_.defs.dc[idyna];
    d.units = units;
    if (QLabel* l = lblUnits(d.lblUnits)) l->setText(fromAnsi(units));
}

void frmParams::UpdateGlobalUnits(int units_value) {
    const Definitions& defs = ctx_.defs;
    const CaptionChoice c = UnitsCaptionFor(defs.product_type, defs.product_name, ctx_.flags.units_code, units_value);
    if (c.caption) setCurUnits(*c.caption);
    if (c.invalid) {
        ctx_.ui.beep();
        ctx_.ui.message(kUnitsInvalid, kProgramTitle, MsgButtons::Ok);
    }
    if (defs.product_type == "QMI") {
        const int p011 = getdynactlbyname("P011", defs.dc);
        if (p011 != 0) setParamUnits(p011, curUnits());
    }
}

void frmParams::UpdateQmiUnits() {
    const std::string inst = ctx_.link ? ctx_.link->instProductName() : std::string();
    for (const auto& [name, units] : QmiUnitsPlan(inst, ctx_.defs.product_name, curUnits())) {
        const int i = getdynactlbyname(name, ctx_.defs.dc);
        if (i != 0) setParamUnits(i, units);
    }
}

// ---------------------------------------------------------------------------
// Auto-refresh and Find Parameter

void frmParams::setRefreshTimerEnabled(bool on) {
    if (on && !refreshTimer_->isActive()) refreshTimer_->start();
    else if (!on && refreshTimer_->isActive()) refreshTimer_->stop();
}

bool frmParams::refreshTimerEnabled() const { return refreshTimer_->isActive(); }

void frmParams::RefreshTimer_Timer() { autoRefresh_->tick(); }

void frmParams::showFindParameter() {
    if (!findParam_) findParam_ = new frmFindParam(*this, this);
    findParam_->show();
    findParam_->raise();
    findParam_->activateWindow();
}

// ---------------------------------------------------------------------------
// Event routing

namespace {

// The character a key press types, as the value boxes' key filter sees it:
// Backspace 8, Enter 13, a control letter its control code (Ctrl+V 22);
// 0 for keys that type nothing (arrows, Delete, Tab, F-keys ...).
int typedCharacter(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return 0;
    if (key->key() == Qt::Key_Backspace) return kKeyBackspace;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return kKeyEnter;
    if (key->matches(QKeySequence::Paste)) return 22;
    if (key->matches(QKeySequence::Cut)) return 24;
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return key->key() - Qt::Key_A + 1;
    const QString text = key->text();
    if (text.size() != 1) return 0;
    const int c = text.at(0).unicode();
    return c < 256 ? c : 0;
}

} // namespace

bool frmParams::eventFilter(QObject* watched, QEvent* event) {
    if (watched == workspace_) {
        if (event->type() == QEvent::Resize && loaded_ && workspaceRoom() != room_) layOutWindow();
        return false;
    }
    if (watched == cmbGlobal_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        int ascii = 0;
        if (key->key() == Qt::Key_Backspace) ascii = 8;
        else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ascii = 13;
        else if (text.size() == 1) ascii = text.at(0).unicode();
        // Keys without a character (arrows, Tab, F1 ...) are not typed keys.
        if (ascii == 0) return false;
        if (!GlobalIndexKeyAllowed(ascii)) {
            ctx_.ui.beep();
            return true;
        }
        return false;
    }
    if (tearingDown_) return QWidget::eventFilter(watched, event);
    QPointer<QWidget> w = qobject_cast<QWidget*>(watched);
    if (!w || !w->property(kKindProperty).isValid()) return QWidget::eventFilter(watched, event);
    const int kind = w->property(kKindProperty).toInt();
    const int number = w->property(kNumberProperty).toInt();
    const bool inner = w->property(kInnerProperty).toBool();
    if (inner) {
        // The text part of an option list: typed characters are refused.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F1) return false;
            if (typedCharacter(key) != 0) {
                ctx_.ui.beep();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The focus coming back from another window (a message box, another
        // program) or from a list's popup to the control that held it is no
        // focus change of the page. Coming that way to another control (the
        // program moved the focus while the window was not active, or the
        // popup's list was opened from another control) it is one.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool back = reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
        if (back && w == pageFocus_) break;
        pageFocus_ = w;
        if (kind == kCmbPoint || kind == kCmbMark) {
            if (!AutoFocus()) ctx_.host.setHelpFile(ctx_.product_help_file);
        } else if (kind == kChkAuto) {
            AutoFocus();
        } else if (kind == kTxtValue || kind == kCmbValue) {
            valueGotFocus(kind, number);
        }
        // Typing replaces the value, however the box took the focus.
        if (auto* t = qobject_cast<QLineEdit*>(w)) boxFocus_.gotFocus(t, reason);
        break;
    }
    case QEvent::FocusOut: {
        // Leaving for another window or a list's popup is no focus change
        // of the page: the control gets the focus back.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
        if (pageFocus_ == w) pageFocus_ = nullptr;
        if (auto* t = qobject_cast<QLineEdit*>(w)) boxFocus_.released(t);
        if (kind == kCmbPoint || kind == kCmbMark) ctx_.host.setHelpFile(kGeneralHelpFile);
        else if (kind == kTxtValue || kind == kCmbValue) valueLostFocus(kind, number);
        if (!w) return true;  // the commit rebuilt the page
        // A refused commit gave the focus back: the control keeps it, and
        // the focus loss it no longer has is not passed on (a box would
        // drop its selection and stop showing its cursor).
        if (w->hasFocus()) return true;
        // A box without the focus shows its value from the first character.
        if (auto* t = qobject_cast<QLineEdit*>(w.data())) boxFocus_.lostFocus(t);
        break;
    }
    case QEvent::MouseButtonPress: {
        // The press that gave the box the focus keeps the whole text
        // selected instead of placing the cursor.
        if (auto* t = qobject_cast<QLineEdit*>(w); t && boxFocus_.mousePressed(t, event)) return true;
        boxFocus_.keyPressed();  // any other press is an ordinary one
        break;
    }
    case QEvent::MouseButtonRelease: {
        // No middle-button paste past the key filter.
        if (kind == kTxtValue && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            const int format = entryFormat(number);
            if (format >= 0 && format <= 8) return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        boxFocus_.keyPressed();
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            const int id = w->property(kHelpProperty).toInt();
            if (id != 0) {
                ctx_.host.showHelpContext(id);
                return true;
            }
            break;
        }
        if (kind == kCmbValue && typedCharacter(key) != 0) {
            // Typing into an option list: refused; entries are chosen.
            ctx_.ui.beep();
            return true;
        }
        if (kind == kTxtValue && hooks_.txtValueKeyPress) {
            const int typed = typedCharacter(key);
            if (typed == 0) break;
            int ascii = typed;
            if (!hooks_.txtValueKeyPress(number, ascii)) return true;
            if (ascii != typed) {
                // The filter changed the character ("p" -> "P"): type that one.
                if (auto* t = qobject_cast<QLineEdit*>(w)) t->insert(QString(QChar(ascii)));
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv::editor
