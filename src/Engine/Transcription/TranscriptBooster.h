#pragma once

#include "Engine/AudioSamples.h"
#include "Engine/Transcription/ConfidenceWord.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

// The custom-word booster as the Parakeet pass uses it: a second look at the audio that puts
// the user's custom words where the transcript misheard them.
class TranscriptBooster
{
public:
    virtual ~TranscriptBooster() = default;

    // Starts the booster's model load when the user has custom words; returns at once.
    virtual void prewarm() = 0;
    // The transcript with the accepted replacements, or the transcript itself. Never fails.
    // `samples` are what the decode ran on, lead-in included.
    virtual QString boost(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const AudioSamples& samples, const std::vector<ConfidenceWord>& words)
        = 0;

    // The booster's look at a recording while it is made, for `boostHeard`.
    class Listening
    {
    public:
        virtual ~Listening() = default;
        // The next samples, lead-in first. Never fails: a failure leaves the boost to look at the
        // whole recording.
        virtual void feed(std::span<const float> samples) = 0;
        // The words the recognizer has heard so far, all of them each time, after the samples
        // they were heard in: the first `settled` for good (RecognitionStream::heardSoFar), the
        // rest as it hears them for now (RecognitionStream::heardTentatively). Never fails.
        virtual void heardWords(std::span<const TokenTiming> tokens, size_t settled)
        {
            (void)tokens;
            (void)settled;
        }
        // After the last feed. Never fails.
        virtual void finish() = 0;
        // The custom words' terms spotted so far (after the finish, in the whole recording). None
        // by default.
        virtual QStringList heardTerms() const { return {}; }
    };

    // Starts a listening when the booster has something to look for; null otherwise (and by
    // default). Off the main thread; may wait for a boost still running.
    virtual std::unique_ptr<Listening> listen() { return nullptr; }
    // `boost` of the recording a finished `listening` heard, reusing what it found. By default
    // the plain boost.
    virtual QString boostHeard(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const AudioSamples& samples, const std::vector<ConfidenceWord>& words, Listening&)
    {
        return boost(transcript, tokenTimings, samples, words);
    }
};
