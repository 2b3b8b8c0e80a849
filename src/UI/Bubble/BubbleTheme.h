#pragma once

#include <QColor>

// The one fixed palette of the notes panel and the ball: warm text on a dark glass.
namespace BubbleTheme {

QColor accent();
// The accent at an opacity of `alpha` (0 to 1).
QColor accent(double alpha);
// White at an opacity of `alpha` (0 to 1).
QColor white(double alpha);
QColor accentDeep();
QColor onAccent();
QColor done();
QColor snag();
QColor accentBright();
QColor accentSoft();
QColor primaryText();
QColor secondaryText();
QColor tertiaryText();
QColor faintText();
QColor panelBorder();
QColor rowBorder();
QColor rowBorderHover();
QColor rowFill();
QColor rowFillHover();
QColor doneFill();
QColor controlHover();
// The dark backdrop standing in for the heads-up-display material.
QColor panelBackground();

} // namespace BubbleTheme
