/*
 * Builds and drives the dialog frame under both wizards, while the derived form supplies the
 * model. Construction has a fixed order: the constructor makes the buttons, addPage and its
 * helpers fill the pages, setUpPainter registers them and sizes the dialog, and buildFrame places
 * the progress area from that size. After that, syncList and syncBox copy model state into the
 * inputs with signals blocked, so a refresh does not come back as user input. Closing by the
 * model, the title bar or Escape goes through finished_, so the form unloads its model at most
 * once.
 */
#include "views/WizardForm.h"

#include <QComboBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "Windows1252.h"
#include "ChildWindow.h"
#include "PageLayout.h"
#include "views/ValueBox.h"
#include "ErrorReporter.h"

namespace kv::wizards {

namespace {
// Dynamic properties keep the help id and key rule on the input itself, so one eventFilter can
// serve them all without a lookup table.
constexpr const char* kHelpProperty = "kvHelpContextId";
constexpr const char* kFieldHelpProperty = "kvFieldHelp";
constexpr const char* kNumericProperty = "kvNumericBox";

// Whether a key press would put characters into a box: a printable
// character (Shift and the keypad count), Backspace, or a paste. Keys that
// move the focus (Tab, Shift+Tab), press a button (Enter), close the wizard
// (Escape), move the cursor or delete, and the other shortcuts keep their
// usual meaning.
bool typesCharacter(const QKeyEvent* key) {
    // Paste is tested before the modifiers; otherwise Ctrl+V would leave at the Ctrl test and
    // escape the numeric check.
    if (key->matches(QKeySequence::Paste)) return true;
    if (key->key() == Qt::Key_Backspace) return true;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.isEmpty()) return false;
    const char16_t c = text.at(0).unicode();
    // Tab (9), Enter (13) and Escape (27) carry a text too, but fall below 32 and so do not count
    // as typing.
    return c >= 32 && c != 127;
}

// The character code the numeric check sees for a typed key (a paste has
// the clipboard key's code and is refused, as Ctrl+V always was).
int typedCode(const QKeyEvent* key) {
    if (key->matches(QKeySequence::Paste)) return 22;
    if (key->key() == Qt::Key_Backspace) return 8;
    // at(0) needs a non-empty text, which holds because eventFilter calls this only for keys
    // typesCharacter has accepted.
    const char16_t c = key->text().at(0).unicode();
    // The euro sign is 8364, so it gives -1, which eventFilter refuses without asking
    // NumericKeyAllowed.
    return c > 255 ? -1 : static_cast<int>(c);
}

QFont pointFont(const QFont& base, double points, bool bold = false, bool italic = false) {
    QFont f(base);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}
} // namespace

// ---- PagePicture ----

PagePicture::PagePicture(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {}

void PagePicture::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

// The gradient stops 4 pixels inside the widget, leaving a rim of page background; the symbol is
// wrapped another 4 pixels further in.
void PagePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(24, 64, 128));
    g.setColorAt(1, QColor(96, 160, 208));
    p.fillRect(rect().adjusted(4, 4, -4, -4), g);
    p.setPen(QColor(255, 255, 255));
    p.setFont(pointFont(font(), 16, true));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, symbol_);
}

// ---- WizardForm ----

WizardForm::WizardForm(const WizardContext& ctx, QWidget* owner)
    : QDialog(owner),
      ctx_(ctx),
      host_(new kv::painter::TabHostWidget(this)),
      walk_(host_->painter()),
      boxFocus_(new kv::editor::SelectOnFocus(this)) {
    // walk_ already refers to the painter inside host_, which works only because the class
    // declares host_ before walk_.
    setWindowTitle(kWizardCaption);
    setModal(true);
    // A fixed frame: the painter gives the form its size.
    kv::makeFixedDialog(this);
    host_->move(0, 0);
    host_->setInputForwarding(false);
    // Eighteen slots let page numbers 1 to 17 serve directly as indexes; a page that is not built
    // stays null.
    pages_.assign(18, nullptr);
    pictures_.assign(18, nullptr);
    auto button = [this](const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), host_);
        b->resize(75, 23);
        // In a QDialog a focused auto-default button takes over as the default, and Next would
        // lose that role.
        b->setAutoDefault(false);
        return b;
    };
    btnHelp_ = button("Help");
    btnBack_ = button("< Back");
    btnNext_ = button("&Next >");
    btnCancel_ = button(kCancelCaption);
    btnBack_->setEnabled(false);
    // Enter in a box or a list presses Next, as in any wizard.
    btnNext_->setDefault(true);
    // Return (or Enter) on a focused button presses it, as Space does.
    for (QPushButton* b : {btnHelp_, btnBack_, btnNext_, btnCancel_}) b->installEventFilter(this);
}

