/*
 * Computes how a button looks from its variant, size and state, and how long a change between two
 * states takes. The helpers each answer one question, such as a colour or a scale, by a switch
 * over the variant; look combines their answers with the rules for hover, focus, press, disabled
 * and reduced motion. blend mixes two finished looks for the frames of an animation. Nothing is
 * stored between calls, so equal input gives an equal look.
 */
#include "UI/Kit/MirvaneButtonStyle.h"

#include "UI/Theme/Theme.h"

using V = MirvaneButtonVariant;

namespace {

// Applied to the whole button through the look's opacity, on top of the alpha its colours already
// have.
constexpr double disabledOpacity = 0.46;
constexpr double hoverSeconds = 0.14;
constexpr double pressSeconds = 0.09;

// Lit means hovered or focused; variants that return one colour ignore it. The switch has no
// default, so a compiler that checks enum switches can point out a variant added without a case.
// The return after it serves only values outside the enum.
ThemeColor foreground(V variant, bool lit)
{
    switch (variant) {
    case V::primary:
    case V::primaryDestructive:
    case V::chipSelected:
        return FixedColor::white;
    case V::warm:
        return Theme::orange;
    case V::secondary:
        return lit ? Theme::forest : Theme::inkSoft;
    case V::quiet:
    case V::icon:
        return lit ? Theme::forest : Theme::muted;
    case V::destructive:
        return lit ? Theme::signal : Theme::muted;
    case V::chip:
        return Theme::forest;
    case V::hudIcon:
        return FixedColor::white.at(lit ? 0.96 : 0.62);
    case V::row:
        return Theme::ink;
    case V::monoPrimary:
        return Theme::surface;
    case V::monoSecondary:
        return lit ? Theme::graphite : Theme::graphiteSoft;
    }
    return Theme::ink;
}

// The variants that break out have no fill at rest and show only their label until an overlay or
// border appears.
ThemeColor baseFill(V variant)
{
    switch (variant) {
    case V::primary:
    case V::chipSelected:
        return Theme::forestFill;
    case V::primaryDestructive:
        return Theme::signal;
    case V::warm:
        return Theme::orangeWash;
    case V::secondary:
        return Theme::cream.at(0.78);
    case V::chip:
        return Theme::forest.at(0.07);
    case V::monoPrimary:
        return Theme::graphite;
    case V::monoSecondary:
        return Theme::surface;
    case V::quiet:
    case V::icon:
    case V::destructive:
    case V::hudIcon:
    case V::row:
        break;
    }
    return FixedColor::clear;
}

// The fill laid over the base while hovered, pressed or focused.
ThemeColor hoverFill(V variant, bool pressed)
{
    // Takes the first opacity while hovered or focused and the second while pressed. For the
    // primary, chipSelected and monoPrimary cases the overlay weakens on a press, as from 0.09 to
    // 0.03; for the washes it deepens, as from 0.09 to 0.14.
    const auto pick = [pressed](const ThemeColor& colour, double normal, double down) {
        return colour.at(pressed ? down : normal);
    };
    switch (variant) {
    case V::primary:
    case V::primaryDestructive:
    case V::chipSelected:
        return pick(FixedColor::white, 0.09, 0.03);
    case V::warm:
        return pick(Theme::orange, 0.07, 0.13);
    case V::secondary:
    case V::chip:
        return pick(Theme::forest, 0.09, 0.14);
    case V::quiet:
    case V::icon:
        return pick(Theme::ink, 0.085, 0.12);
    case V::destructive:
        return pick(Theme::signal, 0.1, 0.17);
    case V::hudIcon:
        return pick(FixedColor::white, 0.12, 0.2);
    case V::row:
        // A row reacts to a press only; hover and focus leave its fill clear.
        return pressed ? Theme::ink.at(0.08) : FixedColor::clear;
    case V::monoPrimary:
        return pick(Theme::surface, 0.14, 0.06);
    case V::monoSecondary:
        return pick(Theme::graphite, 0.05, 0.09);
    }
    return FixedColor::clear;
}

// Focus is tested first and outranks hover, so a focused button keeps its focus colour when the
// pointer enters. The primary, chipSelected, primaryDestructive, row and monoPrimary cases do not
// react to hover at all.
ThemeColor border(V variant, bool focused, bool hovered)
{
    switch (variant) {
    case V::primary:
    case V::chipSelected:
        return focused ? Theme::forestBright : Theme::forest.at(0.3);
    case V::primaryDestructive:
        return focused ? Theme::signal : Theme::signal.at(0.45);
    case V::warm:
        return focused ? Theme::orange : Theme::orange.at(hovered ? 0.28 : 0.13);
    case V::secondary:
        return focused ? Theme::forestBright : hovered ? Theme::forest.at(0.34) : Theme::line;
    case V::quiet:
        return focused ? Theme::forestBright : hovered ? Theme::forest.at(0.2) : FixedColor::clear;
    case V::icon:
        return focused ? Theme::forestBright : hovered ? Theme::forest.at(0.18) : FixedColor::clear;
    case V::destructive:
        return focused ? Theme::signal : hovered ? Theme::signal.at(0.24) : FixedColor::clear;
    case V::chip:
        return focused ? Theme::forestBright : Theme::forest.at(hovered ? 0.34 : 0.16);
    case V::hudIcon:
        return focused ? Theme::forestBright : hovered ? FixedColor::white.at(0.18) : FixedColor::clear;
    case V::row:
        return focused ? Theme::forestBright : FixedColor::clear;
    case V::monoPrimary:
        return focused ? Theme::graphite : Theme::graphite.at(0.25);
    case V::monoSecondary:
        return focused ? Theme::graphite : hovered ? Theme::graphite.at(0.26) : Theme::edge;
    }
    return FixedColor::clear;
}

// Variants that fall to the default cast no shadow. Those listed here are the same six that grow
// in hoverScale and rise in lifts, so a new raised variant needs an entry in all three.
ThemeColor shadow(V variant, bool hovered)
{
    const auto pick = [hovered](const ThemeColor& colour, double lit, double resting) {
        return colour.at(hovered ? lit : resting);
    };
    switch (variant) {
    case V::primary:
        return pick(Theme::forest, 0.28, 0.16);
    case V::primaryDestructive:
        return pick(Theme::signal, 0.28, 0.14);
    case V::warm:
        return pick(Theme::orange, 0.2, 0.09);
    case V::secondary:
    case V::monoSecondary:
        return pick(FixedColor::black, 0.1, 0.04);
    case V::monoPrimary:
        return pick(Theme::graphite, 0.24, 0.12);
    default:
        break;
    }
    return FixedColor::clear;
}

// The growth is spread over both sides: at 1.012 a shape 200 wide gains 1.2 on each, which stays
// inside the button's outer margin of 4.
double hoverScale(V variant)
{
    switch (variant) {
    case V::primary:
    case V::primaryDestructive:
    case V::warm:
    case V::monoPrimary:
        return 1.012;
    case V::secondary:
    case V::monoSecondary:
        return 1.01;
    default:
        break;
    }
    return 1;
}

bool lifts(V variant)
{
    switch (variant) {
    case V::primary:
    case V::primaryDestructive:
    case V::warm:
    case V::secondary:
    case V::monoPrimary:
    case V::monoSecondary:
        return true;
    default:
        break;
    }
    return false;
}

// Depends on variant and size but not on state. The button relies on this when it measures itself
// and tests hits with a default state. Fields a case does not set keep the struct's defaults, so a
// row has no minimum size and no padding.
void setGeometry(MirvaneButtonLook& look, V variant, MirvaneButtonSize size)
{
    const bool regular = size == MirvaneButtonSize::regular;
    switch (variant) {
    case V::primary:
    case V::primaryDestructive:
    case V::warm:
    case V::secondary:
    case V::quiet:
    case V::monoPrimary:
    case V::monoSecondary:
        look.font = MirvaneButtonLook::Font {QFont::DemiBold, regular ? 12.5 : 11.5};
        look.minimumHeight = regular ? 34 : 28;
        look.horizontalPadding = regular ? 14 : 10;
        look.cornerRadius = regular ? 9 : 7;
        break;
    case V::icon:
    case V::destructive:
        // Square and without a font entry, so any text would use the widget's own font.
        look.minimumWidth = look.minimumHeight = regular ? 34 : 28;
        look.cornerRadius = regular ? 9 : 7;
        break;
    case V::chip:
    case V::chipSelected:
        look.font = MirvaneButtonLook::Font {variant == V::chip ? QFont::Medium : QFont::DemiBold, 11.5};
        look.minimumHeight = 26;
        look.horizontalPadding = 10;
        // Half the minimum height of 26, which gives fully round ends. Chips ignore the size
        // argument.
        look.cornerRadius = 13;
        break;
    case V::hudIcon:
        look.minimumWidth = look.minimumHeight = 24;
        look.cornerRadius = 7;
        break;
    case V::row:
        look.cornerRadius = 9;
        break;
    }
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

ThemeColor::Rgb lerp(const ThemeColor::Rgb& a, const ThemeColor::Rgb& b, double t)
{
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)};
}

