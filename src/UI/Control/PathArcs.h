#pragma once

#include <QPointF>

class QPainterPath;

// Arc segments in the convention of the drawings: y grows downwards and angles (degrees) grow
// from the +x axis towards +y, the opposite of QPainterPath::arcTo's.
namespace PathArcs {

// A line from the current point towards `corner`, rounded by a circular arc of `radius` tangent
// to that line and to the line from `corner` to `towards`; ends at the second tangent point.
// Collinear points or a zero radius give a plain line to `corner`.
void addTangentArc(QPainterPath& path, const QPointF& corner, const QPointF& towards, double radius);

// A circular arc about `centre` from `startDegrees` through increasing angles to `endDegrees`,
// joined to the current point by a line when they differ.
void addIncreasingArc(QPainterPath& path, const QPointF& centre, double radius, double startDegrees, double endDegrees);

} // namespace PathArcs