WizardForm::~WizardForm() = default;

// module_ is read at the time of the call, so the derived form must set it before its first
// guarded handler for a report to carry the name.
void WizardForm::guarded(const char* signature, const std::function<void()>& body) {
    ErrorReporter::guard(ErrorContext{module_, signature, ""}, body);
}

// A widget without the property yields an invalid QVariant, whose toInt() is 0, the same answer as
// for a null widget.
int WizardForm::helpContextOf(const QWidget* w) { return w ? w->property(kHelpProperty).toInt() : 0; }

// n must be 1 to 17, as the index is not checked. The page is stored in pages_ and its layout in
// layouts_, where setUpPainter later finds them.
QVBoxLayout* WizardForm::addPage(int n, const std::string& title, const QString& symbol) {
    auto* page = new QWidget(host_);
    // Without a background of its own the page would let the host's painting show through.
    page->setAutoFillBackground(true);
    page->setFixedSize(kPageWidth, kPageHeight);
    auto* picture = new PagePicture(symbol, page);
    picture->setGeometry(0, 0, kPictureWidth, kPageHeight);
    auto* right = new QWidget(page);
    // The content column starts at 158 and is 560 - 150 - 14 = 396 wide, so it ends at 554, 6
    // pixels before the page's right edge.
    right->setGeometry(kPictureWidth + 8, 6, kPageWidth - kPictureWidth - 14, kPageHeight - 12);
    auto* layout = new QVBoxLayout(right);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* t = new QLabel(fromAnsi(title), right);
    t->setObjectName("title");
    t->setFont(pointFont(font(), 13.5, true, true));
    t->setWordWrap(true);
    layout->addWidget(t);
    pages_[static_cast<std::size_t>(n)] = page;
    pictures_[static_cast<std::size_t>(n)] = picture;
    layouts_[n] = layout;
    return layout;
}

QLabel* WizardForm::addText(QVBoxLayout* page, const std::string& text) {
    // Created without a parent: adding it to the layout hands it to the page's content widget,
    // which then owns it.
    auto* l = new QLabel(fromAnsi(text));
    l->setFont(pointFont(font(), 9.75));
    l->setWordWrap(true);
    page->addWidget(l);
    return l;
}

QComboBox* WizardForm::addList(QVBoxLayout* page, int helpId) {
    auto* c = new QComboBox;
    c->setFont(pointFont(font(), 9.75));
    c->setProperty(kHelpProperty, helpId);
    // Id 0 switches off the focus help only; the event filter is installed either way.
    c->setProperty(kFieldHelpProperty, helpId != 0);
    c->installEventFilter(this);
    page->addWidget(c);
    return c;
}

QLineEdit* WizardForm::addBox(QVBoxLayout* page, const std::string& caption, int helpId, bool numeric,
                              QLabel** units) {
    auto* row = new QHBoxLayout;
    if (!caption.empty()) {
        auto* c = new QLabel(fromAnsi(caption));
        c->setFont(pointFont(font(), 9.75));
        row->addWidget(c);
    }
    auto* box = new QLineEdit;
    box->setFont(pointFont(font(), 9.75));
    box->setFixedWidth(110);
    box->setProperty(kHelpProperty, helpId);
    box->setProperty(kFieldHelpProperty, helpId != 0);
    box->setProperty(kNumericProperty, numeric);
    box->installEventFilter(this);
    // Its whole text selected whenever it takes the focus: typing replaces it.
    boxFocus_->watch(box);
    row->addWidget(box);
    // A null units means no label. Otherwise the caller gets back an empty one to fill in, with 90
    // pixels kept for its text.
    if (units) {
        *units = new QLabel;
        (*units)->setFont(pointFont(font(), 9.75));
        (*units)->setMinimumWidth(90);
        row->addWidget(*units);
    }
    row->addStretch();
    page->addLayout(row);
    return box;
}

