/*
 * Writes the given variables into the process environment during construction; nothing restores
 * the earlier values when the object goes away.
 */
#include "support/StartupEnvironment.h"

#include <QtGlobal>

StartupEnvironment::StartupEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> variables)
{
    for (const auto& [name, value] : variables)
        qputenv(name, value);
}

StartupEnvironment StartupEnvironment::zoneAndLocale(const char* zone, const char* locale)
{
    return StartupEnvironment {{"TZ", zone}, {"LC_ALL", locale}, {"LANG", locale}};
}
