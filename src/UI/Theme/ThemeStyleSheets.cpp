/*
 * Builds Qt style sheet text for menus and scroll bars. A MenuColors set, either fixed or resolved
 * for a widget, goes into menu; scrollBars needs just the thumb's colour. The functions only
 * return values, so the caller has to set the text on a widget.
 */
#include "UI/Theme/ThemeStyleSheets.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

namespace {

// Alpha is written as 0 to 255, not as a fraction: an opacity of 0.08 becomes 20.
QString cssColor(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

} // namespace

namespace ThemeStyleSheets {

// Markers are filled by number, not by place: %6 is the font family, and %3 colours both the
// border and the separators.
QString menu(const MenuColors& colours)
{
    // The face named here too: a style sheet's menu otherwise takes the system's default face.
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px 0;"
                          " font-family: \"%6\"; font-size: 13px; }"
                          "QMenu::item { padding: 5px 22px 5px 22px; background: transparent; }"
                          "QMenu::item:selected { background: %4; }"
                          "QMenu::item:disabled { color: %5; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }"
                          "QMenu::indicator { width: 12px; height: 12px; left: 6px; }"
                          "QMenu::right-arrow { width: 8px; height: 8px; right: 8px; }")
        .arg(cssColor(colours.fill), cssColor(colours.text), cssColor(colours.border), cssColor(colours.highlight),
            cssColor(colours.disabledText), ThemeFonts::sansFamily);
}

// The zero-sized line buttons remove the arrows, and the minimum lengths keep the thumb from
// shrinking below 24 pixels in long content.
QString scrollBars(const QColor& handle)
{
    return QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 1px; }"
                          "QScrollBar:horizontal { height: 6px; background: transparent; margin: 1px 2px; }"
                          "QScrollBar::handle { background: %1; border-radius: 2px; }"
                          "QScrollBar::handle:vertical { min-height: 24px; }"
                          "QScrollBar::handle:horizontal { min-width: 24px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(cssColor(handle));
}

// Fixed values, the same in both appearances; disabled text is the text colour at 0.45 opacity.
MenuColors shelfMenuColors()
{
    return {
        .fill = QColor::fromRgbF(0.13f, 0.12f, 0.11f),
        .text = QColor::fromRgbF(1.0f, 0.922f, 0.843f),
        .disabledText = QColor::fromRgbF(1.0f, 0.922f, 0.843f, 0.45f),
        .highlight = QColor::fromRgbF(1.0f, 0.702f, 0.361f, 0.28f),
        .border = QColor::fromRgbF(1.0f, 0.86f, 0.71f, 0.18f),
    };
}

// The colours are resolved during this call, so a sheet built from them must be built again after
// the appearance changes.
MenuColors pageMenuColors(const QWidget& widget)
{
    return {
        .fill = Theme::color(Theme::paperLight, &widget),
        .text = Theme::color(Theme::ink, &widget),
        .disabledText = Theme::color(Theme::muted, &widget),
        .highlight = Theme::color(Theme::ink.at(0.08), &widget),
        .border = Theme::color(Theme::line, &widget),
    };
}

} // namespace ThemeStyleSheets