void WizardForm::addConnectionChoice(QVBoxLayout* page) {
    optOffline_[0] = new QRadioButton(QString::fromLatin1("Offline - saves parameters in memory"));
    optOffline_[1] = new QRadioButton(QString::fromLatin1("Online - sends parameters to attached instrument"));
    for (QRadioButton* r : optOffline_) {
        r->setFont(pointFont(font(), 9.75));
        page->addWidget(r);
    }
    // Both radio buttons end up under the same parent, where Qt makes them exclusive, so choosing
    // Online clears this one.
    optOffline_[0]->setChecked(true);
}

// walkPages holds page numbers in walk order, and each is registered under its step: with {1, 3,
// 5}, page 3 becomes step 2. Painter indexes are therefore steps, not page numbers. Each listed
// page must have been built by addPage first.
void WizardForm::setUpPainter(const std::vector<int>& walkPages) {
    // The stretch keeps the content at the top; anything added to a page after this would land
    // below it.
    for (auto& [n, layout] : layouts_) layout->addStretch();
    // Covers all built pages, so one outside this walk does not stay visible over the others.
    for (int n = 1; n < static_cast<int>(pages_.size()); ++n)
        if (pages_[static_cast<std::size_t>(n)]) pages_[static_cast<std::size_t>(n)]->hide();
    for (std::size_t step = 0; step < walkPages.size(); ++step)
        host_->registerPage(static_cast<std::int16_t>(step + 1), pages_[static_cast<std::size_t>(walkPages[step])]);
    kv::painter::clsYourBasicTab& tab = host_->painter();
    tab.sethWnd(host_->handle());
    tab.sethDC(&host_->surface());
    tab.setLeft(12);
    tab.setTop(12);
    tab.setTabCount(static_cast<std::int16_t>(walkPages.size()));
    tab.Create();
    tab.TabSizeWindow(host_->handle(), -1);
    tab.TabButtonSet(host_->handleOf(btnCancel_), 1);
    tab.TabButtonSet(host_->handleOf(btnNext_), 2);
    tab.TabButtonSet(host_->handleOf(btnBack_), 3);
    tab.TabButtonSet(host_->handleOf(btnHelp_), 4);
    // Must follow TabSizeWindow, because it freezes the dialog at the size the host has by now.
    setFixedSize(host_->size());
    // Tab goes from Next into the fields of the page on show, and from its
    // last field to Cancel: Help, Back, Next, the page, Cancel.
    if (QWidget* last = btnHelp_->previousInFocusChain(); last && last != btnCancel_)
        QWidget::setTabOrder(last, btnCancel_);
    host_->setPaintHandler([this] {
        host_->painter().WizardDraw();
        // Next takes the focus once per page shown. Not on every paint: a
        // button or field taking the focus repaints the frame, and moving
        // the focus away then would swallow that button's click.
        const int page = host_->painter().Index();
        // While the form is hidden or Next is disabled the page is not recorded, so a later paint
        // can still give Next the focus.
        if (page != focusedPage_ && btnNext_->isEnabled() && isVisible()) {
            // Recorded before setFocus(), since the focus change repaints the frame and would
            // otherwise find the page still new.
            focusedPage_ = page;
            btnNext_->setFocus();
        }
    });
}

