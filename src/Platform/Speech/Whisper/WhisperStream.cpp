/*
 * Adapts a Whisper utterance decoder to the general utterance stream. The stream is handed the cut
 * rules and a nested decoder, which passes the work to the recognizer and converts its transcripts
 * and words to the stream's own types, and back again when a result or timing is built.
 */
#include "Platform/Speech/Whisper/WhisperStream.h"

#include "Platform/Speech/Whisper/WhisperRecognizer.h"
#include "Platform/Speech/Whisper/WhisperUtteranceDecoder.h"

WhisperStream::WhisperStream(WhisperUtteranceDecoder& recognizer, const QString& language)
    : m_decoder(recognizer, language)
    , m_stream(m_decoder,
          UtteranceStream::Rules {UtteranceBreaks::Lengths {kShortestSamples, kLongestSamples}, kPieceSamples,
              kGuessPauseSamples, QStringLiteral("Whisper")})
{
}

// The recognizer is kept by reference, so it must outlive this object; the language is copied.
WhisperStream::Decoder::Decoder(WhisperUtteranceDecoder& recognizer, const QString& language)
    : m_recognizer(recognizer)
    , m_language(language)
{
    // An unknown language fails here, not in the first utterance's decode.
    m_recognizer.startSequence(language);
}

UtteranceTranscript WhisperStream::Decoder::transcribe(
    std::span<const float> samples, std::span<const int> previousText)
{
    const WhisperTranscript decoded = m_recognizer.transcribe(samples, m_language, previousText);
    UtteranceTranscript transcript {decoded.textTokens, decoded.probabilities, {}};
    // The last field of each word stays empty; recognition() and appendTimings() don't read it.
    for (const WhisperWord& word : decoded.words)
        transcript.words.push_back(UtteranceWord {word.text, word.tokens, word.start, word.end, word.probability, {}});
    return transcript;
}

void WhisperStream::Decoder::releaseMemory()
{
    m_recognizer.releaseMemory();
}

Recognition WhisperStream::Decoder::recognition(const UtteranceTranscript& transcript) const
{
    // Undoes the conversion in transcribe(), field by field, because the recognizer builds its
    // result from its own transcript type.
    WhisperTranscript whole;
    whole.textTokens = transcript.textTokens;
    whole.probabilities = transcript.probabilities;
    for (const UtteranceWord& word : transcript.words)
        whole.words.push_back(WhisperWord {word.text, word.tokens, word.start, word.end, word.probability});
    return m_recognizer.recognition(whole);
}

void WhisperStream::Decoder::appendTimings(const UtteranceWord& word, std::vector<TokenTiming>& timings) const
{
    // Adds one timing per word, after those already in the list.
    timings.push_back(
        WhisperRecognizer::timingOf(WhisperWord {word.text, word.tokens, word.start, word.end, word.probability}));
}
