/*
 * Draws one named symbol with QPainter primitives and reports whether the name was known.
 * Positions are offsets from c in multiples of s, so a symbol keeps its proportions at different
 * sizes. The name picks one branch, which strokes with the painter's current pen or sets a pen or
 * brush of its own, and small helpers supply the folded page, the rows of text and the mark inside
 * a solid shape. Painter changes are not undone here. Order within a branch matters: outlines come
 * before a brush is set, and a solid shape must be down before its mark is cut into it.
 */
#include "UI/Kit/PictogramCanvas.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Outlines a page whose top right corner is cut off diagonally by 30% of the width. For a page
// 0.72 s wide the cut is 0.216 s along both edges. The pen and brush are whatever the painter
// holds at the call.
void strokeDocument(QPainter& painter, const QRectF& page)
{
    const double fold = page.width() * 0.3;
    QPainterPath path(page.topLeft());
    path.lineTo(page.right() - fold, page.top());
    path.lineTo(page.right(), page.top() + fold);
    path.lineTo(page.bottomRight());
    path.lineTo(page.bottomLeft());
    path.closeSubpath();
    painter.drawPath(path);
}

// Spreads count lines over the area, each in the middle of its own equal band, so half a band
// stays free above and below. With count 3 they sit at 1/6, 1/2 and 5/6 of the height. A count of
// zero draws nothing and never reaches the division.
void paintLines(QPainter& painter, const QRectF& area, int count)
{
    for (int i = 0; i < count; ++i) {
        // The 0.5 makes the product floating point before it is divided by the integer count, so
        // no fraction is lost.
        const double y = area.top() + area.height() * (i + 0.5) / count;
        // The last line stops at 60% of the width, like the end of a paragraph; with a count of 1
        // that is the single line.
        const double right = i == count - 1 ? area.left() + area.width() * 0.6 : area.right();
        painter.drawLine(QPointF(area.left(), y), QPointF(right, y));
    }
}

// The mark inside a filled symbol: cut out of an icon's pixmap, drawn white on a widget (where a
// cut-out would show whatever lies under the window).
QColor knockOut(QPainter& painter)
{
    // The choice follows the device the painter is drawing on, so one drawing branch serves both
    // icons and widgets.
    const int type = painter.device()->devType();
    if (type == QInternal::Pixmap || type == QInternal::Image) {
        // Clear mode makes covered pixels transparent, and it stays set on return. Call this after
        // the solid shape is drawn, and draw nothing but the mark afterwards.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // Clear mode ignores the source colour, so black has no visible effect here.
        return Qt::black;
    }
    return Qt::white;
}

} // namespace