// A fully transparent end takes the other end's hue, so a fade does not pass through black.
ThemeColor lerp(const ThemeColor& a, const ThemeColor& b, double t)
{
    // The conditional makes a temporary in either case, and the reference keeps it alive to the
    // end of the function. A fade from opacity 0 to a hue at 0.2 is that same hue at 0.1 halfway.
    // If both ends are transparent, both take the hue of b.
    const ThemeColor& from = a.opacity == 0 ? ThemeColor {b.light, b.dark, 0} : a;
    const ThemeColor& to = b.opacity == 0 ? ThemeColor {from.light, from.dark, 0} : b;
    return {lerp(from.light, to.light, t), lerp(from.dark, to.dark, t), lerp(from.opacity, to.opacity, t)};
}

} // namespace

MirvaneButtonLook MirvaneButtonLook::blend(const MirvaneButtonLook& from, const MirvaneButtonLook& to, double t)
{
    // A field that should animate needs its own line below; one left out takes its end value from
    // the first frame.
    MirvaneButtonLook look = to;
    look.foreground = lerp(from.foreground, to.foreground, t);
    look.baseFill = lerp(from.baseFill, to.baseFill, t);
    look.hoverFill = lerp(from.hoverFill, to.hoverFill, t);
    look.border = lerp(from.border, to.border, t);
    look.borderWidth = lerp(from.borderWidth, to.borderWidth, t);
    look.shadow = lerp(from.shadow, to.shadow, t);
    look.shadowRadius = lerp(from.shadowRadius, to.shadowRadius, t);
    look.shadowOffsetY = lerp(from.shadowOffsetY, to.shadowOffsetY, t);
    look.scale = lerp(from.scale, to.scale, t);
    look.offsetY = lerp(from.offsetY, to.offsetY, t);
    look.opacity = lerp(from.opacity, to.opacity, t);
    return look;
}

