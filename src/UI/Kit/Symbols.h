#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

// The few pictograms the overlays draw, painted as vectors so they stay sharp at any scale:
// "stop.fill", "xmark", "checkmark", "exclamationmark", "exclamationmark.triangle.fill",
// "waveform.slash", "doc.on.doc", "lock.shield.fill", "bolt.fill", and the home page's: "lock.circle",
// "arrow.clockwise.circle", "exclamationmark.triangle", "checklist", "mic", "cursorarrow.motionlines",
// "text.alignleft", "text.document", "note.text.badge.plus", "clock", "clock.arrow.circlepath",
// "gauge.medium", "sparkles", "lock.shield", "text.quote", "chevron.down", "checkmark.seal.fill",
// "waveform", "macwindow.on.rectangle", "character.book.closed".
namespace Symbols {

// Draws the symbol centred in `box` (sized like a glyph of `points`) in `colour`.
void paint(QPainter& painter, const QString& name, const QRectF& box, double points, const QColor& colour);
// A white icon of the symbol, cached per name and size; buttons tint it to their label colour.
QIcon icon(const QString& name, double points);

} // namespace Symbols
