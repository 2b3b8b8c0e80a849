/*
 * Turns recorded audio into text in stages: a recognizer decodes it, a booster works the custom
 * vocabulary into the result, and a second ear may change that once more. The recognizer is loaded
 * on first use; when the Parakeet model cannot be used, a Whisper model takes its place until a
 * download lands. A recording already decoded live skips the whole decode. The state sits in
 * Shared, which background tasks hold as well, so it can outlive the transcriber. Warming up
 * beforehand is optional, because a transcription waits for the load itself.
 */
#include "Engine/Transcription/ParakeetTranscriber.h"

#include "Engine/Transcription/GlossaryGate.h"
#include "Engine/Transcription/LiveTranscription.h"
#include "Engine/Transcription/ModelLoad.h"
#include "Engine/Transcription/ModelStandIn.h"
#include "Engine/Transcription/SecondEarTranscriber.h"
#include "Engine/Transcription/TranscriptBooster.h"
#include "Engine/Transcription/TranscriptRechecker.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Transcription/WhisperLanguage.h"
#include "Engine/Transcription/WhisperModelStore.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Speech/Parakeet/ParakeetEngine.h"

#include <QElapsedTimer>
#include <QSet>

#include <atomic>

namespace {

constexpr double kLeadInSeconds = 0.4;

// The entries are all lower case, so a word must be lowercased before it is looked up here.
const QSet<QString>& hintStopwords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word : {"a", "an", "and", "are", "as", "at", "be", "been", "but", "by", "can", "could", "did",
                 "do", "does", "for", "from", "get", "go", "going", "got", "had", "has", "have", "he", "her", "him",
                 "his", "how", "i", "if", "in", "is", "it", "its", "just", "like", "me", "my", "no", "not", "now", "of",
                 "on", "one", "or", "our", "out", "said", "say", "she", "so", "some", "than", "that", "the", "their",
                 "them", "then", "there", "these", "they", "this", "to", "up", "us", "was", "we", "were", "what",
                 "when", "where", "which", "who", "why", "will", "with", "would", "yes", "you", "your"})
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

// Everything that is not a letter, mark or number comes off both ends.
QString trimmedWordEdges(const QString& text)
{
    // Working on code points keeps a letter outside the basic plane in one piece. Only the ends
    // are trimmed: "(don't!)" becomes "don't", and a text of punctuation alone becomes empty.
    const QList<uint> codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = codePoints.size();
    while (first < last && !Text::isAlphanumeric(codePoints[first]))
        ++first;
    while (last > first && !Text::isAlphanumeric(codePoints[last - 1]))
        --last;
    const QList<uint> kept = codePoints.mid(first, last - first);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// Rounds down: 1,999,999 ns counts as 1 ms.
int wholeMilliseconds(const QElapsedTimer& timer)
{
    return int(timer.nsecsElapsed() / 1000000);
}

// Writes one line: the sentence confidence alone when there are no words, else the words below the
// threshold, else the single weakest word.
void logConfidence(float sentence, const std::vector<ConfidenceWord>& words, float lowThreshold)
{
    const QString head = QStringLiteral("🎚️ sentence confidence ") + ConfidenceWord::pct(sentence);
    if (words.empty()) {
        mlog(head + QStringLiteral(" (no token timings)"));
        return;
    }
    QStringList low;
    for (const ConfidenceWord& word : words) {
        if (word.isLowConfidence())
            low.append(word.text + QLatin1Char(' ') + ConfidenceWord::pct(word.confidence));
    }
    if (!low.isEmpty()) {
        mlog(head + QStringLiteral(" — %1 low [<%2]: ").arg(low.size()).arg(ConfidenceWord::pct(lowThreshold))
            + low.join(QStringLiteral(", ")));
        return;
    }
    const ConfidenceWord* weakest = &words.front();
    for (const ConfidenceWord& word : words) {
        if (word.confidence < weakest->confidence)
            weakest = &word;
    }
    mlog(head + QStringLiteral(" — weakest: ") + weakest->text + QLatin1Char(' ')
        + ConfidenceWord::pct(weakest->confidence));
}

} // namespace

