#include "views/DiscardWidgets.h"

#include <QWidget>

namespace kv::editor {

void DiscardWidgets(const std::vector<QWidget*>& widgets) {
    QWidget* holder = nullptr;
    for (QWidget* w : widgets) {
        if (!w) continue;
        QWidget* parent = w->parentWidget();
        if (!parent) {
            w->deleteLater();
            continue;
        }
        if (!holder) {
            holder = new QWidget(parent);
            holder->hide();
        }
        // Within one window a move leaves the focus chain alone; a widget of
        // another window leaves on its own.
        if (parent->window() == holder->window()) {
            w->setParent(holder);
        } else {
            w->setParent(nullptr);
            w->deleteLater();
        }
    }
    if (!holder) return;
    holder->setParent(nullptr);
    holder->deleteLater();
}

} // namespace kv::editor
