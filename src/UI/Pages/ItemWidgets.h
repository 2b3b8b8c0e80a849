#pragma once

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

namespace ItemWidgets {

// Brings the widgets of a list rebuilt from the model in line with `items`, one widget per
// item id, so that each keeps its own state (hovering, copied, expanded) for as long as its item
// is listed: makes the missing ones with `make`, hands every one its item with `update`, deletes
// those whose item is gone and leaves the kept ones hidden under `parent`, to be laid out again.
template <typename Widget, typename Item, typename Make, typename Update>
void reconcile(QHash<QUuid, Widget*>& widgets, const QList<Item>& items, QWidget* parent, Make make, Update update)
{
    QHash<QUuid, Widget*> kept;
    for (const Item& item : items) {
        Widget* widget = widgets.take(item.id);
        if (!widget)
            widget = make(item);
        update(*widget, item);
        kept.insert(item.id, widget);
    }
    for (Widget* gone : std::as_const(widgets))
        gone->deleteLater();
    widgets = kept;
    for (Widget* widget : std::as_const(widgets)) {
        widget->hide();
        widget->setParent(parent);
    }
}

} // namespace ItemWidgets
