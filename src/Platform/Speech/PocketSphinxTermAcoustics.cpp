#include "Platform/Speech/PocketSphinxTermAcoustics.h"

#include "Platform/AudioDevice/Pcm16.h"
#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Speech/LetterToSound.h"
#include "Platform/Speech/PocketSphinxDecoder.h"
#include "Platform/Speech/PocketSphinxUtterance.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cmath>

#include <feat.h>
#include <jsgf.h>
#include <pocketsphinx.h>

namespace {

// The phones of the CMU model; a token id is a phone's place here, and the word-boundary token
// comes after the last.
const std::array<const char*, 40> kCmuPhones {"AA", "AE", "AH", "AO", "AW", "AY", "B", "CH", "D", "DH", "EH", "ER",
    "EY", "F", "G", "HH", "IH", "IY", "JH", "K", "L", "M", "N", "NG", "OW", "OY", "P", "R", "S", "SH", "T", "TH", "UH",
    "UW", "V", "W", "Y", "Z", "ZH", "SIL"};

// PocketSphinx keeps acoustic scores shifted right by this many bits (SENSCR_SHIFT) in its
// grammar searches, so a path score is in units of 2^10 log-base steps.
constexpr int kScoreShift = 10;

// "Mir-Vane" → "mir-vane"; the dictionary's own spelling of a word.
QByteArray dictionaryKey(const QString& word)
{
    QString key;
    for (const QChar c : word.toLower()) {
        if (Text::isLetterOrNumber(c.unicode()) || c == QLatin1Char('\'') || c == QLatin1Char('-'))
            key += c;
    }
    return key.toUtf8();
}

QStringList wordsOf(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::vector<int16> pcmOf(std::span<const float> samples)
{
    std::vector<int16> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), pcm16Of);
    return pcm;
}

// About 0.5 s of audio: a spotting hands the decoder its audio in pieces of this size.
constexpr size_t kSpottingChunkSamples = 8000;

} // namespace

struct PocketSphinxTermAcoustics::Decoder
{
    explicit Decoder(ps_decoder_t* ps)
        : decoder(ps)
        , sliceNormalization(ps_get_feat(ps)->cmn)
    {
    }

    ps_decoder_t* ps() const { return decoder.ps(); }

    // ps_set_jsgf_string never frees the grammar it parses, so every call would leak it.
    bool setGrammar(const char* name, const QByteArray& jsgfText)
    {
        jsgf_t* grammar = jsgf_parse_string(jsgfText.constData(), nullptr);
        if (!grammar)
            return false;
        fsg_model_t* fsg = nullptr;
        if (jsgf_rule_t* rule = jsgf_get_public_rule(grammar))
            fsg = jsgf_build_fsg(grammar, rule, ps_get_logmath(ps()), cmd_ln_float32_r(ps_get_config(ps()), "-lw"));
        const bool set = fsg && ps_set_fsg(ps(), name, fsg) >= 0;
        if (fsg)
            fsg_model_free(fsg);
        jsgf_grammar_free(grammar);
        return set;
    }

    std::optional<QStringList> phonesOf(const QByteArray& key) const
    {
        char* found = ps_lookup_word(ps(), key.constData());
        if (!found)
            return std::nullopt;
        const QStringList phones = QString::fromLatin1(found).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        free(found);
        return phones;
    }

    bool add(const AddedWord& word)
    {
        return ps_add_word(ps(), word.key.constData(), word.phones.constData(), TRUE) >= 0;
    }

    bool run(std::span<const int16> pcm)
    {
        // NOTE: audio handed over in pieces switches the decoder's normalization from the whole
        // utterance to the running mean for good; an alignment switches it back.
        ps_get_feat(ps())->cmn = sliceNormalization;
        if (ps_start_stream(ps()) < 0 || ps_start_utt(ps()) < 0)
            return false;
        // The whole slice at once: its features are normalized over the slice itself.
        const bool processed = pcm.empty() || ps_process_raw(ps(), pcm.data(), pcm.size(), FALSE, TRUE) >= 0;
        return ps_end_utt(ps()) >= 0 && processed;
    }

