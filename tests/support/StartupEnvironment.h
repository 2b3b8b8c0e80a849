#pragma once

#include <QByteArray>

#include <initializer_list>
#include <utility>

// Variables a test program sets for itself as it starts, before its application object exists
// (Qt reads the platform and the locale then, the C library the time zone at its first use),
// so that it runs alone from the build tree as it does under ctest. Held as a file-scope
// constant of the test.
class StartupEnvironment
{
public:
    // Each variable is set whatever the environment held.
    explicit StartupEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> variables);

    // A pinned time zone, and a locale for Qt's and the C library's formats.
    static StartupEnvironment zoneAndLocale(const char* zone, const char* locale);
};
