#pragma once

#include <QColor>

// Whether a view is drawn in the light or the dark palette.
enum class ThemeAppearance { light, dark };

// One palette colour: a fixed sRGB value for each appearance, at an opacity. Resolved every
// time it is drawn, so a view follows the appearance it is drawn under.
struct ThemeColor
{
    struct Rgb
    {
        double r = 0;
        double g = 0;
        double b = 0;

        constexpr bool operator==(const Rgb&) const = default;
    };

    Rgb light;
    Rgb dark;
    double opacity = 1;

    constexpr bool operator==(const ThemeColor&) const = default;

    // The same colour with its opacity multiplied ("forest at 0.3").
    constexpr ThemeColor at(double factor) const { return {light, dark, opacity * factor}; }

    QColor resolved(ThemeAppearance appearance) const
    {
        const Rgb& rgb = appearance == ThemeAppearance::dark ? dark : light;
        return QColor::fromRgbF(float(rgb.r), float(rgb.g), float(rgb.b), float(opacity));
    }
};

// Colours the palette does not own, the same in both appearances.
namespace FixedColor {
inline constexpr ThemeColor white {{1, 1, 1}, {1, 1, 1}, 1};
inline constexpr ThemeColor black {{0, 0, 0}, {0, 0, 0}, 1};
inline constexpr ThemeColor clear {{0, 0, 0}, {0, 0, 0}, 0};
} // namespace FixedColor
