#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <mutex>
#include <vector>

// One entry of a shortcut list as the portal passes it (a(sa{sv})).
struct FakePortalShortcutEntry
{
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakePortalShortcutEntry)

// The desktop portal's GlobalShortcuts and RemoteDesktop interfaces, served on a bus the test
// names from a thread of their own (so that a blocking call of the code under test is
// answered). It answers each request as the test set, and records what it was asked.
class FakeDesktopPortal : public QObject
{
    Q_OBJECT

public:
    struct Shortcut
    {
        QString id;
        QString trigger;
        bool operator==(const Shortcut&) const = default;
    };
    struct Session
    {
        QString token;
        QString path;
        std::vector<Shortcut> shortcuts;
        // What BindShortcuts was given for the session, as GNOME takes them.
        std::vector<Shortcut> bound;
        bool closed = false;
    };

    // Owns the portal's name on the bus at `address`; globalShortcuts false leaves that
    // interface out (a desktop without it).
    explicit FakeDesktopPortal(const QString& address, bool globalShortcuts = true);
    ~FakeDesktopPortal() override;

    bool isServing() const { return m_serving; }

    // The answers (0 granted, 1 cancelled, 2 failed) to the next requests.
    void setCreateAnswer(uint answer);
    void setStartAnswer(uint answer);
    // Start shows a dialog that nobody answers: no Response comes until the request is closed.
    void leaveStartUnanswered();
    // Requests the caller closed (took its dialog away).
    int closedRequests() const;
    // How BindShortcuts answers: its response code, and whether the user added the shortcuts
    // (they come back in the results, as GNOME 48 gives them whatever the code).
    void setBindAnswer(uint answer, bool added);
    // CreateSession's shortcuts reach the desktop no more, as behind newer portals (1.18 on):
    // only BindShortcuts binds.
    void dropSessionShortcuts();

    // Signals a press or release of a shortcut of the last shortcuts session.
    void activate(const QString& id);
    void deactivate(const QString& id);
    // The same signal from another client of the bus, which must be ignored.
    void forgeActivation(const QString& address, const QString& id);

    std::vector<Session> shortcutSessions() const;
    int remoteDesktopStarts() const;
    uint selectedDeviceTypes() const;
    // Keysyms typed through the remote-desktop session, as (keysym, pressed).
    std::vector<std::pair<int, bool>> keys() const;

    // Called by the adaptors on the portal's thread.
    QString answerCreate(const QString& interface, const QVariantMap& options, const QDBusMessage& message);
    QString answerSelect(const QVariantMap& options, const QDBusMessage& message);
    QString answerBind(const QString& session, const QList<FakePortalShortcutEntry>& shortcuts,
        const QVariantMap& options, const QDBusMessage& message);
    QString answerStart(const QVariantMap& options, const QDBusMessage& message);
    void typed(int keysym, bool pressed);
    void closeSession(const QString& path);
    void closeRequest();

private:
    // Sends the Response of a request and returns the request's path.
    QString respond(const QDBusMessage& message, const QVariantMap& options, uint code, const QVariantMap& results);
    void signal(const QString& name, const QString& id);

    QThread m_thread;
    QObject* m_root = nullptr;
    QDBusConnection m_bus;
    bool m_serving = false;
    mutable std::mutex m_mutex;
    uint m_createAnswer = 0;
    uint m_startAnswer = 0;
    bool m_startUnanswered = false;
    int m_closedRequests = 0;
    uint m_bindAnswer = 2;
    bool m_bindAdds = true;
    bool m_dropSessionShortcuts = false;
    std::vector<Session> m_shortcutSessions;
    QString m_remoteSession;
    int m_starts = 0;
    uint m_deviceTypes = 0;
    std::vector<std::pair<int, bool>> m_keys;
};

class FakeGlobalShortcutsAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    FakeGlobalShortcutsAdaptor(QObject* root, FakeDesktopPortal& portal)
        : QDBusAbstractAdaptor(root)
        , m_portal(portal)
    {
    }
    uint version() const { return 1; }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message)
    {
        return QDBusObjectPath(
            m_portal.answerCreate(QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), options, message));
    }
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const QList<FakePortalShortcutEntry>& shortcuts,
        const QString&, const QVariantMap& options, const QDBusMessage& message)
    {
        return QDBusObjectPath(m_portal.answerBind(session.path(), shortcuts, options, message));
    }

private:
    FakeDesktopPortal& m_portal;
};

class FakeRemoteDesktopAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint version READ version)
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes)

public:
    FakeRemoteDesktopAdaptor(QObject* root, FakeDesktopPortal& portal)
        : QDBusAbstractAdaptor(root)
        , m_portal(portal)
    {
    }
    uint version() const { return 1; }
    uint availableDeviceTypes() const { return 7; }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message)
    {
        return QDBusObjectPath(
            m_portal.answerCreate(QStringLiteral("org.freedesktop.portal.RemoteDesktop"), options, message));
    }
    QDBusObjectPath SelectDevices(const QDBusObjectPath&, const QVariantMap& options, const QDBusMessage& message)
    {
        return QDBusObjectPath(m_portal.answerSelect(options, message));
    }
    QDBusObjectPath Start(
        const QDBusObjectPath&, const QString&, const QVariantMap& options, const QDBusMessage& message)
    {
        return QDBusObjectPath(m_portal.answerStart(options, message));
    }
    void NotifyKeyboardKeysym(const QDBusObjectPath&, const QVariantMap&, int keysym, uint state)
    {
        m_portal.typed(keysym, state != 0);
    }

private:
    FakeDesktopPortal& m_portal;
};

// A request whose dialog is open: Close takes it away.
class FakePortalRequestAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    FakePortalRequestAdaptor(QObject* request, FakeDesktopPortal& portal)
        : QDBusAbstractAdaptor(request)
        , m_portal(portal)
    {
    }

public Q_SLOTS:
    void Close() { m_portal.closeRequest(); }

private:
    FakeDesktopPortal& m_portal;
};

// A portal session object: Close ends it.
class FakePortalSessionAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    FakePortalSessionAdaptor(QObject* session, FakeDesktopPortal& portal, QString path)
        : QDBusAbstractAdaptor(session)
        , m_portal(portal)
        , m_path(std::move(path))
    {
    }

public Q_SLOTS:
    void Close() { m_portal.closeSession(m_path); }

private:
    FakeDesktopPortal& m_portal;
    QString m_path;
};
