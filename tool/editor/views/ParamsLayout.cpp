// The parameter editor window's layout: the fixed controls placed for the
// window's room, and every page fitted to what its texts need.
#include "views/Params.h"
#include "views/ParamsSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>

#include <algorithm>

#include "Windows1252.h"

namespace kv::editor {

using namespace params_detail;

// ---------------------------------------------------------------------------
// Fixed controls

void frmParams::layOutWindow() {
    EditorMetrics m;
    // A tab strip that reports no height yet is given 24 pixels.
    m.tabBarHeight = tabProps_->sizeHint().height() > 0 ? tabProps_->sizeHint().height() : 24;
    // Tabs of 60, 80 and 70 pixels add up to 210, and the edges make it 214; a strip without tabs
    // stays at 0.
    for (int i = 0; i < tabProps_->count(); ++i) m.tabsWidth += tabProps_->tabRect(i).width();
    if (m.tabsWidth > 0) m.tabsWidth += 4;  // the strip's own edges
    m.frameWidth = tabBody_->frameWidth();
    // In a workspace the window fits its room as far as its pages allow, and
    // follows the room when the workspace changes size.
    room_ = workspaceRoom();
    // Outside a workspace the room is an invalid QSize of -1 by -1, and the tests for values above
    // zero below then skip the second pass.
    m.maxWidth = room_.width();
    m.maxHeight = room_.height();
    geometry_ = LayOutEditor(fixed_, m, needs_);
    if (m.maxHeight > 0 && geometry_.height > m.maxHeight && m.maxWidth > 0) {
        // Taller than the room: the workspace's scroll bar takes its width.
        m.maxWidth -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // The layout is worked out again for the narrower room: with 800 pixels and a scroll bar
        // of 17, the second pass has 783 to work with.
        geometry_ = LayOutEditor(fixed_, m, needs_);
    }
    const EditorGeometry& g = geometry_;
    tabProps_->setGeometry(pixels(g.tabBar));
    tabBody_->setGeometry(pixels(g.body));
    frames_[0]->setGeometry(pixels(fixed_.frameTemplate));
    // Slot 0 is the template and keeps its design place. The pages start at 1 and share one
    // rectangle, as they are shown in turn.
    for (std::size_t i = 1; i < frames_.size(); ++i) frames_[i]->setGeometry(pixels(g.page));
    cmdRefreshAll_->setGeometry(pixels(g.cmdRefreshAll));
    cmdRefreshPage_->setGeometry(pixels(g.cmdRefreshPage));
    cmdHelp_->setGeometry(pixels(g.cmdHelp));
    cmdCancel_->setGeometry(pixels(g.cmdCancel));
    cmdSend_->setGeometry(pixels(g.cmdSend));
    cmdSendAll_->setGeometry(pixels(g.cmdSendAll));
    lblCurUnits_->setGeometry(pixels(g.lblCurUnits));
    label1_->setGeometry(pixels(g.label1));
    // The label is placed here only while it is a child of the window, since these coordinates
    // mean nothing inside another parent. The geometry gives the position, and adjustSize then
    // sets the size by the text.
    if (notAvailable1_->parentWidget() == this) {
        notAvailable1_->setGeometry(pixels(g.notAvailable1));
        notAvailable1_->adjustSize();
    }
    if (notAvailable2_->parentWidget() == this) {
        notAvailable2_->setGeometry(pixels(g.notAvailable2));
        notAvailable2_->adjustSize();
    }
    setFixedSize(g.width, g.height);
    // This comes last because the frame's home corner is worked out from the geometry_ stored
    // above.
    placeGlobalIndex();
}

// Besides measuring, this keeps the event filter on the workspace the window currently lies in,
// which is why it is not const. Without an MDI child window as parent it returns an invalid size
// and leaves the filter alone.
QSize frmParams::workspaceRoom() {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) return {};
    if (workspace_ != area) {
        // The former workspace must stop reporting here, or its events would still arrive after
        // the window has moved to another one.
        if (workspace_) workspace_->removeEventFilter(this);
        workspace_ = area;
        area->installEventFilter(this);
    }
    // The child window's frame (title bar and borders) takes its share.
    QMargins margins = sub->contentsMargins();
    if (sub->layout()) margins += sub->layout()->contentsMargins();
    const QRect inside = area->contentsRect();
    // An inside width of 800 with margins of 4 on each side leaves 792. A workspace smaller than
    // the margins gives 0, not a negative size.
    return {std::max(0, inside.width() - margins.left() - margins.right()),
            std::max(0, inside.height() - margins.top() - margins.bottom())};
}

