// The parameter editor's pages: one container per page of the model, and
// the controls of the page on display built from the parameter table.
#include "views/PageBuilder.h"

#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageControls.h"
#include "views/ValueDisplay.h"
#include "views/ViewSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>

#include "Windows1252.h"
#include "ParamCommit.h"
#include "views/DiscardWidgets.h"

namespace kv::editor {

using namespace view_support;

PageBuilder::PageBuilder(Neighbours neighbours, PageLayoutOptions options)
    : n_(neighbours), layoutOptions_(std::move(options)) {
    probeLabel_ = std::make_unique<QLabel>();
    probeCheck_ = std::make_unique<QCheckBox>();
    probeList_ = std::make_unique<QComboBox>();
    probeOption_ = std::make_unique<QComboBox>();
    probeOption_->setEditable(true);
    probeBox_ = std::make_unique<QLineEdit>();
    for (QWidget* w : {static_cast<QWidget*>(probeLabel_.get()), static_cast<QWidget*>(probeCheck_.get()),
                       static_cast<QWidget*>(probeList_.get()), static_cast<QWidget*>(probeOption_.get()),
                       static_cast<QWidget*>(probeBox_.get())}) {
        w->setFont(templateFont());
        w->ensurePolished();
    }
}

PageBuilder::~PageBuilder() = default;

void PageBuilder::createWidgets(QWidget* tabBody) {
    tabBody_ = tabBody;
    // Frame1(0): the template of the page containers; kept out of sight.
    auto* templ = new QWidget(&n_.window);
    templ->setObjectName(QStringLiteral("Frame1_0"));
    templ->setToolTip(QStringLiteral("Click on a tab, to select a group of parameters."));
    templ->hide();
    frames_.assign(1, templ);
}

// ---------------------------------------------------------------------------
// Page containers

void PageBuilder::AddFrame(const FRAME& page) {
    // The page containers lie in the tab strip's client area.
    auto* container = new QWidget(tabBody_);
    container->setGeometry(pixels(n_.window.geometry().page));
    container->setObjectName(QStringLiteral("Frame1_%1").arg(frames_.size()));
    container->setProperty(kCaptionProperty, QByteArray::fromStdString(page.name));
    container->setFont(templateFont());
    container->hide();
    frames_.push_back(container);
    QTabBar* tabs = n_.window.tabProps();
    QSignalBlocker block(tabs);
    const int t = tabs->addTab(tabText(page.name));
    tabs->setTabData(t, QByteArray::fromStdString(page.name));
}

QWidget* PageBuilder::frame(int i) const {
    return i >= 1 && i < static_cast<int>(frames_.size()) ? frames_[i] : nullptr;
}

std::vector<int> PageBuilder::pageParameters() const {
    std::vector<int> out;
    const Definitions& defs = n_.defs;
    const int cur = n_.flags.cur_tab;
    if (!defs.fm.valid(cur)) return out;
    const std::string& page = defs.fm[cur].name;
    for (int i = 1; i <= static_cast<int>(defs.dc.size()); ++i)
        if (defs.dc[i].tabname == page) out.push_back(i);
    return out;
}

// ---------------------------------------------------------------------------
// The page's controls

void PageBuilder::CreateDynaFrame(const std::string& sfrname) {
    auto& f = n_.flags;
    const Definitions& defs = n_.defs;
    f.first_value_kind = 0;
    layout_ = LayoutPage(defs, sfrname, layoutOptions_);
    const int s = n_.window.tabIndex();
    // The Global Index frame stands on the page on display, in front of it.
    n_.globalIndex.moveToPage(frame(s));
    // Where the controls go: their design places, fitted to their texts
    // together with the page's pictures and labels.
    const int page = getframebyname(sfrname, defs.fm);
    std::vector<PixelRect> rects = fitPage(page, layout_);
    std::size_t next = 0;
    // The places above already give each value box room for every value
    // its parameter holds; the values shown while the controls are made
    // move nothing.
    placing_ = true;
    struct PlacingDone {
        bool& flag;
        ~PlacingDone() { flag = false; }
    } placingDone{placing_};
    for (int i : layout_.params) {
        const int p = getframebyname(defs.dc[i].tabname, defs.fm);
        while (next < layout_.controls.size() && layout_.controls[next].param == i) {
            const std::size_t k = next++;
            const ControlSpec& spec = layout_.controls[k];
            if (p > 0) createControl(spec, frames_[p], rects[k]);
            if (spec.kind == kCmbValue && f.first_value_kind == 0) f.first_value_kind = 2;
            if (spec.kind == kTxtValue && f.first_value_kind == 0) f.first_value_kind = 1;
        }
        n_.values.ShowPoint(i, 1);
    }
    placing_ = false;
    pageRects_ = rects;
    if (page > 0 && page < static_cast<int>(needs_.size())) {
        // A page whose texts now need more room (other units) widens the window.
        const PageNeeds now = pageNeeds(page, std::move(rects));
        const PixelExtent had = ContentExtent(needs_[static_cast<std::size_t>(page)].content);
        const PixelExtent has = ContentExtent(now.content);
        needs_[static_cast<std::size_t>(page)] = now;
        if (has.right > had.right || has.bottom > had.bottom) n_.window.layOutWindow();
    }
    if (QWidget* old = frame(f.cur_tab)) old->hide();
    if (QWidget* now = frame(s)) {
        now->show();
        now->raise();
    }
    f.cur_tab = static_cast<int16_t>(s);
}

// The widget of a control kind, its handlers connected.
QWidget* PageBuilder::newControlWidget(const ControlSpec& spec, QWidget* container) {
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
        connect(c, &QCheckBox::clicked, this, [this, number](bool) { n_.values.chkAuto_Click(number); });
        w = c;
        break;
    }
    case kCmbPoint:
    case kCmbMark: {
        auto* c = new QComboBox(container);
        const int kind = spec.kind;
        connect(c, &QComboBox::activated, this, [this, kind, number](int) {
            if (kind == kCmbPoint) n_.values.cmbPoint_Click(number);
            else n_.values.cmbMark_Click(number);
        });
        w = c;
        break;
    }
    case kCmbValue: {
        auto* c = new QComboBox(container);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        connect(c, &QComboBox::activated, this, [this, number](int) { n_.values.cmbValue_Click(number, true); });
        w = c;
        break;
    }
    case kTxtValue: {
        auto* t = new QLineEdit(container);
        connect(t, &QLineEdit::textChanged, this, [this, number](const QString&) { n_.commit.txtValue_Change(number); });
        // A longer value than the box has room for gets the room.
        connect(t, &QLineEdit::textChanged, this, [this, number](const QString&) { fitValueBox(number); });
        w = t;
        break;
    }
    default:
        return nullptr;
    }
    return w;
}

