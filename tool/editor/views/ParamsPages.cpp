// The parameter editor's pages: one tab per page of the model, and the
// controls of the page on display built from the parameter table.
#include "views/Params.h"
#include "views/ParamsSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>

#include "Windows1252.h"
#include "views/ValueBox.h"
#include "ValueEntry.h"
#include "ErrorReporter.h"
#include <LogCategories.h>

namespace kv::editor {

using namespace params_detail;

// ---------------------------------------------------------------------------
// Pages

void frmParams::AddFrame(const FRAME& page) {
    // The page containers lie in the tab strip's client area.
    auto* container = new QWidget(tabBody_);
    container->setGeometry(pixels(geometry_.page));
    // The name uses the count before the container is added: with just the template in slot 0, the
    // first page becomes Frame1_1, matching its index in frames_.
    container->setObjectName(QStringLiteral("Frame1_%1").arg(frames_.size()));
    container->setProperty(kCaptionProperty, QByteArray::fromStdString(page.name));
    container->setFont(templateFont());
    container->hide();
    frames_.push_back(container);
    // Qt makes the first tab added to an empty strip the current one and signals it, which would
    // start a page change while the pages are still being added.
    QSignalBlocker block(tabProps_);
    const int t = tabProps_->addTab(tabText(page.name));
    // The raw page name is kept as tab data because the visible text has gone through tabText;
    // tabCaption reads the name back from here.
    tabProps_->setTabData(t, QByteArray::fromStdString(page.name));
}

QWidget* frmParams::frame(int i) const {
    // Slot 0 holds the template, so it is refused like an index out of range.
    return i >= 1 && i < static_cast<int>(frames_.size()) ? frames_[i] : nullptr;
}

// Tabs count from 0 in Qt and from 1 here; a strip without a current tab gives -1 and so 0, which
// tabProps_Click ignores.
int frmParams::tabIndex() const { return tabProps_->currentIndex() + 1; }

std::string frmParams::tabCaption(int i) const {
    if (i < 1 || i > tabProps_->count()) return {};
    return tabProps_->tabData(i - 1).toByteArray().toStdString();
}

void frmParams::selectTab(int i) {
    // Choosing the tab already current does nothing, so this cannot be used to rebuild a page;
    // tabProps_Update does that.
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
    // The page's index in the model is used directly as its tab number, so tabs must be added in
    // the model's order. An unknown name leaves the tab as it is.
    if (i > 0) selectTab(i);
}

void frmParams::tabProps_Click() {
    // The strip has already moved when this runs, while cur_tab still names the page on display.
    // The two differ until CreateDynaFrame finishes, and that difference marks a real page change.
    const int s = tabIndex();
    auto& f = ctx_.flags;
    if (s == f.cur_tab || s < 1) return;
    const std::string current = ctx_.defs.fm.valid(f.cur_tab) ? ctx_.defs.fm[f.cur_tab].name : std::string();
    if (ctx_.host.paramXfrInProgress()) {
        // Refusing the change means moving the strip back. selectTab calls this handler again, but
        // the tab then equals cur_tab and the inner call returns at once.
        ShowFrame(current);
        ctx_.host.UpdateStatusMsg(kTransferBusy);
        return;
    }
    if (f.edit_pending) {
        // The strip goes back first, so the lost-focus hook deals with the pending edit while its
        // page and box are still there.
        ShowFrame(current);
        ctx_.host.UpdateStatusMsg(kParameterChanged);
        if (hooks_.txtValueLostFocus) hooks_.txtValueLostFocus(f.focus_index);
        return;
    }
    // The chosen point must be read now, because SetGlobalIndexFrame empties the list's text
    // before the new page can take it over.
    f.remembered_index = RememberedIndexFromText(toAnsi(cmbGlobal_->currentText()));
    showNotAvailable(false);
    f.building_page = true;
    UnloadDynaControls();
    // The old control numbers are wiped from the records before the new page writes its own;
    // otherwise a parameter could point at a control that is gone.
    ResetControlIndexes();
    CreateDynaFrame(tabCaption(s));
    // The flag is used up by this one page change, which then leaves the focus alone. Otherwise
    // the focus goes to the page's first value control, kind 1 being a text box and kind 2 an
    // option list.
    if (f.params_changed) f.params_changed = false;
    else if (f.first_value_kind == 1) focusValueControl(kTxtValue, 1);
    else if (f.first_value_kind == 2) focusValueControl(kCmbValue, 1);
    // This has to follow CreateDynaFrame, which sets cur_tab; before that the frame would be
    // planned for the old page.
    SetGlobalIndexFrame();
    f.building_page = false;
    if (hooks_.afterPageChange) hooks_.afterPageChange();
}

void frmParams::tabProps_Update() {
    auto& f = ctx_.flags;
    // Unlike tabProps_Click, this rebuilds the page even when the tab has not changed, and checks
    // neither a running transfer nor a pending edit.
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
    // While the quick start flag is set, the rebuild does not take the focus.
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
    // layout_ is replaced before any control is made, because fitValueBox and the fitting below
    // look controls up in it.
    layout_ = LayoutPage(ctx_.defs, sfrname, pageLayoutOptions());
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
    // The places above already give each value box room for every value
    // its parameter holds; the values shown while the controls are made
    // move nothing.
    placing_ = true;
    // The flag is cleared on any way out, an exception included. The plain reset after the loop
    // ends it sooner, before the window may be laid out again.
    struct PlacingDone {
        bool& flag;
        ~PlacingDone() { flag = false; }
    } placingDone{placing_};
    for (int i : layout_.params) {
        const int p = getframebyname(ctx_.defs.dc[i].tabname, ctx_.defs.fm);
        // The controls lie grouped by parameter in the order of params, so one index walks through
        // them once. With parameters 4 and 7 owning three and two controls, 4 takes indexes 0 to 2
        // and 7 takes 3 and 4.
        while (next < layout_.controls.size() && layout_.controls[next].param == i) {
            const std::size_t k = next++;
            const ControlSpec& spec = layout_.controls[k];
            // If the parameter's page is not found, no control is made, but the index has already
            // moved on, so the next parameter still meets its own controls and rectangles.
            if (p > 0) createControl(spec, frames_[p], rects[k]);
            if (spec.kind == kCmbValue && f.first_value_kind == 0) f.first_value_kind = 2;
            if (spec.kind == kTxtValue && f.first_value_kind == 0) f.first_value_kind = 1;
        }
        // The value is shown after all of the parameter's controls exist, since showing it may
        // touch any of them.
        ShowPoint(i, 1);
    }
    placing_ = false;
    pageRects_ = rects;
    if (page > 0 && page < static_cast<int>(needs_.size())) {
        // A page whose texts now need more room (other units) widens the window.
        const PageNeeds now = pageNeeds(page, std::move(rects));
        const PixelExtent had = ContentExtent(needs_[static_cast<std::size_t>(page)].content);
        const PixelExtent has = ContentExtent(now.content);
        needs_[static_cast<std::size_t>(page)] = now;
        if (has.right > had.right || has.bottom > had.bottom) layOutWindow();
    }
    // Hiding comes before showing, so a rebuild of the same page ends with it visible.
    if (QWidget* old = frame(f.cur_tab)) old->hide();
    if (QWidget* now = frame(s)) {
        now->show();
        now->raise();
    }
    // Until this line, handlers that compare with cur_tab, such as fitValueBox, still see the old
    // page.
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
        // Qt sends activated only when the user picks an entry, so filling the list or setting its
        // index in code does not run the click handlers.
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
        // textChanged, unlike activated, also comes when code sets the text, so both handlers must
        // cope with values shown while the page is being built.
        connect(t, &QLineEdit::textChanged, this, [this, number](const QString&) { txtValue_Change(number); });
        // A longer value than the box has room for gets the room.
        connect(t, &QLineEdit::textChanged, this, [this, number](const QString&) { fitValueBox(number); });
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
    // Controls are stored under their own number and slot 0 stays empty: number 3 needs an array
    // of four.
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
        // The inner field receives the focus and keys of an editable list, so it carries the
        // list's kind and number, plus a mark that tells it apart from the list itself.
        inner->setProperty(kKindProperty, spec.kind);
        inner->setProperty(kNumberProperty, number);
        inner->setProperty(kInnerProperty, true);
        inner->installEventFilter(this);
    }

