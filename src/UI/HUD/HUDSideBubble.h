#pragma once

#include <QSizeF>
#include <QString>

class QPainter;
class QRectF;

// The status or help text beside a pill docked at a side: 124 wide, at most two lines.
struct HUDSideBubble
{
    static constexpr double width = 124;

    QString text;

    QSizeF size() const;
    void paint(QPainter& painter, const QRectF& box) const;
};
