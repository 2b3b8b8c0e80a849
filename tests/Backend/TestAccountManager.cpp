/*
 * Drives the account manager through sign-in, renewal, restart and sign-out, using real HTTP
 * against a local test server but a fake keychain and a hand-run main queue and clock. Tests
 * usually put a session in the keychain, build a manager with start(), act on it, then compare its
 * session with the keychain entry, the captured log, the change counter and the requests the
 * server received. Worker results reach the manager only when a test runs the queue, so the
 * moments before and after delivery can be checked separately. A stored session has to be written
 * before start() for the new manager to find it.
 */
#include "Backend/AccountManager.h"
#include "Backend/BackendError.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Http/CurlHttpClient.h"
#include "support/BackendTestServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

namespace {

// Keychain service under which the tests look up the manager's two entries, "session" and
// "handoffVerifier".
const QString auth = QStringLiteral("app.mirvane.auth");
// Carries no state on purpose: alone it is refused while a sign-in is pending, and tests that want
// it accepted append "&state=" with the value from the sign-in page.
const QString tokensCallback = QStringLiteral("mirvane://auth#access_token=tok&refresh_token=ref&expires_in=3600");

} // namespace

// The manager against the backend played on 127.0.0.1, with a manual main queue and clock.
class TestAccountManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs every test and data row on one object, so whatever is not replaced here carries
    // over. The clock is such a member: it keeps the time earlier rows advanced it to, which is
    // why tests set deadlines relative to now().
    void init()
    {
        m_server = std::make_unique<BackendTestServer>();
        m_keychain = std::make_unique<FakeKeychain>();
        m_log = std::make_unique<LogCapture>();
        m_changes = 0;
    }

    // The manager goes first, while the server and log it may still touch exist. It also holds a
    // reference to the keychain that the next init() replaces, so it must not outlive this point.
    void cleanup()
    {
        m_manager.reset();
        m_log.reset();
        m_server.reset();
    }

    // Follows one hand-off from the login page to the stored session. The verifier stays in the
    // keychain, its hash travels in the page address, and the server sees the verifier itself only
    // when the code is redeemed.
    void signsInThroughTheHandoff()
    {
        AccountManager& manager = start();
        const QUrl page = manager.beginSignIn();
        QCOMPARE(page.toString(QUrl::RemoveQuery), QStringLiteral("https://mirvane.test/login"));
        const QUrlQuery query(page);
        QCOMPARE(query.queryItemValue(QStringLiteral("from")), QStringLiteral("app"));
        const QString challenge = query.queryItemValue(QStringLiteral("challenge"));
        // A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits per base64url character that makes
        // 43 characters without padding.
        QCOMPARE(challenge.size(), 43);

        // The verifier waits in the keychain, and only its challenge left the program.
        const QByteArray verifier = m_keychain->value(auth, QStringLiteral("handoffVerifier"));
        QCOMPARE(verifier.size(), 43);
        QVERIFY(!page.toString().contains(QString::fromLatin1(verifier)));
        QCOMPARE(AccountManager::sha256base64url(QString::fromLatin1(verifier)), challenge);

        m_server->issueHandoff(QStringLiteral("code-1"), challenge, QStringLiteral("ann@example.com"));
        // True means the code was taken up for redemption, not that the user is signed in: the
        // session is still missing on the next line and appears once the queue has run.
        QVERIFY(manager.handleCallback(QStringLiteral("mirvane://auth?handoff=code-1")));
        QVERIFY(!manager.session());
        QVERIFY(m_queue.runUntil([&] { return manager.session().has_value(); }));

        QCOMPARE(manager.session()->email, std::optional<QString>(QStringLiteral("ann@example.com")));
        QCOMPARE(manager.session()->accessToken, QStringLiteral("access-1"));
        QCOMPARE(m_changes, 1);
        QVERIFY(m_log->contains(QStringLiteral("mirvane: ✓ signed in as ann@example.com")));
        QVERIFY(!m_keychain->contains(auth, QStringLiteral("handoffVerifier")));
        // Compares the keychain entry with the session in memory, so a sign-in that was not saved
        // would fail here.
        QCOMPARE(stored(), manager.session());
        // value(0) gives a default request if none arrived, so a missing request fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(QJsonDocument::fromJson(m_server->requests("/functions/v1/handoff").value(0).body)
                     .object()
                     .value(QStringLiteral("verifier"))
                     .toString(),
            QString::fromLatin1(verifier));

        // The same code once more: the sign-in is over, so it is not redeemed again.
        QVERIFY(!manager.handleCallback(QStringLiteral("mirvane://auth?handoff=code-1")));
        QCOMPARE(m_server->requests("/functions/v1/handoff").size(), 1);
    }

    // The callback is accepted because a code without a state is allowed; the refusal comes from
    // the server, which compares the hash of the verifier with the challenge the code was issued
    // for. The failure therefore shows up later, in the log.
    void codeIssuedForAnotherChallengeIsRefused()
    {
        AccountManager& manager = start();
        m_challenge = QUrlQuery(manager.beginSignIn()).queryItemValue(QStringLiteral("challenge"));
        m_server->issueHandoff(
            QStringLiteral("foreign"), QStringLiteral("not-our-challenge"), QStringLiteral("eve@example.com"));
        QVERIFY(manager.handleCallback(QStringLiteral("mirvane://auth?handoff=foreign")));
        QVERIFY(m_queue.runUntil([&] { return m_log->contains(QStringLiteral("handoff failed")); }));
        QVERIFY(m_log->contains(QStringLiteral("mirvane: ✗ sign-in handoff failed: verifier does not match")));
        QVERIFY(!manager.session());
        // A refused code must stop the flow before the verify request, which is what would have
        // followed a successful exchange.
        QVERIFY(m_server->requests("/auth/v1/verify").isEmpty());
        // The failed callback used the sign-in up: not even the right code is redeemed now.
        QVERIFY(!m_keychain->contains(auth, QStringLiteral("handoffVerifier")));
        m_server->issueHandoff(QStringLiteral("code-1"), m_challenge, QStringLiteral("ann@example.com"));
        QVERIFY(!manager.handleCallback(QStringLiteral("mirvane://auth?handoff=code-1")));
        QCOMPARE(m_server->requests("/functions/v1/handoff").size(), 1);
    }

    // A link that some other page or process opens while a sign-in is pending.
    void callbackNotBoundToThePendingSignInIsRefused_data()
    {
        // Rows pair a callback with the time that passes before it, the expected log line and
        // whether the sign-in is still pending afterwards.
        QTest::addColumn<QString>("url");
        QTest::addColumn<double>("secondsLater");
        QTest::addColumn<QString>("logLine");
        // A forged state leaves the sign-in to the user's own callback; an expired one is over.
        QTest::addColumn<bool>("pendingKept");
        const QString foreignState
            = QStringLiteral("mirvane: ✗ sign-in callback ignored — it belongs to another sign-in");
        const QString expired = QStringLiteral("mirvane: ✗ sign-in callback ignored — the sign-in expired");
        QTest::newRow("tokens with a forged state")
            << QStringLiteral("mirvane://auth#access_token=eve&refresh_token=r&state=forged") << 0.0 << foreignState
            << true;
        // The state counts in the query as well as in the fragment, so a wrong one there is
        // refused even though the tokens are in the fragment.
        QTest::newRow("tokens with the state in the query, forged")
            << QStringLiteral("mirvane://auth?state=forged#access_token=eve&refresh_token=r") << 0.0 << foreignState
            << true;
        // A hand-off code may come without a state, but if it brings one, the state has to match.
        QTest::newRow("hand-off code with a forged state")
            << QStringLiteral("mirvane://auth?handoff=code-1&state=forged") << 0.0 << foreignState << true;
        // The real state is random and known only after beginSignIn(), so this word and WITH-STATE
        // below are placeholders that the test swaps for a full address.
        QTest::newRow("state with one character changed")
            << QStringLiteral("STATE-CHANGED") << 0.0 << foreignState << true;
        // A page that gets the user to open its own tokens must not sign them in as someone else.
        const QString noState
            = QStringLiteral("mirvane: ✗ sign-in callback ignored — it carries no state of this sign-in");
        QTest::newRow("tokens without a state") << tokensCallback << 0.0 << noState << true;
        // Schemes are case-insensitive, so this still counts as a sign-in callback and is refused
        // for its missing state, not passed over as a foreign scheme.
        QTest::newRow("tokens without a state, scheme in capitals")
            << QStringLiteral("MIRVANE://auth#access_token=eve&refresh_token=r") << 0.0 << noState << true;
        QTest::newRow("tokens with an empty query")
            << QStringLiteral("Mirvane://auth?#access_token=eve&refresh_token=r") << 0.0 << noState << true;
        // Exactly 600 seconds is already too late; the accepting test uses 599, so the two rows
        // pin the limit to the second. The state is right here, which leaves age as the only
        // reason to refuse.
        QTest::newRow("tokens after ten minutes") << QStringLiteral("WITH-STATE") << 600.0 << expired << false;
        // Without a state this code would be accepted in time, as the first test shows, so the
        // refusal comes from the expiry alone.
        QTest::newRow("hand-off code after ten minutes")
            << QStringLiteral("mirvane://auth?handoff=code-1") << 601.0 << expired << false;
    }

    // Each row is tried once with the bad callback and once with a correct one. The second try
    // shows whether the first left the sign-in pending or ended it.
    void callbackNotBoundToThePendingSignInIsRefused()
    {
        QFETCH(QString, url);
        QFETCH(double, secondsLater);
        QFETCH(QString, logLine);
        QFETCH(bool, pendingKept);
        AccountManager& manager = start();
        const QUrlQuery page(manager.beginSignIn());
        const QString state = page.queryItemValue(QStringLiteral("state"));
        QCOMPARE(state.size(), 43);
        if (url == QLatin1String("STATE-CHANGED")) {
            QString changed = state;
            // Writes B over an A and A over anything else, so the character differs whatever the
            // random state holds, while the length stays 43.
            changed[20] = changed[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            url = QStringLiteral("mirvane://auth#access_token=eve&refresh_token=r&state=") + changed;
        }
        if (url == QLatin1String("WITH-STATE"))
            url = tokensCallback + QStringLiteral("&state=") + state;
        // The code is valid for this challenge, so the server would redeem it; a refusal can only
        // come from the manager.
        m_server->issueHandoff(
            QStringLiteral("code-1"), page.queryItemValue(QStringLiteral("challenge")), QStringLiteral("eve@x.test"));
        // Has to follow beginSignIn(), because the age of the sign-in is measured from there.
        m_clock.advance(secondsLater);

        QVERIFY(!manager.handleCallback(url));
        QVERIFY(m_log->contains(logLine));
        QVERIFY(!manager.session());
        QCOMPARE(m_changes, 0);
        QVERIFY(!m_keychain->contains(auth, QStringLiteral("session")));
        // The refusal happens before any network traffic, so a bad callback cannot even use up the
        // code.
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(m_keychain->contains(auth, QStringLiteral("handoffVerifier")), pendingKept);
        // The user's own callback arrives after the bad one. It succeeds where the sign-in was
        // kept; in the expired rows it fails too, because nothing is pending any more.
        QCOMPARE(manager.handleCallback(QStringLiteral("mirvane://auth#access_token=a&refresh_token=r&state=") + state),
            pendingKept);
        QCOMPARE(manager.session().has_value(), pendingKept);
    }

    // The counterpart of the refusals above: the same forms of callback, now with the right state
    // and inside the time limit.
    void callbackCarryingTheStateOfItsSignInIsAccepted_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<double>("secondsLater");
        QTest::newRow("tokens, state in the fragment") << QStringLiteral("fragment") << 0.0;
        // One second short of the 600 at which a sign-in has expired.
        QTest::newRow("tokens, state in the query, after nine minutes") << QStringLiteral("query") << 599.0;
        QTest::newRow("hand-off code with its state") << QStringLiteral("handoff") << 30.0;
        QTest::newRow("tokens with the state, scheme in capitals") << QStringLiteral("capitals") << 0.0;
    }

    void callbackCarryingTheStateOfItsSignInIsAccepted()
    {
        QFETCH(QString, form);
        QFETCH(double, secondsLater);
        AccountManager& manager = start();
        const QUrlQuery page(manager.beginSignIn());
        const QString state = page.queryItemValue(QStringLiteral("state"));
        m_server->issueHandoff(
            QStringLiteral("code-1"), page.queryItemValue(QStringLiteral("challenge")), QStringLiteral("ann@x.test"));
        m_clock.advance(secondsLater);
        // The rows name a form and the address is built here, since the state exists only now. Any
        // name not tested for, in practice "handoff", falls through to the last branch.
        const QString url = form == QLatin1String("fragment") ? tokensCallback + QStringLiteral("&state=") + state
            : form == QLatin1String("query")
            ? QStringLiteral("mirvane://auth?state=%1#access_token=tok&refresh_token=r").arg(state)
            : form == QLatin1String("capitals")
            ? QStringLiteral("MIRVANE://auth#access_token=tok&refresh_token=r&state=") + state
            : QStringLiteral("mirvane://auth?handoff=code-1&state=") + state;
        QVERIFY(manager.handleCallback(url));
        // Token callbacks set the session during handleCallback(), while the hand-off needs a
        // server reply delivered through the queue; the same wait serves both.
        QVERIFY(m_queue.runUntil([&] { return manager.session().has_value(); }));
        QCOMPARE(m_changes, 1);
    }

    // A foreign scheme is refused without using up the pending sign-in, which the last line proves
    // by completing it.
    void callbackOfAnotherSchemeIsNoSignIn()
    {
        AccountManager& manager = start();
        const QString state = QUrlQuery(manager.beginSignIn()).queryItemValue(QStringLiteral("state"));
        for (const QString& url : {QStringLiteral("https://auth#access_token=a&refresh_token=r"),
                 QStringLiteral("evil://auth?handoff=code-1")})
            QVERIFY(!manager.handleCallback(url));
        QVERIFY(!manager.session());
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(manager.handleCallback(tokensCallback + QStringLiteral("&state=") + state));
    }

    // Both forms of callback, each with nothing pending. The token row and the code row must end
    // alike.
    void forgedCallbackWithoutPendingSignInIsIgnored_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("tokens") << tokensCallback;
        QTest::newRow("hand-off code") << QStringLiteral("mirvane://auth?handoff=code-1");
    }

    void forgedCallbackWithoutPendingSignInIsIgnored()
    {
        QFETCH(QString, url);
        // The code exists on the server, so the empty request list below shows that the manager
        // never tried to redeem it.
        m_server->issueHandoff(QStringLiteral("code-1"), QStringLiteral("any"), QStringLiteral("eve@example.com"));
        AccountManager& manager = start();
        QVERIFY(!manager.handleCallback(url));
        QVERIFY(!manager.session());
        QCOMPARE(m_changes, 0);
        QVERIFY(m_log->contains(QStringLiteral("mirvane: ✗ sign-in callback ignored — no sign-in is pending")));
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(!m_keychain->contains(auth, QStringLiteral("session")));
    }

    // The scheme is right but the host is not "auth", so the address is no sign-in callback at
    // all: it is turned down silently, unlike the refused callbacks that leave a log line.
    void callbackThatIsNoSignInChangesNothing()
    {
        AccountManager& manager = start();
        manager.beginSignIn();
        QVERIFY(!manager.handleCallback(QStringLiteral("mirvane://settings#access_token=a&refresh_token=r")));
        QVERIFY(!manager.session());
        QVERIFY(m_keychain->contains(auth, QStringLiteral("handoffVerifier")));
        QVERIFY(m_log->lines().isEmpty());
    }

    // Tokens in the callback need no exchange with the server, so the session is there as soon as
    // handleCallback() returns and the queue is never run.
    void tokensCallbackEndsThePendingSignIn()
    {
        AccountManager& manager = start();
        const QString state = QUrlQuery(manager.beginSignIn()).queryItemValue(QStringLiteral("state"));
        QVERIFY(manager.handleCallback(tokensCallback + QStringLiteral("&state=") + state));
        QVERIFY(manager.session());
        QCOMPARE(manager.session()->accessToken, QStringLiteral("tok"));
        // The callback's expires_in=3600 is counted from the manual clock, so the expiry can be
        // compared exactly.
        QCOMPARE(manager.session()->expiresAt, m_clock.now().addSecs(3600));
        QCOMPARE(m_changes, 1);
        QCOMPARE(stored(), manager.session());
        QVERIFY(!m_keychain->contains(auth, QStringLiteral("handoffVerifier")));
        // A second delivery of tokens cannot replace the session.
        QVERIFY(!manager.handleCallback(QStringLiteral("mirvane://auth#access_token=other&refresh_token=r")));
        QCOMPARE(manager.session()->accessToken, QStringLiteral("tok"));
    }

    // The two rows lie on either side of the 600-second limit, at 60 and 660 seconds.
    void pendingSignInOutlivesARestartForTenMinutes_data()
    {
        QTest::addColumn<double>("secondsLater");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a minute later") << 60.0 << true;
        QTest::newRow("eleven minutes later") << 660.0 << false;
    }

    // The sign-in has to be picked up by a second manager that shares only the keychain with the
    // first. The late row shows that its age survives the restart too, not just the verifier.
    void pendingSignInOutlivesARestartForTenMinutes()
    {
        QFETCH(double, secondsLater);
        QFETCH(bool, accepted);
        const QString challenge = QUrlQuery(start().beginSignIn()).queryItemValue(QStringLiteral("challenge"));
        // Ends the first manager before the time passes, so that nothing it holds in memory can
        // help the second one.
        m_manager.reset();
        m_clock.advance(secondsLater);
        AccountManager& restarted = start();
        m_server->issueHandoff(QStringLiteral("code-2"), challenge, QStringLiteral("ann@example.com"));
        QCOMPARE(restarted.handleCallback(QStringLiteral("mirvane://auth?handoff=code-2")), accepted);
        if (accepted)
            QVERIFY(m_queue.runUntil([&] { return restarted.session().has_value(); }));
        else
            QVERIFY(m_server->requests().isEmpty());
    }

    // Only the newest sign-in can be completed: the keychain holds one verifier, and its hash must
    // match the second challenge, not the first.
    void secondSignInReplacesTheVerifier()
    {
        AccountManager& manager = start();
        const QString first = QUrlQuery(manager.beginSignIn()).queryItemValue(QStringLiteral("challenge"));
        const QString second = QUrlQuery(manager.beginSignIn()).queryItemValue(QStringLiteral("challenge"));
        QVERIFY(first != second);
        QCOMPARE(AccountManager::sha256base64url(
                     QString::fromLatin1(m_keychain->value(auth, QStringLiteral("handoffVerifier")))),
            second);
    }

    // Only 400 and 401 count as the server rejecting the refresh token and end the session. The
    // other failures, 404, 429 and 500, say nothing about the token, so the user stays signed in.
    void backgroundRefreshAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("keepsSession");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("renewed") << 200 << true << QString();
        QTest::newRow("401 signs out") << 401 << false
                                       << QStringLiteral("mirvane: ✗ session refresh rejected (401) — signing out.");
        QTest::newRow("400 signs out") << 400 << false
                                       << QStringLiteral("mirvane: ✗ session refresh rejected (400) — signing out.");
        QTest::newRow("404 keeps")
            << 404 << true
            << QStringLiteral(
                   "mirvane: ⚠︎ session refresh failed (Server error (404)) — keeping cached session.");
        QTest::newRow("429 keeps")
            << 429 << true
            << QStringLiteral(
                   "mirvane: ⚠︎ session refresh failed (Server error (429)) — keeping cached session.");
        QTest::newRow("500 keeps")
            << 500 << true
            << QStringLiteral(
                   "mirvane: ⚠︎ session refresh failed (Server error (500)) — keeping cached session.");
    }

    void backgroundRefreshAnswers()
    {
        QFETCH(int, status);
        QFETCH(bool, keepsSession);
        QFETCH(QString, logLine);
        // With 60 seconds left the session is due for renewal, so refreshIfNeeded() really sends a
        // request.
        const UserSession old = storeSession(60);
        m_server->setRefreshStatus(status);
        AccountManager& manager = start();
        QCOMPARE(manager.session(), old);
        manager.refreshIfNeeded();
        // A renewal changes the session and logs nothing, while a failure logs a line and may
        // leave the session alone, so the wait has to accept either sign.
        QVERIFY(m_queue.runUntil([&] { return manager.session() != old || !m_log->lines().isEmpty(); }));
        QCOMPARE(manager.session().has_value(), keepsSession);
        QCOMPARE(stored(), manager.session());
        if (status == 200) {
            QCOMPARE(manager.session()->accessToken, QStringLiteral("access-1"));
            // The reply carried no user: the identity stays.
            QCOMPARE(manager.session()->email, old.email);
            QCOMPARE(m_changes, 1);
        } else {
            QCOMPARE(m_log->lines(), QStringList {logLine});
            // Listeners hear about a sign-out but not about a failed refresh that kept the
            // session.
            QCOMPARE(m_changes, keepsSession ? 0 : 1);
            QCOMPARE(m_server->requests("/auth/v1/logout").size(), 0);
        }
    }

    // The rows bracket the renewal margin: 121 seconds left is enough, 119 is not. A session that
    // has already expired is renewed in the same way.
    void validSessionRenewsOnlyWhenDue_data()
    {
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("121 s left") << 121 << false;
        QTest::newRow("119 s left") << 119 << true;
        QTest::newRow("expired") << -30 << true;
    }

    // Asks twice, once in the background and once as a caller waiting for the result. A due
    // session must still cost one token request, and one that is not due costs none.
    void validSessionRenewsOnlyWhenDue()
    {
        QFETCH(int, secondsLeft);
        QFETCH(bool, renewed);
        const UserSession old = storeSession(secondsLeft);
        AccountManager& manager = start();
        manager.refreshIfNeeded();
        // validSession() runs on a worker and needs the main queue meanwhile, so it cannot be
        // called directly from this thread, which is the one that runs the queue.
        const UserSession valid = await(Task<UserSession>::start(m_tasks, [&] { return manager.validSession(); }));
        QCOMPARE(valid == old, !renewed);
        QCOMPARE(m_server->requests("/auth/v1/token").size(), renewed ? 1 : 0);
        QCOMPARE(manager.session(), valid);
    }

    // validSession() reports its failures by throwing to the caller. That differs from
    // refreshIfNeeded(), which does nothing without a session and signs out on a 401.
    void validSessionPassesFailuresOn()
    {
        AccountManager& manager = start();
        try {
            await(Task<UserSession>::start(m_tasks, [&] { return manager.validSession(); }));
            QFAIL("a session without signing in");
        } catch (const BackendError& error) {
            QCOMPARE(int(error.kind()), int(BackendError::Kind::notSignedIn));
            QCOMPARE(error.description(), QStringLiteral("Not signed in"));
        }
        manager.refreshIfNeeded();
        QVERIFY(m_server->requests().isEmpty());

        // A renewal asked for by a caller fails to that caller alone: no log, no sign-out.
        m_manager.reset();
        // Written between the reset and start(), so that the new manager finds it. Ten seconds
        // left makes a renewal necessary.
        const UserSession old = storeSession(10);
        m_server->setRefreshStatus(401);
        AccountManager& signedIn = start();
        QVERIFY_THROWS_EXCEPTION(
            BackendError, await(Task<UserSession>::start(m_tasks, [&] { return signedIn.validSession(); })));
        QCOMPARE(signedIn.session(), old);
        QVERIFY(m_log->lines().isEmpty());
    }

    // Two callers and one background refresh ask while the first request is held at the server.
    // They must join it: a second request would send the same refresh token again.
    void overlappingRefreshesShareOneRequest()
    {
        storeSession(30);
        AccountManager& manager = start();
        m_server->hold("/auth/v1/token");
        auto first = Task<UserSession>::start(m_tasks, [&] { return manager.validSession(); });
        // Waits until the worker has posted its call to the main queue. Running the queue then
        // lets the manager take up the first request before the second caller begins.
        QTRY_COMPARE(m_queue.pendingCount(), 1);
        m_queue.runPending();
        auto second = Task<UserSession>::start(m_tasks, [&] { return manager.validSession(); });
        QTRY_COMPARE(m_queue.pendingCount(), 1);
        m_queue.runPending();
        // A third party to the same renewal, and it must not start a request of its own either.
        manager.refreshIfNeeded();
        m_server->release();

        const UserSession a = await(first);
        const UserSession b = await(second);
        QCOMPARE(a, b);
        QCOMPARE(m_server->requests("/auth/v1/token").size(), 1);
        QCOMPARE(manager.session(), a);
        QCOMPARE(m_changes, 1);
    }

    // Two kinds of late answer, a renewed session and a redeemed code; neither may sign the user
    // back in.
    void resultsArrivingAfterSignOutAreDropped_data()
    {
        QTest::addColumn<bool>("redemption");
        QTest::newRow("refresh") << false;
        QTest::newRow("redemption") << true;
    }

    void resultsArrivingAfterSignOutAreDropped()
    {
        QFETCH(bool, redemption);
        // For the redemption the session has an hour left, so no refresh interferes; with 30
        // seconds left the other row has one due.
        storeSession(redemption ? 3600 : 30);
        AccountManager& manager = start();
        if (redemption) {
            const QString challenge = QUrlQuery(manager.beginSignIn()).queryItemValue(QStringLiteral("challenge"));
            m_server->issueHandoff(QStringLiteral("code-3"), challenge, QStringLiteral("bob@example.com"));
            m_server->hold("/functions/v1/handoff");
            QVERIFY(manager.handleCallback(QStringLiteral("mirvane://auth?handoff=code-3")));
        } else {
            m_server->hold("/auth/v1/token");
            manager.refreshIfNeeded();
        }
        // The request must have reached the server before the sign-out, otherwise the test would
        // not cover an answer that is already on its way.
        QTRY_COMPARE(m_server->requests(redemption ? "/functions/v1/handoff" : "/auth/v1/token").size(), 1);
        manager.signOut();
        QCOMPARE(m_changes, 1);
        m_server->release();
        // The worker posts its result once it has it.
        QTRY_COMPARE(m_queue.pendingCount(), 1);
        m_queue.runPending();
        QVERIFY(!manager.session());
        QVERIFY(!m_keychain->contains(auth, QStringLiteral("session")));
        // Still the one change from the sign-out: a dropped result is not reported to listeners
        // either.
        QCOMPARE(m_changes, 1);
    }

    // The local session is gone as soon as signOut() returns, whatever the network does. The
    // revocation follows separately and has to carry the access token of the session just cleared.
    void signOutRevokesTheClearedSession()
    {
        const UserSession old = storeSession(3600);
        AccountManager& manager = start();
        manager.signOut();
        QVERIFY(!manager.session());
        QCOMPARE(m_changes, 1);
        QVERIFY(!m_keychain->contains(auth, QStringLiteral("session")));
        // Polled, because the request is sent in the background and may arrive after signOut() has
        // returned.
        QTRY_COMPARE(m_server->requests("/auth/v1/logout").size(), 1);
        QCOMPARE(
            m_server->requests("/auth/v1/logout")[0].header("Authorization"), "Bearer " + old.accessToken.toUtf8());

        // Signed out already: still reported and cleared, nothing sent.
        manager.signOut();
        QCOMPARE(m_changes, 2);
        // Counts requests of every kind, so the single logout from the first sign-out is all the
        // server has seen.
        QCOMPARE(m_server->requests().size(), 1);
    }

    // The e-mail is optional, and a session without one must come back from the keychain as
    // absent, not as an empty string.
    void restartRestoresTheSession_data()
    {
        QTest::addColumn<std::optional<QString>>("email");
        QTest::newRow("with e-mail") << std::optional<QString>(QStringLiteral("ann@example.com"));
        QTest::newRow("without e-mail") << std::optional<QString>();
    }

    void restartRestoresTheSession()
    {
        QFETCH(std::optional<QString>, email);
        UserSession session = storeSession(3600);
        session.email = email;
        // Overwrites the entry from storeSession(), which always holds an e-mail, with the one
        // this row asks for.
        m_keychain->set(auth, QStringLiteral("session"), JsonCoding::compact(QJsonDocument(session.toJson())));
        QCOMPARE(start().session(), session);
        m_keychain->set(auth, QStringLiteral("session"), "{not json");
        m_manager.reset();
        QVERIFY(!start().session());
        // An unreadable entry means signed out, but the manager leaves it as it is instead of
        // erasing it.
        QCOMPARE(m_keychain->value(auth, QStringLiteral("session")), QByteArray("{not json"));
    }

