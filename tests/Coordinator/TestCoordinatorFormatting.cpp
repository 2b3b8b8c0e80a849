/*
 * Runs whole dictations through the real coordinator and the real switchable formatter over a
 * scripted model runtime, and checks which text reaches the inserter with the merge setting off,
 * on, and on with a failing model. Each test builds its own fixture, asks for the model to be
 * loaded if merging is on, adjusts the script and calls dictate(), which returns once the
 * coordinator is idle again or the wait gives up. Where the model contributes nothing, the
 * rule-based clean() result is the yardstick.
 */
#include "Backend/AccountManager.h"
#include "Backend/BackendConfig.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Coordinator/CoordinatorServices.h"
#include "Engine/Formatting/CloudFormatter.h"
#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Formatting/SwitchableFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/FakeLanguageModelRuntime.h"
#include "Platform/Http/CurlHttpClient.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString spoken = QStringLiteral("call me on tuesday no wait call me on wednesday");

// The coordinator as the application builds it, with the formatting switch over the scripted
// language model in place of a fake formatter. Keep-warm pauses last until the repair pass
// cancels them.
struct Fixture
{
    explicit Fixture(bool merge)
    {
        MergeSettings settings;
        settings.merge = merge ? QStringLiteral("1") : QStringLiteral("0");
        formatter = std::make_unique<SwitchableFormatter>(cloud, account, &services.vocabulary,
            MergeRefiner::Dependencies {runtime, runtime.downloader, runtime.tokenizers, &services.defaults, settings,
                services.clock, services.main, [this](double) { return CurrentTask::sleep(services.clock, 3600.0); }},
            services.defaults, services.main);
        // The formatter has to exist first, because the coordinator is handed *formatter; the
        // destructor takes the two down in the opposite order.
        coordinator = std::make_unique<DictationCoordinator>(services.recorder, services.transcriber, *formatter,
            services.inserter, services.preserver, services.personalization, services.shortcuts, services.inspector,
            services.defaults, services.main, services.tasks, services.clock);
        runtime.script.answer = [](const QString&) { return QStringLiteral("Call me on Wednesday."); };
    }
    ~Fixture()
    {
        // Tasks are stopped while what they may use still exists. Left to the destructor of
        // services, this would happen after the coordinator, formatter, runtime and account are
        // gone.
        services.tasks.shutdown();
        coordinator.reset();
        formatter.reset();
    }

    bool dictate(const QString& transcript)
    {
        services.transcriber.result.text = transcript;
        // 8000 samples are half a second at 16000 Hz, well above the 4800 needed for a recording
        // to be transcribed.
        return services.dictate(*coordinator, DictationDestination::insert(), 8000);
    }

    // Declared before services, whose defaults file lies in it, so the directory is removed only
    // after services is destroyed.
    QTemporaryDir dir;
    CoordinatorServices services {dir.filePath(QStringLiteral("defaults.json"))};
    FakeKeychain keychain;
    CurlHttpClient http;
    BackendConfig backend {QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("key"), {}};
    AccountManager account {std::make_shared<SupabaseAccountBackend>(backend, http, services.clock), keychain,
        services.main, services.tasks, services.clock};
    CloudFormatter cloud {account, backend, http, services.defaults, services.clock};
    FakeLanguageModelRuntime runtime {&services.clock};
    std::unique_ptr<SwitchableFormatter> formatter;
    std::unique_ptr<DictationCoordinator> coordinator;
};

} // namespace

class TestCoordinatorFormatting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergeOffDeliversTheRuleCleanup()
    {
        Fixture f(false);
        QVERIFY(f.dictate(spoken));
        const QString expected = DeterministicFormatter::clean(spoken, FormattingStyle::standard(), {}, false);
        QCOMPARE(f.services.inserter.inserted(), QStringList {expected});
        // Equal text alone would not show that the model stayed out of it; the load count does.
        QCOMPARE(f.runtime.loads(), 0);
    }

    void mergeOnRepairsTheDictation()
    {
        Fixture f(true);
        f.formatter->merge().load();
        QVERIFY(f.dictate(spoken));
        QCOMPARE(f.services.inserter.inserted(), QStringList {QStringLiteral("Call me on Wednesday.")});
        QCOMPARE(f.runtime.passes(), 1);
    }

    void mergeOnWithAFailingModelDeliversTheRuleCleanup()
    {
        Fixture f(true);
        f.formatter->merge().load();
        // Only the model's stream fails here, and the dictation still has to end in an insertion,
        // not in a failure.
        f.runtime.script.streamError = QStringLiteral("GPU hang");
        QVERIFY(f.dictate(spoken));
        const QString expected = DeterministicFormatter::clean(spoken, FormattingStyle::standard(), {}, false);
        QCOMPARE(f.services.inserter.inserted(), QStringList {expected});
    }
};

QTEST_GUILESS_MAIN(TestCoordinatorFormatting)
#include "TestCoordinatorFormatting.moc"
