/*
 * Classifies the facts of a session into a display server and a compositor, and words the result
 * for people and logs. fromFacts() settles the display server first and asks compositorOf() only
 * for Wayland; an X11 result keeps the defaults x11 and none. The name and description are worked
 * out from the stored result on each call.
 */
#include "Platform/Session/DesktopSession.h"

namespace {

// Compares whole entries, not substrings: "ubuntu:GNOME" matches GNOME, while "GNOME-Classic"
// alone does not.
bool desktopNamed(const QString& currentDesktop, QLatin1String name)
{
    // XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
    for (const QString& part : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (part.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

DesktopSession::Compositor compositorOf(const DesktopSession::Facts& facts)
{
    // The socket is enough by itself, whatever the desktop variable says. Environment names are
    // tried before the globals, which only hint at the compositor through the interfaces it
    // announces.
    if (!facts.swaySocket.isEmpty() || desktopNamed(facts.currentDesktop, QLatin1String("sway")))
        return DesktopSession::Compositor::sway;
    if (desktopNamed(facts.currentDesktop, QLatin1String("KDE")))
        return DesktopSession::Compositor::kwin;
    if (desktopNamed(facts.currentDesktop, QLatin1String("GNOME")))
        return DesktopSession::Compositor::mutter;
    const auto has = [&facts](const char* prefix) {
        // The map's keys are interface names; a prefix match accepts any version suffix, so
        // "gtk_shell" finds "gtk_shell1".
        for (auto global = facts.globals.keyBegin(); global != facts.globals.keyEnd(); ++global) {
            if (global->startsWith(QLatin1String(prefix)))
                return true;
        }
        return false;
    };
    if (has("org_kde_kwin_"))
        return DesktopSession::Compositor::kwin;
    if (has("gtk_shell"))
        return DesktopSession::Compositor::mutter;
    if (has("weston_"))
        return DesktopSession::Compositor::weston;
    // Tested last because these protocols are not limited to wlroots: a compositor that also
    // announces an org_kde_kwin_ global has already been returned as kwin.
    if (has("zwlr_"))
        return DesktopSession::Compositor::wlroots;
    return DesktopSession::Compositor::unknown;
}

} // namespace

DesktopSession DesktopSession::fromFacts(Facts facts)
{
    DesktopSession session;
    // A session that says x11 stays X11 even where a Wayland display is reachable (a nested
    // compositor); the X11 path is the one that has always worked there.
    const bool saysX11 = facts.sessionType.compare(QLatin1String("x11"), Qt::CaseInsensitive) == 0;
    if (!saysX11 && facts.waylandConnected) {
        session.displayServer = DisplayServer::wayland;
        session.compositor = compositorOf(facts);
    }
    // Moved only now, since compositorOf() reads the facts above.
    session.facts = std::move(facts);
    return session;
}

quint32 DesktopSession::globalVersion(const char* interface) const
{
    return facts.globals.value(QString::fromLatin1(interface), 0);
}

QString DesktopSession::compositorName() const
{
    switch (compositor) {
    case Compositor::none:
        return QStringLiteral("X11");
    case Compositor::sway:
        return QStringLiteral("sway");
    case Compositor::wlroots:
        return QStringLiteral("a wlroots compositor");
    case Compositor::kwin:
        return QStringLiteral("KDE Plasma");
    case Compositor::mutter:
        return QStringLiteral("GNOME");
    case Compositor::weston:
        return QStringLiteral("weston");
    case Compositor::unknown:
        break;
    }
    return QStringLiteral("an unknown Wayland compositor");
}

QString DesktopSession::describe() const
{
    if (!isWayland())
        return QStringLiteral("X11 session (XDG_SESSION_TYPE=%1, DISPLAY=%2)")
            .arg(facts.sessionType.isEmpty() ? QStringLiteral("unset") : facts.sessionType,
                facts.x11Display.isEmpty() ? QStringLiteral("unset") : facts.x11Display);
    QStringList offered;
    for (const char* interface : {virtualKeyboardManager, dataControlManager, layerShell, kdeFakeInput}) {
        if (offers(interface))
            offered.append(QString::fromLatin1(interface));
    }
    // The values go into one arg() call, which fills the places in a single pass; a "%1" inside an
    // environment variable is therefore printed as it is.
    return QStringLiteral("Wayland session on %1 (WAYLAND_DISPLAY=%2, XDG_CURRENT_DESKTOP=%3, XWayland=%4) offering %5")
        .arg(compositorName(), facts.waylandDisplay, facts.currentDesktop,
            hasX11Display() ? facts.x11Display : QStringLiteral("none"),
            offered.isEmpty() ? QStringLiteral("none of the protocols Mirvane uses")
                              : offered.join(QLatin1String(", ")));
}
