/*
 * Defines the panel's colours as fixed values, built on each call through rgb with channels from 0
 * to 1. The text tones share one warm colour and differ only in opacity, as do the borders, while
 * the row and control fills are white at low opacity.
 */
#include "UI/Bubble/BubbleTheme.h"

namespace {

QColor rgb(double red, double green, double blue, double alpha = 1.0)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

} // namespace

namespace BubbleTheme {

QColor accent()
{
    return rgb(1.0, 0.702, 0.361);
}
QColor accent(double alpha)
{
    // Starts from the opaque accent, so a change of that colour carries over here.
    QColor color = accent();
    color.setAlphaF(float(alpha));
    return color;
}
QColor white(double alpha)
{
    return rgb(1, 1, 1, alpha);
}
QColor accentDeep()
{
    return rgb(0.957, 0.533, 0.31);
}
QColor onAccent()
{
    return rgb(0.227, 0.11, 0.02);
}
QColor done()
{
    return rgb(0.541, 0.631, 0.478);
}
QColor snag()
{
    return rgb(0.757, 0.451, 0.29);
}
QColor accentBright()
{
    return rgb(0.969, 0.776, 0.518);
}
QColor accentSoft()
{
    // Repeats the channels of accent() by value: a change there does not reach this colour unless
    // it is made here too.
    return rgb(1.0, 0.702, 0.361, 0.55);
}
QColor primaryText()
{
    return rgb(1.0, 0.922, 0.843, 0.92);
}
QColor secondaryText()
{
    return rgb(1.0, 0.922, 0.843, 0.62);
}
QColor tertiaryText()
{
    return rgb(1.0, 0.922, 0.843, 0.4);
}
QColor faintText()
{
    return rgb(1.0, 0.922, 0.843, 0.3);
}
QColor panelBorder()
{
    return rgb(1.0, 0.86, 0.71, 0.14);
}
QColor rowBorder()
{
    return rgb(1.0, 0.86, 0.71, 0.1);
}
QColor rowBorderHover()
{
    return rgb(1.0, 0.86, 0.71, 0.2);
}
QColor rowFill()
{
    return white(0.038);
}
QColor rowFillHover()
{
    return white(0.075);
}
QColor doneFill()
{
    return rgb(0.42, 0.34, 0.16, 0.12);
}
QColor controlHover()
{
    return white(0.1);
}
QColor panelBackground()
{
    // Nothing blurs what is behind the panel: nearly opaque, so no text behind reads through.
    return rgb(0.11, 0.10, 0.09, 0.98);
}

} // namespace BubbleTheme
