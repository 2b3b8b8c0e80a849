#pragma once

#include "UI/HUD/HUDDockEdge.h"
#include "UI/HUD/HUDPhase.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The geometry of the indicator's panel, in global logical pixels (origin top left). `pill`
// rectangles are relative to the panel's top-left corner.
namespace HUDPlacement {

inline constexpr QSizeF panelSize {320, 108};

// A screen as placement sees it: its whole area and the part not taken by panels and docks.
struct ScreenArea
{
    QRectF frame;
    QRectF visible;

    bool operator==(const ScreenArea&) const = default;
};

// Whether `point` lies on `rect` (left and top edges included, right and bottom excluded).
bool contains(const QRectF& rect, const QPointF& point);
// The first screen whose frame holds the point.
std::optional<int> screenAt(const QList<ScreenArea>& screens, const QPointF& point);
// The nearest side of `visible` to the centre of `rect`; ties go left, right, bottom, top.
HUDDockEdge dockEdge(const QRectF& rect, const QRectF& visible);
// The pill used for clamping: the resting pill counts at least 290 × 40 along a top or bottom
// edge and 40 × 104 along a side, so it never sits in a corner's reach.
std::optional<QRectF> clampRect(const std::optional<QRectF>& pill, HUDPhase phase, HUDDockEdge edge);
// The panel origin moved so that the pill (or, without a sized pill, the whole panel) lies
// inside `visible`.
QPointF clampOrigin(QPointF origin, QSizeF panel, const std::optional<QRectF>& pill, const QRectF& visible);
// The panel's place with no saved origin: centred, its bottom 88 above the usable bottom.
QPointF defaultOrigin(const QRectF& visible, QSizeF panel);

} // namespace HUDPlacement
