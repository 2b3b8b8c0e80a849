/*
 * Holds the application's appearance and finds the one a widget is drawn under, letting a property
 * on a window override it.
 */
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QWidget>

namespace {

ThemeAppearance g_appearance = ThemeAppearance::light;

constexpr const char* forcedAppearanceProperty = "mirvaneForcedAppearance";

} // namespace

namespace Theme {

ThemeAppearance applicationAppearance()
{
    return g_appearance;
}

void setApplicationAppearance(ThemeAppearance appearance)
{
    if (g_appearance == appearance)
        return;
    g_appearance = appearance;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* widget : QApplication::allWidgets())
            widget->update();
    }
}

void forceAppearance(QWidget& window, ThemeAppearance appearance)
{
    window.setProperty(forcedAppearanceProperty, int(appearance));
    window.update();
}

ThemeAppearance appearanceOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant forced = w->property(forcedAppearanceProperty);
        // Validity is tested, not the value: a forced light is stored as 0, which an unset
        // property would also convert to.
        if (forced.isValid())
            return ThemeAppearance(forced.toInt());
        // Stops at the nearest window, so a dialog does not inherit what its parent window forces.
        if (w->isWindow())
            break;
    }
    return g_appearance;
}

} // namespace Theme