// What the transcriber's tasks share with it: a prewarm may still be loading when its
// transcriber goes away.
struct ParakeetTranscriber::Shared
{
    Shared(SpeechEngine& engine, CustomVocabularyStore& store, TaskScope& tasks,
        std::unique_ptr<TranscriptBooster> booster, std::unique_ptr<TranscriptRechecker> secondEar,
        const RuntimeSettings& settings, ModelDownloads* downloads)
        : store(store)
        , tasks(tasks)
        , downloads(downloads)
        , standIn(parakeetModelName(modelVersion(settings.parakeetVersion)), downloads)
        , gate(booster ? std::make_shared<GlossaryGate>(store, std::move(booster)) : nullptr)
        , booster(gate)
        , secondEar(std::move(secondEar))
        , lowThreshold(ConfidenceWord::lowConfidenceThreshold(settings.lowConfidenceThreshold))
        , live(std::make_shared<LiveTranscription>(
              this->booster,
              [&store, loaded = loaded, gate = gate] {
                  // Null until the manager's loader has stored a recognizer; there is nothing to
                  // prime before that.
                  if (const std::shared_ptr<SpeechRecognizer> recognizer = loaded->load())
                      prime(store, gate.get(), *recognizer);
              },
              leadInSamples(kSpeechSampleRate)))
        , manager(tasks,
              [this, &engine, &store, version = modelVersion(settings.parakeetVersion), live = live, loaded = loaded,
                  gate = gate] {
                  // The loader holds a bare `this`, since a shared pointer to the owner of
                  // `manager` would be a cycle. Whoever calls manager.get() must therefore hold
                  // the Shared until it returns, as the prewarm task and the reload listener do.
                  std::shared_ptr<SpeechRecognizer> recognizer = load(engine, version);
                  if (gate)
                      gate->useRecognizer(recognizer);
                  // Priming comes before the recognizer is published through `loaded` and `live`,
                  // so that a live decode does not start on one without its vocabulary.
                  prime(store, gate.get(), *recognizer);
                  loaded->store(recognizer);
                  live->useRecognizer(recognizer);
                  return recognizer;
              })
    {
    }

    // The length of the silence put before the speech: at 16000 samples a second, 0.4 s makes 6400
    // samples.
    static size_t leadInSamples(double sampleRate) { return static_cast<size_t>(sampleRate * kLeadInSeconds); }

    // Without a booster nothing is heard ahead: every custom word primes the recognizer.
    static void prime(CustomVocabularyStore& store, GlossaryGate* gate, SpeechRecognizer& recognizer)
    {
        if (gate)
            gate->prime(recognizer);
        else
            GlossaryGate::prime(recognizer, store);
    }

    // A recording not heard live is listened to whole before its decode, so that its glossary
    // holds what the booster spots in it; null when the booster does not listen.
    std::unique_ptr<TranscriptBooster::Listening> listenWhole(const AudioSamples& padded)
    {
        // With no custom words there is nothing to spot, so the pass over the audio is saved.
        if (!booster || store.snapshot().isEmpty())
            return nullptr;
        std::unique_ptr<TranscriptBooster::Listening> listening = booster->listen();
        if (listening) {
            // This is the same padded audio that the recognizer decodes, so both count time from
            // the start of the lead-in.
            listening->feed(padded);
            listening->finish();
        }
        return listening;
    }

