/*
 * Lets one index choice set the point and mark lists of the current page. SetGlobalIndexFrame
 * refills, sizes and places the frame for the current tab, or leaves it hidden when the plan for
 * that tab says so. A picked, typed or stepped number then goes through cmbGlobal_Click or
 * cmbGlobal_Change to OverrideIndex, which gathers the lists and applies the selections that
 * PlanOverrideIndex returns. createWidgets has to run first, as the other methods use its widgets
 * without testing for them, and moveToPage has to put the frame on a page before it can be placed
 * there.
 */
#include "views/GlobalIndexPanel.h"

#include "views/EditorWindow.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/ValueDisplay.h"
#include "views/ViewSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

#include "Windows1252.h"
#include "PageRules.h"
#include "ScriptNumbers.h"

namespace kv::editor {

using namespace view_support;

GlobalIndexPanel::GlobalIndexPanel(Neighbours neighbours) : n_(neighbours) {}

void GlobalIndexPanel::createWidgets() {
    frmParams& window = n_.window;
    auto* frame = new QFrame(&window);
    fGlobalIndex_ = frame;
    fGlobalIndex_->setObjectName(QStringLiteral("fGlobalIndex"));
    fGlobalIndex_->setAutoFillBackground(true);
    fGlobalIndex_->setFont(templateFont());
    lblCaption_ = new QLabel(QStringLiteral("Global Index"), fGlobalIndex_);
    lblCaption_->setObjectName(QStringLiteral("lblCaption"));
    lblCaption_->setGeometry(pixels(kGlobalCaption));
    cmbGlobal_ = new QComboBox(fGlobalIndex_);
    cmbGlobal_->setObjectName(QStringLiteral("cmbGlobal"));
    cmbGlobal_->setEditable(true);
    // Without this, Enter on a typed number could add it to the list and raise count(), which
    // cmdNext_Click passes on as its limit.
    cmbGlobal_->setInsertPolicy(QComboBox::NoInsert);
    cmbGlobal_->setToolTip(QStringLiteral("Select index"));
    cmbGlobal_->setGeometry(pixels(kGlobalList));
    for (int n = 1; n <= 10; ++n) cmbGlobal_->addItem(QString::number(n), n);
    cmbGlobal_->installEventFilter(this);
    // This signal and textEdited come from the user's actions alone, not from setCurrentIndex or
    // setEditText, which is why selectGlobalEntry and setGlobalText call the handlers themselves.
    connect(cmbGlobal_, &QComboBox::activated, this, [this](int) { cmbGlobal_Click(); });
    connect(cmbGlobal_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { cmbGlobal_Change(); });
    cmdNext_ = new QPushButton(fGlobalIndex_);
    cmdNext_->setObjectName(QStringLiteral("cmdNext"));
    cmdNext_->setToolTip(QStringLiteral("Increment index"));
    cmdNext_->setIcon(window.style()->standardIcon(QStyle::SP_ArrowUp));
    cmdNext_->setIconSize(QSize(8, 8));
    cmdNext_->setGeometry(pixels(kGlobalNext));
    cmdNext_->setAutoDefault(false);
    cmdPrevious_ = new QPushButton(fGlobalIndex_);
    cmdPrevious_->setObjectName(QStringLiteral("cmdPrevious"));
    cmdPrevious_->setToolTip(QStringLiteral("Decrement index"));
    cmdPrevious_->setIcon(window.style()->standardIcon(QStyle::SP_ArrowDown));
    cmdPrevious_->setIconSize(QSize(8, 8));
    cmdPrevious_->setGeometry(pixels(kGlobalPrevious));
    cmdPrevious_->setAutoDefault(false);
    connect(cmdNext_, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdPrevious_, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    chkRememberIndex_ = new QCheckBox(QStringLiteral("Memory"), fGlobalIndex_);
    chkRememberIndex_->setObjectName(QStringLiteral("chkRememberIndex"));
    chkRememberIndex_->setToolTip(QStringLiteral("Check to maintain index to next tab selection"));
    chkRememberIndex_->setGeometry(pixels(kGlobalMemory));
}

bool GlobalIndexPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != cmbGlobal_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    int ascii = 0;
    if (key->key() == Qt::Key_Backspace) ascii = 8;
    else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ascii = 13;
    else if (text.size() == 1) ascii = text.at(0).unicode();
    // Keys without a character (arrows, Tab, F1 ...) are not typed keys.
    if (ascii == 0) return false;
    if (!GlobalIndexKeyAllowed(ascii)) {
        n_.ui.beep();
        return true;
    }
    return false;
}

// A new parent is also a new owner: Qt deletes a child with its parent, so the frame must be moved
// off a page before that page is deleted. After a move it stays hidden until SetGlobalIndexFrame
// shows it.
void GlobalIndexPanel::moveToPage(QWidget* page) {
    if (!page || fGlobalIndex_->parentWidget() == page) return;
    fGlobalIndex_->setParent(page);
    fGlobalIndex_->hide();
}

std::int16_t GlobalIndexPanel::rememberedIndex() const { return RememberedIndexFromText(toAnsi(cmbGlobal_->currentText())); }

void GlobalIndexPanel::SetGlobalIndexFrame() {
    // Hidden first, so that the early returns below leave no frame standing from the tab before.
    fGlobalIndex_->hide();
    fGlobalIndex_->raise();
    const auto& defs = n_.defs;
    auto& flags = n_.flags;
    if (!defs.fm.valid(flags.cur_tab)) return;
    const GlobalIndexPlan plan =
        PlanGlobalIndex(defs.fm[flags.cur_tab], chkRememberIndex_->isChecked(), flags.remembered_index);
    if (!plan.visible) return;
    {
        QSignalBlocker block(cmbGlobal_);
        cmbGlobal_->clear();
        for (int n = 1; n <= plan.entries; ++n) cmbGlobal_->addItem(QString::number(n), n);
        // Filling an empty list makes its first entry current, so the selection and the text are
        // taken back: the frame starts blank instead of showing a 1 that was not applied to the
        // page's lists.
        cmbGlobal_->setCurrentIndex(-1);
        cmbGlobal_->setEditText(QString());
    }
    lblCaption_->setText(fromAnsi(plan.caption));
    // The order matters: the layout measures the caption just set, and the placing uses the size
    // the layout gave.
    layOutGlobalIndex();
    placeGlobalIndex();
    fGlobalIndex_->show();
    if (plan.untickMemory) {
        chkRememberIndex_->setChecked(false);
        n_.host.UpdateStatusMsg(plan.statusMessage);
    }
    // selectEntry counts from 1 and 0 means none, so 3 picks position 2, the entry "3", and
    // applies it to the page.
    if (plan.selectEntry > 0) selectGlobalEntry(plan.selectEntry - 1);
}

QSize GlobalIndexPanel::globalIndexSize(const QString& caption) const {
    // As wide as its caption and its memory box need, never narrower than
    // the design.
    const QRect design = pixels(kGlobalCaption);
    const int captionWidth = std::max(design.width(), lblCaption_->fontMetrics().horizontalAdvance(caption) + 2);
    const QRect memory = pixels(kGlobalMemory);
    const int memoryWidth = std::max(memory.width(), chkRememberIndex_->minimumSizeHint().width());
    const QRect frameDesign = pixels(n_.window.fixedLayout().fGlobalIndex);
    // The caption and the memory box each need their left edge, their width and 2 pixels: a
    // caption starting at 6 and 90 wide asks for 98. The widest need wins.
    const int width = std::max({frameDesign.width(), design.left() + captionWidth + 2, memory.left() + memoryWidth + 2,
                                pixels(kGlobalNext).right() + 2});
    return {width, std::max(frameDesign.height(), memory.bottom() + 2)};
}

void GlobalIndexPanel::layOutGlobalIndex() {
    const QSize size = globalIndexSize(lblCaption_->text());
    // The caption stands above the list's buttons, its text at its top.
    const QRect design = pixels(kGlobalCaption);
    // Cut off where the buttons begin: a caption 17 high that starts at 2, above a button at 15,
    // gets a height of 13.
    const int captionHeight = std::min(design.height(), pixels(kGlobalNext).top() - design.top());
    lblCaption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblCaption_->setGeometry(design.left(), design.top(), size.width() - design.left() - 2, captionHeight);
    const QRect memory = pixels(kGlobalMemory);
    chkRememberIndex_->setGeometry(memory.left(), memory.top(),
                                   std::max(memory.width(), chkRememberIndex_->minimumSizeHint().width()),
                                   memory.height());
    fGlobalIndex_->resize(size);
}

void GlobalIndexPanel::placeGlobalIndex() {
    // On the page on display: the corner the design gives it, below any of
    // the page's controls that reach into its columns.
    if (fGlobalIndex_->parentWidget() == &n_.window) return;
    const QSize size = fGlobalIndex_->size();
    const PixelRect r =
        PlaceGlobalIndex(n_.pages.pageRects(), n_.window.geometry().globalIndexHome(size.width(), size.height()));
    fGlobalIndex_->setGeometry(pixels(r));
}

void GlobalIndexPanel::selectGlobalEntry(int position) {
    if (position < 0 || position >= cmbGlobal_->count()) return;
    {
        QSignalBlocker block(cmbGlobal_);
        cmbGlobal_->setCurrentIndex(position);
    }
    // The list's text has already changed with its entry, and that text is what the handler reads.
    cmbGlobal_Click();
}

void GlobalIndexPanel::setGlobalText(const std::string& text) {
    {
        QSignalBlocker block(cmbGlobal_);
        QSignalBlocker blockEdit(cmbGlobal_->lineEdit());
        cmbGlobal_->setEditText(fromAnsi(text));
    }
    // Runs after the blockers are gone and in place of their signals, so a text set by the program
    // takes the same path as a typed one.
    cmbGlobal_Change();
}

void GlobalIndexPanel::cmbGlobal_Change() {
    const std::string text = toAnsi(cmbGlobal_->currentText());
    if (!IndexTextNumeric(text)) return;
    if (NumericTextValue(text) <= 0) {
        // The nested call sees 1, which is above 0, so it goes on to OverrideIndex and does not
        // come back here; the return keeps the 0 from being applied as well.
        setGlobalText("1");  // its change applies the 1
        return;
    }
    OverrideIndex(IndexTextValue(text));
}

void GlobalIndexPanel::cmbGlobal_Click() {
    const std::string text = toAnsi(cmbGlobal_->currentText());
    if (IndexTextNumeric(text)) OverrideIndex(IndexTextValue(text));
}

void GlobalIndexPanel::cmdNext_Click() {
    // Steps from the text shown, whether typed or picked; when the helper returns no text, the
    // list and the page stay as they are.
    if (auto t = NextIndexText(toAnsi(cmbGlobal_->currentText()), cmbGlobal_->count())) setGlobalText(*t);
}

void GlobalIndexPanel::cmdPrevious_Click() {
    if (auto t = PreviousIndexText(toAnsi(cmbGlobal_->currentText()))) setGlobalText(*t);
}

// Returns the plan's count, or 0 when the current tab has no valid definition.
int GlobalIndexPanel::OverrideIndex(int inew) {
    const auto& defs = n_.defs;
    const int cur = n_.flags.cur_tab;
    if (!defs.fm.valid(cur)) return 0;
    QWidget* page = n_.pages.frame(cur);
    const QByteArray caption = page ? page->property(kCaptionProperty).toByteArray() : QByteArray();
    const PageControls& controls = n_.controls;
    auto listsOf = [&](int kind) {
        std::vector<IndexList> lists;
        for (int n = 1; n <= controls.count(kind); ++n) {
            QComboBox* c = controls.list(kind, n);
            if (!c) continue;
            IndexList l;
            l.kind = kind;
            l.number = n;
            l.entries = c->count();
            // Lists of other pages go into the plan too, only marked as not on the current page;
            // pages are told apart by their caption, not by their widget.
            l.onCurrentPage = c->parentWidget() && c->parentWidget()->property(kCaptionProperty).toByteArray() == caption;
            lists.push_back(l);
        }
        return lists;
    };
    // The plan is given plain numbers and texts instead of widgets, and its selections name a list
    // by kind and number, which the loop below turns into changes on the page.
    const OverridePlan plan = PlanOverrideIndex(defs.fm[cur].git, inew, listsOf(kCmbPoint), listsOf(kCmbMark),
                                                caption.toStdString(), defs.product_name);
    for (const auto& s : plan.selections) n_.values.selectEntry(s.kind, s.number, s.position);
    return plan.count;
}

} // namespace kv::editor