// Compares the name exactly, including case, and draws the matching symbol. True means it was
// drawn, and the painter may then hold a different pen, brush or composition mode; a caller that
// goes on drawing has to allow for that.
bool PictogramDrawings::pages(const PictogramCanvas& canvas, const QString& name)
{
    // The binding goes by position, not by name, so this list must follow the member order of
    // PictogramCanvas.
    const auto& [painter, box, c, s, stroke, colour] = canvas;

    if (name == QLatin1String("trash")) {
        painter.drawLine(QPointF(c.x() - s * 0.42, c.y() - s * 0.3), QPointF(c.x() + s * 0.42, c.y() - s * 0.3));
        painter.drawLine(QPointF(c.x() - s * 0.12, c.y() - s * 0.44), QPointF(c.x() + s * 0.12, c.y() - s * 0.44));
        QPainterPath bin(QPointF(c.x() - s * 0.32, c.y() - s * 0.3));
        bin.lineTo(c.x() - s * 0.25, c.y() + s * 0.45);
        bin.lineTo(c.x() + s * 0.25, c.y() + s * 0.45);
        bin.lineTo(c.x() + s * 0.32, c.y() - s * 0.3);
        painter.drawPath(bin);
    } else if (name == QLatin1String("waveform")) {
        // Bar heights as fractions of the tallest bar. The loop bound of 6 must match the number
        // of entries.
        const double heights[] = {0.3, 0.65, 1.0, 0.55, 0.8, 0.35};
        for (int i = 0; i < 6; ++i) {
            // Subtracting 2.5, the middle of 0 to 5, centres the row: the bars run from -0.425 s
            // to +0.425 s in steps of 0.17 s.
            const double x = c.x() + (i - 2.5) * s * 0.17;
            const double half = heights[i] * s * 0.42;
            painter.drawLine(QPointF(x, c.y() - half), QPointF(x, c.y() + half));
        }
    } else if (name == QLatin1String("note.text") || name == QLatin1String("text.document")
        || name == QLatin1String("note.text.badge.plus")) {
        // The three names share this page and its text, and differ in the corner style and the
        // badge.
        const QRectF page(c.x() - s * 0.36, c.y() - s * 0.44, s * 0.72, s * 0.88);
        if (name == QLatin1String("text.document"))
            strokeDocument(painter, page);
        else
            painter.drawRoundedRect(page, s * 0.1, s * 0.1);
        // The inset leaves an area 0.4 s by 0.48 s, so the three lines are 0.16 s apart and the
        // last is 0.24 s long.
        paintLines(painter, page.adjusted(s * 0.16, s * 0.2, -s * 0.16, -s * 0.2), 3);
        if (name == QLatin1String("note.text.badge.plus")) {
            const QPointF badge(page.right(), page.bottom());
            // Set after the page is drawn, so that the page keeps its own fill and the badge alone
            // becomes solid.
            painter.setBrush(colour);
            painter.drawEllipse(badge, s * 0.22, s * 0.22);
            // knockOut runs while the pen is being built, so the disc above is painted normally
            // and the plus below is cleared or white.
            painter.setPen(QPen(knockOut(painter), stroke, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(badge - QPointF(s * 0.11, 0), badge + QPointF(s * 0.11, 0));
            painter.drawLine(badge - QPointF(0, s * 0.11), badge + QPointF(0, s * 0.11));
        }
    } else if (name == QLatin1String("magnifyingglass")) {
        const QPointF lens(c.x() - s * 0.08, c.y() - s * 0.08);
        painter.drawEllipse(lens, s * 0.3, s * 0.3);
        // The handle starts about 0.31 s from the lens centre on the diagonal (0.22 times the root
        // of 2), just outside the 0.3 s rim, so it does not poke into the glass.
        painter.drawLine(lens + QPointF(s * 0.22, s * 0.22), QPointF(c.x() + s * 0.42, c.y() + s * 0.42));
    } else if (name == QLatin1String("xmark.circle.fill") || name == QLatin1String("checkmark.circle.fill")) {
        // Without a pen the disc ends at 0.46 s, with no outline widening it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(c, s * 0.46, s * 0.46);
        painter.setPen(QPen(knockOut(painter), stroke * 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick is an open path, which drawPath would fill as a triangle if the disc's brush
        // were still set.
        painter.setBrush(Qt::NoBrush);
        if (name == QLatin1String("xmark.circle.fill")) {
            const double r = s * 0.17;
            painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
            painter.drawLine(c + QPointF(r, -r), c + QPointF(-r, r));
        } else {
            QPainterPath tick(c + QPointF(-s * 0.2, 0));
            tick.lineTo(c + QPointF(-s * 0.05, s * 0.15));
            tick.lineTo(c + QPointF(s * 0.21, -s * 0.14));
            painter.drawPath(tick);
        }
    } else if (name == QLatin1String("eye.slash")) {
        QPainterPath eye(QPointF(c.x() - s * 0.46, c.y()));
        // A quadratic curve rises half way to its control point here, so the lid peaks at 0.25 s,
        // not 0.5 s.
        eye.quadTo(c.x(), c.y() - s * 0.5, c.x() + s * 0.46, c.y());
        eye.quadTo(c.x(), c.y() + s * 0.5, c.x() - s * 0.46, c.y());
        painter.drawPath(eye);
        painter.drawEllipse(c, s * 0.12, s * 0.12);
        painter.drawLine(QPointF(c.x() - s * 0.4, c.y() - s * 0.4), QPointF(c.x() + s * 0.4, c.y() + s * 0.4));
    } else if (name == QLatin1String("rectangle.compress.vertical")
        || name == QLatin1String("rectangle.expand.vertical")) {
        const bool expand = name == QLatin1String("rectangle.expand.vertical");
        painter.drawRoundedRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.16, s * 0.9, s * 0.32), s * 0.08, s * 0.08);
        // Distances from the centre to the arrow's point and to its tail. Expanding runs outward
        // from 0.26 s to 0.46 s, compressing inward from 0.46 s to 0.24 s; both stay clear of the
        // rectangle's edge at 0.16 s.
        const double tip = expand ? s * 0.46 : s * 0.24;
        const double base = expand ? s * 0.26 : s * 0.46;
        // The sign mirrors the arrow, -1 above the rectangle and 1 below it.
        for (int sign : {-1, 1}) {
            painter.drawLine(QPointF(c.x(), c.y() + sign * base), QPointF(c.x(), c.y() + sign * tip));
            // The barbs start 0.1 s back from the point towards the tail, at 0.36 s when expanding
            // and 0.34 s when compressing.
            painter.drawLine(QPointF(c.x() - s * 0.1, c.y() + sign * (tip + (expand ? -0.1 : 0.1) * s)),
                QPointF(c.x(), c.y() + sign * tip));
            painter.drawLine(QPointF(c.x() + s * 0.1, c.y() + sign * (tip + (expand ? -0.1 : 0.1) * s)),
                QPointF(c.x(), c.y() + sign * tip));
        }
    } else if (name == QLatin1String("rectangle.on.rectangle")) {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.3, c.y() - s * 0.4, s * 0.72, s * 0.55), s * 0.08, s * 0.08);
        // Same size as the first, moved 0.14 s left and 0.22 s down.
        painter.drawRoundedRect(QRectF(c.x() - s * 0.44, c.y() - s * 0.18, s * 0.72, s * 0.55), s * 0.08, s * 0.08);
    } else if (name == QLatin1String("photo")) {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.36, s * 0.9, s * 0.72), s * 0.1, s * 0.1);
        QPainterPath hills(QPointF(c.x() - s * 0.4, c.y() + s * 0.3));
        hills.lineTo(c.x() - s * 0.1, c.y());
        hills.lineTo(c.x() + s * 0.1, c.y() + s * 0.15);
        hills.lineTo(c.x() + s * 0.25, c.y() + s * 0.02);
        hills.lineTo(c.x() + s * 0.4, c.y() + s * 0.3);
        painter.drawPath(hills);
        painter.drawEllipse(QPointF(c.x() + s * 0.18, c.y() - s * 0.16), s * 0.06, s * 0.06);
    } else if (name == QLatin1String("chevron.down") || name == QLatin1String("chevron.up")) {
        // The up chevron is the down one turned half a turn.
        const double turn = name == QLatin1String("chevron.up") ? -1 : 1;
        // Only y is multiplied by turn: down has its arms at -0.16 s and its point at +0.2 s, up
        // has +0.16 s and -0.2 s.
        QPainterPath chevron(QPointF(c.x() - s * 0.36, c.y() - turn * s * 0.16));
        chevron.lineTo(c.x(), c.y() + turn * s * 0.2);
        chevron.lineTo(c.x() + s * 0.36, c.y() - turn * s * 0.16);
        painter.drawPath(chevron);
    } else if (name == QLatin1String("keyboard")) {
        const QRectF body(c.x() - s * 0.5, c.y() - s * 0.32, s, s * 0.64);
        painter.drawRoundedRect(body, s * 0.1, s * 0.1);
        // drawPoint takes its size and shape from the pen, so the round cap and the extra width
        // turn the points into dots. The body is already drawn and keeps the normal stroke.
        painter.setPen(QPen(colour, stroke * 1.2, Qt::SolidLine, Qt::RoundCap));
        for (int row = 0; row < 2; ++row) {
            for (int key = 0; key < 4; ++key)
                painter.drawPoint(QPointF(body.left() + s * (0.2 + key * 0.2), body.top() + s * (0.2 + row * 0.16)));
        }
        painter.drawLine(
            QPointF(c.x() - s * 0.2, body.bottom() - s * 0.14), QPointF(c.x() + s * 0.2, body.bottom() - s * 0.14));
    } else if (name == QLatin1String("pencil")) {
        painter.drawLine(QPointF(c.x() - s * 0.36, c.y() + s * 0.36), QPointF(c.x() + s * 0.3, c.y() - s * 0.3));
        // This crossbar is centred on the shaft's upper end at (0.3 s, -0.3 s) and stands at right
        // angles to it.
        painter.drawLine(QPointF(c.x() + s * 0.18, c.y() - s * 0.42), QPointF(c.x() + s * 0.42, c.y() - s * 0.18));
        painter.drawLine(QPointF(c.x() - s * 0.36, c.y() + s * 0.36), QPointF(c.x() - s * 0.4, c.y() + s * 0.44));
    } else if (name == QLatin1String("mic.fill")) {
        painter.setBrush(colour);
        // The corner radius is half the width, which rounds both ends into half circles.
        painter.drawRoundedRect(QRectF(c.x() - s * 0.16, c.y() - s * 0.46, s * 0.32, s * 0.58), s * 0.16, s * 0.16);
        // The cup is an open path and would be filled if the brush stayed on.
        painter.setBrush(Qt::NoBrush);
        QPainterPath cup(QPointF(c.x() - s * 0.3, c.y() - s * 0.06));
        cup.quadTo(c.x() - s * 0.3, c.y() + s * 0.3, c.x(), c.y() + s * 0.3);
        cup.quadTo(c.x() + s * 0.3, c.y() + s * 0.3, c.x() + s * 0.3, c.y() - s * 0.06);
        painter.drawPath(cup);
        painter.drawLine(QPointF(c.x(), c.y() + s * 0.3), QPointF(c.x(), c.y() + s * 0.46));
    } else if (name == QLatin1String("doc.on.clipboard")) {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.34, c.y() - s * 0.38, s * 0.68, s * 0.84), s * 0.08, s * 0.08);
        painter.setBrush(colour);
        // The clip straddles the board's top edge at -0.38 s, reaching from -0.48 s to -0.32 s.
        painter.drawRoundedRect(QRectF(c.x() - s * 0.16, c.y() - s * 0.48, s * 0.32, s * 0.16), s * 0.05, s * 0.05);
        painter.setBrush(Qt::NoBrush);
        paintLines(painter, QRectF(c.x() - s * 0.18, c.y() - s * 0.12, s * 0.36, s * 0.44), 3);
    } else if (name == QLatin1String("info.circle")) {
        painter.drawEllipse(c, s * 0.44, s * 0.44);
        painter.drawLine(QPointF(c.x(), c.y() - s * 0.02), QPointF(c.x(), c.y() + s * 0.24));
        // The dot is a single point, so the wider round pen alone gives it its size.
        painter.setPen(QPen(colour, stroke * 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(c.x(), c.y() - s * 0.2));
    } else if (name == QLatin1String("hand.point.up.left")) {
        painter.drawLine(QPointF(c.x() - s * 0.3, c.y() - s * 0.4), QPointF(c.x() + s * 0.02, c.y() - s * 0.02));
        painter.drawRoundedRect(QRectF(c.x() - s * 0.12, c.y() - s * 0.1, s * 0.5, s * 0.5), s * 0.18, s * 0.18);
    } else if (name == QLatin1String("text.quote")) {
        paintLines(painter, QRectF(c.x() - s * 0.16, c.y() - s * 0.36, s * 0.6, s * 0.72), 3);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(c.x() - s * 0.38, c.y() - s * 0.18), s * 0.07, s * 0.07);
        painter.drawEllipse(QPointF(c.x() - s * 0.38, c.y() + s * 0.06), s * 0.07, s * 0.07);
    } else if (name == QLatin1String("lock.shield")) {
        QPainterPath shield(QPointF(c.x(), c.y() - s * 0.46));
        shield.lineTo(c.x() + s * 0.38, c.y() - s * 0.3);
        shield.quadTo(c.x() + s * 0.38, c.y() + s * 0.3, c.x(), c.y() + s * 0.48);
        shield.quadTo(c.x() - s * 0.38, c.y() + s * 0.3, c.x() - s * 0.38, c.y() - s * 0.3);
        // Closing the path draws the upper left slope back to the top point.
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawRoundedRect(QRectF(c.x() - s * 0.14, c.y() - s * 0.02, s * 0.28, s * 0.22), s * 0.04, s * 0.04);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the upper half of the ellipse. Its ends lie at -0.03 s, just above the lock
        // body's top at -0.02 s.
        painter.drawArc(QRectF(c.x() - s * 0.09, c.y() - s * 0.16, s * 0.18, s * 0.26), 0, 180 * 16);
    } else {
        // Nothing has been drawn and the painter is unchanged, so the caller is free to look for
        // the name elsewhere.
        return false;
    }
    return true;
}
