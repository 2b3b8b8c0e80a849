#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// The symbols the shelf draws ("minus", "plus", "xmark", "chevron.down", "chevron.left",
// "chevron.right", "checkmark", "circle", "checkmark.circle.fill", "xmark.circle.fill", "star",
// "star.fill", "doc.on.doc", "photo", "photo.badge.plus", "mic", "waveform", "note.text"),
// stroked in a box. Unknown names draw nothing.
namespace BubbleSymbol {

void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color, double lineWidth = 1.6);

} // namespace BubbleSymbol
