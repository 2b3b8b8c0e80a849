/*
 * Counts dictated words in a stored total and drains it to the backend in batches, one request at
 * a time. New words or a ping lead to flush(), which claims m_sending; a worker then sends the
 * batch and posts its result to the main queue. There finishBatch() either subtracts the batch and
 * sends the next one, or gives the claim back. The counters are touched on the main thread, while
 * the worker uses values and references captured before it starts.
 */
#include "Telemetry/TelemetryService.h"

#include "Backend/AccountManager.h"
#include "Backend/BackendContext.h"
#include "Backend/BackendError.h"
#include "Engine/DictationMode.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Keychain/KeychainWriteQueue.h"
#include "Telemetry/InstallIdentity.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

TelemetryService::TelemetryService(AccountManager& account, const InstallIdentity& identity, BackendConfig config,
    const HttpClient& http, KeychainWriteQueue& keychainWrites, MainQueue& mainQueue, TaskScope& tasks, Clock& clock,
    const RuntimeSettings& settings)
    : m_account(account)
    , m_installId(identity.current())
    , m_config(std::move(config))
    , m_http(http)
    , m_keychainWrites(keychainWrites)
    , m_store(keychainWrites.keychain(), QStringLiteral("app.mirvane.telemetry"), QStringLiteral("sync-state"))
    , m_mainQueue(mainQueue)
    , m_tasks(tasks)
    , m_clock(clock)
    , m_enabled(isEnabled(settings.telemetry))
{
    load();
}

TelemetryService::~TelemetryService() = default;

bool TelemetryService::isEnabled(const std::optional<QString>& value)
{
    // An absent value leaves telemetry on, and so does text that matches none of the three words:
    // "OFF" switches it off, "no" does not.
    if (!value)
        return true;
    const QString word = value->toLower();
    return word != QLatin1String("off") && word != QLatin1String("0") && word != QLatin1String("false");
}

void TelemetryService::noteWords(qint64 words)
{
    m_mainQueue.expectMainThread("TelemetryService::noteWords");
    if (!isEnabled() || words < 1)
        return;
    // Saving comes before flushing because the worker waits for queued writes before it sends.
    m_state.pendingWords += words;
    save();
    flush();
}

void TelemetryService::pingAlive()
{
    m_mainQueue.expectMainThread("TelemetryService::pingAlive");
    if (!isEnabled())
        return;
    // With nothing pending, a ping 20 minutes after the last confirmed one is skipped and one
    // after 60 minutes goes out. Pending words skip the wait.
    if (m_state.pendingWords == 0 && m_state.lastPing
        && m_state.lastPing->msecsTo(m_clock.now()) < qint64(quietIntervalSeconds * 1000))
        return;
    flush();
}

void TelemetryService::load()
{
    const KeychainRead stored = m_keychainWrites.read(m_store);
    if (stored.isUnavailable())
        return;
    // Set even when the item is absent or can't be decoded, so the next save() replaces such
    // content.
    m_loaded = true;
    if (!stored.isFound())
        return;
    const QJsonObject object = QJsonDocument::fromJson(stored.data).object();
    const QJsonValue pending = object.value(QStringLiteral("pendingWords"));
    const QJsonValue lastPing = object.value(QStringLiteral("lastPing"));
    const std::optional<qint64> pendingWords = JsonCoding::wholeNumber<qint64>(pending);
    if (!pendingWords)
        return;
    std::optional<QDateTime> lastPingDate;
    if (!lastPing.isUndefined() && !lastPing.isNull()) {
        lastPingDate = JsonCoding::decodeDate(lastPing);
        if (!lastPingDate)
            return;
    }
    // Words counted while the keychain could not be read are added to the stored ones.
    m_state.pendingWords += *pendingWords;
    if (!m_state.lastPing)
        m_state.lastPing = lastPingDate;
}

void TelemetryService::save()
{
    // Tries again a load that failed earlier; until one succeeds the counts live in memory alone.
    if (!m_loaded)
        load();
    if (!m_loaded)
        return;
    QJsonObject object {{QStringLiteral("pendingWords"), m_state.pendingWords}};
    if (m_state.lastPing)
        object.insert(QStringLiteral("lastPing"), JsonCoding::encodeDate(*m_state.lastPing));
    m_keychainWrites.write(m_store, JsonCoding::compact(QJsonDocument(object)));
}

void TelemetryService::flush()
{
    // Words noted while a request is out stay in pendingWords, and finishBatch() picks them up.
    if (!isEnabled() || m_sending)
        return;
    m_sending = true;
    sendBatch();
}

void TelemetryService::sendBatch()
{
    // 12,000 pending words go out as 5,000, 5,000 and 2,000. A batch of 0 is a plain sign of life.
    const qint64 batch = std::min(m_state.pendingWords, maxWordsPerHeartbeat);
    const QJsonObject body {
        {QStringLiteral("install_id"), m_installId},
        {QStringLiteral("app_version"), BackendContext::appVersion()},
        {QStringLiteral("os_version"), BackendContext::osVersion()},
        {QStringLiteral("mode"), backendValue(DictationMode::onDevice)},
        {QStringLiteral("signed_in"), m_account.session().has_value()},
        {QStringLiteral("words"), batch},
        {QStringLiteral("install_location"), toString(currentInstallLocation())},
    };
    Task<void>::start(m_tasks,
        [this, request = m_config.request(QStringLiteral("functions/v1/heartbeat"), &body), &http = m_http,
            &keychainWrites = m_keychainWrites, &mainQueue = m_mainQueue, alive = m_lifetime.watch(), batch] {
            // Sent once the count it comes from is stored: a quit while it is on its way must not
            // find an earlier, confirmed batch still counted in the keychain.
            keychainWrites.waitForWrites();
            const HttpResult result = http.send(request, CurrentTask::stopToken());
            const bool delivered = result.ok() && result.response.isSuccess();
            // An answer with a failing status has no transport message, so the log gets the
            // malformed-response text.
            const QString failure = result.ok() ? BackendError::malformedResponse().description() : result.message;
            mainQueue.post([this, alive, batch, delivered, failure] {
                if (alive.isAlive())
                    finishBatch(batch, delivered, failure);
            });
        });
}

void TelemetryService::finishBatch(qint64 batch, bool delivered, const QString& failure)
{
    // A failure keeps the whole count and starts no retry; the next noteWords() or pingAlive()
    // sends it again.
    if (!delivered) {
        // Without a network every dictation fails the same way: one line per outage.
        if (!std::exchange(m_outageLogged, true))
            mlog(QStringLiteral("⚠︎ telemetry ping deferred (") + failure + QStringLiteral(") — ")
                + QString::number(m_state.pendingWords) + QStringLiteral(" words queued."));
        m_sending = false;
        return;
    }
    m_outageLogged = false;
    // Subtracts what was sent rather than clearing: if 300 went out and 40 were noted meanwhile,
    // 40 remain and go out next.
    m_state.pendingWords -= batch;
    m_state.lastPing = m_clock.now();
    save();
    if (m_state.pendingWords < 1) {
        m_sending = false;
        return;
    }
    // m_sending stays true between batches, so flush() can't start a second chain.
    sendBatch();
}
