/*
 * Learns the windows of a KWin session from a script that runs inside KWin and calls back over
 * D-Bus. The constructor exports this object, writes the script to a temporary file and has KWin
 * load and start it; from then on windowsChanged() replaces the stored facts and the queries only
 * read them. A reported failure is final: it clears the facts and later reports are dropped.
 * m_mutex guards the failure and the facts, and is released before desktop entries are matched or
 * signals are sent.
 */
#include "Platform/Windows/WorkspaceKWin.h"

#include "Platform/Foundation/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

// KWin 6 calls windows what KWin 5 called clients: the script speaks both. Every value goes as
// a string, so that the call's D-Bus signature is the slot's whatever JavaScript's number types
// become. It reports once at its start, or says what failed, so that a script KWin took but
// cannot run is known.
constexpr const char* scriptTemplate = R"JS(
var windowApi = typeof workspace.windowList === "function";
function facts(w) {
    return { desktopFile: String(w.desktopFileName || ""), resourceClass: String(w.resourceClass || ""),
             resourceName: String(w.resourceName || ""), pid: String(w.pid || 0) };
}
function report() {
    var active = windowApi ? workspace.activeWindow : workspace.activeClient;
    var all = [];
    var list = windowApi ? workspace.windowList() : workspace.clientList();
    for (var i = 0; i < list.length; ++i) {
        if (list[i].normalWindow || list[i].dialog)
            all.push(facts(list[i]));
    }
    callDBus("%1", "%2", "org.mirvane.KWinWindows", "windowsChanged",
             active ? JSON.stringify(facts(active)) : "", JSON.stringify(all));
}
try {
    var changes = windowApi
        ? [workspace.windowActivated, workspace.windowAdded, workspace.windowRemoved]
        : [workspace.clientActivated, workspace.clientAdded, workspace.clientRemoved];
    for (var c = 0; c < changes.length; ++c)
        changes[c].connect(report);
    report();
} catch (error) {
    callDBus("%1", "%2", "org.mirvane.KWinWindows", "scriptFailed", String(error));
}
)JS";

// Turns one object of the script's JSON into facts. Missing keys become empty strings, and a pid
// of "0" or one that is not a number leaves the pid and the executable path unset.
WindowFacts factsOf(const QJsonObject& window)
{
    WindowFacts facts;
    // The desktop file name takes the field of the GTK application id, so applicationOf() receives
    // it as the window's application id.
    facts.gtkApplicationId = window.value(QStringLiteral("desktopFile")).toString();
    facts.wmClassName = window.value(QStringLiteral("resourceClass")).toString();
    facts.wmClassInstance = window.value(QStringLiteral("resourceName")).toString();
    const qint64 pid = window.value(QStringLiteral("pid")).toString().toLongLong();
    if (pid > 0) {
        facts.pid = pid;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (!exe.isEmpty())
            facts.executablePath = QFileInfo(exe).canonicalFilePath();
    }
    return facts;
}

QDBusMessage scripting(const QString& method)
{
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(WorkspaceKWin::kwinService), scriptingPath, scriptingInterface, method);
}

} // namespace

