#include "Platform/Speech/Whisper/WhisperRecognizer.h"

#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Speech/Whisper/WhisperDecoding.h"
#include "Platform/Speech/Whisper/WhisperFrontEnd.h"
#include "Platform/Speech/Whisper/WhisperHallucination.h"
#include "Platform/Speech/Whisper/WhisperLoudness.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperSession.h"
#include "Platform/Speech/Whisper/WhisperStream.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"
#include "Platform/Speech/Whisper/WhisperVocabularyPrompt.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kWhisperSamplesPerFrame = 160;

// Without heads in config.json, every head of the upper half of the decoder layers.
std::vector<std::pair<int, int>> whisperAlignmentHeadsOf(const WhisperModel& model)
{
    if (!model.alignmentHeads().empty())
        return model.alignmentHeads();
    std::vector<std::pair<int, int>> heads;
    const WhisperDimensions& dimensions = model.dimensions();
    for (int layer = dimensions.textLayers / 2; layer < dimensions.textLayers; ++layer) {
        for (int head = 0; head < dimensions.textHeads; ++head)
            heads.emplace_back(layer, head);
    }
    return heads;
}

// Whole frames of exact zeros before the first sound: digital silence, such as the transcriber's
// lead-in, which no microphone makes.
size_t whisperLeadingZeroSamples(std::span<const float> samples)
{
    const auto sound = std::find_if(samples.begin(), samples.end(), [](float sample) { return sample != 0.0f; });
    const auto zeros = size_t(sound - samples.begin());
    return zeros / kWhisperSamplesPerFrame * kWhisperSamplesPerFrame;
}

// Moves the words and windows of a transcript of audio that began `samples` later.
void whisperDelay(WhisperTranscript& transcript, size_t samples)
{
    const double seconds = double(samples) / kSpeechSampleRate;
    for (WhisperWord& word : transcript.words) {
        word.start += seconds;
        word.end += seconds;
    }
    for (WhisperWindowVerdict& window : transcript.windows)
        window.seek += int(samples / kWhisperSamplesPerFrame);
}

} // namespace

WhisperRecognizer::WhisperRecognizer(std::shared_ptr<const WhisperModel> model,
    std::shared_ptr<const WhisperTokenizer> tokenizer, WhisperDecodingOptions options)
    : m_model(std::move(model))
    , m_tokenizer(std::move(tokenizer))
    , m_options(std::move(options))
    , m_rules(m_tokenizer->vocabulary().specials(), logitRules(*m_model, *m_tokenizer))
    , m_alignmentHeads(whisperAlignmentHeadsOf(*m_model))
{
    // Its decode walks 30 s windows of 1500 encoder positions and 448 text positions.
    const WhisperDimensions& dimensions = m_model->dimensions();
    if (dimensions.audioPositions != 1500 || dimensions.textPositions != 448)
        throw SpeechEngineError(QStringLiteral("the model of “%1” has %2 audio and %3 text positions, not 1500 and 448")
                                    .arg(m_model->folder(), QString::number(dimensions.audioPositions),
                                        QString::number(dimensions.textPositions)));
    if (m_tokenizer->vocabulary().size() != m_model->dimensions().vocabularySize)
        throw SpeechEngineError(QStringLiteral("the vocabulary of “%1” has %2 tokens, its model %3")
                                    .arg(m_model->folder(), QString::number(m_tokenizer->vocabulary().size()),
                                        QString::number(m_model->dimensions().vocabularySize)));
    // Every buffer of the decodes is sized here, once, and reused by each of them.
    m_session = std::make_unique<WhisperSession>(m_model, std::max({1, m_options.beamSize, m_options.bestOf}));
}

WhisperRecognizer::~WhisperRecognizer() = default;

WhisperLogitRules::Settings WhisperRecognizer::logitRules(const WhisperModel& model, const WhisperTokenizer& tokenizer)
{
    WhisperLogitRules::Settings settings;
    settings.suppress = model.suppressIds();
    // The steering tokens are never text, whatever config.json lists.
    const WhisperVocabulary& vocabulary = tokenizer.vocabulary();
    const WhisperSpecialTokens& specials = vocabulary.specials();
    settings.suppress.insert(settings.suppress.end(),
        {specials.startOfTranscript, specials.transcribe, specials.startOfPrevious, specials.noSpeech});
    for (const char* steering : {"<|translate|>", "<|startoflm|>"}) {
        if (const auto id = vocabulary.id(QString::fromLatin1(steering)))
            settings.suppress.push_back(*id);
    }
    settings.suppressAtBegin = model.suppressIdsBegin();
    // A folder without the lists still keeps a decode from opening on a blank or ending at once.
    if (settings.suppressAtBegin.empty()) {
        settings.suppressAtBegin = tokenizer.encode(QStringLiteral(" "));
        settings.suppressAtBegin.push_back(specials.endOfText);
    }
    return settings;
}

std::vector<int> WhisperRecognizer::startSequence(const QString& language) const
{
    const WhisperVocabulary& vocabulary = m_tokenizer->vocabulary();
    const WhisperSpecialTokens& specials = vocabulary.specials();
    if (!vocabulary.isMultilingual()) {
        if (language != QLatin1String("en"))
            throw SpeechEngineError(
                QStringLiteral("the English-only speech model does not know the language “%1”").arg(language));
        return {specials.startOfTranscript};
    }
    const auto languageToken = language.size() == 2 ? vocabulary.languageToken(language) : std::nullopt;
    if (!languageToken)
        throw SpeechEngineError(QStringLiteral("the speech model does not know the language “%1”").arg(language));
    return {specials.startOfTranscript, *languageToken, specials.transcribe};
}

