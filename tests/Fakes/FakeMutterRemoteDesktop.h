#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <mutex>
#include <optional>
#include <vector>

// mutter's own org.gnome.Mutter.RemoteDesktop, served from a thread of its own on a bus the test
// names. Records the sessions and the keysyms typed through them.
class FakeMutterRemoteDesktop : public QObject
{
    Q_OBJECT

public:
    explicit FakeMutterRemoteDesktop(const QString& address);
    ~FakeMutterRemoteDesktop() override;

    bool isServing() const { return m_serving; }
    int sessionsStarted() const;
    std::vector<std::pair<int, bool>> keys() const;
    // Ends every session as mutter does when the user stops sharing.
    void closeSessions();
    // Tells every session whose clipboard is enabled that the clipboard has a new owner with
    // these formats (none: it has no owner), in mutter's own message.
    void announceSelection(const std::optional<QStringList>& mimeTypes);

    // Called by the adaptors on the fake's thread.
    QDBusObjectPath createSession();
    void started();
    void clipboardEnabled(const QString& session);
    void typed(uint keysym, bool pressed);

private:
    QThread m_thread;
    QObject* m_root = nullptr;
    QDBusConnection m_bus;
    bool m_serving = false;
    mutable std::mutex m_mutex;
    std::vector<QString> m_sessions;
    std::vector<QString> m_clipboardSessions;
    int m_started = 0;
    std::vector<std::pair<int, bool>> m_keys;
};

class FakeMutterRemoteDesktopAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.RemoteDesktop")

public:
    FakeMutterRemoteDesktopAdaptor(QObject* root, FakeMutterRemoteDesktop& fake)
        : QDBusAbstractAdaptor(root)
        , m_fake(fake)
    {
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession() { return m_fake.createSession(); }

private:
    FakeMutterRemoteDesktop& m_fake;
};

class FakeMutterSessionAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.RemoteDesktop.Session")

public:
    FakeMutterSessionAdaptor(QObject* session, FakeMutterRemoteDesktop& fake, QString path)
        : QDBusAbstractAdaptor(session)
        , m_fake(fake)
        , m_path(std::move(path))
    {
    }

public Q_SLOTS:
    void Start() { m_fake.started(); }
    void Stop() { }
    void EnableClipboard(const QVariantMap&) { m_fake.clipboardEnabled(m_path); }
    void NotifyKeyboardKeysym(uint keysym, bool pressed) { m_fake.typed(keysym, pressed); }

Q_SIGNALS:
    void Closed();

private:
    FakeMutterRemoteDesktop& m_fake;
    const QString m_path;
};
