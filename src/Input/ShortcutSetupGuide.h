#pragma once

#include <QString>
#include <QStringList>

// How the shortcuts are set up where the desktop keeps the keyboard to itself: what to do, and
// the lines to paste into the desktop's configuration.
struct ShortcutSetupGuide
{
    QString instructions;
    QStringList configLines;

    bool operator==(const ShortcutSetupGuide&) const = default;
};
