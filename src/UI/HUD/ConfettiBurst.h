#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

class QPainter;

// The burst of 28 pieces from the centre of a 200 × 120 canvas that the pill shows after a
// note is saved; over after 1.05 s.
struct ConfettiBurst
{
    struct Piece
    {
        enum class Kind { rect, square, circle };
        double angle = 0;
        double distance = 0;
        QSizeF size;
        double spin = 0;
        double delay = 0;
        Kind kind = Kind::rect;
    };

    static constexpr double seconds = 1.05;
    static constexpr QSizeF canvasSize {200, 120};
    static const QList<Piece>& pieces();
    static const QList<QColor>& colors();

    bool reduceMotion = false;
    // For a window that cannot blend (no compositing manager): each piece is drawn opaque on
    // whole pixels, exactly its region, and shrinks away where it would fade.
    bool solid = false;

    // Draws the burst `elapsed` seconds after it started; returns how many pieces were drawn.
    int paint(QPainter& painter, const QRectF& canvas, double elapsed) const;
    // The pixels the pieces cover at `elapsed`, for windows that cannot be translucent.
    QRegion region(const QRectF& canvas, double elapsed) const;
};