    // NOTE: mutable for its claim: even a look-up holds the decoder alone.
    mutable PocketSphinxDecoder decoder;
    const cmn_type_t sliceNormalization;
};

std::shared_ptr<PocketSphinxTermAcoustics> PocketSphinxTermAcoustics::load(const QString& modelFolder)
{
    return std::shared_ptr<PocketSphinxTermAcoustics>(
        new PocketSphinxTermAcoustics(modelFolder, loadDecoder(modelFolder)));
}

std::unique_ptr<PocketSphinxTermAcoustics::Decoder> PocketSphinxTermAcoustics::loadDecoder(const QString& modelFolder)
{
    const QString acoustic = modelFolder + QStringLiteral("/en-us");
    const QString dictionary = modelFolder + QStringLiteral("/cmudict-en-us.dict");
    if (!QFileInfo(acoustic).isDir() || !QFileInfo(dictionary).isFile())
        throw SpeechEngineError(QStringLiteral("no usable speech model in “%1”").arg(modelFolder));
    const QByteArray arguments[] = {"-hmm", QFile::encodeName(acoustic), "-dict", QFile::encodeName(dictionary),
        "-logfn", "/dev/null", "-remove_silence", "no",
        // No word costs more than another: a reading of two words and one of a single word
        // compete on the audio alone.
        "-wip", "1.0"};
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), FALSE);
    if (!config)
        throw SpeechEngineError(QStringLiteral("the speech engine refused the alignment settings"));
    ps_decoder_t* ps = ps_init(config);
    cmd_ln_free_r(config);
    if (!ps)
        throw SpeechEngineError(QStringLiteral("couldn't load the speech model in “%1”").arg(modelFolder));
    return std::make_unique<Decoder>(ps);
}

PocketSphinxTermAcoustics::PocketSphinxTermAcoustics(QString modelFolder, std::unique_ptr<Decoder> decoder)
    : m_modelFolder(std::move(modelFolder))
    , m_decoder(std::move(decoder))
{
}

PocketSphinxTermAcoustics::~PocketSphinxTermAcoustics() = default;

int PocketSphinxTermAcoustics::tokenVocabularySize() const
{
    return int(kCmuPhones.size()) + 1;
}

std::vector<int> PocketSphinxTermAcoustics::encode(const QString& text, bool withWordBoundaries) const
{
    const PocketSphinxDecoder::Claim claim = m_decoder->decoder.claim();
    std::vector<int> ids;
    for (const QString& word : wordsOf(text)) {
        const std::optional<QStringList> phones = m_decoder->phonesOf(dictionaryKey(word));
        if (!phones)
            return {};
        if (withWordBoundaries)
            ids.push_back(int(kCmuPhones.size()));
        for (const QString& phone : *phones) {
            const QByteArray name = phone.toLatin1();
            const auto found = std::find_if(
                kCmuPhones.begin(), kCmuPhones.end(), [&name](const char* known) { return name == known; });
            if (found != kCmuPhones.end())
                ids.push_back(int(found - kCmuPhones.begin()));
        }
    }
    return ids;
}

void PocketSphinxTermAcoustics::addTerm(const QString& text, const QStringList& aliases)
{
    std::vector<AddedWord> added;
    const auto keep = [&] {
        const std::lock_guard lock(m_alignerMutex);
        if (m_aligner) {
            const PocketSphinxDecoder::Claim claim = m_aligner->decoder.claim();
            for (const AddedWord& word : added)
                m_aligner->add(word);
        }
        m_addedWords.insert(m_addedWords.end(), added.begin(), added.end());
    };
    try {
        const PocketSphinxDecoder::Claim claim = m_decoder->decoder.claim();
        addTerm(*m_decoder, text, aliases, added);
    } catch (const SpeechEngineError&) {
        // The words before the one without a pronunciation were added.
        keep();
        throw;
    }
    keep();
}