    // Tries the Parakeet model if it is installed, and otherwise, or when that throws a
    // SpeechEngineError, loads a Whisper model. An error from the Whisper load, or of another
    // type, goes through to the caller of manager.get(), and the next call loads again.
    std::shared_ptr<SpeechRecognizer> load(SpeechEngine& engine, Version version)
    {
        mlog(QStringLiteral("loading Parakeet %1 model…").arg(toString(version)));
        const QString& parakeet = standIn.wanted();
        QString reason = QStringLiteral("the Parakeet model '%1' is not installed").arg(parakeet);
        const bool installed = engine.installedModels({}).contains(parakeet);
        if (installed) {
            try {
                // Clears what an earlier load recorded, because the wanted model itself is being
                // loaded now.
                standIn.record({});
                const QString folder = engine.downloadModel(parakeet);
                std::shared_ptr<SpeechRecognizer> recognizer
                    = engine.loadRecognizer(folder, parakeet, ComputeUnits::all);
                mlog(QStringLiteral("Parakeet model ready."));
                return recognizer;
            } catch (const SpeechEngineError& error) {
                // A damaged model stands aside like a missing one: dictation goes on with Whisper.
                reason = error.description();
            }
        }
        // The request does not wait for the download. This load goes on with Whisper, and the
        // ready listener set up in the constructor starts the reload later.
        if (!installed && downloads)
            downloads->request(parakeet);
        const QString model = WhisperModelStore::installedModelFor(engine, modelName(version), {});
        // A damaged model is not waited for: no download mends it.
        standIn.record(installed ? QString() : model);
        mlog(QStringLiteral("Parakeet %1 runs on Whisper '%2': %3").arg(toString(version), model, reason));
        const QString folder = engine.downloadModel(model);
        // The engine decides where the model runs: every compute unit is offered.
        std::shared_ptr<SpeechRecognizer> recognizer = engine.loadRecognizer(folder, model, ComputeUnits::all);
        mlog(QStringLiteral("Parakeet model ready."));
        return recognizer;
    }

    // Both are references, so the store and the task scope must outlive the last holder of this
    // Shared, which may be a background task.
    CustomVocabularyStore& store;
    TaskScope& tasks;
    ModelDownloads* const downloads;
    ModelStandIn standIn;
    // In front of the booster given, when there is one.
    std::shared_ptr<GlossaryGate> gate;
    // The same object as `gate`, seen through the booster interface; both are null when no booster
    // was given.
    std::shared_ptr<TranscriptBooster> booster;
    std::shared_ptr<TranscriptRechecker> secondEar;
    float lowThreshold;
    // The recognizer once loaded, for the live decode, which may outlive the transcriber.
    std::shared_ptr<std::atomic<std::shared_ptr<SpeechRecognizer>>> loaded
        = std::make_shared<std::atomic<std::shared_ptr<SpeechRecognizer>>>();
    // `booster`, `gate` and `loaded` must stay declared above `live`, and `live` above `manager`:
    // members are initialized in declaration order, and the constructor copies the earlier ones
    // into the later ones.
    std::shared_ptr<LiveTranscription> live;
    ModelLoad<SpeechRecognizer> manager;
};

ParakeetTranscriber::ParakeetTranscriber(SpeechEngine& engine, CustomVocabularyStore& store, TaskScope& tasks,
    std::unique_ptr<TranscriptBooster> booster, std::unique_ptr<TranscriptRechecker> secondEar,
    const RuntimeSettings& settings, ModelDownloads* downloads)
    : m_shared(
        std::make_shared<Shared>(engine, store, tasks, std::move(booster), std::move(secondEar), settings, downloads))
{
    // The downloaded model loads before the next dictation asks for it.
    ModelStandIn::reloadWhenLanded(downloads, m_shared, &Shared::manager);
}

// Builds the booster and the second ear from the engine, then leaves the rest to the constructor
// above, which takes them ready made.
ParakeetTranscriber::ParakeetTranscriber(SpeechEngine& engine, CustomVocabularyStore& store, UserDefaults& defaults,
    TaskScope& tasks, const RuntimeSettings& settings, ModelDownloads* downloads)
    : ParakeetTranscriber(engine, store, tasks,
        std::make_unique<VocabularyBooster>(store, tasks, VocabularyBooster::engineLoader(engine)),
        std::make_unique<SecondEarTranscriber>(engine, defaults, tasks, SecondEarTranscriber::defaultFolder(),
            SecondEarTranscriber::defaultBuildVersion(), settings, downloads),
        settings, downloads)
{
}

// Lets go of this object's hold on the Shared only. A prewarm still running has its own and
// finishes with it.
ParakeetTranscriber::~ParakeetTranscriber() = default;

// Only "v3", in either case, selects v3. An unset, empty or unknown text gives v2.
ParakeetTranscriber::Version ParakeetTranscriber::modelVersion(const std::optional<QString>& text)
{
    return text && text->toLower() == QLatin1String("v3") ? Version::v3 : Version::v2;
}

