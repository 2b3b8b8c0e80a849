#pragma once

#include "Input/Hotkey.h"
#include "Input/ShortcutSetupGuide.h"
#include "Platform/Session/DesktopSession.h"

#include <optional>

// The setup guide of the Shortcuts page for the session Mirvane runs in.
namespace ShortcutSetupGuides {

// None where Mirvane hears the keys itself (X11 sessions).
std::optional<ShortcutSetupGuide> forSession(const DesktopSession& session, const Hotkey& talk,
    const Hotkey& captureNotes, const Hotkey& pasteLast, const QString& program);

// sway's key name for the shortcut ("Alt_R", "Ctrl+Mod1+v"); empty when it has no keysym.
QString swayKeys(const Hotkey& hotkey);

} // namespace ShortcutSetupGuides