void PocketSphinxTermAcoustics::addTerm(
    Decoder& decoder, const QString& text, const QStringList& aliases, std::vector<AddedWord>& added)
{
    const QStringList words = wordsOf(text);
    for (const QString& word : words) {
        const QByteArray key = dictionaryKey(word);
        if (key.isEmpty() || decoder.phonesOf(key))
            continue;
        // A one-word term missing from the dictionary is said the way an alias made of known
        // words is said ("mir vane" for "Mirvane"); failing that, letter-to-sound gives it one.
        QStringList phones;
        if (words.size() == 1) {
            for (const QString& alias : aliases) {
                QStringList aliasPhones;
                bool known = !wordsOf(alias).isEmpty();
                for (const QString& aliasWord : wordsOf(alias)) {
                    const std::optional<QStringList> found = decoder.phonesOf(dictionaryKey(aliasWord));
                    if (!found) {
                        known = false;
                        break;
                    }
                    aliasPhones += *found;
                }
                if (known) {
                    phones = aliasPhones;
                    break;
                }
            }
        }
        if (phones.isEmpty())
            phones = LetterToSound::phones(word);
        const AddedWord addedWord {key, phones.join(QLatin1Char(' ')).toLatin1()};
        if (phones.isEmpty() || !decoder.add(addedWord))
            throw SpeechEngineError(
                QStringLiteral("no pronunciation for a custom word of %1 characters").arg(word.size()));
        added.push_back(addedWord);
    }
}

PocketSphinxTermAcoustics::Decoder& PocketSphinxTermAcoustics::aligner()
{
    const std::lock_guard lock(m_alignerMutex);
    if (!m_aligner) {
        std::unique_ptr<Decoder> aligner = loadDecoder(m_modelFolder);
        for (const AddedWord& word : m_addedWords)
            aligner->add(word);
        m_aligner = std::move(aligner);
        mlog(QStringLiteral("custom-words aligner loaded a second decoder for alignments while spotting."));
    }
    return *m_aligner;
}

// A keyphrase search over audio fed in pieces. Its features are normalized as the audio
// arrives, from the model's own mean, so that what was spotted before does not count.
class PocketSphinxTermAcoustics::Spotting final : public KeyphraseSpotting
{
public:
    Spotting(Decoder& decoder, PocketSphinxDecoder::Claim claim, const QStringList& terms, float minimumScore)
        : m_terms(terms)
    {
        if (terms.isEmpty())
            return;
        QTemporaryFile keyphrases;
        if (!keyphrases.open())
            throw SpeechEngineError(QStringLiteral("couldn't write the keyphrase list"));
        for (const QString& term : terms) {
            QByteArrayList keys;
            for (const QString& word : wordsOf(term))
                keys.append(dictionaryKey(word));
            m_phrases.append(keys.join(' '));
            keyphrases.write(m_phrases.back() + " /1e" + QByteArray::number(int(std::lround(minimumScore))) + "/\n");
        }
        keyphrases.flush();
        m_utterance.emplace(decoder.decoder, std::move(claim), kSpottingChunkSamples,
            QStringLiteral("the keyphrase search"), [&keyphrases](ps_decoder_t* ps) {
                if (ps_set_kws(ps, "spot", QFile::encodeName(keyphrases.fileName()).constData()) < 0
                    || ps_set_search(ps, "spot") < 0)
                    throw SpeechEngineError(QStringLiteral("the speech engine refused the keyphrase list"));
            });
        m_frameRate = decoder.decoder.frameRate();
    }

    void feed(std::span<const float> samples) override
    {
        if (isOpen())
            m_utterance->feed(samples);
    }

    std::vector<KeyphraseSpot> finish() override
    {
        std::vector<KeyphraseSpot> spots;
        if (!isOpen())
            return spots;
        m_utterance->endUtterance();
        spots = heard();
        m_utterance.reset();
        return spots;
    }

    std::vector<KeyphraseSpot> spotsSoFar() const override
    {
        return isOpen() ? heard() : std::vector<KeyphraseSpot> {};
    }

private:
    bool isOpen() const { return m_utterance.has_value(); }