WorkspaceKWin::WorkspaceKWin(QDBusConnection bus, QStringList applicationDirs, QString scriptName, QObject* parent)
    : QObject(parent)
    , WorkspaceDesktopEntries(std::move(applicationDirs))
    , m_bus(std::move(bus))
    , m_scriptName(std::move(scriptName))
    , m_script(
          QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/mirvane-kwin-XXXXXX.js"))
{
    // Blocks on several D-Bus calls, three of them with a limit of 2000 ms each. A failure does
    // not throw; it leaves m_loaded false and so isAvailable() false.
    m_loaded = loadScript();
}

WorkspaceKWin::~WorkspaceKWin()
{
    if (m_loaded) {
        QDBusMessage unload = scripting(QStringLiteral("unloadScript"));
        unload << m_scriptName;
        m_bus.call(unload, QDBus::Block, 2000);
    }
    // Also needed when loading failed, since the object may have been registered before the step
    // that failed.
    m_bus.unregisterObject(QString::fromLatin1(reportPath));
}

bool WorkspaceKWin::loadScript()
{
    // Null when there is no connection to the bus.
    if (!m_bus.interface())
        return false;
    // Messages carry their sender's unique bus name, not the well-known one, so the owner's unique
    // name is what the slots compare with.
    m_kwinOwner = m_bus.interface()->serviceOwner(QString::fromLatin1(kwinService));
    if (m_kwinOwner.isEmpty())
        return false;
    // Comes before the script is started, because its first report is sent at once and needs an
    // object at this path.
    if (!m_bus.registerObject(QString::fromLatin1(reportPath), this, QDBusConnection::ExportScriptableSlots))
        return false;
    // The file is the user's alone (QTemporaryFile makes it 0600): KWin runs what it says.
    if (!m_script.open())
        return false;
    // The two-argument arg() fills both callDBus calls in a single pass: %1 becomes this
    // connection's unique name and %2 the object path.
    m_script.write(
        QString::fromLatin1(scriptTemplate).arg(m_bus.baseService(), QString::fromLatin1(reportPath)).toUtf8());
    // KWin opens the file by its name, so the text must have left the buffer before loadScript is
    // called. The file stays in place as long as m_script lives.
    m_script.flush();

    // A script of an earlier run that ended without unloading it would keep the name.
    QDBusMessage unload = scripting(QStringLiteral("unloadScript"));
    unload << m_scriptName;
    // The reply is ignored: usually there is no leftover to unload.
    m_bus.call(unload, QDBus::Block, 2000);
    QDBusMessage load = scripting(QStringLiteral("loadScript"));
    load << m_script.fileName() << m_scriptName;
    const QDBusMessage loaded = m_bus.call(load, QDBus::Block, 2000);
    // KWin answers with a script number, and a negative one means it refused. The type is tested
    // first because an error reply has no number, and a missing argument would read as 0.
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0) {
        mlog(QStringLiteral("KWin did not load the window script: %1").arg(loaded.errorMessage()));
        return false;
    }
    // Loading only registers the script; this call makes KWin run it.
    const QDBusMessage started = m_bus.call(scripting(QStringLiteral("start")), QDBus::Block, 2000);
    return started.type() == QDBusMessage::ReplyMessage;
}

void WorkspaceKWin::windowsChanged(const QString& active, const QString& windows)
{
    // Any client of the bus can call; only KWin knows the windows.
    if (!calledFromDBus() || message().service() != m_kwinOwner)
        return;
    {
        // Held only for the check, so that readers do not wait while JSON is parsed and /proc is
        // read. Both slots run on the object's thread, so no failure can be recorded between this
        // lock and the next.
        std::lock_guard lock(m_mutex);
        if (!m_failure.isEmpty())
            return;
    }
    std::optional<WindowFacts> front;
    // An empty string parses to a document that is no object, which leaves front absent: no window
    // is active.
    if (const QJsonDocument document = QJsonDocument::fromJson(active.toUtf8()); document.isObject())
        front = factsOf(document.object());
    std::vector<WindowFacts> all;
    for (const QJsonValue& window : QJsonDocument::fromJson(windows.toUtf8()).array())
        all.push_back(factsOf(window.toObject()));
    std::lock_guard lock(m_mutex);
    // Both are replaced under one lock, so the active window and the list come from the same
    // report.
    m_active = std::move(front);
    m_windows = std::move(all);
}

void WorkspaceKWin::scriptFailed(const QString& error)
{
    if (!calledFromDBus() || message().service() != m_kwinOwner)
        return;
    // An empty m_failure means that nothing failed, so the stored reason must never be empty.
    const QString why = error.isEmpty() ? QStringLiteral("an unknown error") : error;
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure.isEmpty())
            return;
        m_failure = why;
        // frontmostApplication() and runningApplications() do not look at m_failure; clearing the
        // facts is what makes them answer with nothing.
        m_active.reset();
        m_windows.clear();
    }
    mlog(QStringLiteral("KWin's window script failed: %1. The focused Wayland application is not known.").arg(why));
    // Emitted without the lock: a directly connected receiver may call failure(), which takes the
    // same non-recursive mutex.
    Q_EMIT failed();
}

bool WorkspaceKWin::isAvailable() const
{
    std::lock_guard lock(m_mutex);
    // m_loaded is written only by the constructor; the lock is there for m_failure.
    return m_loaded && m_failure.isEmpty();
}

QString WorkspaceKWin::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

std::optional<ApplicationInfo> WorkspaceKWin::frontmostApplication()
{
    std::optional<WindowFacts> facts;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that matching the desktop entries does not hold up an incoming report.
        facts = m_active;
    }
    if (!facts)
        return std::nullopt;
    return applicationOf(*facts);
}

QList<ApplicationInfo> WorkspaceKWin::runningApplications()
{
    std::vector<WindowFacts> windows;
    {
        std::lock_guard lock(m_mutex);
        windows = m_windows;
    }
    QList<ApplicationInfo> apps;
    for (const WindowFacts& facts : windows)
        apps.append(applicationOf(facts));
    return apps;
}
