/*
 * Opens a remote-desktop session on the desktop portal over D-Bus and posts key codes into it.
 * open chains three requests, CreateSession, SelectDevices and Start, each sent from the callback
 * of the one before, while it keeps the event loop running. The callbacks leave the outcome in
 * m_started or m_refused, and post depends on the session handle they stored.
 */
#include "support/PortalKeycodes.h"

#include "Platform/Events/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTest>

namespace {

const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

} // namespace

bool PortalKeycodes::open(int timeoutMs)
{
    const QVariantMap create {{QStringLiteral("session_handle_token"), QStringLiteral("mirvane_test_keycodes")}};
    PortalRequest::send(m_bus, remoteDesktop, QStringLiteral("CreateSession"), {}, create,
        [this](uint code, const QVariantMap& results, const QString&) {
            m_session = results.value(QStringLiteral("session_handle")).toString();
            if (code != 0 || m_session.isEmpty()) {
                m_refused = true;
                return;
            }
            const QVariant session = QVariant::fromValue(QDBusObjectPath(m_session));
            // The device types are a bit mask in which 1 is the keyboard.
            PortalRequest::send(m_bus, remoteDesktop, QStringLiteral("SelectDevices"), {session},
                {{QStringLiteral("types"), 1u}}, [this, session](uint code, const QVariantMap&, const QString&) {
                    if (code != 0) {
                        m_refused = true;
                        return;
                    }
                    PortalRequest::send(m_bus, remoteDesktop, QStringLiteral("Start"), {session, QString()}, {},
                        [this](uint code, const QVariantMap&, const QString&) {
                            m_started = code == 0;
                            m_refused = code != 0;
                        });
                });
        });
    // Either flag ends the wait, so a refusal at any of the three steps returns at once instead of
    // using up the timeout.
    return QTest::qWaitFor([this] { return m_started || m_refused; }, timeoutMs) && m_started;
}

bool PortalKeycodes::post(int evdevCode, bool down)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::service),
        QString::fromLatin1(PortalRequest::path), remoteDesktop, QStringLiteral("NotifyKeyboardKeycode"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap() << evdevCode << uint(down ? 1 : 0);
    // Nothing is sent before the session has started. The call blocks until the portal replies,
    // and an error reply gives false.
    return m_started && m_bus.call(call).type() == QDBusMessage::ReplyMessage;
}
