#pragma once

#include <QScrollArea>

// The Day views' scrolling list: no frame or backdrop of its own, a thin scroller that shows only
// while there is more to see, and its document laid out by its owner.
class DayScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    DayScrollArea(QWidget* document, QWidget* parent = nullptr);
};