private:
    // Builds a manager on the current keychain, as a program start would. The previous one is
    // destroyed by the assignment, so references from earlier calls end here; tests of a restart
    // reset m_manager first, because otherwise the new manager would be built while the old one
    // still exists.
    AccountManager& start()
    {
        auto backend = std::make_shared<SupabaseAccountBackend>(m_server->config(), m_http, m_clock);
        m_manager = std::make_unique<AccountManager>(backend, *m_keychain, m_queue, m_tasks, m_clock);
        // Attached after construction, so the counter covers what happens from here on. It is not
        // reset here and adds up over the managers of one test.
        m_manager->setOnChange([this] { ++m_changes; });
        return *m_manager;
    }

    // Puts a session in the keychain that expires secondsLeft from the manual clock's now; a
    // negative value makes it already expired. Returns it so that tests can tell a kept session
    // from a renewed one.
    UserSession storeSession(int secondsLeft)
    {
        const UserSession session {QStringLiteral("user-1"), QStringLiteral("ann@example.com"),
            QStringLiteral("old-access"), QStringLiteral("old-refresh"), m_clock.now().addSecs(secondsLeft)};
        m_keychain->set(auth, QStringLiteral("session"), JsonCoding::compact(QJsonDocument(session.toJson())));
        return session;
    }

    // Reads the keychain directly, past the manager. No entry gives nullopt, so comparing it with
    // manager.session() works when signed out as well.
    std::optional<UserSession> stored() const
    {
        if (!m_keychain->contains(auth, QStringLiteral("session")))
            return std::nullopt;
        return UserSession::fromJson(
            QJsonDocument::fromJson(m_keychain->value(auth, QStringLiteral("session"))).object());
    }

    // Runs the main queue while the worker needs it.
    template <typename T> T await(const Task<T>& task)
    {
        // Waiting in task.wait() straight away would block the thread that runs the queue, and a
        // worker waiting for the queue would never finish. The queue is therefore run until the
        // task is done.
        if (!m_queue.runUntil([&] { return task.isFinished(); }))
            throw std::runtime_error("the task did not finish");
        // The task has finished, so this returns its result or rethrows its exception here, which
        // lets tests catch a BackendError.
        return task.wait();
    }

    // Members are destroyed from the bottom up, so the queue, clock and HTTP client declared first
    // outlast the manager that uses them.
    ManualMainQueue m_queue;
    ManualClock m_clock;
    CurlHttpClient m_http;
    std::unique_ptr<BackendTestServer> m_server;
    std::unique_ptr<FakeKeychain> m_keychain;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<AccountManager> m_manager;
    // Calls of the manager's change callback since init().
    int m_changes = 0;
    QString m_challenge;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;
};

// Needs no GUI, so the tests run without a display. The moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAccountManager)
#include "TestAccountManager.moc"
