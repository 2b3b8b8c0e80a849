#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <algorithm>

// The pill's inks: white and black at an opacity, and the capsule outline, shared by its parts.
namespace HUDInk {

// The glass and the bubbles over other windows: no compositor here blurs what is behind them, so
// they are nearly opaque and the text of the window behind never reads through.
inline constexpr double materialOpacity = 0.98;

inline QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

inline QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

inline QPainterPath capsule(const QRectF& rect)
{
    QPainterPath path;
    const double radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace HUDInk
