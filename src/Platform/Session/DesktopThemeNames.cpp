/*
 * Judges by name whether KDE's or GTK's configured theme is dark, and returns the first opinion in
 * the desktop's order. Each reader gives an empty optional when it finds nothing to judge, which
 * is distinct from false, a theme not named dark; prefersDark() relies on that to choose between
 * them.
 */
#include "Platform/Session/DesktopThemeNames.h"

#include <QFileInfo>
#include <QSettings>

namespace {

bool namesDark(const QString& name)
{
    return name.contains(QLatin1String("dark"), Qt::CaseInsensitive);
}

std::optional<bool> kdePrefersDark(const QString& configHome)
{
    const QString path = configHome + QStringLiteral("/kdeglobals");
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QSettings globals(path, QSettings::IniFormat);
    // QSettings reads an INI file's [General] group as its top level.
    for (const char* key : {"ColorScheme", "KDE/LookAndFeelPackage"}) {
        const QString name = globals.value(QLatin1String(key)).toString();
        // The first key with a value decides, even against the second: a colour scheme
        // "BreezeLight" gives false whatever the look-and-feel package is called.
        if (!name.isEmpty())
            return namesDark(name);
    }
    return std::nullopt;
}

std::optional<bool> gtkPrefersDark(const QString& configHome, const QProcessEnvironment& environment)
{
    // GTK_THEME is "Name" or "Name:variant"; it overrides every settings file.
    const QString forced = environment.value(QStringLiteral("GTK_THEME"));
    if (!forced.isEmpty())
        return namesDark(forced);
    for (const char* folder : {"gtk-4.0", "gtk-3.0"}) {
        const QString path = configHome + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/settings.ini");
        if (!QFileInfo::exists(path))
            continue;
        const QSettings settings(path, QSettings::IniFormat);
        const QString preferDark
            = settings.value(QStringLiteral("Settings/gtk-application-prefer-dark-theme")).toString();
        // Only a yes ends the search here. With 0 or no entry the theme name still counts, so
        // "Adwaita-dark" gives true.
        if (preferDark == QLatin1String("1") || preferDark.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        const QString name = settings.value(QStringLiteral("Settings/gtk-theme-name")).toString();
        if (!name.isEmpty())
            return namesDark(name);
    }
    return std::nullopt;
}

} // namespace

namespace DesktopThemeNames {

std::optional<bool> prefersDark(const QString& configHome, const QProcessEnvironment& environment)
{
    const bool kdeFirst
        = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    const std::optional<bool> kde = kdePrefersDark(configHome);
    const std::optional<bool> gtk = gtkPrefersDark(configHome, environment);
    // Tests whether there is an answer, not what it is: on KDE a false from kdeglobals wins over a
    // true from GTK.
    if (kdeFirst)
        return kde ? kde : gtk;
    return gtk ? gtk : kde;
}

} // namespace DesktopThemeNames
