#pragma once

#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Coordinator/DictationCoordinator.h"
#include "Engine/Personalization/ActiveTargetInspector.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Engine/Vocabulary/CustomTermPreserver.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/TextShortcutStore.h"
#include "Fakes/FakeAccessibility.h"
#include "Fakes/FakeAudioCapture.h"
#include "Fakes/FakeTextFormatter.h"
#include "Fakes/FakeTextInserter.h"
#include "Fakes/FakeTranscriber.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QStringList>

#include <mutex>

// A coordinator over the real recorder, stores and inspector, with fakes at the engine and
// platform seams and a main queue that the test runs by hand.
struct CoordinatorFixture
{
    explicit CoordinatorFixture(const QString& defaultsPath)
        : defaults(defaultsPath)
    {
        capture.devices = {{QStringLiteral("virtmic"), QStringLiteral("Microphone"), 1}};
        capture.defaultDevice = capture.devices.first();
        workspace.setFrontmost(
            ApplicationInfo {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 42});
        coordinator.onStateChange = [this](DictationState state, DictationDestination) { note(stateName(state)); };
        coordinator.onFailure
            = [this](DictationFailure failure) { note(QStringLiteral("failure %1").arg(int(failure))); };
        coordinator.onEmptyResult = [this] { note(QStringLiteral("empty")); };
        coordinator.onPasteFailed = [this](const QString& text) { note(QStringLiteral("paste failed: ") + text); };
        coordinator.onFinished = [this](const QString& text, const std::optional<TargetContext>& target, double) {
            note(QStringLiteral("finished: ") + text);
            finishedTarget = target;
        };
        coordinator.onTranscript = [this](const QString& text, const std::optional<TargetContext>&) {
            note(QStringLiteral("bubble: ") + text);
        };
        coordinator.onDayTranscript = [this](const QString& text, DayVoiceTarget target) {
            note(QStringLiteral("day %1: ").arg(int(target)) + text);
        };
        inserter.onInsert = [this](const QString& text) { note(QStringLiteral("insert: ") + text); };
    }
    // As the composition root does: the tasks end before the services they use.
    ~CoordinatorFixture() { tasks.shutdown(); }

    static QString stateName(DictationState state)
    {
        static const char* names[] = {"idle", "recording", "warmingUp", "transcribing", "formatting", "inserting"};
        return QString::fromLatin1(names[int(state)]);
    }

    void note(const QString& event)
    {
        std::lock_guard lock(mutex);
        events << event;
    }
    QStringList takeEvents()
    {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }

    // Starts a dictation and feeds `samples` samples once its own stream is open.
    bool record(DictationDestination destination, std::size_t samples)
    {
        const qsizetype starts = capture.startedDevices().size();
        coordinator.start(destination);
        if (!main.runUntil([&] { return capture.startedDevices().size() > starts && capture.isOpen(); }))
            return false;
        return capture.deliver(std::vector<float>(samples, 0.25f));
    }
    bool runUntilIdle()
    {
        return main.runUntil([this] { return coordinator.state() == DictationState::idle; });
    }
    // A whole dictation to the end of its pipeline.
    bool dictate(DictationDestination destination = DictationDestination::insert(), std::size_t samples = 8000)
    {
        if (!record(destination, samples))
            return false;
        coordinator.stop();
        return runUntilIdle();
    }

    ManualMainQueue main;
    ManualClock clock;
    TaskScope tasks;
    UserDefaults defaults;
    FakeAudioCapture capture;
    AudioInputDevices devices {capture, defaults};
    // The tail runs in real time: these tests wait for states, never for time.
    AudioRecorder recorder {capture, devices, main, Clock::system()};
    FakeTranscriber transcriber;
    FakeTextFormatter formatter;
    FakeTextInserter inserter;
    CustomVocabularyStore vocabulary {defaults};
    CustomTermPreserver preserver {vocabulary};
    PersonalizationStore personalization {defaults, [](const QString&) { return false; }};
    TextShortcutStore shortcuts {defaults};
    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    ActiveTargetInspector inspector {main, workspace, accessibility};
    DictationCoordinator coordinator {recorder, transcriber, formatter, inserter, preserver, personalization, shortcuts,
        inspector, defaults, main, tasks, clock};
    std::optional<TargetContext> finishedTarget;

private:
    std::mutex mutex;
    QStringList events;
};
