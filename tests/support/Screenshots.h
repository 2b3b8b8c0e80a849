#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// Pictures for a person to look at go to the folder $MIRVANE_SHOTS names; nothing is written
// when it is unset.
namespace Screenshots {

// The folder, made when missing; empty when no pictures are wanted.
inline QString folder()
{
    const QString dir = qEnvironmentVariable("MIRVANE_SHOTS");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

inline bool wanted()
{
    return !qEnvironmentVariableIsEmpty("MIRVANE_SHOTS");
}

inline void save(const QImage& image, const QString& name)
{
    const QString dir = folder();
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

inline void save(QWidget& widget, const QString& name)
{
    if (!wanted())
        return;
    // Lets queued layout passes and newly shown children land before the grab.
    QCoreApplication::processEvents();
    save(widget.grab().toImage(), name);
}

} // namespace Screenshots
