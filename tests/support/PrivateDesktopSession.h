#pragma once

#include <QByteArray>

// Tests that delete keyring items or files run only inside the private session that
// scripts/lib/desktop-session.sh starts, never against the desktop of the person running them.
// The script names the session's folder in MIRVANE_TEST_DESKTOP_SESSION; the session bus (and so
// the keyring behind it) must live below that folder.
namespace PrivateDesktopSession {

inline bool isActive()
{
    const QByteArray root = qgetenv("MIRVANE_TEST_DESKTOP_SESSION");
    return !root.isEmpty() && qgetenv("DBUS_SESSION_BUS_ADDRESS").contains("path=" + root + "/");
}

inline constexpr const char* kRefusal
    = "refusing to delete keyring items outside the private test session: run it through scripts/test, or "
      "source scripts/lib/desktop-session.sh and call start_desktop_session first";

} // namespace PrivateDesktopSession
