#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QFont>

#include <optional>

// NOTE: the order is the kit's listing order.
enum class MirvaneButtonVariant {
    primary,
    primaryDestructive,
    warm,
    secondary,
    quiet,
    icon,
    destructive,
    chip,
    chipSelected,
    hudIcon,
    row,
    monoPrimary,
    monoSecondary,
};

enum class MirvaneButtonSize { compact, regular };

// What a button shows at one moment.
struct MirvaneButtonState
{
    bool enabled = true;
    // The pointer is over the button's shape.
    bool hovering = false;
    // Keyboard focus.
    bool focused = false;
    bool pressed = false;
    bool reduceMotion = false;

    bool operator==(const MirvaneButtonState&) const = default;
};

// Everything the painter needs to draw a button in one state; lengths in points.
struct MirvaneButtonLook
{
    struct Font
    {
        QFont::Weight weight = QFont::Normal;
        double points = 0;

        bool operator==(const Font&) const = default;
    };

    ThemeColor foreground;
    ThemeColor baseFill;
    // Laid over the base fill.
    ThemeColor hoverFill;
    ThemeColor border;
    double borderWidth = 1;
    ThemeColor shadow;
    double shadowRadius = 0;
    double shadowOffsetY = 0;
    double scale = 1;
    // Negative lifts the button.
    double offsetY = 0;
    double opacity = 1;
    // None: the label's own fonts apply.
    std::optional<Font> font;
    double minimumWidth = 0;
    double minimumHeight = 0;
    double horizontalPadding = 0;
    double cornerRadius = 0;

    bool operator==(const MirvaneButtonLook&) const = default;

    // `t` of the way from `from` to `to`; the geometry and font are those of `to`.
    static MirvaneButtonLook blend(const MirvaneButtonLook& from, const MirvaneButtonLook& to, double t);
};

// The one button style of the application's windows.
struct MirvaneButtonStyle
{
    MirvaneButtonVariant variant = MirvaneButtonVariant::primary;
    MirvaneButtonSize size = MirvaneButtonSize::regular;

    MirvaneButtonLook look(const MirvaneButtonState& state) const;

    // Seconds of the ease-out animation from `from` to `to`; 0 when it does not animate.
    double transitionSeconds(const MirvaneButtonState& from, const MirvaneButtonState& to) const;
};
