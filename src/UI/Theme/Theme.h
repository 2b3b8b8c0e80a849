#pragma once

#include "UI/Theme/ThemeColor.h"

class QWidget;

// The one palette of the interface: every view takes its colours from here. The colours are
// constants; the appearance they resolve to is the application's (AppAppearance sets it) unless
// a window forces its own with forceAppearance().
namespace Theme {

// NOTE: the values are the palette's identity across the program; light, then dark.
inline constexpr ThemeColor paper {{0.906, 0.89, 0.855}, {0.055, 0.063, 0.059}};
inline constexpr ThemeColor paperDeep {{0.937, 0.925, 0.898}, {0.067, 0.075, 0.071}};
inline constexpr ThemeColor cream {{1, 0.992, 0.976}, {0.105, 0.118, 0.11}};
inline constexpr ThemeColor paperLight {{1, 1, 1}, {0.082, 0.094, 0.086}};
inline constexpr ThemeColor ink {{0.098, 0.09, 0.078}, {0.945, 0.941, 0.925}};
inline constexpr ThemeColor inkSoft {{0.271, 0.255, 0.231}, {0.792, 0.808, 0.796}};
// Dark enough for 4.5:1 on paper: the quiet text is still body text.
inline constexpr ThemeColor muted {{0.4, 0.378, 0.341}, {0.608, 0.635, 0.616}};
inline constexpr ThemeColor forest {{0.118, 0.29, 0.22}, {0.506, 0.733, 0.635}};
inline constexpr ThemeColor forestFill {{0.118, 0.29, 0.22}, {0.145, 0.337, 0.263}};
// Marks and text on forestFill: light in both appearances (cream turns dark in dark).
inline constexpr ThemeColor onForestFill {{1, 0.992, 0.976}, {0.945, 0.941, 0.925}};
inline constexpr ThemeColor forestBright {{0.157, 0.369, 0.282}, {0.506, 0.733, 0.635}};
inline constexpr ThemeColor signal {{0.761, 0.267, 0.208}, {0.937, 0.475, 0.416}};
// Dark enough to read as text on cream (4.5:1).
inline constexpr ThemeColor amber {{0.56, 0.39, 0.12}, {0.882, 0.694, 0.376}};
inline constexpr ThemeColor orange {{0.631, 0.357, 0.231}, {0.871, 0.569, 0.416}};
// Orange text on orangeWash (4.5:1 in both appearances).
inline constexpr ThemeColor orangeInk {{0.58, 0.32, 0.2}, {0.871, 0.569, 0.416}};
inline constexpr ThemeColor orangeWash {{0.969, 0.929, 0.906}, {0.196, 0.129, 0.102}};
inline constexpr ThemeColor lilacWash {{0.933, 0.929, 0.953}, {0.133, 0.122, 0.157}};
inline constexpr ThemeColor lilac {{0.376, 0.337, 0.506}, {0.741, 0.69, 0.843}};
inline constexpr ThemeColor blue {{0.278, 0.475, 0.737}, {0.545, 0.71, 0.91}};
inline constexpr ThemeColor blueWash {{0.933, 0.957, 0.988}, {0.11, 0.141, 0.18}};
inline constexpr ThemeColor amberWash {{1, 0.973, 0.914}, {0.145, 0.122, 0.078}};
inline constexpr ThemeColor gold {{0.745, 0.56, 0.145}, {0.945, 0.8, 0.42}};
inline constexpr ThemeColor goldDeep {{0.62, 0.45, 0.09}, {0.875, 0.71, 0.31}};
inline constexpr ThemeColor goldBright {{0.87, 0.71, 0.3}, {0.98, 0.89, 0.58}};
inline constexpr ThemeColor goldWash {{0.99, 0.968, 0.915}, {0.118, 0.102, 0.068}};
inline constexpr ThemeColor canvas {{1, 1, 1}, {0.082, 0.094, 0.086}};
inline constexpr ThemeColor surface {{1, 0.992, 0.976}, {0.105, 0.118, 0.11}};
inline constexpr ThemeColor surfaceRaised {{0.949, 0.965, 0.953}, {0.141, 0.169, 0.153}};
inline constexpr ThemeColor graphite {{0.098, 0.09, 0.078}, {0.945, 0.941, 0.925}};
inline constexpr ThemeColor graphiteSoft {{0.271, 0.255, 0.231}, {0.792, 0.808, 0.796}};
inline constexpr ThemeColor graphiteMuted {{0.4, 0.378, 0.341}, {0.608, 0.635, 0.616}};

inline constexpr ThemeColor line = ink.at(0.12);
inline constexpr ThemeColor hairline = ink.at(0.07);
inline constexpr ThemeColor edge = graphite.at(0.11);
inline constexpr ThemeColor edgeSoft = graphite.at(0.06);

// The appearance of the whole application. Main thread only.
ThemeAppearance applicationAppearance();
// Repaints every widget when the appearance changes.
void setApplicationAppearance(ThemeAppearance appearance);

// Makes a window (and everything in it) keep one appearance whatever the application's is.
void forceAppearance(QWidget& window, ThemeAppearance appearance);
// The appearance `widget` is drawn under: its window's forced one, else the application's.
ThemeAppearance appearanceOf(const QWidget* widget);

inline QColor color(const ThemeColor& colour, const QWidget* widget)
{
    return colour.resolved(appearanceOf(widget));
}

} // namespace Theme
