/*
 * Draws the sidebar's pictograms as vector outlines in fixed grid coordinates and fits them to a
 * target rectangle. path() asks build() for the glyph, build() picks the drawing function, and one
 * transform then scales and moves the result. Several drawings contain open lines, which a fill
 * alone would not show; pen and colour are left to the caller.
 */
#include "UI/Control/GlyphShape.h"

#include "UI/Control/PathArcs.h"

#include <QTransform>

#include <algorithm>

namespace {

// Circular corners stand in for the continuous ones; at these sizes they look the same.
void addRoundedTile(QPainterPath& path, const QRectF& rect, double corner)
{
    path.addRoundedRect(rect, corner, corner);
}

QPainterPath home()
{
    QPainterPath path;
    path.moveTo(3.4, 8.7);
    // The arc ends at its second tangent point, just past the peak, so the following line is
    // needed to finish the right slope.
    PathArcs::addTangentArc(path, {9, 3.6}, {14.6, 8.7}, 1.3);
    path.lineTo(14.6, 8.7);
    path.moveTo(4.9, 7.0);
    PathArcs::addTangentArc(path, {4.9, 14.2}, {13.1, 14.2}, 1.7);
    PathArcs::addTangentArc(path, {13.1, 14.2}, {13.1, 7.0}, 1.7);
    path.lineTo(13.1, 7.0);
    return path;
}

QPainterPath notes()
{
    QPainterPath path;
    addRoundedTile(path, {3.8, 3.2, 10.4, 11.6}, 2.2);
    path.moveTo(6.4, 7.5);
    path.lineTo(11.6, 7.5);
    path.moveTo(6.4, 10.5);
    path.lineTo(10.0, 10.5);
    return path;
}

QPainterPath history()
{
    QPainterPath path;
    path.addEllipse(QRectF(3.2, 3.2, 11.6, 11.6));
    path.moveTo(9, 5.4);
    path.lineTo(9, 9);
    path.lineTo(11.7, 10.6);
    return path;
}

QPainterPath dictionary()
{
    QPainterPath path;
    path.moveTo(9, 5);
    path.lineTo(9, 14.5);
    path.moveTo(9, 5);
    path.cubicTo({7.4, 3.6}, {5.2, 3.4}, {3.4, 3.7});
    path.lineTo(3.4, 12.9);
    path.cubicTo({5.2, 12.7}, {7.4, 13.2}, {9, 14.5});
    path.moveTo(9, 5);
    path.cubicTo({10.6, 3.6}, {12.8, 3.4}, {14.6, 3.7});
    path.lineTo(14.6, 12.9);
    path.cubicTo({12.8, 12.7}, {10.6, 13.2}, {9, 14.5});
    return path;
}

QPainterPath writing()
{
    QPainterPath path;
    path.moveTo(3.55, 14.45);
    path.lineTo(4.85, 10.85);
    path.lineTo(12.15, 3.55);
    path.lineTo(14.45, 5.85);
    path.lineTo(7.15, 13.15);
    path.closeSubpath();
    path.moveTo(4.85, 10.85);
    path.lineTo(7.15, 13.15);
    return path;
}

QPainterPath shortcuts()
{
    QPainterPath path;
    path.addRect(QRectF(7.2, 7.2, 3.6, 3.6));
    QPainterPath loop;
    loop.moveTo(7.2, 7.2);
    loop.lineTo(5.4, 7.2);
    // Three quarters of a circle: from 90 degrees, the bottom at (5.4, 7.2), round the left and
    // top to 360, the right side at (7.2, 5.4).
    PathArcs::addIncreasingArc(loop, {5.4, 5.4}, 1.8, 90, 360);
    loop.lineTo(7.2, 7.2);
    path.addPath(loop);
    // Mirrors x to 18 - x, so the loop's corner at 7.2 lands on the square's right edge at 10.8;
    // the next two mirror y, then both.
    path.addPath(QTransform(-1, 0, 0, 1, 18, 0).map(loop));
    path.addPath(QTransform(1, 0, 0, -1, 0, 18).map(loop));
    path.addPath(QTransform(-1, 0, 0, -1, 18, 18).map(loop));
    return path;
}

QPainterPath settings()
{
    QPainterPath path;
    path.moveTo(3.2, 6.2);
    // The line stops 0.75 short of the circle, which spans 9.0 to 12.6, and resumes 0.75 beyond it
    // at 13.35.
    path.lineTo(8.25, 6.2);
    path.moveTo(13.35, 6.2);
    path.lineTo(14.8, 6.2);
    path.addEllipse(QRectF(9.0, 4.4, 3.6, 3.6));
    path.moveTo(3.2, 11.8);
    path.lineTo(4.65, 11.8);
    path.moveTo(9.75, 11.8);
    path.lineTo(14.8, 11.8);
    path.addEllipse(QRectF(5.4, 10.0, 3.6, 3.6));
    return path;
}

} // namespace

namespace GlyphShape {

QPainterPath plugins()
{
    QPainterPath path;
    addRoundedTile(path, {3.4, 3.4, 4.9, 4.9}, 1.35);
    addRoundedTile(path, {3.4, 9.8, 4.9, 4.9}, 1.35);
    addRoundedTile(path, {9.8, 9.8, 4.9, 4.9}, 1.35);
    // The plus is centred at (12.25, 5.85), the middle of the free fourth cell: 9.8 + 4.9 / 2 and
    // 3.4 + 4.9 / 2.
    path.moveTo(10.4, 5.85);
    path.lineTo(14.1, 5.85);
    path.moveTo(12.25, 4.0);
    path.lineTo(12.25, 7.7);
    return path;
}

QPainterPath build(SidebarGlyph glyph)
{
    switch (glyph) {
    case SidebarGlyph::home:
        return home();
    case SidebarGlyph::notes:
        return notes();
    case SidebarGlyph::plugins:
        return plugins();
    case SidebarGlyph::history:
        return history();
    case SidebarGlyph::dictionary:
        return dictionary();
    case SidebarGlyph::writing:
        return writing();
    case SidebarGlyph::shortcuts:
        return shortcuts();
    case SidebarGlyph::settings:
        return settings();
    }
    return {};
}

QPainterPath path(SidebarGlyph glyph, const QRectF& rect)
{
    const double scale = std::min(rect.width(), rect.height()) / gridSize;
    QTransform transform;
    // Later QTransform calls apply to points first, so the grid is scaled and then moved. A 36 by
    // 24 rectangle gives a scale of 24 / 18, and the grid covers its left 24 units.
    transform.translate(rect.left(), rect.top());
    transform.scale(scale, scale);
    return transform.map(build(glyph));
}

} // namespace GlyphShape
