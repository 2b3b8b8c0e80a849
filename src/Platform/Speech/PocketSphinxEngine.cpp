#include "Platform/Speech/PocketSphinxEngine.h"

#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/FileLock.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/PocketSphinxUtterance.h"
#include "Platform/Speech/SpeechProfile.h"
#include "Platform/Speech/SpokenCoverage.h"
#include "Platform/Speech/TranscriptStyler.h"
#include "Platform/Speech/UtteranceBreaks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include <pocketsphinx.h>

namespace {

const QString kAcousticModel = QStringLiteral("en-us");
const QString kLanguageModel = QStringLiteral("en-us.lm.bin");
const QString kDictionary = QStringLiteral("cmudict-en-us.dict");

// 0.1 s: what is left to decode when the audio ends is at most this much, and the cancellation
// flag is looked at as often.
constexpr size_t kChunkSamples = 1600;

QString scientific(double value)
{
    return QString::number(value, 'e', 0);
}

// Entries of the pronunciation dictionary by base word; a word's id is the line of its first
// pronunciation.
std::unordered_map<std::string, int> readDictionaryIds(const QString& path)
{
    std::unordered_map<std::string, int> ids;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    const QByteArray bytes = file.readAll();
    ids.reserve(static_cast<size_t>(bytes.count('\n')) + 1);
    int line = 0;
    qsizetype position = 0;
    while (position < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', position);
        if (end < 0)
            end = bytes.size();
        qsizetype wordEnd = position;
        while (wordEnd < end && bytes[wordEnd] != ' ' && bytes[wordEnd] != '\t' && bytes[wordEnd] != '(')
            ++wordEnd;
        if (wordEnd > position)
            ids.try_emplace(std::string(bytes.constData() + position, static_cast<size_t>(wordEnd - position)), line);
        ++line;
        position = end + 1;
    }
    return ids;
}

// "<s>", "</s>", "<sil>" and noise words such as "[NOISE]" are not words of the transcript.
bool isFiller(const char* word)
{
    return word[0] == '<' || word[0] == '[' || word[0] == '+';
}

// "read(2)" is the second pronunciation of "read".
std::string baseWord(const char* word)
{
    std::string text(word);
    const size_t open = text.find('(');
    if (open != std::string::npos && open > 0 && text.back() == ')')
        text.erase(open);
    return text;
}

class PocketSphinxRecognizer final : public SpeechRecognizer
{
public:
    PocketSphinxRecognizer(ps_decoder_t* decoder, std::unordered_map<std::string, int> dictionaryIds)
        : m_decoder(decoder)
        , m_dictionaryIds(std::move(dictionaryIds))
    {
    }

    QString engineName() const override { return QStringLiteral("pocketsphinx"); }

    Recognition decode(std::span<const float> samples, const QString& language) override
    {
        Stream stream(*this, language);
        for (size_t offset = 0; offset < samples.size(); offset += kChunkSamples) {
            if (CurrentTask::isCancelled())
                throw CancelledError();
            stream.feed(samples.subspan(offset, std::min(kChunkSamples, samples.size() - offset)));
        }
        return stream.finish();
    }

    std::unique_ptr<RecognitionStream> startStream(const QString& language) override
    {
        return std::make_unique<Stream>(*this, language);
    }

private:
    // Holds the decoder from its start to its finish; a stream and a whole decode hand it the
    // same chunks, so they agree bit for bit.
    class Stream final : public RecognitionStream
    {
    public:
        Stream(PocketSphinxRecognizer& recognizer, const QString& language)
            : m_recognizer(recognizer)
            , m_utterance(opened(recognizer, language), kChunkSamples, QStringLiteral("the speech decoder"), {},
                  std::max(UtteranceBreaks::kPauseLeadSamples, UtteranceBreaks::kOverlapSamples))
        {
        }

        void feed(std::span<const float> samples) override
        {
            m_coverage.feed(samples);
            m_utterance.feed(
                samples, [this](std::span<const int16> chunk) { return m_breaks.next(chunk); },
                [this](const UtteranceCut& cut) { collectUtterance(cut); });
        }

        // The words of the utterances already cut off.
        std::span<const TokenTiming> heardSoFar() const override { return m_tokens; }