void frmParams::ShrinkForm() {
    // The shrunk layout replaces the stored one, so later calls of layOutWindow keep to it. The
    // page needs are not measured again.
    fixed_ = ShrinkLayout(fixed_);
    layOutWindow();
}

// ---------------------------------------------------------------------------
// Pages fitted to their texts

int frmParams::contentsWidth(const ControlSpec& spec) const {
    // Widths are taken from probe controls, so a page can be measured before its own controls
    // exist. A list without text returns 0, not the width of its frame and arrow alone.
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
        // What the style puts around the text does not grow with the box, so it is read off a
        // sample 200 wide: a field of 176 means 24 pixels are added to the widest entry.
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
    case kTxtValue: {
        // Every text the value may take, and what the box holds now (a value
        // being typed).
        const QFontMetrics fm(probeBox_->font());
        int widest = 0;
        for (const std::string& text : ValueBoxTexts(ctx_.defs, spec.param))
            widest = std::max(widest, fm.horizontalAdvance(fromAnsi(text)));
        // Control numbers are used again from page to page, so a box with this number may belong
        // to another parameter. Its text counts only if the number leads back to the parameter
        // being measured.
        if (const QLineEdit* box = txtValue(spec.number); box && FindDynaStruct(spec.number, kTxtValue, ctx_.defs.dc) == spec.param)
            widest = std::max(widest, fm.horizontalAdvance(box->text()));
        return widest == 0 ? 0 : widest + valueBoxMargins();
    }
    default: return 0;
    }
}

int frmParams::valueBoxMargins() const {
    // One measurement serves all value boxes; a value of 0 or less means it has not been taken
    // yet.
    if (boxMargins_ > 0) return boxMargins_;
    // The box's frame and its text margins on both sides, and the cursor
    // after the last character (measured once).
    constexpr int kProbeWidth = 200;
    constexpr int kTextMargin = 2;  // between the contents and the text, each side
    QStyleOptionFrame opt;
    opt.initFrom(probeBox_.get());
    opt.rect = QRect(0, 0, kProbeWidth, probeBox_->sizeHint().height());
    opt.lineWidth = probeBox_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, probeBox_.get());
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = probeBox_->style()->subElementRect(QStyle::SE_LineEditContents, &opt, probeBox_.get());
    // With contents 194 wide in the 200 pixel probe, the margins come to 6 + 4 + 1 = 11.
    boxMargins_ = kProbeWidth - contents.width() + 2 * kTextMargin + 1;
    return boxMargins_;
}

