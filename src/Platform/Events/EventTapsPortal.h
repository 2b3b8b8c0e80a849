#pragma once

#include "Platform/Events/EventTapTable.h"
#include "Platform/Events/EventTaps.h"
#include "Platform/Foundation/Clock.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <map>
#include <memory>
#include <mutex>

// Global shortcuts through the desktop portal's GlobalShortcuts interface (KDE Plasma). A portal
// hears only the shortcuts it was given, so each tap registers its chord (or the modifier it
// watches) while it is enabled; Activated and Deactivated become the key's press and release.
// KDE 5.27 takes the shortcuts only from CreateSession (BindShortcuts binds nothing and opens
// System Settings), so a changed set of shortcuts opens a new session under the same token:
// the desktop keys the user's own rebinding to it. GNOME 48 takes them through BindShortcuts,
// which asks the user to add them, and for a modifier alone sends only its press: each press
// of one is then a toggle, the first held down until the second. Callbacks run on the
// object's thread.
class EventTapsPortal final : public QObject, public EventTaps
{
    Q_OBJECT

public:
    static constexpr const char* interface = "org.freedesktop.portal.GlobalShortcuts";
    // The session's token: the desktop files the shortcuts under the app id and this token.
    static constexpr const char* sessionToken = "mirvane";

    // How the desktop takes the shortcuts: from CreateSession's options (KDE Plasma 5), through
    // BindShortcuts after the session, which binds them without asking (KDE Plasma 6: newer
    // portals pass CreateSession's shortcuts on no more), or through BindShortcuts, which asks
    // the user and then sends only the presses of a modifier alone (GNOME).
    enum class Binding { inCreateSession, bindAfterCreateSession, bindShortcuts };

    explicit EventTapsPortal(QDBusConnection bus = QDBusConnection::sessionBus(),
        Binding binding = Binding::inCreateSession, Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~EventTapsPortal() override;

    // The portal offers GlobalShortcuts and has not refused the session.
    bool isAvailable() const override;
    std::unique_ptr<EventTap> create(const EventTapRequest& request, EventTapCallback callback) override;
    // Every tap is listed with the key events while the portal has not refused: the portal
    // confirms nothing more than its session.
    std::vector<EventTapInfo> ownTaps() const override;
    bool isSecureInputEnabled() const override { return false; }

    // Why the portal gives no shortcuts, empty while it does (or has not answered yet).
    QString refusal() const;
    // The portal's trigger text of a chord ("CTRL+ALT+d", "Alt_R"), empty for keys it cannot name.
    static QString triggerOf(const KeyChord& chord, bool modifierAlone);
    // The registered triggers of modifiers alone that the desktop only toggles (GNOME).
    QStringList toggledTriggers() const;

Q_SIGNALS:
    // A session with the taps' shortcuts opened: the portal reports them from now on.
    void shortcutsRegistered();
    // The portal answered no, or has no GlobalShortcuts: refusal() says why.
    void refused();

private Q_SLOTS:
    void activated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp, const QVariantMap& options);
    void deactivated(
        const QDBusObjectPath& session, const QString& id, qulonglong timestamp, const QVariantMap& options);

private:
    friend class PortalEventTap;
    friend class TableEventTap<EventTapsPortal>;
    void scheduleUpdate();
    void updateSession();
    void sessionCreated(
        const std::map<QString, QString>& wanted, uint code, const QVariantMap& results, const QString& error);
    void bind(const std::map<QString, QString>& wanted);
    void registered(const std::map<QString, QString>& shortcuts);
    void refuse(const QString& why);
    void deliver(const QString& id, bool down);

    QDBusConnection m_bus;
    const Binding m_binding;
    Clock& m_clock;
    mutable std::mutex m_mutex;
    EventTapTable m_taps;
    QString m_refusal;
    bool m_updateQueued = false;
    // A change came while a shortcut was held; it is made at the release.
    bool m_updateDeferred = false;
    bool m_creating = false;
    // The open session and the triggers it was given, by shortcut id.
    QString m_session;
    std::map<QString, QString> m_registered;
    // Triggers left out because the desktop takes them for another tap's (Alt_L beside Alt_R).
    QStringList m_dropped;
    // Shortcuts whose press came and whose release did not yet (the portal repeats Activated).
    std::map<QString, bool> m_held;
    // Shortcuts of modifiers alone, by id: with BindShortcuts their press toggles.
    std::map<QString, bool> m_modifierAlone;
};
