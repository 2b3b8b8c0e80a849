#pragma once

#include <QLayout>
#include <QWidget>

// Empties a layout that is rebuilt from the model: its widgets leave the page at once and are
// deleted once control returns to the event loop (one of them may be running the handler that
// called).
inline void clearLayout(QLayout& layout)
{
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout())
            clearLayout(*inner);
        delete item;
    }
}
