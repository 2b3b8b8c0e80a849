/*
 * Serves the remote desktop calls over D-Bus from its own thread, through adaptors that pass them
 * on to this object, and sends signals back to the sessions it has created. Calls arrive on that
 * thread while the test reads from its own, so the lists and the counter are touched only under
 * m_mutex. Signals go out from copies of the lists, after the lock is released.
 */
#include "Fakes/FakeMutterRemoteDesktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QMetaObject>

FakeMutterRemoteDesktop::FakeMutterRemoteDesktop(const QString& address)
    : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-mutter")))
{
    m_thread.start();
    m_root = new QObject;
    new FakeMutterRemoteDesktopAdaptor(m_root, *this);
    // Moved before it is registered, so that calls are delivered on the fake's thread; the
    // adaptor, a child of the root, moves along.
    m_root->moveToThread(&m_thread);
    // The name is claimed only once the object is in place, so a client that sees the name also
    // finds the object.
    m_serving = m_bus.registerObject(
                    QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), m_root, QDBusConnection::ExportAdaptors)
        && m_bus.registerService(QStringLiteral("org.gnome.Mutter.RemoteDesktop"));
}

FakeMutterRemoteDesktop::~FakeMutterRemoteDesktop()
{
    m_bus.unregisterService(QStringLiteral("org.gnome.Mutter.RemoteDesktop"));
    // The root, its adaptors and its sessions must be deleted on the thread they live in. That
    // needs the event loop still running, so it comes before quit, and blocking keeps this
    // object's members alive until it is done.
    QMetaObject::invokeMethod(
        m_root, [root = m_root] { delete root; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-mutter"));
}

QDBusObjectPath FakeMutterRemoteDesktop::createSession()
{
    QString path;
    {
        std::lock_guard lock(m_mutex);
        // Numbers start at one, u1 then u2, and the list never shrinks, so no path is used twice.
        path = QStringLiteral("/org/gnome/Mutter/RemoteDesktop/Session/u%1").arg(m_sessions.size() + 1);
        m_sessions.push_back(path);
    }
    auto* session = new QObject(m_root);
    new FakeMutterSessionAdaptor(session, *this, path);
    m_bus.registerObject(path, session, QDBusConnection::ExportAdaptors);
    return QDBusObjectPath(path);
}

void FakeMutterRemoteDesktop::started()
{
    std::lock_guard lock(m_mutex);
    ++m_started;
}

void FakeMutterRemoteDesktop::clipboardEnabled(const QString& session)
{
    std::lock_guard lock(m_mutex);
    m_clipboardSessions.push_back(session);
}

void FakeMutterRemoteDesktop::announceSelection(const std::optional<QStringList>& mimeTypes)
{
    std::vector<QString> sessions;
    {
        std::lock_guard lock(m_mutex);
        sessions = m_clipboardSessions;
    }
    QVariantMap options;
    // With no formats the signal still goes out, carrying an empty map.
    if (mimeTypes) {
        // mutter wraps the list in a structure: the value's signature is (as), not as.
        QDBusArgument formats;
        formats.beginStructure();
        formats << *mimeTypes;
        formats.endStructure();
        options = {
            {QStringLiteral("mime-types"), QVariant::fromValue(formats)}, {QStringLiteral("session-is-owner"), false}};
    }
    for (const QString& path : sessions) {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), QStringLiteral("SelectionOwnerChanged"));
        signal << options;
        m_bus.send(signal);
    }
}

void FakeMutterRemoteDesktop::typed(uint keysym, bool pressed)
{
    std::lock_guard lock(m_mutex);
    m_keys.emplace_back(int(keysym), pressed);
}

void FakeMutterRemoteDesktop::closeSessions()
{
    std::vector<QString> sessions;
    {
        std::lock_guard lock(m_mutex);
        sessions = m_sessions;
    }
    for (const QString& path : sessions)
        m_bus.send(QDBusMessage::createSignal(
            path, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), QStringLiteral("Closed")));
}

int FakeMutterRemoteDesktop::sessionsStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

std::vector<std::pair<int, bool>> FakeMutterRemoteDesktop::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_keys;
}
