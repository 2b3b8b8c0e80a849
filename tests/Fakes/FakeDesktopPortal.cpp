/*
 * Plays the portal on a bus connection of its own. Adaptor slots on the serving thread call the
 * answer methods, which copy the test's settings and record the request under the mutex, then
 * release it before they use the bus. Except for a start left unanswered, each sends its Response
 * signal and returns the request's path. The test's thread sets answers and reads records under
 * the same mutex. Session and request objects are children of the root object, which is deleted on
 * the serving thread before that thread ends.
 */
#include "Fakes/FakeDesktopPortal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMetaObject>

// Writing and reading must both take the id first and the properties second, inside one structure:
// that order makes up the (sa{sv}) signature.
QDBusArgument& operator<<(QDBusArgument& argument, const FakePortalShortcutEntry& entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakePortalShortcutEntry& entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

namespace {

// Reads the a(sa{sv}) shortcut list the way the portal does, field by field.
std::vector<FakeDesktopPortal::Shortcut> shortcutsIn(const QVariant& value)
{
    std::vector<FakeDesktopPortal::Shortcut> shortcuts;
    // A missing option gives a default QDBusArgument, whose empty signature fails the check below,
    // so the result is an empty list instead of a failed read.
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QStringLiteral("a(sa{sv})"))
        return shortcuts;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString id;
        QVariantMap properties;
        argument.beginStructure();
        argument >> id >> properties;
        argument.endStructure();
        shortcuts.push_back({id, properties.value(QStringLiteral("preferred_trigger")).toString()});
    }
    argument.endArray();
    return shortcuts;
}

