/*
 * Keeps the user session in step between memory and the keychain, and runs the browser sign-in,
 * renewal and sign-out around it. State changes on the main thread; workers make the backend calls
 * and post results back, where m_lifetime is checked first. Redemptions and renewals carry the
 * m_epoch they began under, and a result from an older epoch is not applied, so a slow reply
 * cannot bring back an ended session. A sign-in goes from beginSignIn() to handleCallback(), which
 * applies tokens at once or redeems a code on a worker.
 */
#include "Backend/AccountManager.h"

#include "Backend/AccountBackend.h"
#include "Backend/BackendError.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <mutex>

namespace {

QString base64url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomBase64url()
{
    // 32 random bytes become 43 characters once the padding is left off.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return base64url(bytes);
}

// Takes as long for every pair of the same length, so that a forged state learns nothing from
// how soon it is refused.
bool equalInConstantTime(const QString& left, const QString& right)
{
    const QByteArray a = left.toUtf8();
    const QByteArray b = right.toUtf8();
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

const QString verifierAccount = QStringLiteral("handoffVerifier");
// The state and start of the pending sign-in, beside its verifier.
const QString pendingSignInAccount = QStringLiteral("handoffPending");
const QString ignoredCallbackLog = QStringLiteral("✗ sign-in callback ignored — ");

} // namespace

// One renewal request, shared by every caller that finds the session due while it is out.
struct AccountManager::Renewal
{
    // The value of m_epoch when the request went out; finishRenewal() stores the result only while
    // the two still match.
    quint64 epoch = 0;
    // Whether refreshIfNeeded() asked for it: only then does a failure log or sign out.
    bool background = false;
    // Main thread only: the result was applied.
    bool finished = false;
    Task<void> task;

