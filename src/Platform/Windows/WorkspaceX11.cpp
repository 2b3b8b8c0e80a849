#include "Platform/Windows/WorkspaceX11.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cstdlib>
#include <cstring>

#include <unistd.h>
#include <xcb/xcb.h>

// xcb reports a failed request through its reply instead of a process-wide error handler,
// so a window that closes while it is being read costs nothing.
struct WorkspaceX11::Connection
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0;
    xcb_atom_t gtkApplicationId = 0;
    xcb_atom_t wmPid = 0;
    xcb_atom_t utf8String = 0;
    xcb_atom_t clientList = 0;
    xcb_atom_t windowType = 0;
    xcb_atom_t windowTypeNormal = 0;
    xcb_atom_t windowTypeDialog = 0;

    Connection()
    {
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        root = screens.data->root;
        activeWindow = atom("_NET_ACTIVE_WINDOW");
        gtkApplicationId = atom("_GTK_APPLICATION_ID");
        wmPid = atom("_NET_WM_PID");
        utf8String = atom("UTF8_STRING");
        clientList = atom("_NET_CLIENT_LIST");
        windowType = atom("_NET_WM_WINDOW_TYPE");
        windowTypeNormal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
        windowTypeDialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    }

    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_atom_t atom(const char* name) const
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    }

    // The property's bytes; absent when the window or the property is missing.
    std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        if (name == 0)
            return std::nullopt;
        const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, name, type, 0, 4096);
        xcb_generic_error_t* error = nullptr;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
        std::free(error);
        if (!reply)
            return std::nullopt;
        std::optional<QByteArray> value;
        if (reply->type != XCB_ATOM_NONE) {
            const int length = xcb_get_property_value_length(reply);
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
        }
        std::free(reply);
        return value;
    }

    std::optional<uint32_t> cardinal(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        const std::optional<QByteArray> bytes = property(window, name, type);
        if (!bytes || bytes->size() < 4)
            return std::nullopt;
        uint32_t value = 0;
        memcpy(&value, bytes->constData(), sizeof value);
        return value;
    }

    std::optional<xcb_window_t> parent(xcb_window_t window) const
    {
        xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!reply)
            return std::nullopt;
        const xcb_window_t value = reply->parent;
        std::free(reply);
        return value;
    }

    // The active client window: the window manager's choice, else the input focus or the
    // nearest ancestor of it that names its program.
    std::optional<xcb_window_t> activeClient() const
    {
        const std::optional<uint32_t> active = cardinal(root, activeWindow, XCB_ATOM_WINDOW);
        if (active && *active != XCB_WINDOW_NONE)
            return *active;
        xcb_get_input_focus_reply_t* focus
            = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        if (!focus)
            return std::nullopt;
        xcb_window_t window = focus->focus;
        std::free(focus);
        while (window != XCB_WINDOW_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != root) {
            if (property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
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
    if (!clientMachine || clientMachine->isEmpty())
        return true;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return true;
    QByteArray machine = *clientMachine;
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
    : m_connection(std::make_unique<Connection>())
    , m_entries(std::move(applicationDirs))
{
}

WorkspaceX11::~WorkspaceX11() = default;

bool WorkspaceX11::isAvailable() const
{
    return m_connection->connection != nullptr;
}

std::optional<WindowFacts> WorkspaceX11::activeWindowFacts()
{
    std::lock_guard lock(m_mutex);
    const Connection& x = *m_connection;
    if (!x.connection)
        return std::nullopt;
    const std::optional<xcb_window_t> window = x.activeClient();
    if (!window)
        return std::nullopt;
    return factsOf(x, *window);
}

WindowFacts WorkspaceX11::factsOf(const Connection& x, uint32_t window) const
{
    WindowFacts facts;
    if (const auto id = x.property(window, x.gtkApplicationId, x.utf8String))
        facts.gtkApplicationId = QString::fromUtf8(*id).remove(QChar(0));
    if (const auto wmClass = x.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        const QList<QByteArray> parts = wmClass->split('\0');
        facts.wmClassInstance = QString::fromLocal8Bit(parts.value(0));
        facts.wmClassName = QString::fromLocal8Bit(parts.value(1));
    }
    const std::optional<uint32_t> pid = x.cardinal(window, x.wmPid, XCB_ATOM_CARDINAL);
    if (pid && *pid > 0 && runsHere(x.property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING))) {
        facts.pid = *pid;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(*pid));
        if (!exe.isEmpty()) {
            const QString canonical = QFileInfo(exe).canonicalFilePath();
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
    std::vector<WindowFacts> windows;
    {
        std::lock_guard lock(m_mutex);
        const Connection& x = *m_connection;
        if (!x.connection)
            return {};
        const std::optional<QByteArray> list = x.property(x.root, x.clientList, XCB_ATOM_WINDOW);
        if (!list)
            return {};
        const qsizetype count = list->size() / qsizetype(sizeof(xcb_window_t));
        for (qsizetype i = 0; i < count; ++i) {
            xcb_window_t window = 0;
            memcpy(&window, list->constData() + i * qsizetype(sizeof window), sizeof window);
            // No type counts as normal; docks, panels, the desktop and menus are no applications.
            if (const std::optional<QByteArray> types = x.property(window, x.windowType, XCB_ATOM_ATOM)) {
                bool ordinary = types->isEmpty();
                for (qsizetype t = 0; t + qsizetype(sizeof(xcb_atom_t)) <= types->size(); t += sizeof(xcb_atom_t)) {
                    xcb_atom_t type = 0;
                    memcpy(&type, types->constData() + t, sizeof type);
                    ordinary = ordinary || type == x.windowTypeNormal || type == x.windowTypeDialog;
                }
                if (!ordinary)
                    continue;
            }
            windows.push_back(factsOf(x, window));
        }
    }
    QList<ApplicationInfo> apps;
    for (const WindowFacts& facts : windows)
        apps.append(applicationOf(facts));
    return apps;
}

ApplicationInfo WorkspaceX11::applicationOf(const WindowFacts& facts)
{
    ApplicationInfo app;
    app.pid = facts.pid;
    if (!facts.wmClassName.isEmpty())
        app.windowClass = facts.wmClassName;
    if (const std::optional<DesktopEntry> entry = m_entries.match(facts)) {
        app.desktopId = entry->id;
        if (!entry->name.isEmpty())
            app.name = entry->name;
    }
    if (!app.name) {
        if (!facts.wmClassName.isEmpty())
            app.name = facts.wmClassName;
        else if (!facts.executablePath.isEmpty())
            app.name = QFileInfo(facts.executablePath).fileName();
    }
    return app;
}

bool WorkspaceX11::isApplicationInstalled(const QString& desktopId)
{
    return m_entries.find(desktopId).has_value();
}
