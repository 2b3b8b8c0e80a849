#pragma once

#include "Audio/AudioRecorder.h"
#include "Engine/DayVoiceTarget.h"
#include "Engine/DictationDestination.h"
#include "Engine/DictationFailure.h"
#include "Engine/DictationState.h"
#include "Engine/InsertionOutcome.h"
#include "Engine/Personalization/TargetContext.h"
#include "Engine/SpeechModelState.h"
#include "Engine/TextInserter.h"
#include "Platform/Foundation/Task.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class ActiveTargetInspector;
class Clock;
class CustomTermPreserver;
class MainQueue;
class PersonalizationStore;
class TaskScope;
class TextFormatter;
class TextShortcutStore;
class Transcriber;
class UserDefaults;

// The state machine of dictation: one dictation at a time, from the microphone through
// transcription, target and style, text shortcuts, custom-word protection and formatting to the
// delivery into the focused field, the notes bubble or the day planner.
//
// NOTE: main thread only. The operations return at once; the slow work runs on workers, which
// come back to the main thread for every state change, every check of the dictation number
// and every callback. A newer dictation number (after cancel() or a too-short stop) makes every
// result of an older one be dropped.
class DictationCoordinator
{
public:
    using Destination = DictationDestination;

    // The shortest recording that is transcribed: 0.3 s at 16 kHz.
    static constexpr qsizetype kMinimumSamples = 4800;
    // The recorder keeps capturing this long after the stop request.
    static constexpr double kTailSeconds = 0.25;

    DictationCoordinator(AudioRecorder& recorder, Transcriber& transcriber, TextFormatter& formatter,
        TextInserter& inserter, CustomTermPreserver& preserver, PersonalizationStore& personalization,
        TextShortcutStore& shortcuts, ActiveTargetInspector& inspector, UserDefaults& defaults, MainQueue& mainQueue,
        TaskScope& tasks, Clock& clock);
    ~DictationCoordinator();
    DictationCoordinator(const DictationCoordinator&) = delete;
    DictationCoordinator& operator=(const DictationCoordinator&) = delete;

    DictationState state() const { return m_state; }
    SpeechModelState speechModelState() const { return m_speechModelState; }
    // Of the current or last dictation.
    Destination destination() const { return m_destination; }

    // Called on the main thread; absent callbacks are skipped.
    std::function<void(DictationState, Destination)> onStateChange;
    std::function<void(DictationFailure)> onFailure;
    std::function<void(SpeechModelState)> onSpeechModelStateChange;
    // The final text was not pasted (or not shown arriving); the receiver offers it for
    // copying. The outcome is absent when the paste could not be sent at all.
    std::function<void(const QString&, std::optional<InsertionOutcome>)> onPasteFailed;
    std::function<void()> onEmptyResult;
    // The microphone went away while recording: what it heard is transcribed (or, too short,
    // the dictation ends with microphoneUnavailable).
    std::function<void()> onMicrophoneLost;
    // Delivery of a bubble dictation.
    std::function<void(const QString&, const std::optional<TargetContext>&)> onTranscript;
    std::function<void(const QString&, DayVoiceTarget)> onDayTranscript;
    // Every successful dictation, before delivery: final text, target, audio seconds.
    std::function<void(const QString&, const std::optional<TargetContext>&, double)> onFinished;

    // Ignored unless idle.
    void start(Destination destination);
    // Ignored unless recording, and unless `owner` (when given) is of the destination's kind.
    void stop(std::optional<Destination> owner = std::nullopt);
    // Abandons the dictation in any state but idle; its result is dropped.
    void cancel();
    void prewarm();
    void releaseModels();

private:
    struct Shared;
    struct Run;

    static void runPipeline(const std::shared_ptr<Shared>& shared, const Run& run);
    // Any failure the pipeline's own steps do not catch ends the dictation as a failure.
    static void runGuardedPipeline(const std::shared_ptr<Shared>& shared, const Run& run);
    static void reportFailure(const std::shared_ptr<Shared>& shared, qint64 session, const QString& description);

    void setState(DictationState state);
    void inputLost(AudioRecorder::Tag tag);
    // Ends a recording too short to transcribe.
    void dropRecording();
    void setSpeechModelState(SpeechModelState state);
    // Also the look at the focused field that the paste may fall back on.
    void dropContextTask();
    bool siteMatching(Destination destination) const;

    std::shared_ptr<Shared> m_shared;
    DictationState m_state = DictationState::idle;
    SpeechModelState m_speechModelState = SpeechModelState::notStarted;
    Destination m_destination = Destination::insert();
    std::stop_source m_transcribeStop;
    qint64 m_session = 0;
    AudioRecorder::Tag m_recording = 0;
    std::optional<Task<TargetContext>> m_contextTask;
    std::optional<Task<CaretReading>> m_caretReading;
};
