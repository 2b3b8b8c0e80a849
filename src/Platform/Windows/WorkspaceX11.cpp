/*
 * Reads the active window and the client list from the X server and turns each window's properties
 * into WindowFacts for the base class to match. activeWindowFacts() and runningApplications() take
 * m_mutex around their X requests and release it before any desktop entry is matched. Windows may
 * vanish between two requests, so each missing reply or property is treated as an absent fact and
 * not as an error.
 */
#include "Platform/Windows/WorkspaceX11.h"

#include "Platform/Windows/XcbConnection.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <unistd.h>
#include <xcb/xcb.h>

struct WorkspaceX11::Connection
{
    // Must stay the first member, as the atoms below are looked up through it while the struct is
    // being built.
    XcbConnection x;
    xcb_atom_t activeWindow = x.atom("_NET_ACTIVE_WINDOW");
    xcb_atom_t gtkApplicationId = x.atom("_GTK_APPLICATION_ID");
    xcb_atom_t wmPid = x.atom("_NET_WM_PID");
    xcb_atom_t utf8String = x.atom("UTF8_STRING");
    xcb_atom_t clientList = x.atom("_NET_CLIENT_LIST");
    xcb_atom_t windowType = x.atom("_NET_WM_WINDOW_TYPE");
    xcb_atom_t windowTypeNormal = x.atom("_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_atom_t windowTypeDialog = x.atom("_NET_WM_WINDOW_TYPE_DIALOG");

    // The first value of a property, absent both when the property cannot be read and when it
    // holds no values.
    std::optional<uint32_t> cardinal(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        const std::optional<QList<quint32>> values = x.values(window, name, type);
        if (!values || values->isEmpty())
            return std::nullopt;
        return values->first();
    }

    std::optional<xcb_window_t> parent(xcb_window_t window) const
    {
        const XcbReply<xcb_query_tree_reply_t> reply(
            xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
        if (!reply)
            return std::nullopt;
        return reply->parent;
    }

    // The active client window: the window manager's choice, else the input focus or the
    // nearest ancestor of it that names its program.
    std::optional<xcb_window_t> activeClient() const
    {
        // Window managers may publish None while nothing is active; that leads to the input focus
        // just as a missing property does.
        const std::optional<uint32_t> active = cardinal(x.root(), activeWindow, XCB_ATOM_WINDOW);
        if (active && *active != XCB_WINDOW_NONE)
            return *active;
        const XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
        if (!focus)
            return std::nullopt;
        xcb_window_t window = focus->focus;
        // The focus may be None or PointerRoot, which are no windows, and the root names no
        // program, so the climb ends at each of them.
        while (window != XCB_WINDOW_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != x.root()) {
            // The focus often sits on an inner window without WM_CLASS. If 0x30 has none and its
            // parent 0x20 has one, 0x20 is returned.
            if (x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
                return window;
            const std::optional<xcb_window_t> up = parent(window);
            if (!up)
                break;
            window = *up;
        }
        return std::nullopt;
    }
};

namespace {

// Windows of programs on other machines (remote X clients) name a PID that is not ours.
bool runsHere(const std::optional<QByteArray>& clientMachine)
{
    // A window that names no machine is taken as local, and so is one whose machine cannot be
    // compared because gethostname() fails.
    if (!clientMachine || clientMachine->isEmpty())
        return true;
    char host[256] = {};
    // The last byte is left out of the size, so the zeroed buffer stays terminated even if the
    // name is cut off.
    if (gethostname(host, sizeof host - 1) != 0)
        return true;
    QByteArray machine = *clientMachine;
    // Some clients store the terminating zero in the property; "host" followed by a zero byte
    // would otherwise not equal "host".
    while (machine.endsWith('\0'))
        machine.chop(1);
    return machine == QByteArray(host);
}

} // namespace

WorkspaceX11::WorkspaceX11()
    : WorkspaceX11(DesktopEntryIndex::standardApplicationDirs())
{
}

WorkspaceX11::WorkspaceX11(QStringList applicationDirs)
    : WorkspaceDesktopEntries(std::move(applicationDirs))
    , m_connection(std::make_unique<Connection>())
{
}

WorkspaceX11::~WorkspaceX11() = default;

bool WorkspaceX11::isAvailable() const
{
    return m_connection->x.isConnected();
}

std::optional<WindowFacts> WorkspaceX11::activeWindowFacts()
{
    std::lock_guard lock(m_mutex);
    const Connection& c = *m_connection;
    if (!c.x.isConnected())
        return std::nullopt;
    const std::optional<xcb_window_t> window = c.activeClient();
    if (!window)
        return std::nullopt;
    // Still under the lock, which factsOf() relies on and does not take itself.
    return factsOf(c, *window);
}

// Gathers what one window says about its program. The caller must hold m_mutex, since the requests
// go over the shared connection; whatever cannot be read stays empty.
WindowFacts WorkspaceX11::factsOf(const Connection& c, uint32_t window) const
{
    WindowFacts facts;
    if (const auto id = c.x.property(window, c.gtkApplicationId, c.utf8String))
        facts.gtkApplicationId = QString::fromUtf8(*id).remove(QChar(0));
    if (const auto wmClass = c.x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        // WM_CLASS holds two zero-terminated strings: "xterm", zero, "XTerm", zero splits into
        // "xterm", "XTerm" and an empty rest. value() gives an empty string when a part is
        // missing.
        const QList<QByteArray> parts = wmClass->split('\0');
        facts.wmClassInstance = QString::fromLocal8Bit(parts.value(0));
        facts.wmClassName = QString::fromLocal8Bit(parts.value(1));
    }
    const std::optional<uint32_t> pid = c.cardinal(window, c.wmPid, XCB_ATOM_CARDINAL);
    // The machine is checked before /proc is read, because a remote program's pid could belong to
    // an unrelated local process.
    if (pid && *pid > 0 && runsHere(c.x.property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING))) {
        facts.pid = *pid;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(*pid));
        if (!exe.isEmpty()) {
            const QString canonical = QFileInfo(exe).canonicalFilePath();
            // The canonical path is empty when the file no longer exists, for example after an
            // upgrade replaced a running program; the plain link target is kept then.
            facts.executablePath = canonical.isEmpty() ? exe : canonical;
        }
    }
    return facts;
}

std::optional<ApplicationInfo> WorkspaceX11::frontmostApplication()
{
    const std::optional<WindowFacts> facts = activeWindowFacts();
    if (!facts)
        return std::nullopt;
    return applicationOf(*facts);
}

QList<ApplicationInfo> WorkspaceX11::runningApplications()
{
    // Facts are collected under the lock and matched after it, so the desktop entries do not keep
    // other threads from the connection.
    std::vector<WindowFacts> windows;
    {
        std::lock_guard lock(m_mutex);
        const Connection& c = *m_connection;
        if (!c.x.isConnected())
            return {};
        const std::optional<QList<quint32>> list = c.x.values(c.x.root(), c.clientList, XCB_ATOM_WINDOW);
        if (!list)
            return {};
        for (const xcb_window_t window : *list) {
            // No type counts as normal; docks, panels, the desktop and menus are no applications.
            if (const std::optional<QList<quint32>> types = c.x.values(window, c.windowType, XCB_ATOM_ATOM)) {
                // A window may list several types, and one match is enough: a utility type
                // followed by normal is kept, a dock type alone is skipped.
                const bool ordinary
                    = types->isEmpty() || types->contains(c.windowTypeNormal) || types->contains(c.windowTypeDialog);
                if (!ordinary)
                    continue;
            }
            windows.push_back(factsOf(c, window));
        }
    }
    QList<ApplicationInfo> apps;
    for (const WindowFacts& facts : windows)
        apps.append(applicationOf(facts));
    return apps;
}