QString ParakeetTranscriber::toString(Version version)
{
    return version == Version::v3 ? QStringLiteral("v3") : QStringLiteral("v2");
}

QString ParakeetTranscriber::parakeetModelName(Version version)
{
    return QString::fromLatin1(
        version == Version::v3 ? ParakeetEngine::multilingualModel : ParakeetEngine::englishModel);
}

// The Whisper model to ask for when the Parakeet one cannot be used; parakeetModelName gives the
// wanted one.
QString ParakeetTranscriber::modelName(Version version)
{
    return version == Version::v3 ? QStringLiteral("openai_whisper-small") : QStringLiteral("openai_whisper-base");
}

// Joins tokens into words. A token that starts with a space opens a new word, and one without is
// added to the last word. " Mir" at 0.9, "va" at 0.6 and "ne" at 0.8 give "Mirvane" at 0.6, from
// the start of the first token to the end of the last.
std::vector<ConfidenceWord> ParakeetTranscriber::confidenceWords(
    const std::vector<TokenTiming>& tokens, float lowThreshold)
{
    std::vector<ConfidenceWord> words;
    for (const TokenTiming& token : tokens) {
        const QString text = Text::trimmedSpacesAndTabs(token.token);
        // A token of nothing but spaces is dropped whole, so it neither opens a word nor moves the
        // end of one.
        if (text.isEmpty())
            continue;
        // The very first token opens a word even without a leading space, since there is no word
        // yet to add it to.
        if (token.token.startsWith(QLatin1Char(' ')) || words.empty()) {
            words.push_back(ConfidenceWord {text, token.confidence, token.startTime, token.endTime, lowThreshold});
            continue;
        }
        ConfidenceWord& word = words.back();
        word.text += text;
        // A confidence that is not smaller (not a number, say) leaves the word's own.
        if (token.confidence < word.confidence)
            word.confidence = token.confidence;
        word.end = token.endTime;
    }
    return words;
}

// Picks the doubtful words that are still in the final text, each once, in the order heard. With
// "Kubernetes," and later "kubernetes" both low, the result holds "Kubernetes" alone: comparison
// is in lower case, while the first spelling is kept without its outer punctuation.
QStringList ParakeetTranscriber::survivingLowConfidenceWords(
    const std::vector<ConfidenceWord>& words, const QString& finalText)
{
    const QString heard = Text::lowercased(finalText);
    QSet<QString> taken;
    QStringList hints;
    for (const ConfidenceWord& word : words) {
        if (!word.isLowConfidence())
            continue;
        const QString trimmed = trimmedWordEdges(word.text);
        if (trimmed.isEmpty())
            continue;
        const QString lower = Text::lowercased(trimmed);
        // A word the booster or the second ear replaced is no longer a hint.
        if (!heard.contains(lower) || hintStopwords().contains(lower) || taken.contains(lower))
            continue;
        taken.insert(lower);
        hints.append(trimmed);
    }
    return hints;
}