QString senderPart(const QDBusMessage& message)
{
    // Turns a unique bus name into the form used in portal paths: ":1.42" loses its colon and
    // becomes "1_42".
    return message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace

FakeDesktopPortal::FakeDesktopPortal(const QString& address, bool globalShortcuts)
    : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-portal")))
{
    // Qt D-Bus needs both types registered before it can decode the list given to BindShortcuts or
    // send one back in a Response.
    qDBusRegisterMetaType<FakePortalShortcutEntry>();
    qDBusRegisterMetaType<QList<FakePortalShortcutEntry>>();
    m_thread.start();
    // Made without a parent, because an object with a parent can't be moved to another thread.
    m_root = new QObject;
    if (globalShortcuts)
        new FakeGlobalShortcutsAdaptor(m_root, *this);
    new FakeRemoteDesktopAdaptor(m_root, *this);
    // The adaptors are children of the root and move with it. This comes before the registration
    // below, so that even the first call is handled on the serving thread.
    m_root->moveToThread(&m_thread);
    // The object is registered before the name is taken, so a client that sees the name finds the
    // interfaces in place. If either step fails, isServing() is false.
    m_serving = m_bus.registerObject(
                    QStringLiteral("/org/freedesktop/portal/desktop"), m_root, QDBusConnection::ExportAdaptors)
        && m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakeDesktopPortal::~FakeDesktopPortal()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    // The root belongs to the serving thread and has to be deleted there. The blocking call needs
    // that thread's event loop, so it must come before quit(); made from the serving thread
    // itself, it would deadlock.
    QMetaObject::invokeMethod(
        m_root, [root = m_root] { delete root; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}

void FakeDesktopPortal::setCreateAnswer(uint answer)
{
    std::lock_guard lock(m_mutex);
    m_createAnswer = answer;
}

void FakeDesktopPortal::setStartAnswer(uint answer)
{
    std::lock_guard lock(m_mutex);
    m_startAnswer = answer;
}

// The Response leaves before the method's own reply, which is the path returned here. A client
// therefore has to work out the path and listen on it before it calls: sender ":1.42" with
// handle_token "t7" gives ".../request/1_42/t7".
QString FakeDesktopPortal::respond(
    const QDBusMessage& message, const QVariantMap& options, uint code, const QVariantMap& results)
{
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(senderPart(message), options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage response = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    m_bus.send(response);
    return path;
}

QString FakeDesktopPortal::answerCreate(
    const QString& interface, const QVariantMap& options, const QDBusMessage& message)
{
    Session session;
    session.token = options.value(QStringLiteral("session_handle_token")).toString();
    session.path
        = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(senderPart(message), session.token);
    uint answer = 0;
    {
        std::lock_guard lock(m_mutex);
        // When shortcuts are dropped the session is still recorded, with an empty list, and the
        // request is answered as usual.
        if (!m_dropSessionShortcuts)
            session.shortcuts = shortcutsIn(options.value(QStringLiteral("shortcuts")));
        answer = m_createAnswer;
        // Recorded whatever the answer, so a refused session also counts as the last one. For
        // remote desktop only the latest path is kept.
        if (interface.endsWith(QStringLiteral("GlobalShortcuts")))
            m_shortcutSessions.push_back(session);
        else
            m_remoteSession = session.path;
    }
    // Only a granted session gets an object on the bus, where its Close can be called. The root
    // can be its parent because this runs on the root's thread.
    if (answer == 0) {
        auto* object = new QObject(m_root);
        new FakePortalSessionAdaptor(object, *this, session.path);
        m_bus.registerObject(session.path, object, QDBusConnection::ExportAdaptors);
    }
    return respond(message, options, answer,
        answer == 0 ? QVariantMap {{QStringLiteral("session_handle"), session.path}} : QVariantMap {});
}

void FakeDesktopPortal::setBindAnswer(uint answer, bool added)
{
    std::lock_guard lock(m_mutex);
    m_bindAnswer = answer;
    m_bindAdds = added;
}

QString FakeDesktopPortal::answerBind(const QString& session, const QList<FakePortalShortcutEntry>& shortcuts,
    const QVariantMap& options, const QDBusMessage& message)
{
    uint answer = 0;
    bool adds = false;
    {
        std::lock_guard lock(m_mutex);
        answer = m_bindAnswer;
        adds = m_bindAdds;
        // A second bind for the same session adds to the first. A path that matches no session
        // records nothing, yet the request still gets its Response.
        for (Session& known : m_shortcutSessions) {
            if (known.path != session)
                continue;
            for (const FakePortalShortcutEntry& entry : shortcuts)
                known.bound.push_back(
                    {entry.id, entry.properties.value(QStringLiteral("preferred_trigger")).toString()});
        }
    }
    QList<FakePortalShortcutEntry> added;
    // The list depends on `adds` alone and not on the code: with the initial settings the Response
    // carries code 2 and still lists every shortcut. An id "talk" comes back with the trigger
    // description "Press talk".
    for (const FakePortalShortcutEntry& entry : shortcuts) {
        if (adds)
            added.append({entry.id,
                {{QStringLiteral("description"), entry.properties.value(QStringLiteral("description"))},
                    {QStringLiteral("trigger_description"), QStringLiteral("Press ") + entry.id}}});
    }
    return respond(message, options, answer, {{QStringLiteral("shortcuts"), QVariant::fromValue(added)}});
}

void FakeDesktopPortal::dropSessionShortcuts()
{
    std::lock_guard lock(m_mutex);
    m_dropSessionShortcuts = true;
}

QString FakeDesktopPortal::answerSelect(const QVariantMap& options, const QDBusMessage& message)
{
    {
        std::lock_guard lock(m_mutex);
        // A request without "types" records 0.
        m_deviceTypes = options.value(QStringLiteral("types")).toUInt();
    }
    return respond(message, options, 0, {});
}

QString FakeDesktopPortal::answerStart(const QVariantMap& options, const QDBusMessage& message)
{
    uint answer = 0;
    bool unanswered = false;
    {
        std::lock_guard lock(m_mutex);
        // Counted before the answer is chosen, so refused and unanswered starts count as well.
        ++m_starts;
        answer = m_startAnswer;
        unanswered = m_startUnanswered;
    }
    if (unanswered) {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(senderPart(message), options.value(QStringLiteral("handle_token")).toString());
        // An object at the request's path lets the caller close it. The path is built as in
        // respond(), so a client already listening there simply hears nothing.
        auto* request = new QObject(m_root);
        new FakePortalRequestAdaptor(request, *this);
        m_bus.registerObject(path, request, QDBusConnection::ExportAdaptors);
        return path;
    }
    return respond(message, options, answer, {{QStringLiteral("devices"), 1u}});
}

void FakeDesktopPortal::leaveStartUnanswered()
{
    std::lock_guard lock(m_mutex);
    m_startUnanswered = true;
}

void FakeDesktopPortal::closeRequest()
{
    std::lock_guard lock(m_mutex);
    ++m_closedRequests;
}

int FakeDesktopPortal::closedRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_closedRequests;
}

void FakeDesktopPortal::typed(int keysym, bool pressed)
{
    std::lock_guard lock(m_mutex);
    m_keys.emplace_back(keysym, pressed);
}

void FakeDesktopPortal::closeSession(const QString& path)
{
    // Only the bus registration goes; the object itself stays a child of the root until the
    // destructor. The session's record is kept and marked closed, while a remote-desktop path
    // matches no record.
    m_bus.unregisterObject(path);
    std::lock_guard lock(m_mutex);
    for (Session& session : m_shortcutSessions) {
        if (session.path == path)
            session.closed = true;
    }
}

void FakeDesktopPortal::signal(const QString& name, const QString& id)
{
    QString session;
    {
        std::lock_guard lock(m_mutex);
        // The newest session is used even if it has been closed. Its path is copied out so that
        // the message is sent without the mutex.
        if (!m_shortcutSessions.empty())
            session = m_shortcutSessions.back().path;
    }
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), name);
    message << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
    m_bus.send(message);
}

void FakeDesktopPortal::activate(const QString& id)
{
    signal(QStringLiteral("Activated"), id);
}

void FakeDesktopPortal::deactivate(const QString& id)
{
    signal(QStringLiteral("Deactivated"), id);
}

void FakeDesktopPortal::forgeActivation(const QString& address, const QString& id)
{
    // A connection of its own has another unique name, so this signal differs from a real
    // activation in its sender alone.
    QDBusConnection forger = QDBusConnection::connectToBus(address, QStringLiteral("forger"));
    QString session;
    {
        std::lock_guard lock(m_mutex);
        if (!m_shortcutSessions.empty())
            session = m_shortcutSessions.back().path;
    }
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
    message << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(0) << QVariantMap();
    forger.send(message);
    // The forged signal is on its way before the portal's own that a test sends next.
    forger.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}

std::vector<FakeDesktopPortal::Session> FakeDesktopPortal::shortcutSessions() const
{
    std::lock_guard lock(m_mutex);
    return m_shortcutSessions;
}

int FakeDesktopPortal::remoteDesktopStarts() const
{
    std::lock_guard lock(m_mutex);
    return m_starts;
}

uint FakeDesktopPortal::selectedDeviceTypes() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceTypes;
}

std::vector<std::pair<int, bool>> FakeDesktopPortal::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_keys;
}
