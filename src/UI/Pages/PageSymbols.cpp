/*
 * Draws named pictograms from lines, curves and filled shapes, and offers them either as cached
 * white icons or as a small widget. Both routes end in the same paint function, which picks a
 * branch by name and passes a name it has no branch for to the kit's painter. Shapes are measured
 * as fractions of the point size around the centre of the box, so one description serves every
 * size. Filled symbols lay down their disc first and then cut or draw the mark into it, an order
 * that must be kept.
 */
#include "UI/Pages/PageSymbols.h"

#include "UI/Kit/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace PageSymbols {

namespace {

// Outlines a page whose top right corner is cut off diagonally, by 30% of the page width both
// across and down. The current pen and brush apply, so the caller decides colour and filling.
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

// Splits the area into `count` equal bands and draws a line through the middle of each, so three
// lines sit at 1/6, 1/2 and 5/6 of the height. The last line stops at 60% of the width, like the
// end of a paragraph. A count of zero draws nothing.
void paintLines(QPainter& painter, const QRectF& area, int count)
{
    for (int i = 0; i < count; ++i) {
        const double y = area.top() + area.height() * (i + 0.5) / count;
        const double right = i == count - 1 ? area.left() + area.width() * 0.6 : area.right();
        painter.drawLine(QPointF(area.left(), y), QPointF(right, y));
    }
}

// The mark inside a filled symbol: cut out of an icon's pixmap, drawn white on a widget (where a
// cut-out would show whatever lies under the window).
QColor knockOut(QPainter& painter)
{
    // The clear mode stays set on the painter after this returns, so whatever is drawn next erases
    // too. Call it after the filled shape is down and with only the mark left to draw; the restore
    // at the end of paint() undoes it. In that mode the returned black is never seen, since only
    // the coverage of the stroke counts.
    const int type = painter.device()->devType();
    if (type == QInternal::Pixmap || type == QInternal::Image) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        return Qt::black;
    }
    return Qt::white;
}

// `r` is half the height, and the tip and the open ends lie 0.45 `r` to either side of the centre.
// With `r` 10 and `right` set, the stroke runs from (-4.5, -10) through (4.5, 0) to (-4.5, 10);
// `dir` mirrors it for left.
void chevron(QPainter& painter, QPointF c, double r, bool right)
{
    const double dir = right ? 1 : -1;
    QPainterPath path(QPointF(c.x() - dir * r * 0.45, c.y() - r));
    path.lineTo(c.x() + dir * r * 0.45, c.y());
    path.lineTo(c.x() - dir * r * 0.45, c.y() + r);
    painter.drawPath(path);
}

} // namespace

