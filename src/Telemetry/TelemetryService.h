#pragma once

#include "Backend/BackendConfig.h"
#include "Platform/Foundation/LifetimeGuard.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Keychain/KeychainItem.h"

#include <QDateTime>

#include <memory>
#include <optional>

class AccountManager;
class Clock;
class InstallIdentity;
class KeychainWriteQueue;
class MainQueue;
class TaskScope;

// Tells the backend that this installation is alive and how many words it dictated, in
// heartbeats of at most 5,000 words. Words waiting to be reported are kept in the keychain
// item ("app.mirvane.telemetry", "sync-state"), written through `keychainWrites` so that the
// dictation that notes them never waits for the keychain. Main thread; requests run on workers.
class TelemetryService final
{
public:
    static constexpr qint64 maxWordsPerHeartbeat = 5000;
    static constexpr double quietIntervalSeconds = 3600.0;

    // `settings` may switch it off.
    TelemetryService(AccountManager& account, const InstallIdentity& identity, BackendConfig config,
        const HttpClient& http, KeychainWriteQueue& keychainWrites, MainQueue& mainQueue, TaskScope& tasks,
        Clock& clock, const RuntimeSettings& settings = {});
    ~TelemetryService();
    TelemetryService(const TelemetryService&) = delete;
    TelemetryService& operator=(const TelemetryService&) = delete;

    // Off when MIRVANE_TELEMETRY's text is "off", "0" or "false" in any letter case.
    static bool isEnabled(const std::optional<QString>& variable);
    bool isEnabled() const { return m_enabled; }

    // After a dictation: adds the words, saves them, and starts a delivery.
    void noteWords(qint64 words);
    // At launch and after wake: delivers when words are pending or no heartbeat went out in
    // the last hour.
    void pingAlive();

    qint64 pendingWords() const { return m_state.pendingWords; }
    std::optional<QDateTime> lastPing() const { return m_state.lastPing; }
    bool isSending() const { return m_sending; }

private:
    struct State
    {
        qint64 pendingWords = 0;
        std::optional<QDateTime> lastPing;
    };

    void load();
    void save();
    void flush();
    void sendBatch();
    void finishBatch(qint64 batch, bool delivered, const QString& failure);

    AccountManager& m_account;
    QString m_installId;
    BackendConfig m_config;
    const HttpClient& m_http;
    KeychainWriteQueue& m_keychainWrites;
    KeychainItem m_store;
    MainQueue& m_mainQueue;
    TaskScope& m_tasks;
    Clock& m_clock;
    State m_state;
    // False while the stored state could not be read (keychain unavailable): nothing is
    // written over it until it has been read and merged.
    bool m_loaded = false;
    bool m_sending = false;
    // A failed delivery has been logged; cleared by the next one that goes through.
    bool m_outageLogged = false;
    bool m_enabled;
    // Results posted back from workers check that the service still exists.
    LifetimeGuard m_lifetime;
};
