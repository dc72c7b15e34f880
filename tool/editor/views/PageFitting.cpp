// The parameter editor's pages fitted to what their texts need.
#include "views/PageBuilder.h"

#include "views/EditorWindow.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ViewSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include <algorithm>

#include "Windows1252.h"
#include "PageRules.h"

namespace kv::editor {

using namespace view_support;

// Works out how much room the texts of a page need and turns that into pixel places for its
// controls, pictures and labels. contentsWidth measures on probe widgets, so a page can be
// measured before its controls exist; fitItems collects those widths, and fitPage passes them to
// FitPage and moves the static widgets. measurePages does this for the pages in turn and keeps the
// results in needs_. fitValueBox repeats it for the page on display when a value outgrows its box.
// Controls come first and statics after them in the item and rectangle lists, and the index
// arithmetic relies on that order.
int PageBuilder::contentsWidth(const ControlSpec& spec) const {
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
        // Only a trial size: what counts is the difference between it and the edit field. A field
        // 176 wide means 24 pixels of frame and arrow, added to the widest entry.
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
    case kTxtValue: {
        // Every text the value may take, and what the box holds now (a value
        // being typed).
        const QFontMetrics fm(probeBox_->font());
        int widest = 0;
        for (const std::string& text : ValueBoxTexts(n_.defs, spec.param))
            widest = std::max(widest, fm.horizontalAdvance(fromAnsi(text)));
        // The page being measured need not be the one on display, so the box text counts only when
        // its element number resolves to this very parameter.
        if (const QLineEdit* box = n_.controls.txtValue(spec.number);
            box && FindDynaStruct(spec.number, kTxtValue, n_.defs.dc) == spec.param)
            widest = std::max(widest, fm.horizontalAdvance(box->text()));
        return widest == 0 ? 0 : widest + valueBoxMargins();
    }
    default: return 0;
    }
}

int PageBuilder::valueBoxMargins() const {
    if (boxMargins_ > 0) return boxMargins_;
    // The box's frame and its text margins on both sides, and the cursor
    // after the last character (measured once).
    constexpr int kProbeWidth = 200;
    constexpr int kTextMargin = 2;  // between the contents and the text, each side
    QStyleOptionFrame opt;
    opt.initFrom(probeBox_.get());
    opt.rect = QRect(0, 0, kProbeWidth, probeBox_->sizeHint().height());
    // The option is filled by hand the way QLineEdit fills its own, because its initStyleOption is
    // protected.
    opt.lineWidth = probeBox_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, probeBox_.get());
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = probeBox_->style()->subElementRect(QStyle::SE_LineEditContents, &opt, probeBox_.get());
    // With contents 196 wide this gives 200 - 196 + 4 + 1 = 9. A value of 0 in boxMargins_ means
    // not measured yet.
    boxMargins_ = kProbeWidth - contents.width() + 2 * kTextMargin + 1;
    return boxMargins_;
}

void PageBuilder::fitValueBox(int number) {
    if (placing_ || unloading_) return;
    QLineEdit* box = n_.controls.txtValue(number);
    const ControlSpec* spec = layout_.find(kTxtValue, number);
    if (!box || !spec) return;
    const QFontMetrics fm(box->font());
    // The usual way out. With margins of 9, a text of 60 pixels still fits a box of 69, and one of
    // 61 makes the page be fitted again.
    if (fm.horizontalAdvance(box->text()) + valueBoxMargins() <= box->width()) return;
    const int page = getframebyname(n_.defs.dc[spec->param].tabname, n_.defs.fm);
    // layout_ describes the page on display, so a box whose parameter belongs to another page must
    // not refit it.
    if (page < 1 || page != n_.flags.cur_tab) return;
    std::vector<PixelRect> rects = fitPage(page, layout_);
    for (std::size_t k = 0; k < layout_.controls.size() && k < rects.size(); ++k)
        if (QWidget* w = n_.controls.control(layout_.controls[k].kind, layout_.controls[k].number))
            w->setGeometry(pixels(rects[k]));
    // Copied before rects is moved into pageNeeds below.
    pageRects_ = rects;
    if (page < static_cast<int>(needs_.size())) {
        const PageNeeds now = pageNeeds(page, std::move(rects));
        const PixelExtent had = ContentExtent(needs_[static_cast<std::size_t>(page)].content);
        const PixelExtent has = ContentExtent(now.content);
        needs_[static_cast<std::size_t>(page)] = now;
        // The window is laid out again only when the content now reaches further right or down;
        // otherwise just the Global Index frame is placed anew.
        if (has.right > had.right || has.bottom > had.bottom) n_.window.layOutWindow();
        else n_.globalIndex.placeGlobalIndex();
    }
}

