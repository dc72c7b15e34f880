/*
 * Walks a live widget tree and gathers one message for each broken layout rule into a list that
 * the whole recursion shares. The walk tests a widget's own text first, stops at controls that
 * place their own parts, and otherwise compares the children with their parent's room and with
 * each other before descending into them. Sizes, fonts and styles are read as they stand at the
 * call, so the window must already have its final size and layout. Messages name widgets by their
 * path from the nearest window, which makes a failure traceable without a debugger.
 */
#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace kv::test {
namespace {

// Check boxes, radio buttons, push buttons and tool buttons all take the QAbstractButton branch.
// Other kinds of widget give an empty string, which widgetPath reads as "no caption to show".
QString captionOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    return {};
}

// The widgets laid out in w that the check looks at.
std::vector<QWidget*> children(QWidget* w, const LayoutCheckOptions& o) {
    std::vector<QWidget*> out;
    QList<QWidget*> candidates;
    // Child windows are parented to the workspace's viewport, so a search of direct children would
    // find the viewport and scroll bars instead. The same holds for the widget inside a
    // QScrollArea.
    if (auto* mdi = qobject_cast<QMdiArea*>(w)) {
        for (QMdiSubWindow* s : mdi->subWindowList()) candidates << s;
    } else if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
        if (scroll->widget()) candidates << scroll->widget();
    } else if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        if (sub->widget()) candidates << sub->widget();
    } else {
        // Direct children only, because check descends by itself. A recursive search would compare
        // widgets whose geometries are in different parents' coordinates.
        candidates = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
    for (QWidget* c : candidates) {
        // A child that is a window of its own has its geometry in screen coordinates and can't be
        // compared here. isVisibleTo asks whether the widget would show if the window did, so the
        // window need not be on screen.
        if (c->isWindow() || c->isHidden() || !c->isVisibleTo(w->window())) continue;
        // An unset function tests false and skips nothing. A skipped widget drops out with its
        // whole subtree, and it is not compared with its siblings either.
        if (o.skip && o.skip(c)) continue;
        out.push_back(c);
    }
    return out;
}

// Qt's compound controls place their own parts.
bool compound(const QWidget* w) {
    // Text edits and item views are QAbstractScrollAreas and count as compound. QMdiArea and
    // QScrollArea are excepted because their contents are the program's own widgets and must be
    // descended into.
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QMenuBar*>(w) || qobject_cast<const QToolBar*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QProgressBar*>(w) ||
           (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QMdiArea*>(w) &&
            !qobject_cast<const QScrollArea*>(w));
}

// The space of a child inside its parent: the parent's area, or for a child
// window of a workspace the area the workspace shows or scrolls to.
QRect parentRoom(const QWidget* c) {
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(c)) {
        QRect room = sub->parentWidget()->rect();
        if (const QMdiArea* area = sub->mdiArea()) {
            // Scrolling moves the child windows themselves, so one scrolled off to the left has a
            // negative x. With a viewport 800 wide and a bar from 0 to 300 standing at 100, the
            // room runs from -100 and is 800 + 100 + 200 = 1100 wide.
            if (const QScrollBar* h = area->horizontalScrollBar(); h && h->isVisible())
                room.adjust(-(h->value() - h->minimum()), 0, h->maximum() - h->value(), 0);
            if (const QScrollBar* v = area->verticalScrollBar(); v && v->isVisible())
                room.adjust(0, -(v->value() - v->minimum()), 0, v->maximum() - v->value());
        }
        return room;
    }
    return c->parentWidget()->rect();
}

// The part of a widget that shows something, in its parent's coordinates.
QRect occupied(const QWidget* w) {
    const QRect g = w->geometry();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->frameShape() != QFrame::NoFrame || !l->pixmap().isNull()) return g;
        // The null rectangle is empty, and check leaves empty rectangles out of the overlap test,
        // so a blank label covers nothing.
        if (l->text().isEmpty()) return {};
        // The text is placed by the label's alignment in the label's own coordinates, then moved
        // into the parent's. A 40 px text aligned right in a plain 100 px label occupies about the
        // last 40 px, and a sibling may stand over the rest.
        const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const int flags = static_cast<int>(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect text = QFontMetrics(l->font()).boundingRect(cr, flags, l->text());
        return text.translated(g.topLeft());
    }
    // A layout often stretches these across a whole row. A box 200 wide that needs 90 counts as
    // 90, while one squeezed to 70 counts as 70.
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return QRect(g.topLeft(), QSize(std::min(g.width(), w->minimumSizeHint().width()), g.height()));
    return g;
}

