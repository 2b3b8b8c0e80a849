#pragma once

#include "UI/HUD/HUDDockEdge.h"

#include <QRectF>

// Where the pill is on screen, for placing the copy toast beside it.
struct HUDRecoveryAnchor
{
    // The pill in global logical pixels.
    QRectF rect;
    HUDDockEdge edge = HUDDockEdge::bottom;
    // The usable area of the pill's screen.
    QRectF visibleFrame;

    bool operator==(const HUDRecoveryAnchor&) const = default;
};
