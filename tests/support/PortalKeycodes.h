#pragma once

#include <QDBusConnection>
#include <QString>

// A remote-desktop session of the desktop portal of the test's own, typing evdev key codes as a
// keyboard's keys arrive: KWin runs a global shortcut for those, not for keysyms.
class PortalKeycodes
{
public:
    // Opens the session and waits until the portal started it (KDE's portal starts one only once
    // a window is up); false when it did not.
    bool open(int timeoutMs);
    bool post(int evdevCode, bool down);

private:
    QDBusConnection m_bus = QDBusConnection::sessionBus();
    QString m_session;
    bool m_started = false;
    bool m_refused = false;
};
