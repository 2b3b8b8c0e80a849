#pragma once

#include "Platform/Events/KeyInjector.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <mutex>

// Key injection through a remote-desktop session of the compositor: the desktop portal's
// RemoteDesktop keyboard (KDE Plasma starts it without a dialog when the caller has no app id;
// GNOME asks the user), or mutter's own org.gnome.Mutter.RemoteDesktop, which asks nothing. The
// session is opened once by start() and kept: its consent lasts as long as it does. Keys are
// sent as keysyms of the current layout. Any thread may inject once the session runs.
class KeyInjectorRemoteDesktop final : public QObject, public KeyInjector
{
    Q_OBJECT

public:
    enum class Route { portal, mutter };
    // asking: the portal waits for the user's answer in the desktop's dialog.
    enum class State { idle, starting, asking, ready, refused };

    static constexpr const char* mutterService = "org.gnome.Mutter.RemoteDesktop";
    // How long the desktop's question may go unanswered before Mirvane stops asking.
    static constexpr int consentBoundMs = 120000;

    explicit KeyInjectorRemoteDesktop(Route route, QDBusConnection bus = QDBusConnection::sessionBus(),
        int consentWaitMs = consentBoundMs, QObject* parent = nullptr);
    ~KeyInjectorRemoteDesktop() override;

    // Whether mutter's own interface answers on this bus.
    static bool mutterOffersRemoteDesktop(QDBusConnection bus = QDBusConnection::sessionBus());

    // Opens the session unless one runs or is being opened (the portal may ask the user now, for
    // at most `consentWaitMs`).
    void start();
    State state() const;
    int consentWaitMs() const { return m_consentWaitMs; }
    // Why keys cannot be sent (refused consent, no interface), empty otherwise.
    QString refusal() const;

    // The session runs.
    bool isAvailable() const override;
    bool postKey(qint64 keyCode, bool down) override;
    // Held modifiers cannot be read on Wayland, so none are released first.
    bool postChord(qint64 keyCode, quint64 flags) override;
    // Wayland tells no client which keys are down.
    quint64 heldModifierFlags() override { return 0; }

Q_SIGNALS:
    // The session started, was refused or ended: state() tells.
    void stateChanged();
    // mutter's own session: the compositor's clipboard changed owner (and Wayland windows are
    // offered the new one, in `formats`), as after Mirvane set the X11 clipboard that mutter bridges.
    void selectionOffered(const QStringList& formats);

private Q_SLOTS:
    void sessionClosed();
    void selectionOwnerChanged(const QVariantMap& options);

private:
    void startPortal();
    void startMutter();
    void ask();
    void started(const QString& session);
    void refuse(const QString& why);
    bool sendKeysym(quint32 keysym, bool down);

    const Route m_route;
    QDBusConnection m_bus;
    const int m_consentWaitMs;
    mutable std::mutex m_mutex;
    State m_state = State::idle;
    QString m_session;
    QString m_refusal;
};