void frmParams::fitValueBox(int number) {
    // Text changes also arrive while a page is being built or taken down. Fitting then would move
    // controls of a half-made page, and CreateDynaFrame has already allowed for the values it
    // shows.
    if (placing_ || tearingDown_) return;
    QLineEdit* box = txtValue(number);
    const ControlSpec* spec = layout_.find(kTxtValue, number);
    if (!box || !spec) return;
    const QFontMetrics fm(box->font());
    // A text that still fits ends the work here, so ordinary typing moves nothing and deleting
    // characters does not narrow the box.
    if (fm.horizontalAdvance(box->text()) + valueBoxMargins() <= box->width()) return;
    const int page = getframebyname(ctx_.defs.dc[spec->param].tabname, ctx_.defs.fm);
    if (page < 1 || page != ctx_.flags.cur_tab) return;
    // The whole page is fitted anew, since a wider box may push its neighbours. contentsWidth
    // reads the box's present text, so the new value is counted.
    std::vector<PixelRect> rects = fitPage(page, layout_);
    for (std::size_t k = 0; k < layout_.controls.size() && k < rects.size(); ++k)
        if (QWidget* w = control(layout_.controls[k].kind, layout_.controls[k].number))
            w->setGeometry(pixels(rects[k]));
    // The new places must be stored before the Global Index frame is placed, because
    // placeGlobalIndex steers clear of these rectangles.
    pageRects_ = rects;
    if (page < static_cast<int>(needs_.size())) {
        const PageNeeds now = pageNeeds(page, std::move(rects));
        const PixelExtent had = ContentExtent(needs_[static_cast<std::size_t>(page)].content);
        const PixelExtent has = ContentExtent(now.content);
        needs_[static_cast<std::size_t>(page)] = now;
        // The window is laid out again only if the page's extent grew: from a right edge of 400 to
        // 430, for instance. layOutWindow places the Global Index frame itself, so the other
        // branch has to do it separately.
        if (has.right > had.right || has.bottom > had.bottom) layOutWindow();
        else placeGlobalIndex();
    }
}

std::vector<FitItem> frmParams::fitItems(int page, const PageLayout& layout, std::vector<QWidget*>& statics) const {
    std::vector<FitItem> items;
    // The order is a contract with fitPage: first one item for each control of the layout, then
    // the pictures and labels in the order in which they enter statics.
    for (const ControlSpec& spec : layout.controls)
        items.push_back({spec.rect, contentsWidth(spec), 0, spec.kind == kLblDescription || spec.kind == kLblUnits});
    statics.clear();
    QWidget* container = frame(page);
    if (!container) return items;
    const auto& defs = ctx_.defs;
    // Both the widget list and the table count from 1 and may differ in length, so the loop stops
    // at the shorter one.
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
    for (std::size_t k = 0; k < statics.size(); ++k) statics[k]->setGeometry(pixels(rects[layout.controls.size() + k]));
    return rects;
}

PageNeeds frmParams::pageNeeds(int page, std::vector<PixelRect> rects) const {
    PageNeeds n;
    n.content = std::move(rects);
    if (ctx_.defs.fm.valid(page)) {
        // Only the plan's visibility and caption are used here, so the page is planned without the
        // memory box's real state.
        const GlobalIndexPlan plan = PlanGlobalIndex(ctx_.defs.fm[page], false, 1);
        if (plan.visible) {
            const QSize size = globalIndexSize(fromAnsi(plan.caption));
            n.globalWidth = size.width();
            n.globalHeight = size.height();
        }
    }
    return n;
}

PageLayoutOptions frmParams::pageLayoutOptions() const {
    PageLayoutOptions options;
    // Measuring and building both take their options from here, so a page is measured with the
    // same choices it is later built with.
    options.product_display_name = ctx_.product_display_name;
    options.showThisFrame = ctx_.showThisFrame;
    return options;
}

void frmParams::measurePages() {
    // needs_ runs parallel to frames_, so the pages must have been added before this is called.
    // Slot 0 stays empty, and the loop ends at the first page the model does not have.
    needs_.assign(frames_.size(), PageNeeds{});
    const PageLayoutOptions options = pageLayoutOptions();
    for (int p = 1; p < static_cast<int>(frames_.size()) && ctx_.defs.fm.valid(p); ++p) {
        const PageLayout layout = LayoutPage(ctx_.defs, ctx_.defs.fm[p].name, options);
        std::vector<PixelRect> rects = fitPage(p, layout);
        needs_[static_cast<std::size_t>(p)] = pageNeeds(p, std::move(rects));
    }
}

} // namespace kv::editor
