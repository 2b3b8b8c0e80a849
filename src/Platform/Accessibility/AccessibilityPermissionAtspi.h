/*
 * Grants trust only when the event taps are available and the bus reports IsEnabled as true, and
 * relays status changes to one stored handler.
 */
#pragma once

#include "Platform/Accessibility/AccessibilityPermission.h"
#include "Platform/Accessibility/AtspiStatus.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>

class EventTaps;
class QDBusMessage;

// Accessibility permission over the AT-SPI bus launcher's org.a11y.Status on the session bus.
class AccessibilityPermissionAtspi final : public QObject, public AccessibilityPermission
{
    Q_OBJECT

public:
    explicit AccessibilityPermissionAtspi(
        EventTaps& taps, QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    static constexpr const char* busService = AtspiStatus::busService;
    static constexpr const char* busPath = AtspiStatus::busPath;
    static constexpr const char* statusInterface = AtspiStatus::statusInterface;

    bool isTrusted() const override;
    void prompt() override;
    void observeChanges(std::function<void()> handler) override;

private Q_SLOTS:
    void propertiesChanged(const QDBusMessage& message);

private:
    // Held by reference, so the taps must outlive this object.
    EventTaps& m_taps;
    QDBusConnection m_bus;
    std::function<void()> m_handler;
    // Set once the signal subscription succeeds, so later observeChanges calls only swap the
    // handler; after a failed subscription the next call tries again.
    bool m_connected = false;
};
