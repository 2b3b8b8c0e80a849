/*
 * Makes asynchronous desktop portal calls and hands each outcome to a callback exactly once.
 * send() creates a request object that subscribes to the Response signal before making the call.
 * The signal, a failed call or the time limit then leads to finish(), which unsubscribes,
 * schedules deletion and runs the callback. Registering an application is separate and blocks.
 */
#include "Platform/Events/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <atomic>

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, Reply reply)
    : m_bus(std::move(bus))
    , m_reply(std::move(reply))
{
}

// Keeps one subscription at a time: the previous path is dropped first, and m_listened remembers
// the new one for later disconnecting and closing.
bool PortalRequest::listen(const QString& requestPath)
{
    if (!m_listened.isEmpty())
        m_bus.disconnect(QString::fromLatin1(service), m_listened, requestInterface, QStringLiteral("Response"), this,
            SLOT(response(uint, QVariantMap)));
    m_listened = requestPath;
    return m_bus.connect(QString::fromLatin1(service), requestPath, requestInterface, QStringLiteral("Response"), this,
        SLOT(response(uint, QVariantMap)));
}

// Blocks for up to 5 seconds. An empty result means success, otherwise it is the bus error text.
QString PortalRequest::registerApplication(QDBusConnection bus, const QString& appId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
        QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    call << appId << QVariantMap();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : reply.errorMessage();
}

// The request has no parent and deletes itself in finish(), so the calling thread needs a running
// event loop for the answer, the timer and the deletion.
void PortalRequest::send(QDBusConnection bus, const QString& interface, const QString& method, QVariantList arguments,
    QVariantMap options, Reply reply, int boundMs)
{
    // Atomic, so that calls from different threads get different tokens and thus different request
    // paths.
    static std::atomic<quint64> counter {0};
    const QString token = QStringLiteral("mirvane%1").arg(++counter);
    options.insert(QStringLiteral("handle_token"), token);
    // The portal names the request after the caller and the token; listening before the call
    // means a quick answer is never missed.
    const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    auto* request = new PortalRequest(bus, std::move(reply));
    request->listen(QStringLiteral("%1/request/%2/%3").arg(QString::fromLatin1(path), sender, token));

    QDBusMessage call
        = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path), interface, method);
    // Portal methods take their options map as the last argument.
    arguments.append(options);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, request, [request, boundMs](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<QDBusObjectPath> handle = *w;
            w->deleteLater();
            if (handle.isError()) {
                request->finish(failed, {}, handle.error().message());
                return;
            }
            // Portals older than the token scheme name the request otherwise.
            if (!request->m_done && handle.value().path() != request->m_listened)
                request->listen(handle.value().path());
            // Counted from the handle, when the request exists to be closed.
            if (boundMs != noBound)
                QTimer::singleShot(boundMs, request, [request, boundMs] { request->expire(boundMs); });
        });
}

void PortalRequest::expire(int boundMs)
{
    if (m_done)
        return;
    // Tells the portal to give up the request, without waiting for a reply.
    m_bus.call(QDBusMessage::createMethodCall(
                   QString::fromLatin1(service), m_listened, requestInterface, QStringLiteral("Close")),
        QDBus::NoBlock);
    finish(unanswered, {}, QStringLiteral("no answer within %1 s").arg(boundMs / 1000));
}

void PortalRequest::response(uint code, const QVariantMap& results)
{
    finish(code, results, code == 0 ? QString() : QStringLiteral("the portal answered %1").arg(code));
}

void PortalRequest::finish(uint code, const QVariantMap& results, const QString& error)
{
    // The first outcome wins; a late response or timeout before the deletion is ignored.
    if (std::exchange(m_done, true))
        return;
    m_bus.disconnect(QString::fromLatin1(service), m_listened, requestInterface, QStringLiteral("Response"), this,
        SLOT(response(uint, QVariantMap)));
    // Moved to a local so that the callback stays valid even if it runs an event loop that deletes
    // this object.
    const Reply reply = std::move(m_reply);
    deleteLater();
    reply(code, results, error);
}
