#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The status item's mark: five rounded vertical bars of a sound level, drawn in one colour.
namespace BrandStatusIcon {

// Fills the five bars, vertically centred, scaled to the rectangle's height.
void paint(QPainter& painter, const QRectF& rect, const QColor& colour);
// The icon in one colour, at the tray's usual sizes (18 × 16 and its multiples).
QIcon icon(const QColor& colour);

} // namespace BrandStatusIcon
