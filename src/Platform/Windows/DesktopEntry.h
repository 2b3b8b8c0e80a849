#pragma once

#include <QString>

#include <optional>

// The parts of an installed .desktop file that tell which windows belong to it.
struct DesktopEntry
{
    // The desktop-file id: its path below an applications folder, '/' written as '-', without
    // ".desktop".
    QString id;
    // Name, localized for the current locale when the entry has a translation.
    QString name;
    QString startupWmClass;
    // Icon: a name in the icon theme (which need not be the id: Kate's is "kate", Xfce
    // Terminal's "org.xfce.terminal") or an absolute path.
    QString icon;
    // The program of TryExec, else of Exec, resolved to an absolute path when it can be found.
    QString executable;
    // Hidden=true: the entry is deleted and counts as not installed.
    bool hidden = false;
    // NoDisplay=true: installed, but kept out of the desktop's menus.
    bool noDisplay = false;
    // Categories=...;TerminalEmulator;...: the program is a terminal emulator.
    bool terminalEmulator = false;

    // Reads the [Desktop Entry] group of a file. Absent when the file is unreadable or is not
    // an application entry.
    static std::optional<DesktopEntry> read(const QString& path, const QString& id);
};