    // Guards the two fields below, which the worker fills and the main thread reads. Once the
    // task's work is done, exactly one of them is set.
    std::mutex mutex;
    std::optional<UserSession> renewed;
    std::exception_ptr error;
};

AccountManager::AccountManager(std::shared_ptr<const AccountBackend> backend, Keychain& keychain, MainQueue& mainQueue,
    TaskScope& tasks, Clock& clock)
    : m_backend(std::move(backend))
    , m_store(keychain, QLatin1String(keychainService), QStringLiteral("session"))
    , m_verifierItem(keychain, QLatin1String(keychainService), verifierAccount)
    , m_pendingItem(keychain, QLatin1String(keychainService), pendingSignInAccount)
    , m_mainQueue(mainQueue)
    , m_tasks(tasks)
    , m_clock(clock)
{
    // A missing entry, or one that is not a JSON object, leaves the manager signed out.
    const KeychainRead stored = m_store.read();
    if (!stored.isFound())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(stored.data);
    if (document.isObject())
        m_session = UserSession::fromJson(document.object());
}

AccountManager::~AccountManager() = default;

QUrl AccountManager::beginSignIn()
{
    m_mainQueue.expectMainThread("AccountManager::beginSignIn");
    // Replaces any earlier pending sign-in, so a state brought back from an older page no longer
    // matches.
    m_pending = PendingSignIn {randomBase64url(), randomBase64url(), m_clock.now()};
    m_verifierItem.write(m_pending->verifier.toUtf8());
    // Kept with the verifier so that a callback reaching a later run of the program can still be
    // matched and redeemed.
    m_pendingItem.write(JsonCoding::compact(QJsonDocument(QJsonObject {
        {QStringLiteral("state"), m_pending->state},
        {QStringLiteral("startedAt"), JsonCoding::encodeDate(m_pending->startedAt)},
    })));
    return m_backend->signInURL(sha256base64url(m_pending->verifier), m_pending->state);
}

bool AccountManager::handleCallback(const QString& url)
{
    m_mainQueue.expectMainThread("AccountManager::handleCallback");
    const auto tokens = m_backend->session(url);
    // Tokens win over a code. A URL with neither is no sign-in callback and leaves the pending
    // sign-in alone.
    const auto code = tokens ? std::nullopt : m_backend->handoffCode(url);
    if (!tokens && !code)
        return false;
    const std::optional<PendingSignIn> pending = m_pending ? m_pending : storedPendingSignIn();
    if (!pending) {
        mlog(ignoredCallbackLog + QStringLiteral("no sign-in is pending"));
        return false;
    }
    // A link must prove it answers this sign-in: by bringing its state back, or, for a hand-off
    // code, by the redemption with the verifier, which the service checks against the challenge
    // the code was issued for (PKCE). Tokens handed over without the state prove nothing. A link
    // that fails leaves the pending sign-in to the user's own callback.
    const QStringList states = m_backend->callbackStates(url);
    for (const QString& state : states) {
        if (!equalInConstantTime(state, pending->state)) {
            mlog(ignoredCallbackLog + QStringLiteral("it belongs to another sign-in"));
            return false;
        }
    }
    if (tokens && states.isEmpty()) {
        mlog(ignoredCallbackLog + QStringLiteral("it carries no state of this sign-in"));
        return false;
    }
    // Ended before the expiry check, so an expired sign-in is cleared too and the same link
    // delivered twice finds nothing pending. The local copy still holds the verifier for the
    // redemption.
    endPendingSignIn();
    const QDateTime now = m_clock.now();
    // With 600 seconds allowed, a sign-in begun at 12:00:00 is refused from 12:10:00 on. A clock
    // set back to before the start also refuses it.
    if (now < pending->startedAt || now >= pending->startedAt.addSecs(pendingSignInSeconds)) {
        mlog(ignoredCallbackLog + QStringLiteral("the sign-in expired"));
        return false;
    }
    if (tokens) {
        applySignIn(*tokens);
        mlog(QStringLiteral("✓ signed in as ") + tokens->displayName());
        return true;
    }
    // The worker may outlive the manager, so it uses its own captures and a separate reference to
    // the main queue; only the posted step touches this, after checking alive.
    Task<void>::start(m_tasks,
        [this, backend = m_backend, code = *code, verifier = pending->verifier, epoch = m_epoch,
            &mainQueue = m_mainQueue, alive = m_lifetime.watch()] {
            try {
                const UserSession session = backend->redeemHandoff(code, verifier);
                mainQueue.post([this, alive, session, epoch] {
                    if (!alive.isAlive())
                        return;
                    // If the code was sent under epoch 3 and a sign-out made it 4, the session
                    // that comes back is dropped.
                    if (m_epoch != epoch) {
                        mlog(QStringLiteral("✗ sign-in handoff finished after sign-out — ignored"));
                        return;
                    }
                    applySignIn(session);
                    mlog(QStringLiteral("✓ signed in as ") + session.displayName());
                });
            } catch (...) {
                mlog(QStringLiteral("✗ sign-in handoff failed: ") + describeError(std::current_exception()));
            }
        });
    return true;
}

void AccountManager::refreshIfNeeded()
{
    m_mainQueue.expectMainThread("AccountManager::refreshIfNeeded");
    if (!m_session || !m_session->isDue(m_clock.now()))
        return;
    // This may join a renewal that validSession() began; the flag then applies to that shared
    // request, so its failure can sign the user out.
    startRenewal()->background = true;
}

UserSession AccountManager::validSession()
{
    struct Start
    {
        std::optional<UserSession> session;
        std::shared_ptr<Renewal> renewal;
    };
    // The session check and the joining of a renewal happen in one step on the main thread, so no
    // sign-out can fall between them.
    const Start start = m_mainQueue.invoke([this]() -> Start {
        if (!m_session || !m_session->isDue(m_clock.now()))
            return {m_session, nullptr};
        return {m_session, startRenewal()};
    });
    if (!start.session)
        throw BackendError::notSignedIn();
    if (!start.renewal)
        return *start.session;
    // The task can end before its posted finishRenewal() has run, so the step below calls it as
    // well; whichever comes second does nothing.
    start.renewal->task.wait();
    return m_mainQueue.invoke([this, renewal = start.renewal]() -> UserSession {
        finishRenewal(renewal);
        std::lock_guard lock(renewal->mutex);
        // Checked before the epoch because renewed is empty after a failure. Callers that shared
        // the request each get the same error.
        if (renewal->error)
            std::rethrow_exception(renewal->error);
        if (renewal->epoch == m_epoch)
            return *renewal->renewed;
        // Signed out or signed in anew while the request was out.
        if (m_session && !m_session->isDue(m_clock.now()))
            return *m_session;
        throw BackendError::notSignedIn();
    });
}

void AccountManager::signOut()
{
    m_mainQueue.expectMainThread("AccountManager::signOut");
    if (m_session) {
        // The task takes its own copy of the session, since clear() empties m_session without
        // waiting for the request.
        Task<void>::start(m_tasks, [backend = m_backend, session = *m_session] { backend->signOut(session); });
    }
    clear();
}

QString AccountManager::sha256base64url(const QString& text)
{
    return base64url(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256));
}

