#pragma once

#include "Platform/Windows/TrayPanel.h"

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

// The status item's mark: five rounded vertical bars of a sound level, drawn in one colour.
namespace BrandStatusIcon {

// The icon theme's name of the idle mark; panels that know the `-symbolic` convention draw it
// in their own text colour.
inline const QString symbolicName = QStringLiteral("mirvane-symbolic");
// Recording red, of a lightness that reads (3:1) on dark and light panels alike, from #1d1d1d
// and Breeze's #31363b to #e8e8e7 and white.
inline const QColor recordingColour = QColor(0xf2, 0x3a, 0x2e);
// Every other state but ready: a grey that reads on both.
inline const QColor busyColour = QColor(0x8e, 0x8e, 0x93);

// Fills the five bars, vertically centred, scaled to the rectangle's height.
void paint(QPainter& painter, const QRectF& rect, const QColor& colour);
// The icon in one colour, at the tray's usual sizes (18 × 16 and its multiples); with a theme
// name, a panel that looks icons up by name takes that instead.
QIcon icon(const QColor& colour, const QString& themeName = {});
// The idle bars' colour on a panel of this background: a light ink on dark panels, a dark one on
// light panels.
QColor idleInk(const QColor& panelBackground);
// The idle bars' colour in this panel: the ink it names, else the ink that reads on its
// background, else on the panels of a desktop in its light or dark appearance.
QColor idleColour(const TrayPanel::Colours& panel, bool desktopPrefersDark);
// The ink of the idle mark's symbolic SVG where nothing says better: the symbolic icons' grey.
inline const QColor symbolicInk = QColor(0x2e, 0x34, 0x36);
// The idle mark as a symbolic SVG for the hicolor theme, drawn in `ink` by hosts that do not
// recolour symbolic icons.
QByteArray symbolicSvg(const QColor& ink = symbolicInk);

} // namespace BrandStatusIcon
