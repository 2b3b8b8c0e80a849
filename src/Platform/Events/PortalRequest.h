#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>

// One call of a desktop portal method that answers later, through the Response signal of its
// Request object. Only the portal's own bus name is listened to, so no other client can answer
// in its place. Main thread (or the thread of the connection's event loop).
class PortalRequest final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    // What a refused or failed call answers: the portal's "other error".
    static constexpr uint failed = 2;
    // What a call answers that the portal left unanswered for its bound (no portal's own code).
    static constexpr uint unanswered = 3;
    static constexpr int noBound = -1;

    // Called once with the portal's response code (0 granted, 1 cancelled by the user, 2 other)
    // and its results; a call the portal rejects outright answers `failed`.
    using Reply = std::function<void(uint response, const QVariantMap& results, const QString& error)>;

    // Calls `method` of `interface` with `arguments` and then `options`, which get a fresh
    // handle_token. A portal request has no time limit of its own (a dialog may wait for a user
    // who is not there): with `boundMs`, a request still unanswered then is closed, which takes
    // its dialog away, and answers `unanswered`.
    static void send(QDBusConnection bus, const QString& interface, const QString& method, QVariantList arguments,
        QVariantMap options, Reply reply, int boundMs = noBound);

    // Tells the portal the app id of the application on `bus` (the name of its desktop entry),
    // which the portal cannot read from a process outside a sandbox or an app scope: GNOME
    // binds shortcuts only for a known application. It must come before any other portal call
    // on `bus`. Empty when taken, else why not.
    static QString registerApplication(QDBusConnection bus, const QString& appId);

private Q_SLOTS:
    void response(uint code, const QVariantMap& results);

private:
    PortalRequest(QDBusConnection bus, Reply reply);
    bool listen(const QString& requestPath);
    void expire(int boundMs);
    void finish(uint code, const QVariantMap& results, const QString& error);

    QDBusConnection m_bus;
    Reply m_reply;
    QString m_listened;
    bool m_done = false;
};
