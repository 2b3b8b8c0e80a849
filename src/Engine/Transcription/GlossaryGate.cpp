/*
 * Narrows the recognizer's vocabulary prompt to the custom words heard so far in the current
 * recording. listen() numbers the recording, empties the heard list and wraps the booster's
 * listening; the wrapper then passes each changed term list to heard(), which merges it and primes
 * the recognizer again. The number, the heard list and the recognizer share one mutex, and a
 * report from an older listening is dropped by its number. The boosting itself is passed on to the
 * wrapped booster.
 */
#include "Engine/Transcription/GlossaryGate.h"

#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/TranscriptStyler.h"

#include <QSet>

// Tells the gate what the booster's listening heard whenever that grew.
class GlossaryGate::Gated final : public TranscriptBooster::Listening
{
public:
    Gated(std::weak_ptr<GlossaryGate> gate, std::uint64_t number, std::unique_ptr<Listening> listening)
        : m_gate(std::move(gate))
        , m_number(number)
        , m_listening(std::move(listening))
    {
    }

    void feed(std::span<const float> samples) override
    {
        m_listening->feed(samples);
        tellGate();
    }

    // Does not report by itself: terms gained from these words reach the gate with the next feed
    // or finish.
    void heardWords(std::span<const TokenTiming> tokens, size_t settled) override
    {
        m_listening->heardWords(tokens, settled);
    }

    void finish() override
    {
        m_listening->finish();
        tellGate();
    }

    QStringList heardTerms() const override { return m_listening->heardTerms(); }

    // boostHeard unwraps with this, so that the booster gets back the listening it made.
    Listening& booster() { return *m_listening; }

private:
    void tellGate()
    {
        const QStringList terms = m_listening->heardTerms();
        // A feed that changed nothing ends here, without taking the gate's mutex.
        if (terms == m_told)
            return;
        m_told = terms;
        // Once the gate is gone this gives null, and the listening works on without reporting.
        if (const std::shared_ptr<GlossaryGate> gate = m_gate.lock())
            gate->heard(m_number, terms);
    }

    const std::weak_ptr<GlossaryGate> m_gate;
    const std::uint64_t m_number;
    const std::unique_ptr<Listening> m_listening;
    QStringList m_told;
};

GlossaryGate::GlossaryGate(CustomVocabularyStore& store, std::shared_ptr<TranscriptBooster> booster)
    : m_store(store)
    , m_booster(std::move(booster))
{
}

// An absent `heard` keeps every word, an empty list keeps none. The match ignores blanks around
// the spelling, but the prompt gets it untrimmed: " Qt " matches a heard "Qt" and goes in as " Qt
// ".
QStringList GlossaryGate::promptWords(const QList<CustomWord>& words, const std::optional<QStringList>& heard)
{
    QStringList spellings;
    for (const CustomWord& word : words) {
        // The booster spots a word by its trimmed spelling.
        if (!heard || heard->contains(word.canonical.trimmed()))
            spellings << word.canonical;
    }
    return spellings;
}

void GlossaryGate::prime(
    SpeechRecognizer& recognizer, CustomVocabularyStore& store, const std::optional<QStringList>& heard)
{
    const QList<CustomWord> words = store.snapshot();
    QStringList customWords;
    // Aliases and unheard words are kept too; only the prompt is narrowed by `heard`.
    for (const CustomWord& word : words)
        customWords << word.canonical << word.aliases;
    recognizer.setVocabularyPrompt(promptWords(words, heard));
    TranscriptStyler::setKeptWords(customWords);
}

void GlossaryGate::useRecognizer(std::shared_ptr<SpeechRecognizer> recognizer)
{
    // Only stores the recognizer: the next change of the heard words, or a call to prime(), sets
    // its prompt.
    const std::lock_guard lock(m_mutex);
    m_recognizer = std::move(recognizer);
}

void GlossaryGate::prime(SpeechRecognizer& recognizer)
{
    const std::lock_guard lock(m_mutex);
    prime(recognizer, m_store, m_heard);
}

void GlossaryGate::prewarm()
{
    m_booster->prewarm();
}

QString GlossaryGate::boost(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    const AudioSamples& samples, const std::vector<ConfidenceWord>& words)
{
    return m_booster->boost(transcript, tokenTimings, samples, words);
}

std::unique_ptr<TranscriptBooster::Listening> GlossaryGate::listen()
{
    std::uint64_t number = 0;
    {
        // The booster may wait for the last recording's boost: meanwhile nothing of this one is heard.
        const std::lock_guard lock(m_mutex);
        // A new number turns away late reports: with 4 current, one from listening 3 is ignored.
        number = ++m_listening;
        m_heard = QStringList {};
        primeLoaded();
    }
    // Called with the mutex free, since a wait here would otherwise hold up prime() and heard().
    std::unique_ptr<Listening> listening = m_booster->listen();
    const std::lock_guard lock(m_mutex);
    // If another listen() has raised the number meanwhile, the heard list belongs to that
    // recording and must stay.
    if (!listening && number == m_listening) {
        m_heard.reset();
        primeLoaded();
    }
    if (!listening)
        return nullptr;
    return std::make_unique<Gated>(weak_from_this(), number, std::move(listening));
}

QString GlossaryGate::boostHeard(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    const AudioSamples& samples, const std::vector<ConfidenceWord>& words, Listening& listening)
{
    // A listening that is not one of the gate's wrappers is passed on as it is.
    auto* gated = dynamic_cast<Gated*>(&listening);
    return m_booster->boostHeard(transcript, tokenTimings, samples, words, gated ? gated->booster() : listening);
}

void GlossaryGate::heard(std::uint64_t listening, const QStringList& terms)
{
    const std::lock_guard lock(m_mutex);
    if (listening != m_listening || !m_heard)
        return;
    // The list only grows, so its size tells whether to prime again: [A, B] with [B, C] goes from
    // 2 to 3 and primes, with [A] it stays at 2.
    const qsizetype before = m_heard->size();
    for (const QString& term : terms) {
        if (!m_heard->contains(term))
            m_heard->append(term);
    }
    if (m_heard->size() != before)
        primeLoaded();
}

void GlossaryGate::primeLoaded()
{
    if (m_recognizer)
        prime(*m_recognizer, m_store, m_heard);
}