ParakeetTranscriber::Stages ParakeetTranscriber::transcribeStages(const AudioSamples& samples, double sampleRate)
{
    // Returns before the model is asked for, so an empty recording does not cause a load.
    if (samples.empty())
        return Stages {};
    AudioSamples padded(Shared::leadInSamples(sampleRate), 0.0f);
    padded.insert(padded.end(), samples.begin(), samples.end());

    if (m_shared->standIn.takeOutlived())
        m_shared->manager.forget();
    // Blocks until the model is loaded and throws if the load fails. The timer starts afterwards,
    // so loading does not count as decode time.
    const std::shared_ptr<SpeechRecognizer> recognizer = m_shared->manager.get();
    QElapsedTimer timer;
    timer.start();
    // A recording decoded while it was made is only finished here; any other audio is decoded whole.
    std::optional<LiveTranscription::Heard> heard
        = sampleRate == kSpeechSampleRate ? m_shared->live->take(samples) : std::nullopt;
    std::unique_ptr<TranscriptBooster::Listening> listenedWhole;
    // The spotting before a whole decode counts as the booster's time.
    int listenMs = 0;
    if (!heard) {
        QElapsedTimer listenTimer;
        listenTimer.start();
        listenedWhole = m_shared->listenWhole(padded);
        listenMs = wholeMilliseconds(listenTimer);
        // Must follow the listening and precede the decode, so that the words just spotted can be
        // among those the recognizer is primed with.
        Shared::prime(m_shared->store, m_shared->gate.get(), *recognizer);
    }
    const Recognition recognition = heard ? heard->recognition : recognizer->decode(padded, kWhisperLanguage);
    // The timer has run through the listening too, so that part moves to the boost time: 900 ms in
    // all with 300 ms of listening logs 600 ms of decoding, and a boost of 50 ms logs as 350 ms.
    const int decodeMs = wholeMilliseconds(timer) - listenMs;
    const std::vector<TokenTiming> tokens = recognition.tokenTimings.value_or(std::vector<TokenTiming> {});
    const std::vector<ConfidenceWord> words = confidenceWords(tokens, m_shared->lowThreshold);
    logConfidence(recognition.confidence, words, m_shared->lowThreshold);

    timer.restart();
    QString boosted = recognition.text;
    // Takes the live listening if there was one, else the one done over the whole recording. It is
    // null when the booster did not listen, and boost() then gets the audio without it.
    TranscriptBooster::Listening* listening = heard && heard->listening ? heard->listening.get() : listenedWhole.get();
    // Without custom words or token timings the booster is skipped and the recognized text goes on
    // unchanged.
    if (m_shared->booster && !m_shared->store.snapshot().isEmpty() && !tokens.empty())
        boosted = listening ? m_shared->booster->boostHeard(recognition.text, tokens, padded, words, *listening)
                            : m_shared->booster->boost(recognition.text, tokens, padded, words);
    const int boostMs = wholeMilliseconds(timer) + listenMs;

    timer.restart();
    // The second ear gets the recognized text beside the boosted one, so it can tell what the
    // booster changed.
    const QString finalText
        = m_shared->secondEar ? m_shared->secondEar->rescue(recognition.text, boosted, words, padded) : boosted;
    const int secondEarMs = wholeMilliseconds(timer);
    mlog(QStringLiteral("⏱ stage times — %1 %2ms · boost %3ms · second-ear %4ms")
             .arg(recognizer->engineName())
             .arg(decodeMs)
             .arg(boostMs)
             .arg(secondEarMs));
    m_shared->standIn.logHeard();

    return Stages {recognition.text, boosted, finalText, survivingLowConfidenceWords(words, finalText),
        recognition.confidence, words};
}

QString ParakeetTranscriber::transcribe(const AudioSamples& samples, double sampleRate)
{
    return transcribeHinted(samples, sampleRate).text;
}

// The outer whitespace is trimmed here only; the texts in Stages keep it.
TranscriptionResult ParakeetTranscriber::transcribeHinted(const AudioSamples& samples, double sampleRate)
{
    Stages stages = transcribeStages(samples, sampleRate);
    return TranscriptionResult {
        Text::trimmedWhitespaceAndNewlines(stages.finalText), stages.lowConfidenceWords, stages.sentenceConfidence};
}

// Returns at once and warms up in a task that holds the Shared itself. A failed model load is
// swallowed, so the booster and the second ear are still warmed after it.
void ParakeetTranscriber::prewarm()
{
    Task<void>::start(m_shared->tasks, [shared = m_shared] {
        try {
            shared->manager.get();
        } catch (...) {
            // The next dictation tries the load again.
        }
        if (shared->booster)
            shared->booster->prewarm();
        if (shared->secondEar)
            shared->secondEar->prewarmIfEnabled();
    });
}

// Unlike prewarm, this blocks, lets a load error through, and leaves the booster and the second
// ear alone.
void ParakeetTranscriber::warmUpPrimary()
{
    m_shared->manager.get();
}

bool ParakeetTranscriber::isWarm() const
{
    return m_shared->manager.isLoaded();
}

// A weak pointer, so that a recorder holding it does not keep the live transcription alive; it
// must be locked, and checked for null, at each use.
std::weak_ptr<RecordingListener> ParakeetTranscriber::recordingListener()
{
    return m_shared->live;
}
