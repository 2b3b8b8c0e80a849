#pragma once

#include "Engine/Transcription/TranscriptBooster.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class CustomVocabularyStore;
class SpeechRecognizer;
struct CustomWord;

// Primes the recognizer only with the custom words that the booster's keyword spotting has heard
// in the recording so far: a glossary of words the audio does not hold pushes them into unrelated
// speech. It stands in front of the booster and hands every boost on; its listenings tell it what
// they heard after every feed, and a word once heard primes the rest of that recording's decodes.
// A recording the booster does not listen to is primed with every custom word, since nothing is
// known of it.
class GlossaryGate final : public TranscriptBooster, public std::enable_shared_from_this<GlossaryGate>
{
public:
    // Made with std::make_shared: its listenings hold it weakly.
    GlossaryGate(CustomVocabularyStore& store, std::shared_ptr<TranscriptBooster> booster);
    Q_DISABLE_COPY(GlossaryGate)

    // The spellings of the custom words (oldest first) whose term is among `heard`; all of them
    // when nothing could be heard (absent).
    static QStringList promptWords(const QList<CustomWord>& words, const std::optional<QStringList>& heard);
    // Sets the recognizer's glossary to `heard`'s words, and has the styling leave every custom
    // word as the engine spells it.
    static void prime(SpeechRecognizer& recognizer, CustomVocabularyStore& store,
        const std::optional<QStringList>& heard = std::nullopt);

    // The recognizer that what the listenings hear goes to from now on.
    void useRecognizer(std::shared_ptr<SpeechRecognizer> recognizer);
    // Primes `recognizer` for the latest recording listened to.
    void prime(SpeechRecognizer& recognizer);

    void prewarm() override;
    QString boost(const QString& transcript, const std::vector<TokenTiming>& tokenTimings, const AudioSamples& samples,
        const std::vector<ConfidenceWord>& words) override;
    // The booster's listening, which from now on decides the glossary.
    std::unique_ptr<Listening> listen() override;
    QString boostHeard(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
        const AudioSamples& samples, const std::vector<ConfidenceWord>& words, Listening& listening) override;

private:
    class Gated;

    // From the listening numbered `listening`: what it has heard so far.
    void heard(std::uint64_t listening, const QStringList& terms);
    // NOTE: with `m_mutex` held, so that primes from the stream's and the listening's threads
    // land in the order of what they knew.
    void primeLoaded();

    CustomVocabularyStore& m_store;
    const std::shared_ptr<TranscriptBooster> m_booster;

    std::mutex m_mutex;
    std::shared_ptr<SpeechRecognizer> m_recognizer;
    // The number of the latest listening.
    std::uint64_t m_listening = 0;
    // Of the latest listening; absent when the latest recording was not listened to.
    std::optional<QStringList> m_heard;
};