// Returns the first problem found, or an empty string when the text fits or the widget has none to
// measure.
QString textWidthProblem(const QWidget* w) {
    const QFontMetrics fm(w->font());
    const QString caption = captionOf(w);
    auto needs = [&](int need, int room, const QString& what) -> QString {
        // An exact fit passes: 80 px needed in 80 is fine, 81 in 80 is reported.
        if (need <= room) return {};
        return QStringLiteral("%1 needs %2 px, has %3").arg(what).arg(need).arg(room);
    };
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return {};
        // A wrapped text has no single width to compare, so the question is how tall it becomes at
        // the label's present width.
        if (l->wordWrap()) return needs(l->heightForWidth(l->width()), l->height(), QStringLiteral("wrapped text height"));
        const QSize hint = l->minimumSizeHint();
        QString p = needs(hint.width(), l->width(), QStringLiteral("text width"));
        return p.isEmpty() ? needs(hint.height(), l->height(), QStringLiteral("text height")) : p;
    }
    // Must come before the QAbstractButton branch, which these classes would also match and which
    // takes no account of the indicator beside the text.
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        if (caption.isEmpty()) return {};
        QString p = needs(w->minimumSizeHint().width(), w->width(), QStringLiteral("box and text width"));
        return p.isEmpty() ? needs(fm.height(), w->height(), QStringLiteral("text height")) : p;
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (caption.isEmpty()) return {};
        if (auto* tb = qobject_cast<const QToolButton*>(w); tb && tb->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        const QStyle* s = b->style();
        const int margin = s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        // TextShowMnemonic keeps the ampersand of a shortcut out of the width. A 60 px caption
        // with a margin of 6 and a 16 px icon needs 60 + 6 + 16 + 4 = 86.
        int need = fm.size(Qt::TextShowMnemonic, caption).width() + margin;
        if (!b->icon().isNull()) need += b->iconSize().width() + 4;
        QString p = needs(need, b->width(), QStringLiteral("caption width"));
        return p.isEmpty() ? needs(fm.height(), b->height(), QStringLiteral("caption height")) : p;
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        // The text the box shows, whole between its frame and margins (and
        // room for the cursor after it).
        const QString text = e->displayText();
        if (text.isEmpty()) return {};
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.rect = e->rect();
        // The style works out the contents rectangle from this option, so a box without a frame
        // has to say 0 here or it would lose room to a frame it doesn't draw.
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        opt.midLineWidth = 0;
        const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
        const QMargins margins = e->textMargins();
        constexpr int kTextMargin = 2;  // the box's own space on each side of its text
        // With contents 100 wide and text margins of 3 on each side, the room is 100 - 6 - 4 = 90.
        // One more pixel is added to the text below, so 89 px is the widest text that passes.
        const int room = contents.width() - margins.left() - margins.right() - 2 * kTextMargin;
        return needs(QFontMetrics(e->font()).horizontalAdvance(text) + 1, room,
                     QStringLiteral("text \"%1\" width").arg(text));
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty()) return {};
        return needs(fm.size(Qt::TextShowMnemonic, g->title()).width() + 12, g->width(), QStringLiteral("title width"));
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // Every item is measured, not just the current one, so that any later choice fits too. Of
        // equally wide items the first is named, and an empty list leaves the need at 0.
        int widest = 0;
        QString longest;
        for (int i = 0; i < c->count(); ++i)
            if (const int a = fm.horizontalAdvance(c->itemText(i)); a > widest) {
                widest = a;
                longest = c->itemText(i);
            }
        return needs(widest, field.width() + 1, QStringLiteral("item \"%1\" width").arg(longest));
    }
    if (auto* bar = qobject_cast<const QMenuBar*>(w)) {
        for (QAction* a : bar->actions()) {
            if (!a->isVisible() || a->isSeparator()) continue;
            const QRect r = bar->actionGeometry(a);
            // A menu that is only partly inside the bar counts as out of sight too, since contains
            // wants the whole rectangle.
            if (r.isEmpty() || !bar->rect().contains(r)) return QStringLiteral("menu \"%1\" out of sight").arg(a->text());
        }
        return {};
    }
    if (auto* bar = qobject_cast<const QToolBar*>(w)) {
        // A tool the bar has no room for is reached through the bar's
        // extension button, which it then shows.
        const auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        // The button is looked up by the object name Qt gives it. If it isn't found, or isn't on
        // screen, it excuses nothing and each tool must be in sight itself.
        const bool extended = more && more->isVisible() && bar->rect().contains(more->geometry());
        for (QAction* a : bar->actions()) {
            if (!a->isVisible() || a->isSeparator()) continue;
            QWidget* tool = bar->widgetForAction(a);
            if ((!tool || tool->isHidden() || !bar->rect().contains(tool->geometry())) && !extended)
                return QStringLiteral("tool \"%1\" out of sight").arg(a->objectName());
        }
        return {};
    }
    if (auto* bar = qobject_cast<const QTabBar*>(w)) {
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            // Half the style's horizontal tab space is required besides the text: a 50 px text
            // with a space of 24 needs 62. The first tab that is too narrow ends the loop.
            const QString p = needs(fm.size(Qt::TextShowMnemonic, bar->tabText(i)).width() + space / 2,
                                    bar->tabRect(i).width(), QStringLiteral("tab \"%1\"").arg(bar->tabText(i)));
            if (!p.isEmpty()) return p;
        }
    }
    return {};
}

