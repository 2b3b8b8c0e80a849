#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

// Saves a grab of the widget for a person to look at, when MIRVANE_SHOTS names a folder.
inline void keepShot(QWidget& widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("MIRVANE_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Lets the layouts settle and newly added children show, as the event loop would.
    QCoreApplication::processEvents();
    widget.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