// The box only supplies the centre: the size comes from `points` alone, so a symbol is neither
// scaled nor clipped to the box here. Branches may change pen, brush, font and composition mode
// freely, because the painter's state is saved first and restored on both ways out.
void paint(QPainter& painter, const QString& name, const QRectF& box, double points, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = points;
    const QPointF c = box.center();
    // The stroke grows with the symbol but never gets thinner than 1.1, which takes effect below
    // 10 points. At 16 points it is 1.76.
    const double stroke = std::max(1.1, s * 0.11);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The common half extent: branches written in terms of `r` span 0.84 of the point size when
    // they reach from -`r` to `r`.
    const double r = s * 0.42;

    if (name == QLatin1String("trash")) {
        painter.drawLine(QPointF(c.x() - s * 0.42, c.y() - s * 0.3), QPointF(c.x() + s * 0.42, c.y() - s * 0.3));
        painter.drawLine(QPointF(c.x() - s * 0.12, c.y() - s * 0.44), QPointF(c.x() + s * 0.12, c.y() - s * 0.44));
        QPainterPath bin(QPointF(c.x() - s * 0.32, c.y() - s * 0.3));
        bin.lineTo(c.x() - s * 0.25, c.y() + s * 0.45);
        bin.lineTo(c.x() + s * 0.25, c.y() + s * 0.45);
        bin.lineTo(c.x() + s * 0.32, c.y() - s * 0.3);
        painter.drawPath(bin);
    } else if (name == QLatin1String("waveform")) {
        const double heights[] = {0.3, 0.65, 1.0, 0.55, 0.8, 0.35};
        for (int i = 0; i < 6; ++i) {
            // Subtracting 2.5 centres the six bars, whose offsets run from -0.425 to 0.425 of the
            // size. Each bar extends equally above and below the middle.
            const double x = c.x() + (i - 2.5) * s * 0.17;
            const double half = heights[i] * s * 0.42;
            painter.drawLine(QPointF(x, c.y() - half), QPointF(x, c.y() + half));
        }
    } else if (name == QLatin1String("note.text") || name == QLatin1String("text.document")
        || name == QLatin1String("note.text.badge.plus")) {
        const QRectF page(c.x() - s * 0.36, c.y() - s * 0.44, s * 0.72, s * 0.88);
        if (name == QLatin1String("text.document"))
            strokeDocument(painter, page);
        else
            painter.drawRoundedRect(page, s * 0.1, s * 0.1);
        // The insets leave an area 0.4 wide and 0.48 high in units of the size, so the lines are
        // 0.16 apart and the last one is 0.24 long.
        paintLines(painter, page.adjusted(s * 0.16, s * 0.2, -s * 0.16, -s * 0.2), 3);
        if (name == QLatin1String("note.text.badge.plus")) {
            // The badge is centred on the page's corner, so three quarters of it lie outside the
            // page. Its disc must be painted before knockOut() is called, or the disc itself would
            // be erased on a pixmap.
            const QPointF badge(page.right(), page.bottom());
            painter.setBrush(colour);
            painter.drawEllipse(badge, s * 0.22, s * 0.22);
            painter.setPen(QPen(knockOut(painter), stroke, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(badge - QPointF(s * 0.11, 0), badge + QPointF(s * 0.11, 0));
            painter.drawLine(badge - QPointF(0, s * 0.11), badge + QPointF(0, s * 0.11));
        }
    } else if (name == QLatin1String("magnifyingglass")) {
        const QPointF lens(c.x() - s * 0.08, c.y() - s * 0.08);
        painter.drawEllipse(lens, s * 0.3, s * 0.3);
        painter.drawLine(lens + QPointF(s * 0.22, s * 0.22), QPointF(c.x() + s * 0.42, c.y() + s * 0.42));
    } else if (name == QLatin1String("xmark.circle.fill") || name == QLatin1String("checkmark.circle.fill")) {
        // Without a pen the disc's radius is exactly 0.46 of the size; an outline would add half a
        // stroke all round. The pen returns afterwards for the mark, slightly thicker than usual.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(c, s * 0.46, s * 0.46);
        painter.setPen(QPen(knockOut(painter), stroke * 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        if (name == QLatin1String("xmark.circle.fill")) {
            // This `r` hides the outer one: the cross needs much shorter arms than the unfilled
            // symbols.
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
        // A quadratic curve reaches only half way to its control point here, so the lids rise and
        // fall 0.25 of the size from the middle, not 0.5.
        eye.quadTo(c.x(), c.y() - s * 0.5, c.x() + s * 0.46, c.y());
        eye.quadTo(c.x(), c.y() + s * 0.5, c.x() - s * 0.46, c.y());
        painter.drawPath(eye);
        painter.drawEllipse(c, s * 0.12, s * 0.12);
        painter.drawLine(QPointF(c.x() - s * 0.4, c.y() - s * 0.4), QPointF(c.x() + s * 0.4, c.y() + s * 0.4));
    } else if (name == QLatin1String("rectangle.compress.vertical")
        || name == QLatin1String("rectangle.expand.vertical")) {
        const bool expand = name == QLatin1String("rectangle.expand.vertical");
        painter.drawRoundedRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.16, s * 0.9, s * 0.32), s * 0.08, s * 0.08);
        // Both arrows use the same drawing, and swapping the distances of tip and base from the
        // centre turns them round. Expanding puts the tip outside at 0.46 and the base at 0.26;
        // compressing puts the tip at 0.24, close to the bar, and the base at 0.46.
        const double tip = expand ? s * 0.46 : s * 0.24;
        const double base = expand ? s * 0.26 : s * 0.46;
        for (int sign : {-1, 1}) {
            painter.drawLine(QPointF(c.x(), c.y() + sign * base), QPointF(c.x(), c.y() + sign * tip));
            // The barbs start 0.1 of the size back from the tip, towards the shaft: at 0.36 when
            // expanding and 0.34 when compressing. `sign` repeats the arrow above and below the
            // bar.
            painter.drawLine(QPointF(c.x() - s * 0.1, c.y() + sign * (tip + (expand ? -0.1 : 0.1) * s)),
                QPointF(c.x(), c.y() + sign * tip));
            painter.drawLine(QPointF(c.x() + s * 0.1, c.y() + sign * (tip + (expand ? -0.1 : 0.1) * s)),
                QPointF(c.x(), c.y() + sign * tip));
        }
    } else if (name == QLatin1String("rectangle.on.rectangle")) {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.3, c.y() - s * 0.4, s * 0.72, s * 0.55), s * 0.08, s * 0.08);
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
        // The path hides the chevron() helper within this branch. For down, the arms start 0.16
        // above the centre and meet 0.2 below it; a `turn` of -1 swaps those sides.
        QPainterPath chevron(QPointF(c.x() - s * 0.36, c.y() - turn * s * 0.16));
        chevron.lineTo(c.x(), c.y() + turn * s * 0.2);
        chevron.lineTo(c.x() + s * 0.36, c.y() - turn * s * 0.16);
        painter.drawPath(chevron);
    } else if (name == QLatin1String("keyboard")) {
        const QRectF body(c.x() - s * 0.5, c.y() - s * 0.32, s, s * 0.64);
        painter.drawRoundedRect(body, s * 0.1, s * 0.1);
        // A point drawn with a round cap becomes a dot as wide as the pen, which is how the keys
        // are made. They stand 0.2 of the size apart in each row, and the thicker pen also serves
        // the long key below.
        painter.setPen(QPen(colour, stroke * 1.2, Qt::SolidLine, Qt::RoundCap));
        for (int row = 0; row < 2; ++row) {
            for (int key = 0; key < 4; ++key)
                painter.drawPoint(QPointF(body.left() + s * (0.2 + key * 0.2), body.top() + s * (0.2 + row * 0.16)));
        }
        painter.drawLine(
            QPointF(c.x() - s * 0.2, body.bottom() - s * 0.14), QPointF(c.x() + s * 0.2, body.bottom() - s * 0.14));
    } else if (name == QLatin1String("pencil")) {
        painter.drawLine(QPointF(c.x() - s * 0.36, c.y() + s * 0.36), QPointF(c.x() + s * 0.3, c.y() - s * 0.3));
        painter.drawLine(QPointF(c.x() + s * 0.18, c.y() - s * 0.42), QPointF(c.x() + s * 0.42, c.y() - s * 0.18));
        painter.drawLine(QPointF(c.x() - s * 0.36, c.y() + s * 0.36), QPointF(c.x() - s * 0.4, c.y() + s * 0.44));
    } else if (name == QLatin1String("mic.fill")) {
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(c.x() - s * 0.16, c.y() - s * 0.46, s * 0.32, s * 0.58), s * 0.16, s * 0.16);
        // The capsule is filled but the holder around it is an open curve, which a brush still set
        // would fill as well.
        painter.setBrush(Qt::NoBrush);
        QPainterPath cup(QPointF(c.x() - s * 0.3, c.y() - s * 0.06));
        cup.quadTo(c.x() - s * 0.3, c.y() + s * 0.3, c.x(), c.y() + s * 0.3);
        cup.quadTo(c.x() + s * 0.3, c.y() + s * 0.3, c.x() + s * 0.3, c.y() - s * 0.06);
        painter.drawPath(cup);
        painter.drawLine(QPointF(c.x(), c.y() + s * 0.3), QPointF(c.x(), c.y() + s * 0.46));
    } else if (name == QLatin1String("doc.on.clipboard")) {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.34, c.y() - s * 0.38, s * 0.68, s * 0.84), s * 0.08, s * 0.08);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(c.x() - s * 0.16, c.y() - s * 0.48, s * 0.32, s * 0.16), s * 0.05, s * 0.05);
        painter.setBrush(Qt::NoBrush);
        paintLines(painter, QRectF(c.x() - s * 0.18, c.y() - s * 0.12, s * 0.36, s * 0.44), 3);
    } else if (name == QLatin1String("info.circle")) {
        painter.drawEllipse(c, s * 0.44, s * 0.44);
        painter.drawLine(QPointF(c.x(), c.y() - s * 0.02), QPointF(c.x(), c.y() + s * 0.24));
        // The dot is a single point with a round cap, so its diameter is the pen width, here one
        // and a half strokes.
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
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawRoundedRect(QRectF(c.x() - s * 0.14, c.y() - s * 0.02, s * 0.28, s * 0.22), s * 0.04, s * 0.04);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this is the upper half of the ellipse. It ends at 0.03 above the centre, just over the
        // lock's body, whose top is at 0.02.
        painter.drawArc(QRectF(c.x() - s * 0.09, c.y() - s * 0.16, s * 0.18, s * 0.26), 0, 180 * 16);
    } else if (name == QLatin1String("plus")) {
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    } else if (name == QLatin1String("text.badge.plus")) {
        for (int i = 0; i < 3; ++i) {
            const double y = c.y() - r * 0.7 + i * r * 0.7;
            // The third line stops at -0.1 `r` instead of 0.4 `r` to leave room for the plus,
            // whose left arm begins at 0.25 `r`.
            painter.drawLine(QPointF(c.x() - r, y), QPointF(c.x() + (i == 2 ? -r * 0.1 : r * 0.4), y));
        }
        const QPointF p(c.x() + r * 0.6, c.y() + r * 0.55);
        painter.drawLine(QPointF(p.x() - r * 0.35, p.y()), QPointF(p.x() + r * 0.35, p.y()));
        painter.drawLine(QPointF(p.x(), p.y() - r * 0.35), QPointF(p.x(), p.y() + r * 0.35));
    } else if (name == QLatin1String("character.book.closed")) {
        const QRectF book(c.x() - r * 0.75, c.y() - r, r * 1.5, r * 2);
        painter.drawRoundedRect(book, r * 0.18, r * 0.18);
        painter.drawLine(QPointF(book.left() + r * 0.3, book.top()), QPointF(book.left() + r * 0.3, book.bottom()));
        QFont font = painter.font();
        // The letter is a little over half the symbol's size, cut to whole pixels and never below
        // 6: 16 points give 8. Its rectangle starts at the spine line, so it is centred on the
        // cover rather than on the whole book.
        font.setPixelSize(std::max(6, int(s * 0.55)));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(book.adjusted(r * 0.3, 0, 0, 0), Qt::AlignCenter, QStringLiteral("A"));
    } else if (name == QLatin1String("arrow.right")) {
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        QPainterPath head(QPointF(c.x() + r * 0.35, c.y() - r * 0.6));
        head.lineTo(c.x() + r, c.y());
        head.lineTo(c.x() + r * 0.35, c.y() + r * 0.6);
        painter.drawPath(head);
    } else if (name == QLatin1String("globe")) {
        painter.drawEllipse(c, r, r);
        painter.drawEllipse(c, r * 0.45, r);
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    } else if (name == QLatin1String("app.dashed")) {
        QPen pen = painter.pen();
        // Dash lengths are multiples of the pen width, so the pattern scales with the stroke. The
        // round caps add half a width at both ends of a dash, leaving a visible gap of about one
        // width.
        pen.setDashPattern({2, 2});
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), r * 0.45, r * 0.45);
    } else if (name == QLatin1String("chevron.left") || name == QLatin1String("chevron.right")) {
        chevron(painter, c, r * 0.8, name == QLatin1String("chevron.right"));
    } else if (name == QLatin1String("pause.circle")) {
        painter.drawEllipse(c, r, r);
        painter.drawLine(QPointF(c.x() - r * 0.3, c.y() - r * 0.4), QPointF(c.x() - r * 0.3, c.y() + r * 0.4));
        painter.drawLine(QPointF(c.x() + r * 0.3, c.y() - r * 0.4), QPointF(c.x() + r * 0.3, c.y() + r * 0.4));
    } else if (name == QLatin1String("play.circle")) {
        painter.drawEllipse(c, r, r);
        QPainterPath play(QPointF(c.x() - r * 0.25, c.y() - r * 0.42));
        play.lineTo(c.x() + r * 0.45, c.y());
        play.lineTo(c.x() - r * 0.25, c.y() + r * 0.42);
        play.closeSubpath();
        painter.drawPath(play);
    } else if (name == QLatin1String("bubble.left.and.bubble.right")) {
        painter.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.8, r * 1.3, r), r * 0.3, r * 0.3);
        painter.drawRoundedRect(QRectF(c.x() - r * 0.3, c.y() - r * 0.05, r * 1.3, r), r * 0.3, r * 0.3);
    } else if (name == QLatin1String("briefcase")) {
        painter.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.5, 2 * r, r * 1.4), r * 0.2, r * 0.2);
        painter.drawRoundedRect(QRectF(c.x() - r * 0.4, c.y() - r * 0.9, r * 0.8, r * 0.4), r * 0.1, r * 0.1);
    } else if (name == QLatin1String("chevron.left.forwardslash.chevron.right")) {
        chevron(painter, QPointF(c.x() - r * 0.7, c.y()), r * 0.6, false);
        chevron(painter, QPointF(c.x() + r * 0.7, c.y()), r * 0.6, true);
        painter.drawLine(QPointF(c.x() + r * 0.2, c.y() - r * 0.7), QPointF(c.x() - r * 0.2, c.y() + r * 0.7));
    } else if (name == QLatin1String("house")) {
        QPainterPath house(QPointF(c.x() - r, c.y() - r * 0.05));
        house.lineTo(c.x(), c.y() - r * 0.9);
        house.lineTo(c.x() + r, c.y() - r * 0.05);
        painter.drawPath(house);
        painter.drawRect(QRectF(c.x() - r * 0.7, c.y() - r * 0.25, r * 1.4, r * 1.15));
    } else if (name == QLatin1String("square.grid.2x2")) {
        // Cells of 0.8 `r` placed 1.2 `r` apart leave a gap of 0.4 `r` and fill the square from
        // -`r` to `r` exactly. The remainder of `i` gives the column and the quotient the row.
        const double cell = r * 0.8;
        for (int i = 0; i < 4; ++i) {
            const double x = c.x() - r + (i % 2) * (r * 1.2);
            const double y = c.y() - r + (i / 2) * (r * 1.2);
            painter.drawRoundedRect(QRectF(x, y, cell, cell), cell * 0.2, cell * 0.2);
        }
    } else {
        // The kit's painter gets the state the caller had set, not the pen and hint chosen above.
        // Returning here also keeps the restore below from running a second time for one save.
        painter.restore();
        Symbols::paint(painter, name, box, points, colour);
        return;
    }
    painter.restore();
}