void check(QWidget* w, const LayoutCheckOptions& o, QStringList& problems) {
    const QString caption = textWidthProblem(w);
    if (!caption.isEmpty()) problems << QStringLiteral("cut caption: %1: %2").arg(widgetPath(w), caption);
    // Comes after the caption test, because entry boxes, lists and bars have texts to measure even
    // though their parts are not looked into.
    if (compound(w)) return;
    const std::vector<QWidget*> kids = children(w, o);
    for (QWidget* c : kids) {
        // The room is taken from the child's own parent, not from w: in a scroll area or workspace
        // that parent is the viewport, and the child's geometry is relative to it.
        const QRect room = parentRoom(c);
        if (!room.contains(c->geometry()))
            problems << QStringLiteral("outside parent: %1: (%2,%3 %4x%5) in %6x%7")
                            .arg(widgetPath(c))
                            .arg(c->x())
                            .arg(c->y())
                            .arg(c->width())
                            .arg(c->height())
                            .arg(room.width())
                            .arg(room.height());
    }
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (qobject_cast<QMdiSubWindow*>(kids[i])) continue;  // windows may overlap
        const QRect a = occupied(kids[i]);
        if (a.isEmpty()) continue;
        // Starting at i + 1 reports each pair once and never compares a widget with itself.
        for (std::size_t j = i + 1; j < kids.size(); ++j) {
            if (qobject_cast<QMdiSubWindow*>(kids[j])) continue;
            const QRect b = occupied(kids[j]);
            // Asked in both orders, so the caller's function may test for just one, such as
            // caption first and picture second.
            if (o.overlapAllowed && (o.overlapAllowed(kids[i], kids[j]) || o.overlapAllowed(kids[j], kids[i]))) continue;
            // Touching edges are no overlap: a widget at x 0 with width 50 ends at pixel 49, and
            // its neighbour may begin at 50.
            if (!b.isEmpty() && a.intersects(b))
                problems << QStringLiteral("overlap: %1 (%2,%3 %4x%5) and %6 (%7,%8 %9x%10)")
                                .arg(widgetPath(kids[i]))
                                .arg(a.x())
                                .arg(a.y())
                                .arg(a.width())
                                .arg(a.height())
                                .arg(widgetPath(kids[j]))
                                .arg(b.x())
                                .arg(b.y())
                                .arg(b.width())
                                .arg(b.height());
        }
    }
    for (QWidget* c : kids) check(c, o, problems);
}

} // namespace

QString widgetPath(const QWidget* w) {
    // The walk goes outward and prepends, so the path reads from the outermost widget to w. Inside
    // a workspace it begins with the widget the child window holds, not the child window itself. A
    // null w gives an empty path.
    QStringList parts;
    // Up to the nearest window, or the nearest child window of a workspace.
    for (const QWidget* p = w; p;
         p = p->isWindow() || qobject_cast<const QMdiSubWindow*>(p->parentWidget()) ? nullptr : p->parentWidget()) {
        QString part = QString::fromLatin1(p->metaObject()->className());
        if (!p->objectName().isEmpty()) part += QLatin1Char('#') + p->objectName();
        const QString text = captionOf(p);
        if (!text.isEmpty()) part += QStringLiteral(" \"%1\"").arg(text.left(40));
        parts.prepend(part);
    }
    return parts.join(QStringLiteral(" / "));
}

// A null window gives an empty list, the same answer as a window that keeps every rule, so a
// caller who needs the window to exist must test that separately.
QStringList checkLayout(QWidget* window, const LayoutCheckOptions& options) {
    QStringList problems;
    if (window) check(window, options, problems);
    return problems;
}

void saveLayoutShot(QWidget* window, const QString& path) {
    // Saving does not create folders, so the path's folder has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Lets pending layout and resize events run, so the picture shows the window's current state.
    QCoreApplication::processEvents();
    window->grab().save(path);
}

} // namespace kv::test
