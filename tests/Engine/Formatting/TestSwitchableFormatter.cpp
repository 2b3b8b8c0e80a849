#include "Backend/AccountManager.h"
#include "Backend/BackendConfig.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Engine/Formatting/CloudFormatter.h"
#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Formatting/SwitchableFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/FakeLanguageModelRuntime.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/CurlHttpClient.h"
#include "support/Gate.h"
#include "support/Reach.h"
#include "support/TestHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds a correction that the rules alone do not resolve, so a result of "Call me on Wednesday."
// can only come from the scripted model.
const QString spoken = QStringLiteral("call me on tuesday no wait call me on wednesday");

// The switch with its real rule-based cleanup and refiner over the scripted model, a cloud
// formatter against a server on 127.0.0.1, and an account signed in or out.
struct Fixture
{
    // Members are initialised in the order of their declaration, so dir has to stay above
    // defaults, whose file lies in it.
    Fixture(bool merge, DictationMode mode = DictationMode::onDevice, bool signedIn = false, bool withVocabulary = true)
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
    {
        if (signedIn) {
            // The session is stored before the account manager is built over the keychain. It
            // expires 3600 seconds after the manual clock's present time, so it is still valid
            // unless a test moves the clock that far.
            const UserSession session {QStringLiteral("user-1"), std::nullopt, QStringLiteral("access-1"),
                QStringLiteral("refresh-1"), clock.now().addSecs(3600)};
            keychain.set(QStringLiteral("app.mirvane.auth"), QStringLiteral("session"),
                JsonCoding::compact(QJsonDocument(session.toJson())));
        }
        const BackendConfig config {server.baseUrl(), QStringLiteral("key"), server.baseUrl()};
        account = std::make_unique<AccountManager>(
            std::make_shared<SupabaseAccountBackend>(config, http, clock), keychain, main, tasks, clock);
        cloud = std::make_unique<CloudFormatter>(*account, config, http, defaults, clock);
        vocabulary = std::make_unique<CustomVocabularyStore>(defaults);
        MergeSettings settings;
        // A fixed setting given as text; the release test at the end leaves it unset so that the
        // stored default decides instead.
        settings.merge = merge ? QStringLiteral("1") : QStringLiteral("0");
        settings.idleUnloadSeconds = QStringLiteral("0");
        formatter = std::make_unique<SwitchableFormatter>(*cloud, *account, withVocabulary ? vocabulary.get() : nullptr,
            MergeRefiner::Dependencies {
                runtime, runtime.downloader, runtime.tokenizers, &defaults, settings, clock, main, {}},
            defaults, main, mode);
        // The same answer for any prompt; what the model was asked has to be checked through
        // runtime.calls().
        runtime.script.answer = [](const QString&) { return QStringLiteral("Call me on Wednesday."); };
    }
    ~Fixture()
    {
        // Tasks started by format() use the formatter through this, so the scope is shut down
        // before the formatter is destroyed.
        tasks.shutdown();
        formatter.reset();
    }

    QString format(const QString& text, const QStringList& hints = {})
    {
        // The text and hints are captured by value because they are used on another thread.
        // Waiting at once would block the thread that serves the main queue, and work posted there
        // by the formatter would never run; wait() is therefore called only after the task has
        // finished.
        Task<QString> task = Task<QString>::start(
            tasks, [this, text, hints] { return formatter->format(text, hints, FormattingStyle::standard()); });
        main.runUntil([&] { return task.isFinished(); });
        return task.wait();
    }

    static QString cleaned(const QString& text, const QStringList& addresses = {})
    {
        // Expected texts come from the real rules, so these tests check the routing and do not
        // break when a cleanup rule changes. The last argument is false here and true for text
        // that came from the cloud.
        return DeterministicFormatter::clean(text, FormattingStyle::standard(), addresses, false);
    }

