#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The few symbols the shelf draws ("minus", "xmark", "note.text", "chevron.down", "plus",
// "checkmark"), stroked in a box. Unknown names draw nothing.
namespace BubbleSymbol {

void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, double lineWidth = 1.6);

} // namespace BubbleSymbol
