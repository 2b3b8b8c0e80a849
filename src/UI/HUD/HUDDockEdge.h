#pragma once

// The side of the screen's usable area nearest to the pill; decides row or column layout.
enum class HUDDockEdge { left, right, top, bottom };

inline bool isVertical(HUDDockEdge edge)
{
    return edge == HUDDockEdge::left || edge == HUDDockEdge::right;
}