    QTemporaryDir dir;
    ManualClock clock;
    ManualMainQueue main;
    TaskScope tasks;
    UserDefaults defaults;
    FakeKeychain keychain;
    CurlHttpClient http;
    TestHttpServer server {[](const TestHttpServer::Request&) {
        TestHttpServer::Response response;
        response.body = R"({"text":"Hello   there.\n\n- one"})";
        return response;
    }};
    FakeLanguageModelRuntime runtime {&clock};
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<CloudFormatter> cloud;
    std::unique_ptr<CustomVocabularyStore> vocabulary;
    std::unique_ptr<SwitchableFormatter> formatter;
    LogCapture log;
};

} // namespace

class TestSwitchableFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedAddressesAreCustomWordsWithAnAt()
    {
        Fixture f(false);
        // Emptied first, so that the expected list depends only on the words added below.
        for (const CustomWord& word : f.vocabulary->snapshot())
            f.vocabulary->remove(word.id);
        f.vocabulary->add(CustomWord::make(QStringLiteral("ann@example.com")));
        f.vocabulary->add(CustomWord::make(QStringLiteral("Kubernetes"), {QStringLiteral("bob@example.com")}));
        f.vocabulary->add(CustomWord::make(QStringLiteral("@handle")));
        f.vocabulary->add(CustomWord::make(QStringLiteral("ann@example.com")));
        // The order and the duplicate are kept, and "@handle" counts although it is no full
        // address. The address given as second argument to "Kubernetes" does not count: only the
        // word itself is looked at.
        QCOMPARE(f.formatter->savedAddresses(), (QStringList {"ann@example.com", "@handle", "ann@example.com"}));

        // Without a vocabulary store, a null pointer here, the list is simply empty.
        Fixture without(false, DictationMode::onDevice, false, false);
        QVERIFY(without.formatter->savedAddresses().isEmpty());
    }

    void onDeviceIsTheRuleCleanupWithoutMergeWhenOff_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hints");
        QTest::newRow("plain") << QStringLiteral("um so send it to ann at example dot com") << QStringList();
        QTest::newRow("hints change nothing")
            << QStringLiteral("um so send it to ann at example dot com") << QStringList {"ann", "example"};
        QTest::newRow("a correction stays as spoken") << spoken << QStringList();
    }
    void onDeviceIsTheRuleCleanupWithoutMergeWhenOff()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, hints);
        Fixture f(false);
        // The hints are not part of the expected value, so the rows with and without them must
        // give the same text.
        QCOMPARE(f.format(text, hints), Fixture::cleaned(text, f.formatter->savedAddresses()));
        QCOMPARE(f.runtime.loads(), 0);
    }

    void mergeRepairsTheCleanedText()
    {
        Fixture f(true);
        // Loaded up front: a model that is not ready is skipped, as the next test shows.
        f.formatter->merge().load();
        QCOMPARE(f.format(spoken), QStringLiteral("Call me on Wednesday."));
        // The model must be given the text after the rule cleanup, not the words as spoken.
        QCOMPARE(f.runtime.calls().last().messages.first().content, Fixture::cleaned(spoken));
    }

    void mergeNotReadyPassesTheCleanedTextAtOnce()
    {
        Fixture f(true);
        Gate gate;
        // Holds back a model load, so the model cannot become ready while format() runs.
        f.runtime.script.loadGate = &gate;
        QCOMPARE(f.format(spoken), Fixture::cleaned(spoken));
        // Opened before the fixture goes, so that a load still held at the gate can go on.
        gate.open();
    }

    void fastMode_data()
    {
        QTest::addColumn<QJsonValue>("formattingEnabled");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // "raw", "device" or "cloud"
        QTest::addColumn<QString>("logLine");
        QTest::newRow("formatting switched off") << QJsonValue(false) << true << 200 << "raw" << QString();
        // Only the JSON boolean false switches formatting off; the text "false" does not.
        QTest::newRow("switch stored as text counts as on")
            << QJsonValue(QStringLiteral("false")) << true << 200 << "cloud" << QString();
        // Undefined stands for a setting that was never written; fastMode() then leaves the key
        // out of the defaults.
        QTest::newRow("signed out")
            << QJsonValue(QJsonValue::Undefined) << false << 200 << "device"
            << QStringLiteral("mirvane: ☁️ Fast Mode is set but user is signed out — using on-device "
                              "cleanup.");
        QTest::newRow("cloud answer tidied, no merge")
            << QJsonValue(QJsonValue::Undefined) << true << 200 << "cloud" << QString();
        QTest::newRow("cloud failure") << QJsonValue(QJsonValue::Undefined) << true << 502 << "device"
                                       << QStringLiteral(
                                              "mirvane: ☁️ cloud formatting failed (HTTP 502) — falling "
                                              "back to on-device cleanup.");
    }
    void fastMode()
    {
        QFETCH(QJsonValue, formattingEnabled);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QString, expected);
        QFETCH(QString, logLine);
        // Merge is on and the model is loaded below, so the device path ends in the scripted
        // sentence whatever was said, and a model pass on the raw or cloud path would show in the
        // count.
        Fixture f(true, DictationMode::fast, signedIn);
        if (!formattingEnabled.isUndefined())
            f.defaults.setJson(FormattingSettingsKeys::formattingEnabled, formattingEnabled);
        f.server.setHandler([status](const TestHttpServer::Request&) {
            TestHttpServer::Response response;
            response.status = status;
            // The failing answer is not JSON either; the expected log line names the HTTP status
            // as the reason.
            response.body = status == 200 ? QByteArray(R"({"text":"Hello   there.\n\n- one"})") : QByteArray("oops");
            return response;
        });
        f.formatter->merge().load();
        const QString text = QStringLiteral("hello there no one");
        const QString result = f.format(text);
        if (expected == QLatin1String("raw"))
            QCOMPARE(result, text);
        else if (expected == QLatin1String("cloud"))
            QCOMPARE(result,
                DeterministicFormatter::clean(
                    QStringLiteral("Hello   there.\n\n- one"), FormattingStyle::standard(), {}, true));
        else
            QCOMPARE(result, QStringLiteral("Call me on Wednesday."));
        // Raw and cloud results must not have gone through the model, even though it is ready.
        if (expected != QLatin1String("device"))
            QCOMPARE(f.runtime.passes(), 0);
        if (!logLine.isEmpty())
            QVERIFY2(f.log.contains(logLine), qPrintable(f.log.lines().join(QLatin1Char('\n'))));
    }

    void hooksReachTheRefiner()
    {
        Fixture f(true);
        // Neither a warm-up with false nor a ramp without a model may start a load; only the
        // warm-up with true does.
        f.formatter->warmForDictation(false);
        f.formatter->rampForMerge();
        QCOMPARE(f.runtime.loads(), 0);
        f.formatter->warmForDictation(true);
        // The load runs in the background, so the test polls for the model instead of expecting it
        // at once.
        QVERIFY(reach([&] { return f.formatter->merge().hasModel(); }));
        f.formatter->merge().load();

        // In fast mode the same hooks load nothing, although merge is switched on.
        Fixture fast(true, DictationMode::fast);
        fast.formatter->warmForDictation(true);
        fast.formatter->rampForMerge();
        QCOMPARE(fast.runtime.loads(), 0);
    }

    void releaseRunsEvenWithTheRepairSwitchedOff()
    {
        Fixture f(false);
        f.defaults.setBoolean(FormattingSettingsKeys::mergeEnabled, true);
        // Neither "1" nor "0" is set here, so the formatter follows mergeEnabled in the defaults,
        // which this test changes while the model is loaded.
        MergeSettings fromSetting;
        SwitchableFormatter formatter(*f.cloud, *f.account, nullptr,
            MergeRefiner::Dependencies {
                f.runtime, f.runtime.downloader, f.runtime.tokenizers, &f.defaults, fromSetting, f.clock, f.main, {}},
            f.defaults, f.main);
        formatter.merge().load();
        QVERIFY(formatter.merge().hasModel());
        f.defaults.setBoolean(FormattingSettingsKeys::mergeEnabled, false);
        formatter.releaseModels();
        // The release is completed on the main queue, so the model is gone only after the queue
        // has been served.
        f.main.runPending();
        QVERIFY(!formatter.merge().hasModel());
        QVERIFY(f.log.contains(QStringLiteral("mirvane: 💤 merge model released — feature switched off")));
    }
};

QTEST_GUILESS_MAIN(TestSwitchableFormatter)
#include "TestSwitchableFormatter.moc"