// The control named, numbered and registered, as the handlers find it.
void PageBuilder::registerControl(const ControlSpec& spec, QWidget* w) {
    const int number = spec.number;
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
    n_.controls.add(spec.kind, number, w);
    // The number goes into the record before the contents are set, so that
    // the handlers the contents run can find the parameter.
    n_.defs.dc.setControlNumber(spec.param, spec.kind, static_cast<int16_t>(number));
    if (spec.kind == kTxtValue) applyEntryFormat(static_cast<QLineEdit*>(w), number);
    if (spec.kind == kCmbValue) {
        // Typing into an option list is refused; only its entries are chosen.
        QLineEdit* inner = static_cast<QComboBox*>(w)->lineEdit();
        inner->setReadOnly(true);
        inner->setAcceptDrops(false);
        inner->setProperty(kKindProperty, spec.kind);
        inner->setProperty(kNumberProperty, number);
        inner->setProperty(kInnerProperty, true);
        n_.keys.watch(inner);
    }

}

// The control's contents from the page layout, and the control shown.
void PageBuilder::fillControl(const ControlSpec& spec, QWidget* w) {
    const int number = spec.number;
    switch (spec.kind) {
    case kLblDescription:
    case kLblUnits:
        static_cast<QLabel*>(w)->setText(fromAnsi(spec.caption));
        w->show();
        w->lower();  // labels lie beneath the other controls
        break;
    case kChkAuto:
        w->show();
        n_.values.setAutoBox(number, spec.checked);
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
        if (spec.selected >= 0) n_.values.selectEntry(spec.kind, number, spec.selected);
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
}

QWidget* PageBuilder::createControl(const ControlSpec& spec, QWidget* container, const PixelRect& place) {
    QWidget* w = newControlWidget(spec, container);
    if (!w) return nullptr;
    registerControl(spec, w);
    w->setGeometry(pixels(place));
    if (!spec.tooltip.empty()) w->setToolTip(fromAnsi(spec.tooltip));
    n_.keys.watch(w);
    fillControl(spec, w);
    return w;
}

void PageBuilder::UnloadDynaControls() {
    unloading_ = true;
    n_.keys.forget();
    PageControls& controls = n_.controls;
    static const int order[] = {kChkAuto, kLblUnits, kLblDescription, kTxtValue, kCmbValue, kCmbMark, kCmbPoint};
    std::vector<QWidget*> gone;
    for (int kind : order) {
        while (controls.count(kind) > 0) {
            QWidget* w = controls.takeLast(kind);
            if (!w) continue;
            w->removeEventFilter(&n_.keys);
            w->blockSignals(true);
            w->hide();
            gone.push_back(w);
        }
    }
    DiscardWidgets(gone);
    layout_ = PageLayout{};
    unloading_ = false;
}

void PageBuilder::ResetControlIndexes() { kv::editor::ResetControlIndexes(n_.defs.dc); }

int PageBuilder::entryFormat(int number) const {
    const int i = FindDynaStruct(number, kTxtValue, n_.defs.dc);
    return i > 0 ? n_.defs.dc[i].validation_type : -1;
}

void PageBuilder::applyEntryFormat(QLineEdit* t, int number) {
    const int format = entryFormat(number);
    // A read-only parameter stays so against Delete, cut, paste and drops;
    // a filtered one takes no text past its key filter.
    t->setReadOnly(format == 5);
    const bool filtered = format >= 0 && format <= 8;
    t->setAcceptDrops(!filtered);
    t->setContextMenuPolicy(filtered ? Qt::NoContextMenu : Qt::DefaultContextMenu);
}

} // namespace kv::editor