void WhisperRecognizer::setVocabularyPrompt(const QStringList& terms)
{
    {
        std::lock_guard lock(m_promptMutex);
        if (terms == m_promptTerms)
            return;
    }
    std::vector<int> prompt = WhisperVocabularyPrompt::tokens(terms, *m_tokenizer, WhisperDecoding::maxPromptTokens);
    std::lock_guard lock(m_promptMutex);
    m_promptTerms = terms;
    m_vocabularyPrompt = std::move(prompt);
}

std::vector<int> WhisperRecognizer::vocabularyPrompt() const
{
    std::lock_guard lock(m_promptMutex);
    return m_vocabularyPrompt;
}

WhisperTranscript WhisperRecognizer::transcribe(
    std::span<const float> samples, const QString& language, std::span<const int> previousText)
{
    const std::vector<int> start = startSequence(language);
    // Whisper hears speech worse behind digital silence than from the window's start: it is left
    // out, and the words are still timed from the first sample given.
    const size_t zeros = whisperLeadingZeroSamples(samples);
    samples = samples.subspan(zeros);
    if (whisperLoudestLevelDb(samples) < m_options.silenceLevelDb)
        return {};
    std::lock_guard lock(m_mutex);
    // The glossary in full, then as much of the newest text before as the prompt still holds: the
    // text right before the audio primes it most.
    std::vector<int> prompt = vocabularyPrompt();
    const size_t room = size_t(std::max(0, WhisperDecoding::maxPromptTokens - int(prompt.size())));
    const std::span<const int> recent = previousText.last(std::min(previousText.size(), room));
    prompt.insert(prompt.end(), recent.begin(), recent.end());
    WhisperDecoding decoding(*m_session, *m_tokenizer, m_rules, start, m_options);
    const int frames = int(samples.size() / kWhisperSamplesPerFrame);
    const int melBins = m_model->dimensions().melBins;
    // Made at the first window that needs it: a dictation of one window never does.
    std::optional<WhisperRecordingMel> recording;
    WhisperTranscript transcript = decoding.transcribe(
        frames,
        [&](int seek, int count, int positions) {
            // A lone window (a dictation) keeps the padding of silence, which serves short dictations
            // best; the windows of a longer decode are cut from the features of the whole recording, as
            // the reference decoders cut them.
            if (seek == 0 && frames <= kWhisperWindowFrames) {
                m_session->encode(
                    whisperLogMel(samples.first(size_t(count) * kWhisperSamplesPerFrame), melBins), positions);
                return;
            }
            if (!recording)
                recording.emplace(samples, melBins);
            m_session->encode(recording->window(seek, count), positions);
        },
        m_alignmentHeads, prompt);
    if (!transcript.textTokens.empty()) {
        const QString text = m_tokenizer->text(transcript.textTokens);
        if (WhisperHallucination::isMadeUp(text, m_tokenizer->text(prompt))) {
            const double speech = WhisperHallucination::speechSeconds(samples);
            if (speech < WhisperHallucination::kLittleSpeechSeconds) {
                mlog(QStringLiteral("🔇 Whisper: “%1” on %2 s of speech energy is no speech")
                         .arg(text.trimmed())
                         .arg(speech, 0, 'f', 2));
                transcript.textTokens.clear();
                transcript.probabilities.clear();
                transcript.words.clear();
            }
        }
    }
    whisperDelay(transcript, zeros);
    return transcript;
}

std::unique_ptr<RecognitionStream> WhisperRecognizer::startStream(const QString& language)
{
    return std::make_unique<WhisperStream>(*this, language);
}

Recognition WhisperRecognizer::decode(std::span<const float> samples, const QString& language)
{
    const WhisperTranscript transcript = transcribe(samples, language);
    releaseMemory();
    return recognition(transcript);
}

void WhisperRecognizer::releaseMemory()
{
    std::lock_guard lock(m_mutex);
    m_session->releaseMemory();
}

Recognition WhisperRecognizer::recognition(const WhisperTranscript& transcript) const
{
    Recognition recognition;
    recognition.text = m_tokenizer->text(transcript.textTokens).trimmed();
    double sum = 0.0;
    for (const float probability : transcript.probabilities)
        sum += double(probability);
    recognition.confidence
        = transcript.probabilities.empty() ? 0.0f : float(sum / double(transcript.probabilities.size()));
    std::vector<TokenTiming> timings;
    timings.reserve(transcript.words.size());
    for (const WhisperWord& word : transcript.words)
        timings.push_back(timingOf(word));
    recognition.tokenTimings = std::move(timings);
    return recognition;
}

TokenTiming WhisperRecognizer::timingOf(const WhisperWord& word)
{
    // A word without a leading space goes on the word before it ("ill" "-disposed").
    return TokenTiming {word.text, word.tokens.empty() ? -1 : word.tokens.front(), word.start, word.end,
        std::clamp(word.probability, 0.0f, 1.0f)};
}
