#pragma once

#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Engine/Transcription/BundledModels.h"
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/SecondEarTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Fakes/FakeAudioCapture.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/SpeechEngineRouter.h"

#include <QElapsedTimer>

#include <memory>

struct BuiltTranscriber
{
    std::unique_ptr<ParakeetTranscriber> transcriber;
    // From the seeding of the engine's cache to the primary model's load, in seconds.
    double launchToReady = 0;
};

// Built as the application's own constructor builds it, from a cache seeded as at launch; the
// booster's model loaded first, as it is by a user's second dictation.
inline BuiltTranscriber applicationTranscriber(
    SpeechEngine& engine, CustomVocabularyStore& store, UserDefaults& defaults, TaskScope& tasks)
{
    const RuntimeSettings settings = RuntimeSettings::fromEnvironment();
    auto booster = std::make_unique<VocabularyBooster>(store, tasks, VocabularyBooster::engineLoader(engine));
    booster->warmUpFully();
    QElapsedTimer timer;
    timer.start();
    BundledModels::seedCacheIfNeeded();
    BuiltTranscriber built;
    built.transcriber = std::make_unique<ParakeetTranscriber>(engine, store, tasks, std::move(booster),
        std::make_unique<SecondEarTranscriber>(engine, defaults, tasks, SecondEarTranscriber::defaultFolder(),
            SecondEarTranscriber::defaultBuildVersion(), settings),
        settings);
    built.transcriber->warmUpPrimary();
    built.launchToReady = double(timer.nsecsElapsed()) / 1e9;
    return built;
}

// The dictation path as the application wires it: a bench microphone into the recorder, whose
// listener is the transcriber built as above.
struct DictationRig
{
    explicit DictationRig(const QString& defaultsPath)
        : defaults(defaultsPath)
        , store(defaults)
        , devices(withMicrophone(capture), defaults)
        , recorder(capture, devices, mainQueue, Clock::system())
        , built(applicationTranscriber(engine, store, defaults, tasks))
        , transcriber(*built.transcriber)
    {
        recorder.setListener(transcriber.recordingListener());
    }

    static FakeAudioCapture& withMicrophone(FakeAudioCapture& capture)
    {
        const AudioDeviceInfo microphone {QStringLiteral("bench.microphone"), QStringLiteral("Bench Microphone"), 1};
        capture.devices = {microphone};
        capture.defaultDevice = microphone;
        return capture;
    }

    UserDefaults defaults;
    CustomVocabularyStore store;
    SpeechEngineRouter engine;
    TaskScope tasks;
    FakeAudioCapture capture;
    AudioInputDevices devices;
    ManualMainQueue mainQueue;
    AudioRecorder recorder;
    const BuiltTranscriber built;
    ParakeetTranscriber& transcriber;
};
