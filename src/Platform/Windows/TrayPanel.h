#pragma once

#include <QColor>
#include <QRect>

#include <optional>

// The desktop's notification area, as far as the look of an icon in it depends on it.
class TrayPanel
{
public:
    struct Colours
    {
        // The colour the tray asks its icons to draw in, when it names one.
        std::optional<QColor> foreground;
        // What the icon at `iconGeometry` stands on, when it can be seen.
        std::optional<QColor> background;
    };

    virtual ~TrayPanel() = default;

    // Asked of the tray that embeds an icon shown at `iconGeometry` (global coordinates; empty
    // when the tray does not say where it shows it). Both absent without such a tray.
    virtual Colours colours(const QRect& iconGeometry) = 0;
};
