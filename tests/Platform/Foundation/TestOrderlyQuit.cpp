/*
 * Quits the application while a task is held inside a service, once for a paste, once for an
 * account refresh and once for a second transcription pass. In each test a fake calls back when
 * the task has reached the point where it is held, and that callback posts the end of the event
 * loop. The main thread then leaves exec and tears everything down in a fixed order, where
 * shutting down the scope cancels and joins the task. What is checked afterwards are the objects
 * that outlive the services: task handles, the keychain and the file system.
 */
#include "Backend/AccountBackend.h"
#include "Backend/AccountManager.h"
#include "Backend/BackendError.h"
#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Engine/Transcription/SecondEarTranscriber.h"
#include "Fakes/FakeFocusAccessibility.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/FakePasteKeySender.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Fakes/FakeWorkspace.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <memory>

namespace {

constexpr qint64 appPid = 4242;

// The composition root's quit, reduced to its order: the event loop ends while a task is inside
// a service, the task scope is shut down, then the main queue is destroyed and the services last.
struct QuitOrder
{
    std::unique_ptr<TaskScope> tasks = std::make_unique<TaskScope>();
    std::unique_ptr<QtMainQueue> main = std::make_unique<QtMainQueue>();

    // From any thread: ends the event loop as the quit menu item does.
    void endEventLoop()
    {
        // The callback can come from a worker before exec has been entered. A quit made then would
        // do nothing, while a posted one waits for the loop to serve it.
        main->post([] { QCoreApplication::quit(); });
    }

    // Takes the services by value, so that they are destroyed here at a chosen point and not at
    // the end of the test.
    template <typename Services> void runThenTearDown(std::unique_ptr<Services> services)
    {
        QCoreApplication::exec();
        // Must come first: the tasks hold references into the queue and the services, and may use
        // them until they have ended.
        tasks->shutdown();
        // The services were built with the scope and, for two of them, with this queue. From here
        // on their destructors must not use the queue, while the scope still exists, though shut
        // down.
        main.reset();
        services.reset();
    }
};

// The order of the members matters: they are built from top to bottom, so the fakes exist before
// the parts that are given references to them. The inserter, which is given nearly all the others,
// comes last and is destroyed first.
struct PasteServices
{
    PasteServices(MainQueue& main, TaskScope& tasks)
        : focus(accessibility, workspace, main, Clock::system(), ledgers)
        , probe(accessibility, Clock::system(), tasks, false)
        , inserter(focus, verifier, probe, pasteboard, primarySelection, keys, main, tasks, Clock::system(), terminals)
    {
        workspace.setFrontmost(
            ApplicationInfo {QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), appPid});
    }

    FakeFocusAccessibility accessibility;
    FakeWorkspace workspace;
    FocusLedgers ledgers;
    TerminalPastes terminals;
    FakePasteboard pasteboard;
    FakePasteboard primarySelection;
    FakePasteKeySender keys;
    FocusInspector focus;
    PasteDeliveryVerifier verifier {accessibility, Clock::system()};
    CorrectionProbe probe;
    ClipboardPasteInserter inserter;
};

// A session service whose renewal tells the test it started and then waits until its task is
// cancelled.
class HeldRefreshBackend final : public AccountBackend
{
public:
    explicit HeldRefreshBackend(std::function<void()> onHeld)
        : m_onHeld(std::move(onHeld))
    {
    }

    QUrl signInURL(const std::optional<QString>&, const QString&) const override { return {}; }
    QStringList callbackStates(const QString&) const override { return {}; }
    std::optional<QString> handoffCode(const QString&) const override { return std::nullopt; }
    std::optional<UserSession> session(const QString&) const override { return std::nullopt; }
    UserSession redeemHandoff(const QString&, const std::optional<QString>&) const override
    {
        throw BackendError::notSignedIn();
    }
    // Runs on a worker. The callback comes before the wait, so the cancellation may arrive before
    // the wait has begun; a stop request stays set, and the wait then returns at once.
    UserSession refresh(const UserSession&) const override
    {
        m_onHeld();
        std::mutex mutex;
        std::condition_variable_any cancelled;
        std::unique_lock lock(mutex);
        // The predicate is constantly false, so no wake-up but the stop request can end the wait.
        // The mutex guards no data; the condition variable just needs a lock.
        cancelled.wait(lock, CurrentTask::stopToken(), [] { return false; });
        throw CancelledError();
    }
    void signOut(const UserSession&) const override { }

private:
    std::function<void()> m_onHeld;
};

struct AccountServices
{
    AccountServices(Keychain& keychain, MainQueue& main, TaskScope& tasks, std::function<void()> onHeld)
        : manager(std::make_shared<HeldRefreshBackend>(std::move(onHeld)), keychain, main, tasks, Clock::system())
    {
    }