std::shared_ptr<AccountManager::Renewal> AccountManager::startRenewal()
{
    // Needs a session, and runs on the main thread, so two callers cannot both find m_renewal
    // empty and send two requests.
    if (m_renewal)
        return m_renewal;
    auto renewal = std::make_shared<Renewal>();
    renewal->epoch = m_epoch;
    m_renewal = renewal;
    renewal->task = Task<void>::start(m_tasks,
        [this, renewal, backend = m_backend, session = *m_session, &mainQueue = m_mainQueue,
            alive = m_lifetime.watch()] {
            try {
                // The request runs without the mutex, which is held just to store the outcome.
                UserSession renewed = backend->refresh(session);
                std::lock_guard lock(renewal->mutex);
                renewal->renewed = std::move(renewed);
            } catch (...) {
                std::lock_guard lock(renewal->mutex);
                renewal->error = std::current_exception();
            }
            mainQueue.post([this, alive, renewal] {
                if (alive.isAlive())
                    finishRenewal(renewal);
            });
        });
    return renewal;
}

void AccountManager::finishRenewal(const std::shared_ptr<Renewal>& renewal)
{
    if (renewal->finished)
        return;
    renewal->finished = true;
    // A sign-in or sign-out may have dropped this renewal and a newer one taken its place; that
    // one must stay.
    if (m_renewal == renewal)
        m_renewal.reset();
    if (renewal->epoch != m_epoch)
        return;
    std::optional<UserSession> renewed;
    std::exception_ptr error;
    {
        // Copied out so that the mutex is not held while persist() calls the change callback.
        std::lock_guard lock(renewal->mutex);
        renewed = renewal->renewed;
        error = renewal->error;
    }
    if (renewed) {
        // The epoch stays as it is, because this is still the same sign-in; validSession() relies
        // on that to return the renewed session.
        persist(*renewed);
        return;
    }
    // Without a background request, the failure is left to the validSession() caller, which
    // rethrows it.
    if (!renewal->background)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const BackendError& e) {
        // A 401 ends the session here. A 500 or a transport error falls through to the log line
        // and keeps it for a later attempt.
        if (e.kind() == BackendError::Kind::http && e.status() >= 400 && e.status() <= 403) {
            mlog(QStringLiteral("✗ session refresh rejected (%1) — signing out.").arg(e.status()));
            clear();
            return;
        }
    } catch (...) {
    }
    mlog(QStringLiteral("⚠︎ session refresh failed (") + describeError(error)
        + QStringLiteral(") — keeping cached session."));
}

void AccountManager::applySignIn(const UserSession& session)
{
    // Advanced before the new session is stored, so a renewal of the previous one cannot overwrite
    // it.
    ++m_epoch;
    m_renewal.reset();
    persist(session);
}

void AccountManager::persist(const UserSession& session)
{
    // Set before the callback, so a listener that reads session() sees the new value.
    m_session = session;
    if (m_onChange)
        m_onChange();
    m_store.write(JsonCoding::compact(QJsonDocument(session.toJson())));
}

void AccountManager::clear()
{
    ++m_epoch;
    m_renewal.reset();
    m_session.reset();
    if (m_onChange)
        m_onChange();
    m_store.remove();
}

std::optional<AccountManager::PendingSignIn> AccountManager::storedPendingSignIn() const
{
    const KeychainRead verifierRead = m_verifierItem.read();
    const KeychainRead pendingRead = m_pendingItem.read();
    if (!verifierRead.isFound() || verifierRead.data.isEmpty() || !pendingRead.isFound())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError() has to be asked after it.
    // Malformed UTF-8 counts as no pending sign-in.
    const QString verifier = decoder.decode(verifierRead.data);
    if (decoder.hasError())
        return std::nullopt;
    // Malformed JSON yields an empty object, which the checks below reject.
    const QJsonObject record = QJsonDocument::fromJson(pendingRead.data).object();
    const QJsonValue state = record.value(QStringLiteral("state"));
    const auto startedAt = JsonCoding::decodeDate(record.value(QStringLiteral("startedAt")));
    if (!state.isString() || state.toString().isEmpty() || !startedAt)
        return std::nullopt;
    return PendingSignIn {verifier, state.toString(), *startedAt};
}

void AccountManager::endPendingSignIn()
{
    // The memory and keychain copies go together; with the stored pair left behind,
    // storedPendingSignIn() would revive the finished sign-in.
    m_pending.reset();
    m_verifierItem.remove();
    m_pendingItem.remove();
}