        // The best path of the open utterance so far.
        std::vector<TokenTiming> heardTentatively() override
        {
            // Of the settled words, collecting needs only where the last one ends.
            const size_t settled = std::min<size_t>(m_tokens.size(), 1);
            std::vector<TokenTiming> tokens(m_tokens.end() - long(settled), m_tokens.end());
            QStringList words;
            double posteriorSum = 0.0;
            m_recognizer.collect(double(m_utterance.utteranceStart()) / kSpeechSampleRate, m_wordsFrom,
                std::numeric_limits<double>::infinity(), tokens, words, posteriorSum);
            tokens.erase(tokens.begin(), tokens.begin() + long(settled));
            return tokens;
        }

        Recognition finish() override
        {
            closeUtterance();
            m_utterance.release();
            Recognition recognition;
            recognition.text = m_words.join(QLatin1Char(' '));
            // ps_get_prob gives no usable utterance confidence (it is near zero for any real
            // utterance), so the recording's confidence is its mean word posterior, scaled by the
            // share of the speech its words account for: 0 for no words.
            recognition.confidence = m_tokens.empty()
                ? 0.0f
                : float(m_posteriorSum / double(m_tokens.size()) * m_coverage.heardShare(m_tokens));
            recognition.tokenTimings = std::move(m_tokens);
            TranscriptStyler::apply(recognition);
            return recognition;
        }

    private:
        static PocketSphinxDecoder& opened(PocketSphinxRecognizer& recognizer, const QString& language)
        {
            if (language != QLatin1String("en"))
                throw SpeechEngineError(
                    QStringLiteral("the speech model does not know the language “%1”").arg(language));
            return recognizer.m_decoder;
        }

        // The utterances after a cut hear the audio before it again: a word about the cut is
        // taken from the utterance in which its middle lies on this side of the middle of what
        // both heard.
        void collectUtterance(const UtteranceCut& cut)
        {
            const double boundary
                = (double(m_utterance.processedSamples()) - double(cut.lead) / 2.0) / kSpeechSampleRate;
            collect(boundary);
            m_wordsFrom = boundary;
        }

        void collect(double until)
        {
            m_recognizer.collect(double(m_utterance.utteranceStart()) / kSpeechSampleRate, m_wordsFrom, until, m_tokens,
                m_words, m_posteriorSum);
        }

        void closeUtterance()
        {
            m_utterance.endUtterance();
            collect(std::numeric_limits<double>::infinity());
        }

        PocketSphinxRecognizer& m_recognizer;
        SpokenCoverage m_coverage;
        PocketSphinxUtterance m_utterance;
        UtteranceBreaks m_breaks;
        double m_wordsFrom = -std::numeric_limits<double>::infinity();
        std::vector<TokenTiming> m_tokens;
        QStringList m_words;
        double m_posteriorSum = 0.0;
    };

    // Adds the words of the utterance just ended whose middle lies from `from` to before `until`,
    // its times moved by `offset` seconds (where its audio began in the stream's).
    void collect(double offset, double from, double until, std::vector<TokenTiming>& tokens, QStringList& words,
        double& posteriorSum)
    {
        logmath_t* logmath = ps_get_logmath(m_decoder.ps());
        // Frames count on from the stream's earlier utterances; the sentence start marks the
        // utterance's first.
        std::optional<int> firstFrame;
        for (ps_seg_t* segment = ps_seg_iter(m_decoder.ps()); segment; segment = ps_seg_next(segment)) {
            const char* word = ps_seg_word(segment);
            int startFrame = 0;
            int endFrame = 0;
            ps_seg_frames(segment, &startFrame, &endFrame);
            if (!firstFrame)
                firstFrame = std::strcmp(word, "<s>") == 0 ? startFrame : 0;
            startFrame -= *firstFrame;
            endFrame -= *firstFrame;
            const double start = offset + double(startFrame) / m_decoder.frameRate();
            const double end = offset + double(endFrame + 1) / m_decoder.frameRate();
            const double middle = (start + end) / 2.0;
            // The two utterances about a cut can place its words a little apart: one heard within
            // the word before is that word again; one that begins inside it begins after it.
            const double previousEnd = tokens.empty() ? 0.0 : tokens.back().endTime;
            if (isFiller(word) || middle < from || middle >= until || end <= previousEnd)
                continue;
            int32 acoustic = 0;
            int32 language = 0;
            int32 backoff = 0;
            const int32 logPosterior = ps_seg_prob(segment, &acoustic, &language, &backoff);
            // Lattice posteriors come out a little above 1 now and then.
            const double posterior = std::clamp(logmath_exp(logmath, logPosterior), 0.0, 1.0);
            const std::string base = baseWord(word);
            const auto id = m_dictionaryIds.find(base);
            const QString text = QString::fromStdString(base);
            words.append(text);
            posteriorSum += posterior;
            tokens.push_back(TokenTiming {QLatin1Char(' ') + text, id == m_dictionaryIds.end() ? -1 : id->second,
                std::max(start, previousEnd), end, float(posterior)});
        }
    }