    std::vector<KeyphraseSpot> heard() const
    {
        std::vector<KeyphraseSpot> spots;
        for (ps_seg_t* segment = ps_seg_iter(m_utterance->ps()); segment; segment = ps_seg_next(segment)) {
            // The keyphrase search writes its phrases with a trailing space.
            const qsizetype index = m_phrases.indexOf(QByteArray(ps_seg_word(segment)).trimmed());
            if (index < 0)
                continue;
            int startFrame = 0;
            int endFrame = 0;
            ps_seg_frames(segment, &startFrame, &endFrame);
            spots.push_back(
                KeyphraseSpot {m_terms[index], double(startFrame) / m_frameRate, double(endFrame + 1) / m_frameRate});
        }
        return spots;
    }

    QStringList m_terms;
    QList<QByteArray> m_phrases;
    int m_frameRate = 100;
    // Absent without terms, and once finished.
    std::optional<PocketSphinxUtterance> m_utterance;
};

std::unique_ptr<KeyphraseSpotting> PocketSphinxTermAcoustics::startSpotting(
    const QStringList& terms, float minimumScore)
{
    // Alignments made while the spotting runs need the second decoder: loading it now, as the
    // recording begins, keeps the load out of the alignments the dictation waits for.
    aligner();
    std::optional<PocketSphinxDecoder::Claim> claim = m_decoder->decoder.tryClaim();
    if (!claim)
        return nullptr;
    return std::make_unique<Spotting>(*m_decoder, std::move(*claim), terms, minimumScore);
}

std::vector<KeyphraseSpot> PocketSphinxTermAcoustics::spot(
    std::span<const float> samples, const QStringList& terms, float minimumScore)
{
    Spotting spotting(*m_decoder, m_decoder->decoder.claim(), terms, minimumScore);
    spotting.feed(samples);
    return spotting.finish();
}

std::optional<AlignmentKey> PocketSphinxTermAcoustics::alignmentKey(
    size_t sampleCount, double start, double end, const QString& words) const
{
    const double duration = double(sampleCount) / kSpeechSampleRate;
    const auto first = size_t(std::clamp(start, 0.0, duration) * kSpeechSampleRate);
    const auto last = size_t(std::clamp(end, 0.0, duration) * kSpeechSampleRate);
    if (last <= first)
        return std::nullopt;
    QByteArrayList keys;
    for (const QString& word : wordsOf(words))
        keys.append(dictionaryKey(word));
    if (keys.isEmpty())
        return std::nullopt;
    return AlignmentKey {first, last, keys.join(' ')};
}

std::optional<float> PocketSphinxTermAcoustics::alignmentScore(
    std::span<const float> samples, double start, double end, const QString& words)
{
    const std::optional<AlignmentKey> key = alignmentKey(samples.size(), start, end, words);
    if (!key)
        return std::nullopt;
    const QByteArray grammar = "#JSGF V1.0;\ngrammar align;\npublic <utterance> = " + key->path + ";\n";
    const std::vector<int16> pcm = pcmOf(samples.subspan(key->firstSample, key->endSample - key->firstSample));

    Decoder* decoder = m_decoder.get();
    std::optional<PocketSphinxDecoder::Claim> claim = decoder->decoder.tryClaim();
    if (!claim) {
        decoder = &aligner();
        claim.emplace(decoder->decoder.claim());
    }
    ps_decoder_t* ps = decoder->ps();
    for (const QByteArray& wordKey : key->path.split(' ')) {
        if (!decoder->phonesOf(wordKey))
            return std::nullopt;
    }
    if (!decoder->setGrammar("align", grammar) || ps_set_search(ps, "align") < 0)
        return std::nullopt;
    if (!decoder->run(pcm))
        return std::nullopt;
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(ps, &score);
    const int frames = ps_get_n_frames(ps);
    // A search that ran out of audio before the last word reports a partial path.
    if (!hypothesis || key->path != hypothesis || frames <= 0)
        return std::nullopt;
    const double naturalLog = logmath_log_to_ln(ps_get_logmath(ps), score) * double(1 << kScoreShift);
    return float(naturalLog / frames) * kCalibrationScale;
}
