/*
 * Adds rounded corners and circular arcs to a path. Both functions work in angles that grow from
 * +x towards +y and negate them when handing the arc to QPainterPath::arcTo(). They continue from
 * the path's current position, so the order of calls shapes the result.
 */
#include "UI/Control/PathArcs.h"

#include <QLineF>
#include <QPainterPath>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

double length(const QPointF& vector)
{
    return std::hypot(vector.x(), vector.y());
}

double angleDegrees(const QPointF& from, const QPointF& to)
{
    return std::atan2(to.y() - from.y(), to.x() - from.x()) * degreesPerRadian;
}

QRectF circleBounds(const QPointF& centre, double radius)
{
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

} // namespace

namespace PathArcs {

void addTangentArc(QPainterPath& path, const QPointF& corner, const QPointF& towards, double radius)
{
    const QPointF start = path.currentPosition();
    const QPointF back = start - corner;
    const QPointF ahead = towards - corner;
    const double backLength = length(back);
    const double aheadLength = length(ahead);
    if (radius <= 0 || backLength == 0 || aheadLength == 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u = back / backLength;
    const QPointF v = ahead / aheadLength;
    const double cosine = std::clamp(QPointF::dotProduct(u, v), -1.0, 1.0);
    const double theta = std::acos(cosine);
    // When the legs fold back or run straight on, the divisions below would be by zero or nearly
    // so.
    if (theta < 1e-9 || std::numbers::pi - theta < 1e-9) {
        path.lineTo(corner);
        return;
    }
    // For a right angle with radius 1.7 the tangent points lie 1.7 from the corner, and the centre
    // 1.7 / sin(45°), about 2.4, along the bisector.
    const double tangentDistance = radius / std::tan(theta / 2);
    const QPointF first = corner + u * tangentDistance;
    const QPointF second = corner + v * tangentDistance;
    const QPointF bisector = (u + v) / length(u + v);
    const QPointF centre = corner + bisector * (radius / std::sin(theta / 2));

    path.lineTo(first);
    const double startAngle = angleDegrees(centre, first);
    double sweep = angleDegrees(centre, second) - startAngle;
    // Brings the sweep to the short way round: start -180 and end 90 differ by 270, which becomes
    // -90.
    while (sweep > 180)
        sweep -= 360;
    while (sweep < -180)
        sweep += 360;
    // QPainterPath counts angles the other way round.
    path.arcTo(circleBounds(centre, radius), -startAngle, -sweep);
}

void addIncreasingArc(QPainterPath& path, const QPointF& centre, double radius, double startDegrees, double endDegrees)
{
    // From 350 to 10 the remainder is -340, which becomes 20; from 0 to 360 it is 0, which becomes
    // a full turn.
    double sweep = std::fmod(endDegrees - startDegrees, 360.0);
    if (sweep < 0)
        sweep += 360;
    if (sweep == 0 && endDegrees != startDegrees)
        sweep = 360;
    const double startRadians = startDegrees / degreesPerRadian;
    const QPointF arcStart = centre + QPointF(std::cos(startRadians), std::sin(startRadians)) * radius;
    // On an empty path a line would start at the origin, so the path is moved to the arc's start
    // instead.
    if (path.elementCount() == 0)
        path.moveTo(arcStart);
    else if (QLineF(path.currentPosition(), arcStart).length() > 1e-9)
        path.lineTo(arcStart);
    path.arcTo(circleBounds(centre, radius), -startDegrees, -sweep);
}

} // namespace PathArcs