void WizardForm::buildFrame(bool pointIndicator, const std::string& sendingText) {
    const kv::painter::clsYourBasicTab& tab = host_->painter();
    const int top = tab.Top() + tab.Height() + 6;
    frame1_ = new QFrame(host_);
    frame1_->setGeometry(tab.Left(), top, 236, 40);
    auto* cap = new QLabel(QString::fromLatin1("Overall Wizard Progress:"), frame1_);
    cap->setGeometry(0, 0, 140, 16);
    cap->setFont(pointFont(font(), 7.5));
    pbProgress_ = new QProgressBar(frame1_);
    pbProgress_->setGeometry(0, 19, 136, 14);
    pbProgress_->setTextVisible(false);
    // With five steps the range is 1 to 5, so value 1 shows an empty bar and 5 a full one.
    pbProgress_->setRange(1, std::max(1, static_cast<int>(tab.TabCount())));
    pbProgress_->setValue(1);
    // Without the indicator both label pointers stay null; with it they start hidden.
    if (pointIndicator) {
        lblPointNrCap_ = new QLabel(QString::fromLatin1("Configuring:"), frame1_);
        lblPointNrCap_->setGeometry(152, 0, 80, 16);
        lblPointNrCap_->setFont(pointFont(font(), 7.5));
        lblPointNr_ = new QLabel(QString::fromLatin1("Point 1"), frame1_);
        lblPointNr_->setGeometry(152, 17, 64, 18);
        lblPointNr_->setFrameShape(QFrame::Box);
        lblPointNr_->setAlignment(Qt::AlignCenter);
        lblPointNr_->setFont(pointFont(font(), 8.25, true));
        lblPointNrCap_->hide();
        lblPointNr_->hide();
    }
    frame1_->raise();
    // Qt leaves a child hidden when it is added to a parent that is already visible, hence the
    // explicit show().
    frame1_->show();
    frmMessages_ = new QFrame(host_);
    frmMessages_->setFrameStyle(QFrame::Box | QFrame::Plain);
    frmMessages_->setLineWidth(3);
    frmMessages_->setAutoFillBackground(true);
    QPalette pal = frmMessages_->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    frmMessages_->setPalette(pal);
    frmMessages_->resize(320, 80);
    lblMessage_ = new QLabel(fromAnsi(sendingText), frmMessages_);
    lblMessage_->setAlignment(Qt::AlignCenter);
    lblMessage_->setWordWrap(true);
    lblMessage_->setGeometry(10, 10, 300, 60);
    frmMessages_->move((host_->width() - frmMessages_->width()) / 2, (host_->height() - frmMessages_->height()) / 2);
    frmMessages_->hide();
}

// Entries are compared first and refilled only on a difference, so an unchanged list is not torn
// down by a refresh. Placeholder, selection and tooltip are set in either case.
void WizardForm::syncList(QComboBox* box, const WizList& list) {
    // Held to the end of the method: clear() and the first addItem() both move the current index
    // and would report it as a choice.
    const QSignalBlocker block(box);
    bool same = box->count() == list.count();
    for (int i = 0; same && i < list.count(); ++i)
        same = box->itemText(i) == fromAnsi(list.texts[static_cast<std::size_t>(i)]) &&
               box->itemData(i).toInt() == list.data[static_cast<std::size_t>(i)];
    if (!same) {
        box->clear();
        for (int i = 0; i < list.count(); ++i)
            box->addItem(fromAnsi(list.texts[static_cast<std::size_t>(i)]), list.data[static_cast<std::size_t>(i)]);
    }
    box->setPlaceholderText(fromAnsi(list.placeholder));
    // Index -1 undoes the automatic selection of the first added item and lets the placeholder
    // show.
    box->setCurrentIndex(list.hasSelection() ? list.selected : -1);
    box->setToolTip(fromAnsi(list.tooltip));
}

void WizardForm::syncBox(QLineEdit* box, const std::string& text) {
    const QString t = fromAnsi(text);
    // Leaving an equal text alone keeps the cursor and selection where the user has them.
    if (box->text() == t) return;
    const QSignalBlocker block(box);
    // Shown from its first character (selected while the box has the focus).
    kv::editor::showBoxText(box, t);
}

