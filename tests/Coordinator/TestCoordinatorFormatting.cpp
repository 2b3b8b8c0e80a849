#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Backend/AccountManager.h"
#include "Backend/BackendConfig.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Coordinator/DictationCoordinator.h"
#include "Engine/Formatting/CloudFormatter.h"
#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Formatting/SwitchableFormatter.h"
#include "Engine/Personalization/ActiveTargetInspector.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Engine/Vocabulary/CustomTermPreserver.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/TextShortcutStore.h"
#include "Fakes/FakeAccessibility.h"
#include "Fakes/FakeAudioCapture.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/FakeLanguageModelRuntime.h"
#include "Fakes/FakeTextInserter.h"
#include "Fakes/FakeTranscriber.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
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
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
    {
        capture.devices = {{QStringLiteral("virtmic"), QStringLiteral("Microphone"), 1}};
        capture.defaultDevice = capture.devices.first();
        workspace.setFrontmost(
            ApplicationInfo {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 42});
        MergeSettings settings;
        settings.merge = merge ? QStringLiteral("1") : QStringLiteral("0");
        formatter = std::make_unique<SwitchableFormatter>(cloud, account, &vocabulary,
            MergeRefiner::Dependencies {runtime, runtime.downloader, runtime.tokenizers, &defaults, settings, clock,
                main, [this](double) { return CurrentTask::sleep(clock, 3600.0); }},
            defaults, main);
        coordinator = std::make_unique<DictationCoordinator>(recorder, transcriber, *formatter, inserter, preserver,
            personalization, shortcuts, inspector, defaults, main, tasks, clock);
        runtime.script.answer = [](const QString&) { return QStringLiteral("Call me on Wednesday."); };
    }
    ~Fixture()
    {
        tasks.shutdown();
        coordinator.reset();
        formatter.reset();
    }

    bool dictate(const QString& transcript)
    {
        transcriber.result.text = transcript;
        const qsizetype starts = capture.startedDevices().size();
        coordinator->start(DictationDestination::insert());
        if (!main.runUntil([&] { return capture.startedDevices().size() > starts && capture.isOpen(); }))
            return false;
        if (!capture.deliver(std::vector<float>(8000, 0.25f)))
            return false;
        coordinator->stop();
        return main.runUntil([this] { return coordinator->state() == DictationState::idle; });
    }

    QTemporaryDir dir;
    ManualMainQueue main;
    ManualClock clock;
    TaskScope tasks;
    UserDefaults defaults;
    FakeAudioCapture capture;
    AudioInputDevices devices {capture, defaults};
    // The tail runs in real time: these tests wait for states, never for time.
    AudioRecorder recorder {capture, devices, main, Clock::system()};
    FakeTranscriber transcriber;
    FakeTextInserter inserter;
    CustomVocabularyStore vocabulary {defaults};
    CustomTermPreserver preserver {vocabulary};
    PersonalizationStore personalization {defaults, [](const QString&) { return false; }};
    TextShortcutStore shortcuts {defaults};
    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    ActiveTargetInspector inspector {main, workspace, accessibility};
    FakeKeychain keychain;
    CurlHttpClient http;
    BackendConfig backend {QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("key"), {}};
    AccountManager account {
        std::make_shared<SupabaseAccountBackend>(backend, http, clock), keychain, main, tasks, clock};
    CloudFormatter cloud {account, backend, http, defaults, clock};
    FakeLanguageModelRuntime runtime {&clock};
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
        QCOMPARE(f.inserter.inserted(), QStringList {expected});
        QCOMPARE(f.runtime.loads(), 0);
    }

    void mergeOnRepairsTheDictation()
    {
        Fixture f(true);
        f.formatter->merge().load();
        QVERIFY(f.dictate(spoken));
        QCOMPARE(f.inserter.inserted(), QStringList {QStringLiteral("Call me on Wednesday.")});
        QCOMPARE(f.runtime.passes(), 1);
    }

    void mergeOnWithAFailingModelDeliversTheRuleCleanup()
    {
        Fixture f(true);
        f.formatter->merge().load();
        f.runtime.script.streamError = QStringLiteral("GPU hang");
        QVERIFY(f.dictate(spoken));
        const QString expected = DeterministicFormatter::clean(spoken, FormattingStyle::standard(), {}, false);
        QCOMPARE(f.inserter.inserted(), QStringList {expected});
    }
};

QTEST_GUILESS_MAIN(TestCoordinatorFormatting)
#include "TestCoordinatorFormatting.moc"