QSize iconSize(double points)
{
    // The side is 1.3 times the point size, rounded up, to give strokes and badges some room: 16
    // points give 20.8 and so a square of 21.
    const int side = int(std::ceil(points * 1.3));
    return QSize(side, side);
}

QIcon icon(const QString& name, double points)
{
    // The cache lives as long as the program and drops nothing, so it suits a limited set of names
    // and sizes. Colour is not part of the key because the icons are always white. It has no lock,
    // and pixmaps belong to the GUI thread, so call this from there.
    static QHash<QString, QIcon> cache;
    const QString key = name + QLatin1Char('@') + QString::number(points);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    const QSize side = iconSize(points);
    // The pixmap has twice the pixels but, with its ratio of 2, is still painted in logical units:
    // a side of 21 means 42 pixels. A new pixmap's contents are undefined, hence the transparent
    // fill before painting.
    QPixmap pixmap(side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the icon.
        QPainter painter(&pixmap);
        paint(painter, name, QRectF(QPointF(0, 0), QSizeF(side)), points, Qt::white);
    }
    QIcon made(pixmap);
    cache.insert(key, made);
    return made;
}

} // namespace PageSymbols

// Takes its box from iconSize(), the same square an icon of that size gets, and starts in the
// muted colour.
PageSymbolView::PageSymbolView(const QString& name, double points, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_points(points)
    , m_box(PageSymbols::iconSize(points))
    , m_color(Theme::muted)
{
    setFixedSize(m_box);
    // Mouse events pass through to what lies beneath, so a symbol placed on a clickable parent
    // doesn't swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// For a box chosen by the caller, for example to line up symbols of different widths. `box`
// doesn't change the drawn size, and what reaches beyond it is clipped by the widget.
PageSymbolView::PageSymbolView(const QString& name, double points, ThemeColor colour, QSize box, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_points(points)
    , m_box(box)
    , m_color(colour)
{
    setFixedSize(box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageSymbolView::setName(const QString& name)
{
    m_name = name;
    update();
}

void PageSymbolView::setColor(const ThemeColor& colour)
{
    m_color = colour;
    update();
}

// Both the fixed size and the stored box change, as sizeHint() reports the latter. The symbol
// keeps its point size and moves to the new centre.
void PageSymbolView::setBoxSize(QSize size)
{
    m_box = size;
    setFixedSize(size);
}

void PageSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is resolved for this widget at each paint, so a repaint is enough to pick up a
    // different result.
    PageSymbols::paint(painter, m_name, QRectF(rect()), m_points, Theme::color(m_color, this));
}
