/*
 * Works out where each confetti piece is at a given moment, then either draws it or reports the
 * pixels it covers. The motion lives in confettiPlacement, which paint and region both call with
 * the same flags, so in solid mode the painted pixels match the region when both get the same
 * canvas and elapsed. The piece and colour tables are built on first use and then stay fixed, so a
 * frame depends only on its inputs.
 */
#include "UI/HUD/ConfettiBurst.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

struct ConfettiPlacement
{
    QTransform transform;
    double opacity = 1;
    QPainterPath shape;
};

std::optional<ConfettiPlacement> confettiPlacement(
    const ConfettiBurst::Piece& piece, const QRectF& canvas, double elapsed, bool reduceMotion, bool solid)
{
    // Reduced motion ignores elapsed and gives a still of the burst at 0.441 s, when every piece
    // is at full opacity; it lasts as long as the caller keeps drawing.
    const double e = reduceMotion ? 0.441 : std::max(0.0, elapsed);
    // Pieces start up to 0.06 s apart but reach g = 1 together at 1.05 s, because a later one runs
    // through a shorter span.
    double g = (e - piece.delay) / std::max(ConfettiBurst::seconds - piece.delay, 0.001);
    // At g = 1 the piece has faded out (its opacity rounds to a hair above zero).
    if (std::isnan(g) || g <= 0 || g >= 1)
        return std::nullopt;
    // Fast at first, then settling: at g = 0.5 a piece has covered 0.875 of its distance.
    const double k = 1 - std::pow(1 - g, 3);
    ConfettiPlacement placement;
    placement.opacity = g < 0.55 ? 1.0 : 1 - (g - 0.55) / 0.45;
    if (placement.opacity <= 0)
        return std::nullopt;
    const QPointF c = canvas.center();
    placement.transform.translate(c.x() + std::cos(piece.angle) * piece.distance * k,
        c.y() + std::sin(piece.angle) * piece.distance * k + 18 * g * g);
    // Qt applies the last transform to the shape first, so a piece shrinks and turns about its own
    // centre before it is moved. The spin is in radians, rotate takes degrees.
    placement.transform.rotate(piece.spin * k * 180 / std::numbers::pi);
    if (solid) {
        placement.transform.scale(placement.opacity, placement.opacity);
        placement.opacity = 1;
    }
    const QSizeF size
        = piece.kind == ConfettiBurst::Piece::Kind::rect ? piece.size : QSizeF(piece.size.width(), piece.size.width());
    const QRectF box(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    if (piece.kind == ConfettiBurst::Piece::Kind::circle)
        placement.shape.addEllipse(box);
    else
        placement.shape.addRect(box);
    return placement;
}

QRegion pieceRegion(const ConfettiPlacement& placement)
{
    // The outline is rounded to integer points, so the region consists of whole pixels.
    return QRegion(placement.transform.map(placement.shape).toFillPolygon().toPolygon());
}

} // namespace

const QList<ConfettiBurst::Piece>& ConfettiBurst::pieces()
{
    static const QList<Piece> list = [] {
        QList<Piece> result;
        const Piece::Kind kinds[] = {Piece::Kind::rect, Piece::Kind::rect, Piece::Kind::square, Piece::Kind::circle};
        for (int i = 0; i < 28; ++i) {
            Piece piece;
            piece.kind = kinds[i % 4];
            switch (piece.kind) {
            case Piece::Kind::circle:
                piece.size = QSizeF(i % 3 + 3, i % 3 + 3);
                break;
            case Piece::Kind::square:
                // Squares occur only where i % 4 is 2, so their side is always 5.5; rects, at 0
                // and 1, are 3.5 or 4.5 wide.
                piece.size = QSizeF(i % 4 + 3.5, i % 4 + 3.5);
                break;
            case Piece::Kind::rect:
                piece.size = QSizeF(i % 4 + 3.5, (i % 3) * 0.4 + 1.6);
                break;
            }
            piece.angle = i * 2.399963 + (i % 5) * 0.17;
            // The remainder differs for every i below 31, so no two pieces share a distance; they
            // lie between 28 and 58.
            piece.distance = 28 + (17 * i % 31);
            piece.spin = ((i % 5) * 0.35 + 1.8) * (i % 2 == 1 ? -1 : 1);
            piece.delay = (i % 6) * 0.012;
            result << piece;
        }
        return result;
    }();
    return list;
}

const QList<QColor>& ConfettiBurst::colors()
{
    // The drawing code picks with i % 7, so that divisor must follow the length of this list.
    static const QList<QColor> colours {QColor::fromRgbF(1, 0.42f, 0.45f), QColor::fromRgbF(1, 0.72f, 0.28f),
        QColor::fromRgbF(0.45f, 0.85f, 0.58f), QColor::fromRgbF(0.45f, 0.72f, 1), QColor::fromRgbF(0.78f, 0.55f, 1),
        QColor::fromRgbF(1, 0.55f, 0.75f), QColor::fromRgbF(1, 0.92f, 0.4f)};
    return colours;
}

int ConfettiBurst::paint(QPainter& painter, const QRectF& canvas, double elapsed) const
{
    int drawn = 0;
    for (int i = 0; i < pieces().size(); ++i) {
        const std::optional<ConfettiPlacement> placement
            = confettiPlacement(pieces()[i], canvas, elapsed, reduceMotion, solid);
        if (!placement)
            continue;
        if (solid) {
            for (const QRect& band : pieceRegion(*placement))
                painter.fillRect(band, colors()[i % 7]);
            ++drawn;
            continue;
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(placement->opacity);
        // Combined with the painter's own transform, so without the save and restore each piece
        // would start from the previous one's place.
        painter.setTransform(placement->transform, true);
        painter.fillPath(placement->shape, colors()[i % 7]);
        painter.restore();
        ++drawn;
    }
    return drawn;
}

QRegion ConfettiBurst::region(const QRectF& canvas, double elapsed) const
{
    QRegion covered;
    for (const Piece& piece : pieces()) {
        if (const auto placement = confettiPlacement(piece, canvas, elapsed, reduceMotion, solid))
            covered += pieceRegion(*placement);
    }
    return covered;
}
