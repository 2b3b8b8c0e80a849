#pragma once

#include "Backend/UserSession.h"
#include "Platform/Foundation/LifetimeGuard.h"
#include "Platform/Keychain/KeychainItem.h"

#include <QDateTime>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AccountBackend;
class Clock;
class MainQueue;
class TaskScope;

// Owns the signed-in state: the session and its keychain copy, the browser sign-in hand-off,
// the callbacks that end a sign-in, renewal before expiry, and sign-out. Everything but
// validSession() is called on the main thread; network calls run on workers.
class AccountManager final
{
public:
    static constexpr const char* keychainService = "app.mirvane.auth";
    // A sign-in not finished by then is over; its callback is refused.
    static constexpr int pendingSignInSeconds = 10 * 60;

    // Loads the stored session; does not call onChange.
    AccountManager(std::shared_ptr<const AccountBackend> backend, Keychain& keychain, MainQueue& mainQueue,
        TaskScope& tasks, Clock& clock);
    ~AccountManager();
    AccountManager(const AccountManager&) = delete;
    AccountManager& operator=(const AccountManager&) = delete;

    const std::optional<UserSession>& session() const { return m_session; }
    // Called on the main thread each time the session is set or cleared, changed or not.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    // Starts a sign-in: keeps a fresh verifier and state in the keychain and returns the sign-in
    // page carrying the verifier's S256 challenge and the state.
    QUrl beginSignIn();
    // True when the URL was a sign-in callback that was accepted (tokens applied, or a hand-off
    // redemption started). A callback is accepted only while a sign-in begun here is pending
    // and younger than pendingSignInSeconds, and only when every state it brings back is that
    // sign-in's; tokens must bring the state back, a hand-off code is bound by the verifier. A
    // link that fails these is ignored and the sign-in stays pending; any other ends it.
    bool handleCallback(const QString& url);
    // Renews a due session in the background; returns at once.
    void refreshIfNeeded();
    // From a worker: a session that is not due, renewed first when it is. Throws
    // BackendError::notSignedIn without a session, or the renewal's error.
    UserSession validSession();
    // Ends the session here at once and asks the service to revoke it in the background.
    void signOut();

    // base64url (no padding) of the SHA-256 of the text's UTF-8 bytes.
    static QString sha256base64url(const QString& text);

private:
    struct Renewal;
    struct PendingSignIn
    {
        QString verifier;
        QString state;
        QDateTime startedAt;
    };

    std::shared_ptr<Renewal> startRenewal();
    void finishRenewal(const std::shared_ptr<Renewal>& renewal);
    void applySignIn(const UserSession& session);
    void persist(const UserSession& session);
    void clear();
    std::optional<PendingSignIn> storedPendingSignIn() const;
    void endPendingSignIn();

    std::shared_ptr<const AccountBackend> m_backend;
    KeychainItem m_store;
    KeychainItem m_verifierItem;
    KeychainItem m_pendingItem;
    MainQueue& m_mainQueue;
    TaskScope& m_tasks;
    Clock& m_clock;
    std::optional<UserSession> m_session;
    std::function<void()> m_onChange;
    // This run's copy of the pending sign-in, so a keychain that failed the write does not
    // lose it.
    std::optional<PendingSignIn> m_pending;
    // Advanced whenever the session is replaced by a sign-in or ended; work started under an
    // older value must not apply its result.
    quint64 m_epoch = 0;
    std::shared_ptr<Renewal> m_renewal;
    // Results posted back from workers check that the manager still exists.
    LifetimeGuard m_lifetime;
};
