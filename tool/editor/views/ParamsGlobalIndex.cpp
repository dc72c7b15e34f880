// The parameter editor's Global Index frame: one point chosen for every
// parameter of the page with a point list.
#include "views/Params.h"
#include "views/ParamsSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

#include "Windows1252.h"

namespace kv::editor {

using namespace params_detail;

// ---------------------------------------------------------------------------
// Global Index

void frmParams::SetGlobalIndexFrame() {
    // The frame is hidden before anything is decided, so each early return below leaves it out of
    // sight; it is shown again once it has been filled, sized and placed.
    fGlobalIndex_->hide();
    fGlobalIndex_->raise();
    const auto& defs = ctx_.defs;
    if (!defs.fm.valid(ctx_.flags.cur_tab)) return;
    const GlobalIndexPlan plan =
        PlanGlobalIndex(defs.fm[ctx_.flags.cur_tab], chkRememberIndex_->isChecked(), ctx_.flags.remembered_index);
    if (!plan.visible) return;
    {
        // Without the blocker, emptying and refilling the list would report passing states as if
        // the user had chosen a point.
        QSignalBlocker block(cmbGlobal_);
        cmbGlobal_->clear();
        // Entry n stands at position n - 1: with three entries the list offers 1, 2 and 3 at
        // positions 0 to 2.
        for (int n = 1; n <= plan.entries; ++n) cmbGlobal_->addItem(QString::number(n), n);
        cmbGlobal_->setCurrentIndex(-1);
        cmbGlobal_->setEditText(QString());
    }
    lblCaption_->setText(fromAnsi(plan.caption));
    // The order matters: the layout measures the caption text just set and resizes the frame, and
    // the placing then reads that size.
    layOutGlobalIndex();
    placeGlobalIndex();
    fGlobalIndex_->show();
    if (plan.untickMemory) {
        chkRememberIndex_->setChecked(false);
        ctx_.host.UpdateStatusMsg(plan.statusMessage);
    }
    // The plan counts points from 1 and the list counts positions from 0, so point 3 selects
    // position 2. Zero or less leaves the list blank.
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
    // The widest of four demands wins, each with 2 pixels to spare at the right: a caption
    // starting at 8 and needing 150 asks for 160, even if the design is 120 wide.
    const int width = std::max({frameDesign.width(), design.left() + captionWidth + 2, memory.left() + memoryWidth + 2,
                                pixels(kGlobalNext).right() + 2});
    return {width, std::max(frameDesign.height(), memory.bottom() + 2)};
}

void frmParams::layOutGlobalIndex() {
    const QSize size = globalIndexSize(lblCaption_->text());
    // The caption stands above the list's buttons, its text at its top.
    const QRect design = pixels(kGlobalCaption);
    // The height is cut where the Next button begins: a caption at top 4 with height 30 above a
    // button at 24 gets 20.
    const int captionHeight = std::min(design.height(), pixels(kGlobalNext).top() - design.top());
    lblCaption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblCaption_->setGeometry(design.left(), design.top(), size.width() - design.left() - 2, captionHeight);
    const QRect memory = pixels(kGlobalMemory);
    chkRememberIndex_->setGeometry(memory.left(), memory.top(),
                                   std::max(memory.width(), chkRememberIndex_->minimumSizeHint().width()),
                                   memory.height());
    fGlobalIndex_->resize(size);
}

// Does nothing while the window itself is still the frame's parent, that is, until CreateDynaFrame
// has moved the frame onto a page. This lets layOutWindow call it before any page has been built.
void frmParams::placeGlobalIndex() {
    // On the page on display: the corner the design gives it, below any of
    // the page's controls that reach into its columns.
    if (!fGlobalIndex_ || fGlobalIndex_->parentWidget() == this) return;
    const QSize size = fGlobalIndex_->size();
    const PixelRect r = PlaceGlobalIndex(pageRects_, geometry_.globalIndexHome(size.width(), size.height()));
    fGlobalIndex_->setGeometry(pixels(r));
}

void frmParams::selectGlobalEntry(int position) {
    if (position < 0 || position >= cmbGlobal_->count()) return;
    {
        // The signal is held back and the handler called directly, so the point is applied once,
        // even when the position was already the current one.
        QSignalBlocker block(cmbGlobal_);
        cmbGlobal_->setCurrentIndex(position);
    }
    cmbGlobal_Click();
}

void frmParams::setGlobalText(const std::string& text) {
    {
        QSignalBlocker block(cmbGlobal_);
        // The edit field sends signals of its own, so it is blocked along with the list; the
        // handler then runs once, from the call below.
        QSignalBlocker blockEdit(cmbGlobal_->lineEdit());
        cmbGlobal_->setEditText(fromAnsi(text));
    }
    cmbGlobal_Change();
}

void frmParams::cmbGlobal_Change() {
    const std::string text = toAnsi(cmbGlobal_->currentText());
    if (!IndexTextNumeric(text)) return;
    // A typed 0 becomes 1: setGlobalText calls this method again with "1", which passes the test
    // and reaches OverrideIndex. The return keeps the old value from being applied as well.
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
    // An empty result leaves the text and the chosen point as they are.
    if (auto t = NextIndexText(toAnsi(cmbGlobal_->currentText()), cmbGlobal_->count())) setGlobalText(*t);
}

void frmParams::cmdPrevious_Click() {
    if (auto t = PreviousIndexText(toAnsi(cmbGlobal_->currentText()))) setGlobalText(*t);
}

int frmParams::OverrideIndex(int inew) {
    const auto& defs = ctx_.defs;
    const int cur = ctx_.flags.cur_tab;
    if (!defs.fm.valid(cur)) return 0;
    // The page name comes from the container's property, and each list's parent is compared by the
    // same property below to tell whether the list stands on this page.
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
    // The plan is complete before the first selection is made, so it rests on the lists as they
    // stood at the start.
    for (const auto& s : plan.selections) selectEntry(s.kind, s.number, s.position);
    return plan.count;
}

} // namespace kv::editor