    PocketSphinxDecoder m_decoder;
    std::unordered_map<std::string, int> m_dictionaryIds;
};

SpeechProfile profileFor(const QString& modelName)
{
    const auto profile = SpeechProfile::forModel(modelName);
    if (!profile)
        throw SpeechEngineError(QStringLiteral("unknown speech model “%1”").arg(modelName));
    return *profile;
}

} // namespace

PocketSphinxEngine::PocketSphinxEngine(QString sourceFolder)
    : m_sourceFolder(std::move(sourceFolder))
{
}

QString PocketSphinxEngine::defaultSourceFolder()
{
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

QString PocketSphinxEngine::downloadModel(const QString& modelName, const QString& downloadBase)
{
    const SpeechProfile profile = profileFor(modelName);
    const QString base = downloadBase.isEmpty() ? cacheRoot() : downloadBase;
    const QString target = base + QLatin1Char('/') + profile.modelFolder;
    if (QFileInfo::exists(target))
        return target;
    if (!QDir().mkpath(base))
        throw SpeechEngineError(QStringLiteral("couldn't create the model cache “%1”").arg(base));
    const QString staging = base + QStringLiteral("/.download-") + profile.modelFolder;
    // Every thread and process copying into the cache takes its lock, so the staging folder is
    // the holder's alone, and the one that waited finds the winner's copy.
    const FileLock lock(base + QStringLiteral("/.lock"));
    if (!lock.isHeld())
        throw SpeechEngineError(
            QStringLiteral("couldn't fetch the speech model “%1”: %2").arg(modelName, lock.error()));
    if (QFileInfo::exists(target))
        return target;
    FileTree::remove(staging);
    QString error;
    if (!FileTree::copy(m_sourceFolder, staging, &error) || !QDir().rename(staging, target)) {
        FileTree::remove(staging);
        throw SpeechEngineError(QStringLiteral("couldn't fetch the speech model “%1”: %2")
                                    .arg(modelName, error.isEmpty() ? QStringLiteral("rename failed") : error));
    }
    mlog(QStringLiteral("speech engine: fetched model '%1' from %2").arg(profile.modelFolder, m_sourceFolder));
    return target;
}

std::shared_ptr<SpeechRecognizer> PocketSphinxEngine::loadRecognizer(
    const QString& modelFolder, const QString& modelName, ComputeUnits units)
{
    const SpeechProfile profile = profileFor(modelName);
    const QString acoustic = modelFolder + QLatin1Char('/') + kAcousticModel;
    const QString language = modelFolder + QLatin1Char('/') + kLanguageModel;
    const QString dictionary = modelFolder + QLatin1Char('/') + kDictionary;
    if (!QFileInfo(acoustic).isDir() || !QFileInfo(language).isFile() || !QFileInfo(dictionary).isFile())
        throw SpeechEngineError(QStringLiteral("no usable speech model in “%1”").arg(modelFolder));
    mlog(QStringLiteral("speech engine: profile '%1' for '%2'; compute units %3 accepted, decoding on the CPU")
             .arg(profile.name, modelName, toString(units)));

    const QByteArray arguments[] = {"-hmm", QFile::encodeName(acoustic), "-lm", QFile::encodeName(language), "-dict",
        QFile::encodeName(dictionary), "-logfn", "/dev/null",
        // Kept silence keeps the word times true to the audio (the transcriber's lead-in
        // included).
        "-remove_silence", "no", "-beam", scientific(profile.beam).toLatin1(), "-wbeam",
        scientific(profile.wordBeam).toLatin1(), "-pbeam", scientific(profile.phoneBeam).toLatin1(), "-fwdflat",
        profile.flatPass ? "yes" : "no", "-maxhmmpf", QByteArray::number(profile.maxActiveHmms),
        // Word posteriors come from the lattice of the best-path pass.
        "-bestpath", "yes"};
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), FALSE);
    if (!config)
        throw SpeechEngineError(QStringLiteral("the speech engine refused the profile '%1'").arg(profile.name));
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!decoder)
        throw SpeechEngineError(QStringLiteral("couldn't load the speech model in “%1”").arg(modelFolder));
    return std::make_shared<PocketSphinxRecognizer>(decoder, readDictionaryIds(dictionary));
}