// Gives one item per control in layout order, then the pictures, then the labels. statics[k]
// belongs to item layout.controls.size() + k.
std::vector<FitItem> PageBuilder::fitItems(int page, const PageLayout& layout, std::vector<QWidget*>& statics) const {
    std::vector<FitItem> items;
    for (const ControlSpec& spec : layout.controls)
        items.push_back({spec.rect, contentsWidth(spec), 0, spec.kind == kLblDescription || spec.kind == kLblUnits});
    statics.clear();
    QWidget* container = frame(page);
    if (!container) return items;
    const auto& defs = n_.defs;
    const std::vector<QLabel*>& pictures = n_.pictures.pbPicture();
    const std::vector<QLabel*>& labels = n_.pictures.lbLabel();
    for (int i = 1; i < static_cast<int>(pictures.size()) && i <= defs.pictures.size(); ++i) {
        QLabel* box = pictures[i];
        // The array holds the pictures of all pages; the parent widget tells which page a box lies
        // on.
        if (!box || box->parentWidget() != container) continue;
        const PICTUREINFO& p = defs.pictures[i];
        // A picture box takes its picture's own size.
        items.push_back({TwipRect{p.left, p.top, 0, 0}, box->width(), box->height(), false});
        statics.push_back(box);
    }
    for (int i = 1; i < static_cast<int>(labels.size()) && i <= defs.labels.size(); ++i) {
        QLabel* l = labels[i];
        if (!l || l->parentWidget() != container) continue;
        const LABELINFO& info = defs.labels[i];
        const TwipRect design{info.left, info.top, info.width, info.height};
        // Its text wraps within its design width, downwards as far as needed.
        items.push_back({design, 0, l->heightForWidth(twipsToPixels(info.width)), false});
        statics.push_back(l);
    }
    return items;
}

// Moves the statics as a side effect but leaves the controls to the caller. With 12 controls,
// statics[0] takes rects[12].
std::vector<PixelRect> PageBuilder::fitPage(int page, const PageLayout& layout) {
    std::vector<QWidget*> statics;
    std::vector<PixelRect> rects = FitPage(fitItems(page, layout, statics));
    // The page's pictures and labels go where the fitted page puts them.
    for (std::size_t k = 0; k < statics.size(); ++k) statics[k]->setGeometry(pixels(rects[layout.controls.size() + k]));
    return rects;
}

PageNeeds PageBuilder::pageNeeds(int page, std::vector<PixelRect> rects) const {
    PageNeeds n;
    n.content = std::move(rects);
    if (n_.defs.fm.valid(page)) {
        const GlobalIndexPlan plan = PlanGlobalIndex(n_.defs.fm[page], false, 1);
        // Without a visible Global Index its width and height keep their defaults, so the page
        // asks no room for it.
        if (plan.visible) {
            const QSize size = n_.globalIndex.globalIndexSize(fromAnsi(plan.caption));
            n.globalWidth = size.width();
            n.globalHeight = size.height();
        }
    }
    return n;
}

void PageBuilder::measurePages() {
    // Indexed by page like frames_, so element 0 stays an unused default.
    needs_.assign(frames_.size(), PageNeeds{});
    const PageLayoutOptions& options = layoutOptions_;
    const Definitions& defs = n_.defs;
    for (int p = 1; p < static_cast<int>(frames_.size()) && defs.fm.valid(p); ++p) {
        const PageLayout layout = LayoutPage(defs, defs.fm[p].name, options);
        std::vector<PixelRect> rects = fitPage(p, layout);
        needs_[static_cast<std::size_t>(p)] = pageNeeds(p, std::move(rects));
    }
}

} // namespace kv::editor
