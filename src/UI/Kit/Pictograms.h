#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QSize>
#include <QString>

class QAbstractButton;
class QPainter;

// The pictograms are painted as vectors so they stay sharp at any scale. Each family draws its
// names in its own line weight and proportions; a name a family lacks is drawn by the family it
// builds on, and a name no family has draws nothing.
enum class PictogramFamily {
    // The overlays' and the home page's: "stop.fill", "xmark", "checkmark", "exclamationmark",
    // "exclamationmark.triangle(.fill)", "waveform(.slash)", "doc.on.doc", "lock.shield(.fill)",
    // "bolt.fill", "lock.circle", "arrow.clockwise.circle", "checklist", "mic",
    // "cursorarrow.motionlines", "text.alignleft", "text.document", "note.text.badge.plus", "clock",
    // "clock.arrow.circlepath", "gauge.medium", "sparkles", "text.quote", "chevron.down",
    // "checkmark.seal.fill", "macwindow.on.rectangle", "character.book.closed".
    overlay,
    // The dictionary and writing-style pages': "plus", "text.badge.plus", "character.book.closed",
    // "magnifyingglass", "xmark.circle.fill", "trash", "arrow.right", "globe", "app.dashed",
    // "chevron.left", "chevron.right", "chevron.down", "pause.circle", "play.circle",
    // "bubble.left.and.bubble.right", "briefcase", "chevron.left.forwardslash.chevron.right",
    // "house", "square.grid.2x2"; builds on the overlays'.
    dictionary,
    // The other pages' of the control window: "trash", "waveform", "note.text", "text.document",
    // "note.text.badge.plus", "magnifyingglass", "xmark.circle.fill", "checkmark.circle.fill",
    // "eye.slash", "rectangle.compress.vertical", "rectangle.expand.vertical",
    // "rectangle.on.rectangle", "photo", "chevron.down", "chevron.up", "keyboard", "pencil",
    // "mic.fill", "doc.on.clipboard", "info.circle", "hand.point.up.left", "text.quote",
    // "lock.shield"; builds on the overlays'.
    pages,
    // The settings page's: "paintbrush.pointed", "speaker.wave.2.fill", "speaker.slash.fill",
    // "hare.fill", "text.book.closed", "power", "lock", "arrow.clockwise", "accessibility",
    // "person", "person.fill", "person.crop.circle", "rectangle.portrait.and.arrow.right",
    // "bubble.left.and.text.bubble.right", "chevron.right", "chevron.up.chevron.down"; builds on
    // the dictionary's.
    settings,
    // The shelf's, which fill their box and take their line width: "minus", "plus", "xmark",
    // "chevron.down", "chevron.left", "chevron.right", "checkmark", "circle",
    // "checkmark.circle.fill", "xmark.circle.fill", "star", "star.fill", "doc.on.doc", "photo",
    // "photo.badge.plus", "mic", "waveform", "note.text".
    shelf,
};

namespace Pictograms {

// Draws the pictogram centred in `box`, sized like a glyph of `points`, in `colour`.
void paint(QPainter& painter, PictogramFamily family, const QString& name, const QRectF& box, double points,
    const QColor& colour);
// Draws one of the shelf's pictograms over `box`, stroked `lineWidth` wide.
void paintShelf(
    QPainter& painter, const QString& name, const QRectF& box, const QColor& colour, double lineWidth = 1.6);
// An icon of the pictogram, cached per family, name, size and colour. Buttons tint a white one
// to their label colour; a menu shows it as it is drawn.
QIcon icon(PictogramFamily family, const QString& name, double points, const QColor& colour = Qt::white);
// The square a glyph of `points` takes; also the size of the pages' icons.
QSize glyphSize(double points);
// Gives `button` the pages' icon of `name`, shown at its glyph square.
void setPageIcon(QAbstractButton& button, const QString& name, double points);

} // namespace Pictograms