MirvaneButtonLook MirvaneButtonStyle::look(const MirvaneButtonState& state) const
{
    // The button can still report hovering while disabled, so the flag is masked here before it
    // picks colours. Focus is not masked.
    const bool hovered = state.enabled && state.hovering;
    const bool lit = hovered || state.focused;
    MirvaneButtonLook look;
    look.foreground = foreground(variant, lit);
    look.baseFill = baseFill(variant);
    // A press can come from the keyboard with no pointer over the button, so it brings up the
    // overlay by itself.
    look.hoverFill = hovered || state.pressed || state.focused ? hoverFill(variant, state.pressed) : FixedColor::clear;
    look.border = border(variant, state.focused, hovered);
    look.borderWidth = state.focused ? 2 : 1;
    if (state.enabled) {
        look.shadow = shadow(variant, hovered);
        // The widest ring extends half the radius: on hover that is 2.5, plus the offset of 2,
        // less the lift of 1, so about 3.5 below the resting shape and within the margin of 4.
        look.shadowRadius = hovered ? 5 : 2;
        look.shadowOffsetY = hovered ? 2 : 1;
    } else {
        // The radius stays at its default of 0, which also makes the shadow painter return early.
        look.shadow = FixedColor::clear;
    }
    // The order decides. Reduced motion and rows are never scaled, and a press outranks hover, so
    // a primary button under the pointer goes from 1.012 down to 0.975.
    if (state.reduceMotion || variant == V::row)
        look.scale = 1;
    else if (state.pressed)
        look.scale = 0.975;
    else if (!state.enabled)
        look.scale = 1;
    else if (state.hovering)
        look.scale = hoverScale(variant);
    // A press also cancels the lift, so the button drops from -1 back to 0 as it shrinks.
    const bool still = state.reduceMotion || !state.enabled || !state.hovering || state.pressed;
    look.offsetY = !still && lifts(variant) ? -1 : 0;
    look.opacity = state.enabled ? 1 : disabledOpacity;
    setGeometry(look, variant, size);
    return look;
}

// The first difference found sets the time, so a change of both press and hover takes the shorter
// press time of 0.09. A change of focus or enabled alone gives 0 and shows at once.
double MirvaneButtonStyle::transitionSeconds(const MirvaneButtonState& from, const MirvaneButtonState& to) const
{
    if (to.reduceMotion)
        return 0;
    if (from.pressed != to.pressed)
        return variant == V::row ? 0 : pressSeconds;
    if (from.hovering != to.hovering)
        return hoverSeconds;
    return 0;
}