    AccountManager manager;
};

// The transcriber is given the defaults and the engine, so it is declared after them and goes
// before them.
struct SecondEarServices
{
    SecondEarServices(TaskScope& tasks, const QString& folder)
        : defaults(folder + QStringLiteral("/defaults.json"))
        , ear(engine, defaults, tasks, folder, QStringLiteral("412"), settings())
    {
    }

    static RuntimeSettings settings()
    {
        RuntimeSettings settings;
        settings.secondEar = QStringLiteral("on");
        // Far longer than the test: the pass ends by the quit, not by its time limit.
        settings.secondEarTimeout = QStringLiteral("3600");
        return settings;
    }

    UserDefaults defaults;
    FakeSpeechEngine engine;
    SecondEarTranscriber ear;
};

// The same three words as the text handed to rescue. The middle one has the lowest score, 0.3, and
// the last two values join up from word to word: 0.4 to 0.7, 0.7 to 1.0, 1.0 to 1.4.
std::vector<ConfidenceWord> shakyWords()
{
    return {{QStringLiteral("meet"), 0.9f, 0.4, 0.7}, {QStringLiteral("pairs"), 0.3f, 0.7, 1.0},
        {QStringLiteral("today"), 0.6f, 1.0, 1.4}};
}

} // namespace

// Quitting while background work is inside a service: every task ends, nothing touches a
// destroyed object, and nothing hangs.
class TestOrderlyQuit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quitDuringAPaste()
    {
        QuitOrder root;
        auto services = std::make_unique<PasteServices>(*root.main, *root.tasks);
        services->accessibility.holdFocusReadsUntilCancelled([&root] { root.endEventLoop(); });
        // Refers to the object and not to the unique_ptr, so it stays valid when the pointer is
        // moved into runThenTearDown.
        PasteServices& paste = *services;
        const Task<InsertionOutcome> task = Task<InsertionOutcome>::start(
            *root.tasks, [&paste] { return paste.inserter.insert(QStringLiteral("hello")); });

        root.runThenTearDown(std::move(services));
        QVERIFY(task.isFinished());
    }

    void quitDuringAnAccountRefresh()
    {
        // The keychain outlives the quit, as the user's keyring does.
        FakeKeychain keychain;
        const QString service = QString::fromLatin1(AccountManager::keychainService);
        // The time is just 10 seconds ahead, which makes the session due for renewal. Without a
        // renewal the callback would never come and exec would not return.
        const UserSession due {QStringLiteral("user-1"), QStringLiteral("ann@example.com"), QStringLiteral("access"),
            QStringLiteral("refresh"), Clock::system().now().addSecs(10)};
        const QByteArray stored = JsonCoding::compact(QJsonDocument(due.toJson()));
        keychain.set(service, QStringLiteral("session"), stored);
        QuitOrder root;
        auto services
            = std::make_unique<AccountServices>(keychain, *root.main, *root.tasks, [&root] { root.endEventLoop(); });
        // Has to start the renewal in the background: the backend holds its caller until the scope
        // is shut down, which this same thread does later.
        services->manager.refreshIfNeeded();

        root.runThenTearDown(std::move(services));
        // A renewal cut short by the quit signs nobody out.
        QCOMPARE(keychain.value(service, QStringLiteral("session")), stored);
    }

    void quitDuringASecondEarPass()
    {
        QTemporaryDir folder;
        QuitOrder root;
        auto services = std::make_unique<SecondEarServices>(*root.tasks, folder.path());
        SecondEarTranscriber& ear = services->ear;
        ear.warmUpFully();
        // Set after the warm-up, so that it is the decode of the pass itself that ends the event
        // loop.
        services->engine.recognizer->onDecode = [&root] { root.endEventLoop(); };
        services->engine.recognizer->holdUntilCancelled = true;
        // Read now, because the transcriber is gone once the teardown has run.
        const QString inflight = ear.inflightPath();
        const QString text = QStringLiteral("meet pairs today");
        const Task<QString> pass = Task<QString>::start(
            *root.tasks, [&ear, text] { return ear.rescue(text, text, shakyWords(), AudioSamples(8000)); });

        root.runThenTearDown(std::move(services));
        QVERIFY(pass.isFinished());
        // A cancelled pass does not throw: it gives back the text it was handed. The result stays
        // readable through the handle after the services are destroyed.
        QCOMPARE(pass.wait(), text);
        // An orderly quit is no crash at the next launch.
        QVERIFY(!QFile::exists(inflight));
    }
};

QTEST_GUILESS_MAIN(TestOrderlyQuit)
#include "TestOrderlyQuit.moc"
