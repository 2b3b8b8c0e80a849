#pragma once

#include <QSizeF>
#include <QString>

class QPainter;
class QRectF;

// The help text of a hovered control, on one line in a dark capsule beside the pill.
struct TooltipBubble
{
    QString text;

    QSizeF size() const;
    void paint(QPainter& painter, const QRectF& box) const;
};
