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
#include "Fakes/FakeTextInserter.h"
#include "Fakes/FakeTranscriber.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"

// What a dictation coordinator works with: the real recorder, stores and inspector, fakes at the
// engine and platform seams, and a main queue that the test runs by hand. The formatter and the
// coordinator are the user's; its owner shuts the tasks down before the coordinator goes.
struct CoordinatorServices
{
    explicit CoordinatorServices(const QString& defaultsPath)
        : defaults(defaultsPath)
    {
        capture.devices = {{QStringLiteral("virtmic"), QStringLiteral("Microphone"), 1}};
        capture.defaultDevice = capture.devices.first();
        workspace.setFrontmost(
            ApplicationInfo {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 42});
    }
    ~CoordinatorServices() { tasks.shutdown(); }

    // Starts a dictation and feeds `samples` samples once its own stream is open.
    bool record(DictationCoordinator& coordinator, DictationDestination destination, std::size_t samples)
    {
        const qsizetype starts = capture.startedDevices().size();
        coordinator.start(destination);
        if (!main.runUntil([&] { return capture.startedDevices().size() > starts && capture.isOpen(); }))
            return false;
        return capture.deliver(std::vector<float>(samples, 0.25f));
    }
    bool runUntilIdle(const DictationCoordinator& coordinator)
    {
        return main.runUntil([&] { return coordinator.state() == DictationState::idle; });
    }
    // A whole dictation to the end of its pipeline.
    bool dictate(DictationCoordinator& coordinator, DictationDestination destination, std::size_t samples)
    {
        if (!record(coordinator, destination, samples))
            return false;
        coordinator.stop();
        return runUntilIdle(coordinator);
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
    FakeTextInserter inserter;
    CustomVocabularyStore vocabulary {defaults};
    CustomTermPreserver preserver {vocabulary};
    PersonalizationStore personalization {defaults, [](const QString&) { return false; }};
    TextShortcutStore shortcuts {defaults};
    FakeWorkspace workspace;
    FakeAccessibility accessibility;
    ActiveTargetInspector inspector {main, workspace, accessibility};
};
