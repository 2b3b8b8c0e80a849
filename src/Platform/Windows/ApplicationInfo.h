#pragma once

#include <QString>

#include <optional>

// An application as the window system shows it.
struct ApplicationInfo
{
    // The id of its installed desktop entry ("org.gnome.TextEditor", "firefox"); absent when
    // no installed entry belongs to it.
    std::optional<QString> desktopId;
    // The entry's (localized) Name, else what its window calls the program.
    std::optional<QString> name;
    // The process that owns its window, when the window says so and it runs on this machine.
    std::optional<qint64> pid;
    // The class name of its window's WM_CLASS ("XTerm"), when the window has one.
    std::optional<QString> windowClass;
    // Its desktop entry lists it as a terminal emulator.
    bool terminal = false;

    bool operator==(const ApplicationInfo&) const = default;
};
