#pragma once

#include "UI/Control/SidebarGlyph.h"

#include <QPainterPath>
#include <QRectF>

// The sidebar pictograms as paths on an 18 × 18 grid (origin top left, y downwards).
namespace GlyphShape {

inline constexpr double gridSize = 18;

// The glyph on the grid, unscaled.
QPainterPath build(SidebarGlyph glyph);
QPainterPath plugins();
// The glyph scaled by the shorter side of `rect` over the grid and moved to its top left; not
// centred in a rectangle that is not square.
QPainterPath path(SidebarGlyph glyph, const QRectF& rect);

} // namespace GlyphShape
