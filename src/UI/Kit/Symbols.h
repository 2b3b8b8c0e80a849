#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

// The few pictograms the overlays draw, painted as vectors so they stay sharp at any scale:
// "stop.fill", "xmark", "checkmark", "exclamationmark", "exclamationmark.triangle.fill",
// "waveform.slash", "doc.on.doc", "lock.shield.fill", "bolt.fill".
namespace Symbols {

// Draws the symbol centred in `box` (sized like a glyph of `points`) in `colour`.
void paint(QPainter& painter, const QString& name, const QRectF& box, double points, const QColor& colour);
// A white icon of the symbol, cached per name and size; buttons tint it to their label colour.
QIcon icon(const QString& name, double points);

} // namespace Symbols
