#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;

// Where the shelf's windows go, in logical pixels with the origin at the top left.
namespace BubblePlacement {

// The screen under the pointer, else the primary screen, else the first; null without screens.
QScreen* activeScreen();
// The origin moved the least distance that keeps the window inside `area`; a window larger
// than the area keeps its top-left edges on the area's.
QPoint clamp(QPoint origin, QSize size, const QRect& area);
// The available area of the first screen that contains the window's centre at `origin`, else
// of `fallback`; absent when both are missing.
std::optional<QRect> areaForCentre(QPoint origin, QSize size, QScreen* fallback);

} // namespace BubblePlacement
