#pragma once

#include <QString>

#include <optional>

// What a top-level window tells about the program behind it.
struct WindowFacts
{
    // _GTK_APPLICATION_ID: the application id of a GTK (or GApplication) program.
    QString gtkApplicationId;
    // WM_CLASS: instance name and class name.
    QString wmClassInstance;
    QString wmClassName;
    // _NET_WM_PID, kept only when WM_CLIENT_MACHINE says the window runs on this machine.
    std::optional<qint64> pid;
    // /proc/PID/exe resolved, when readable.
    QString executablePath;
};