    w->setGeometry(pixels(place));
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
            // Adding to an empty list makes Qt select its first entry. The index is cleared so
            // that the list stays blank unless the layout names a selection below.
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
    // The flag keeps fitValueBox from working on the page while its boxes disappear.
    tearingDown_ = true;
    pageFocus_ = nullptr;
    boxFocus_.forget();
    static const int order[] = {kChkAuto, kLblUnits, kLblDescription, kTxtValue, kCmbValue, kCmbMark, kCmbPoint};
    for (int kind : order) {
        auto& array = controls_[kind];
        // The loop takes controls from the end and stops at slot 0, which holds none, so numbering
        // can begin at 1 again.
        while (array.size() > 1) {
            QWidget* w = array.back();
            array.pop_back();
            if (!w) continue;
            w->removeEventFilter(this);
            // Filter and signals are cut off before hiding, because hiding a focused control makes
            // it lose the focus, and that must not reach the handlers.
            w->blockSignals(true);
            w->hide();
            w->setParent(nullptr);
            // The deletion waits for the event loop, so a control whose own signal led here is not
            // destroyed while it is still sending.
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
        // Only types 1 (text box) and 2 (option list) are refreshed here; other parameters on the
        // page keep their display.
        if (d.type != 1 && d.type != 2) continue;
        const std::string& value = d.values.get(1, 1);
        if (d.type == 1) {
            showStoredText(d.txtValue, value);
        } else if (QComboBox* list = cmbValue(d.cmbValue)) {
            int16_t v = 0;
            const auto conv = ToInteger16(value, defs.decsep, v);
            // An option must fit 16 bits: 40000 exceeds 32767, so it is logged and the list keeps
            // its entry. Text that fails to convert for another reason also leaves the list alone,
            // without a log entry.
            if (conv == IntegerConversion::OutOfRange) {
                ErrorReporter::log(kv::lcEditor(), "Option value of " + d.name + " lies outside the 16-bit range: " + value);
            } else if (conv == IntegerConversion::Ok) {
                std::vector<int> data;
                for (int k = 0; k < list->count(); ++k) data.push_back(list->itemData(k).toInt());
                // The stored value is matched with the entries' data, not their position: with
                // data 0, 2 and 5, the value 2 selects position 1. A value without an entry
                // changes nothing.
                const int pos = FindEntryByData(data, v);
                if (pos >= 0) showStoredOption(d.cmbValue, pos);
            }
        }
        // Re-read: the handlers above may have rebuilt nothing, but stay safe.
        const DynaControl& again = defs.dc[i];
        // The values shown above belong to point 1 and mark 1, so the lists go back to their first
        // entry to agree with them. Parameters with a single point or mark are skipped.
        if (again.nr_of_points > 1 && cmbPoint(again.cmbPoint)) selectEntry(kCmbPoint, again.cmbPoint, 0);
        if (again.nr_of_marks > 1 && cmbMark(again.cmbMark)) selectEntry(kCmbMark, again.cmbMark, 0);
    }
}

} // namespace kv::editor
