#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What the running desktop session offers, as probed once at start-up: the display server, the
// compositor family and the Wayland globals it announces. The composition root picks the
// platform implementations from it; nothing else reads it.
struct DesktopSession
{
    enum class DisplayServer {
        // An X11 session, or no Wayland display to talk to.
        x11,
        wayland,
    };
    enum class Compositor {
        // No Wayland compositor (an X11 session).
        none,
        // sway, which takes its bindings from its config and answers IPC on $SWAYSOCK.
        sway,
        // Another wlroots compositor (wlroots' own protocols, no sway IPC).
        wlroots,
        kwin,
        // GNOME Shell or plain mutter.
        mutter,
        weston,
        unknown,
    };

    // Environment and registry facts, as the probe found them.
    struct Facts
    {
        QString sessionType;
        QString waylandDisplay;
        QString currentDesktop;
        QString swaySocket;
        QString x11Display;
        // Whether the Wayland display answered the registry.
        bool waylandConnected = false;
        // Interface name → highest version announced.
        QMap<QString, quint32> globals;
    };

    // Interfaces the Wayland backends bind.
    static constexpr const char* virtualKeyboardManager = "zwp_virtual_keyboard_manager_v1";
    static constexpr const char* dataControlManager = "zwlr_data_control_manager_v1";
    static constexpr const char* layerShell = "zwlr_layer_shell_v1";
    static constexpr const char* kdeFakeInput = "org_kde_kwin_fake_input";

    DisplayServer displayServer = DisplayServer::x11;
    Compositor compositor = Compositor::none;
    Facts facts;

    // Classifies the facts: a Wayland session needs a Wayland display that answered; the
    // compositor comes from sway's socket, the desktop names and, failing those, the globals.
    static DesktopSession fromFacts(Facts facts);

    bool isWayland() const { return displayServer == DisplayServer::wayland; }
    // Version of the global, 0 when it is not announced.
    quint32 globalVersion(const char* interface) const;
    bool offers(const char* interface) const { return globalVersion(interface) != 0; }
    // XWayland (or the X server) is there for X11 windows.
    bool hasX11Display() const { return !facts.x11Display.isEmpty(); }
    // Short name for logs and the Shortcuts page ("X11", "sway", "KDE Plasma", …).
    QString compositorName() const;
    // One log line with what was found.
    QString describe() const;
};