void WizardForm::syncFrame(bool nextEnabled, bool backEnabled, bool cancelEnabled, const std::string& cancelCaption,
                           bool focusCancel, int progress, bool sendingPanel) {
    btnNext_->setEnabled(nextEnabled);
    btnBack_->setEnabled(backEnabled);
    btnCancel_->setEnabled(cancelEnabled);
    btnCancel_->setText(fromAnsi(cancelCaption));
    pbProgress_->setValue(progress);
    // Comes after setEnabled() above, because a disabled button cannot take the focus.
    if (focusCancel && btnCancel_->isEnabled()) btnCancel_->setFocus();
    if (sendingPanel != frmMessages_->isVisible()) {
        frmMessages_->setVisible(sendingPanel);
        if (sendingPanel) {
            frmMessages_->raise();
            // repaint() draws at once instead of waiting for the event loop, so the panel is on
            // screen even if the work that follows blocks.
            frmMessages_->repaint();
        }
    }
}

// Ends the modal loop for a model that has closed itself. Setting finished_ first keeps closeEvent
// and reject from unloading that model again; repeated calls do nothing.
void WizardForm::finishIfClosed(bool closed) {
    if (!closed || finished_) return;
    finished_ = true;
    QDialog::done(QDialog::Accepted);
}

// Serves buttons, lists and boxes alike. Returning true consumes the event before the widget sees
// it; anything else goes on as usual.
bool WizardForm::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return QDialog::eventFilter(watched, event);
    if (auto* button = qobject_cast<QPushButton*>(w); button && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (button->isEnabled()) button->click();
            // Consumed even when the button is disabled; passed on, the key would reach the dialog
            // and press Next instead.
            return true;
        }
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        // FocusIn and FocusOut test the same property, so an input reports either both or neither.
        if (w->property(kFieldHelpProperty).toBool()) FieldGotFocus(ctx_);
        break;
    case QEvent::FocusOut:
        if (w->property(kFieldHelpProperty).toBool()) FieldLostFocus(ctx_);
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1) {
            if (const int id = helpContextOf(w)) ctx_.host.showHelpContext(id);
            // F1 stops here even for id 0, so it does not travel on to a parent widget.
            return true;
        }
        if (w->property(kNumericProperty).toBool() && typesCharacter(key)) {
            const int c = typedCode(key);
            // A refused key never reaches the box, so its text stays as it is and no change is
            // signalled.
            if (c < 0 || !NumericKeyAllowed(c)) return true;
        }
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void WizardForm::placeProgressArea(int leftTwips, int aboveBottomTwips) {
    // The area does not exist until buildFrame has run.
    if (!frame1_) return;
    // The outer height: the client area and the title bar with the frame.
    const int outer = height() + style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) +
                      2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const kv::painter::clsYourBasicTab& tab = host_->painter();
    const int pagesBottom = tab.Top() + tab.Height() + 2;
    const int above = kv::editor::twipsToPixels(aboveBottomTwips);
    // With outer 480 and above 60 the wish is 420; a form 450 high and an area 40 high allow at
    // most 410, so 410 is used. If the form is too short, std::max raises the upper bound to
    // pagesBottom, which keeps the bounds in the order std::clamp requires.
    const int top = std::clamp(outer - above, pagesBottom, std::max(pagesBottom, height() - frame1_->height()));
    frame1_->move(kv::editor::twipsToPixels(leftTwips), top);
    frame1_->raise();
    frame1_->show();
    frame1_->update();
}

void WizardForm::showEvent(QShowEvent* event) {
    // Relies on setUpPainter having fixed the size, since the centre depends on it.
    kv::centreOnScreen(this);
    QDialog::showEvent(event);
}

void WizardForm::closeEvent(QCloseEvent* event) {
    if (!finished_) {
        // Set before unloadModel(), so if unloading leads back to finishIfClosed, that call
        // returns instead of accepting the dialog.
        finished_ = true;
        unloadModel();
    }
    event->accept();
    // The base handler calls reject() on a visible dialog; finished_ is already true there, so
    // only the dialog's own ending is left to do.
    QDialog::closeEvent(event);
}

// QDialog sends Escape straight here without a close event, so the model has to be unloaded on
// this path too.
void WizardForm::reject() {
    if (!finished_) {
        finished_ = true;
        unloadModel();
    }
    QDialog::reject();
}

} // namespace kv::wizards
