#pragma once

#include "Engine/AudioSamples.h"
#include "Engine/RecordingListener.h"
#include "Engine/Transcription/TranscriptBooster.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Speech/SpeechEngine.h"

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

// Decodes a recording while it is made, so that only its last moments are left when it ends:
// the lead-in of silence first, then every block as it arrives. The recognizer's stream and the
// booster's listening each have a queue of their own, so that neither waits for the other (their
// sum stays within about one core); the listening also gets the words the stream has settled,
// and every half second those it hears for now.
// A kept recording is finished as soon as it ends, stream and listening at once; a discarded one
// is dropped at once, its queued blocks skipped, and so is a finished one nobody took once the
// next recording begins.
class LiveTranscription final : public RecordingListener
{
public:
    // What the live decode of a recording gave.
    struct Heard
    {
        Recognition recognition;
        // The booster's listening, finished; null when the booster did not listen.
        std::shared_ptr<TranscriptBooster::Listening> listening;
    };

    // `beforeDecode` runs on the stream's queue right before each stream opens and right before
    // it finishes. `leadInSamples` of silence go before every recording.
    LiveTranscription(
        std::shared_ptr<TranscriptBooster> booster, std::function<void()> beforeDecode, size_t leadInSamples);
    ~LiveTranscription() override;
    LiveTranscription(const LiveTranscription&) = delete;
    LiveTranscription& operator=(const LiveTranscription&) = delete;

    // The recognizer for the recordings that begin from now on; until one is given, a
    // recording is not decoded live.
    void useRecognizer(std::shared_ptr<SpeechRecognizer> recognizer);

    // The live decode of `samples` when they are exactly the recording that last ended, kept,
    // and its decode did not fail; absent otherwise (the caller decodes them whole). Each
    // decode is handed out once. Blocks until its remainder is done.
    std::optional<Heard> take(const AudioSamples& samples);
    // Returns once every feed, finish and drop queued so far has run.
    void settle();

    void recordingBegan() override;
    void recordingHeard(std::span<const float> samples) override;
    void recordingEnded(bool kept) override;

private:
    struct Session;

    void openStream(Session& session);
    void openListening(Session& session);
    void feedStream(const std::shared_ptr<Session>& session, std::span<const float> samples);
    // Hands the listening the words heard so far when more were settled, and the tentative ones
    // every so often.
    void handOnWords(const std::shared_ptr<Session>& session, size_t samplesFed);
    static void feedListening(Session& session, std::span<const float> samples);
    void finish(const std::shared_ptr<Session>& session);
    void dropListening(const std::shared_ptr<Session>& session);

    std::shared_ptr<TranscriptBooster> m_booster;
    std::function<void()> m_beforeDecode;
    size_t m_leadInSamples;

    std::mutex m_mutex;
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    // The recording being made, or the last one, kept and not yet taken.
    std::shared_ptr<Session> m_session;

    // NOTE: declared last, the stream's queue after the listening's, so that their jobs are done
    // before anything they use is destroyed (a stream job may queue a listening job).
    SerialQueue m_listeningQueue {QStringLiteral("mirvane.live-listening")};
    SerialQueue m_streamQueue {QStringLiteral("mirvane.live-transcription")};
};
