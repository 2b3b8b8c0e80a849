/*
 * Offers a second opinion on words the primary recognizer was unsure of, by decoding the same
 * recording with a Whisper model and swapping in words that line up in time. rescue() drives it:
 * it picks the shaky words, runs a timed pass and hands the result to merge(); whenever a step
 * yields nothing, the existing text is returned. The model loads in a background task, and its
 * state is shared under one mutex. A marker file exists while a decode runs, so a session that
 * dies in one is counted at the next start, and two such strikes for a build keep the second ear
 * off.
 */
#include "Engine/Transcription/SecondEarTranscriber.h"

#include "Engine/Transcription/ModelDownloads.h"
#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "Engine/Transcription/WhisperLanguage.h"
#include "Engine/Transcription/WhisperModelStore.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <mutex>

namespace {

struct Settings
{
    QString modelName;
    float triggerThreshold;
    float minWhisperProbability;
    double timeoutSeconds;
    bool applyEnabled;
};

std::optional<double> number(const std::optional<QString>& text)
{
    return text ? Environment::parseNumber(*text) : std::nullopt;
}

Settings settingsFrom(const RuntimeSettings& runtime)
{
    // Missing or unparsable numbers take the defaults. The log-only switch counts by its presence:
    // any text, even \"0\", turns applying off.
    return Settings {
        runtime.secondEarModel.value_or(QStringLiteral("openai_whisper-small")),
        float(number(runtime.secondEarTrigger).value_or(0.6)),
        float(number(runtime.secondEarMinProbability).value_or(0.55)),
        number(runtime.secondEarTimeout).value_or(10.0),
        !runtime.secondEarLogOnly.has_value(),
    };
}

// Lower-cased, letters, marks and numbers only.
QString squeezed(const QString& text)
{
    std::u32string kept;
    for (char32_t codePoint : Text::lowercased(text).toStdU32String()) {
        if (Text::isAlphanumeric(codePoint))
            kept.push_back(codePoint);
    }
    return QString::fromStdU32String(kept);
}

QString described(const QString& text, float value)
{
    // Logs the number of letters and digits instead of the words, so dictated text stays out of
    // the log: \"Hello,\" appears as 5 chars.
    return QStringLiteral("(%1 chars) (%2)").arg(squeezed(text).size()).arg(ConfidenceWord::pct(value));
}

QString errorText(const std::exception_ptr& error)
{
    // `error` must not be null; the callers pass the exception they are handling.
    try {
        std::rethrow_exception(error);
    } catch (const MirvaneError& known) {
        return known.description();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

struct SecondEarTranscriber::State
{
    State(SpeechEngine& engine, UserDefaults& defaults, TaskScope& tasks, QString folder, QString buildVersion,
        const RuntimeSettings& runtime, ModelDownloads* downloads)
        : engine(engine)
        , downloads(downloads)
        , defaults(defaults)
        , tasks(tasks)
        , folder(std::move(folder))
        , buildVersion(std::move(buildVersion))
        , settings(settingsFrom(runtime))
        , switchWord(runtime.secondEar)
        , melPlacement(runtime.secondEarMel)
        , encoderPlacement(runtime.secondEarEncoder)
        , decoderPlacement(runtime.secondEarDecoder)
    {
    }

    // Reads the stored setting anew on each call, so a change takes effect with the next
    // dictation.
    bool isEnabled() const { return SecondEarTranscriber::isEnabled(defaults, switchWord); }

    QString inflightPath() const { return folder + QStringLiteral("/second-ear.inflight"); }
    QString strikesPath() const { return folder + QStringLiteral("/second-ear.strikes"); }

    void beginInflight()
    {
        // Creating the marker under the lock that shutdown() takes means that it either exists
        // before the shutdown removes it or is not made at all. A marker left behind by a normal
        // quit would count as a crash at the next start.
        std::lock_guard lock(mutex);
        if (shutDown)
            return;
        QDir().mkpath(folder);
        QFile marker(inflightPath());
        // A marker that cannot be created is ignored: the decode still runs, but a crash in it
        // leaves no strike.
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
            marker.close();
    }

    void endInflight() { QFile::remove(inflightPath()); }

    int readStrikes() const
    {
        const std::optional<QByteArray> bytes = JsonFile::readBytes(strikesPath());
        const QStringList pieces
            = bytes ? QString::fromUtf8(*bytes).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList {};
        // The file holds the build and a count, such as \"dev 1\". A count from another build
        // reads as 0, so a new build starts with a clean slate; so does a file that is missing or
        // has more or fewer than two pieces.
        if (pieces.size() != 2 || pieces[0] != buildVersion)
            return 0;
        // Strictly a decimal integer: a line end after it makes it unreadable.
        static const Regex integer(QStringLiteral("[+-]?[0-9]+"));
        bool ok = false;
        const int count = integer.matchesWhole(pieces[1]) ? pieces[1].toInt(&ok, 10) : 0;
        // A number too large for an int fails the conversion and counts as 0.
        return ok ? count : 0;
    }

    int strikes()
    {
        // Runs once per process and must come before this process makes its first marker, which
        // would otherwise look like one left by a crash. startLoad() and rescue() both call it
        // before any decode. For example, a stored count of 1 plus a leftover marker removes the
        // marker, writes 2 and switches the second ear off.
        std::call_once(strikesComputed, [this] {
            int count = readStrikes();
            if (QFile::exists(inflightPath())) {
                endInflight();
                ++count;
                QDir().mkpath(folder);
                JsonFile::writeAtomically(
                    strikesPath(), (buildVersion + QLatin1Char(' ') + QString::number(count)).toUtf8());
                mlog(QStringLiteral("⚠️ previous session died during a second-ear pass (strike %1/2).").arg(count));
            }
            if (count > 1)
                mlog(QStringLiteral(
                    "⛔️ second ear disabled for this build after %1 crashes — dictation continues on "
                    "Parakeet alone.")
                         .arg(count));
            strikeCount = count;
        });
        return strikeCount;
    }

    // Off the caller's thread; stores the outcome under the lock.
    static void load(const std::shared_ptr<State>& self)
    {
        mlog(QStringLiteral("loading second-ear model '%1'…").arg(self->settings.modelName));
        const QString modelName = WhisperModelStore::installedModelFor(
            self->engine, self->settings.modelName, WhisperModelStore::downloadBase(), self->downloads);
        // The engine places a model as a whole; the audio encoder's choice stands for all three.
        computePlacement(self->melPlacement, ComputeUnits::cpuAndGpu);
        computePlacement(self->decoderPlacement, ComputeUnits::cpuAndNeuralEngine);
        const ComputeUnits units = computePlacement(self->encoderPlacement, ComputeUnits::cpuAndGpu);
        std::shared_ptr<SpeechRecognizer> whisper;
        try {
            const QString folder = self->engine.downloadModel(modelName, WhisperModelStore::downloadBase());
            whisper = self->engine.loadRecognizer(folder, modelName, units);
        } catch (...) {
            mlog(QStringLiteral("✗ second-ear model load failed (%1).").arg(errorText(std::current_exception())));
            std::lock_guard lock(self->mutex);
            // Clearing the flag lets a later startLoad() try again after a failed load.
            self->loading = false;
            return;
        }
        // The warm-up decode is marked like a real one, so a model that brings the process down on
        // its first run also earns a strike.
        self->beginInflight();
        try {
            whisper->decode(AudioSamples(kSpeechSampleRate, 0.0f), kWhisperLanguage);
        } catch (...) {
            // The warm-up only primes the model.
        }
        self->endInflight();
        mlog(QStringLiteral("second-ear model ready."));
        // The model is published only now, after its warm-up, so rescue() never picks up one that
        // is still being primed. The slow work above runs without the lock.
        std::lock_guard lock(self->mutex);
        self->whisper = whisper;
        self->standIn = modelName != self->settings.modelName;
        self->loading = false;
    }

    void startLoad(const std::shared_ptr<State>& self)
    {
        // Asked before the lock is taken, since the first call reads and writes files.
        if (strikes() > 1)
            return;
        std::lock_guard lock(mutex);
        if (whisper || loading)
            return;
        // Flag and task are set under the same lock, so a caller that sees `loading` also finds
        // the task to wait for, and two callers cannot start two loads.
        loading = true;
        loadTask = Task<void>::start(tasks, [self] { load(self); });
    }

    std::optional<std::vector<WhisperWord>> transcribeWithTimeout(const std::shared_ptr<State>& self,
        const std::shared_ptr<SpeechRecognizer>& whisper, const AudioSamples& samples, double seconds)
    {
        // The pass owns the state, the recognizer and a copy of the samples, so it does not depend
        // on the caller's objects. Both of its exits remove the marker, as a caught decode error
        // is not a crash.
        Task<std::optional<std::vector<WhisperWord>>> pass = Task<std::optional<std::vector<WhisperWord>>>::start(
            tasks, [self, whisper, samples]() -> std::optional<std::vector<WhisperWord>> {
                self->beginInflight();
                QElapsedTimer timer;
                timer.start();
                Recognition recognition;
                try {
                    recognition = whisper->decode(samples, kWhisperLanguage);
                } catch (...) {
                    self->endInflight();
                    mlog(QStringLiteral("✗ second-ear (whisper) failed (%1) — using existing text.")
                             .arg(errorText(std::current_exception())));
                    return std::nullopt;
                }
                self->endInflight();
                mlog(QStringLiteral("⏱ second-ear whisper pass %1ms over %2 samples")
                         .arg(timer.nsecsElapsed() / 1000000)
                         .arg(samples.size()));
                std::vector<WhisperWord> words;
                // Without token timings the list stays empty, which rescue() treats like no
                // result.
                for (const TokenTiming& token : recognition.tokenTimings.value_or(std::vector<TokenTiming> {}))
                    words.push_back(
                        WhisperWord {token.token, float(token.startTime), float(token.endTime), token.confidence});
                return words;
            });
        if (pass.waitFor(seconds))
            return pass.wait();
        mlog(QStringLiteral("⏱ second-ear timed out after %1s — using existing text.").arg(qint64(seconds)));
        // The outcome of a pass that overran is dropped, even if it completes while it is being
        // cancelled, and the existing text stands.
        pass.cancel();
        pass.wait();
        return std::nullopt;
    }

    SpeechEngine& engine;
    ModelDownloads* const downloads;
    UserDefaults& defaults;
    TaskScope& tasks;
    const QString folder;
    const QString buildVersion;
    std::once_flag strikesComputed;
    int strikeCount = 0;
    // Guards the recognizer, the three flags and the load task below, and the creation of the
    // marker file. It is not held during a load or a decode.
    std::mutex mutex;
    std::shared_ptr<SpeechRecognizer> whisper;
    // `whisper` is another model than the one set, which was not here when it loaded.
    bool standIn = false;
    bool loading = false;
    bool shutDown = false;
    Task<void> loadTask;
    const Settings settings;
    const std::optional<QString> switchWord;
    const std::optional<QString> melPlacement;
    const std::optional<QString> encoderPlacement;
    const std::optional<QString> decoderPlacement;
};

SecondEarTranscriber::SecondEarTranscriber(SpeechEngine& engine, UserDefaults& defaults, TaskScope& tasks,
    QString folder, QString buildVersion, const RuntimeSettings& settings, ModelDownloads* downloads)
    : m_state(std::make_shared<State>(
        engine, defaults, tasks, std::move(folder), std::move(buildVersion), settings, downloads))
    , m_quitWatch(std::make_unique<QObject>())
{
    if (downloads) {
        // The model set replaces its stand-in once it has landed; the next shaky word loads it.
        downloads->addReadyListener([weak = std::weak_ptr<State>(m_state)](const QString& name) {
            const std::shared_ptr<State> state = weak.lock();
            if (!state || name != state->settings.modelName)
                return;
            std::lock_guard lock(state->mutex);
            if (state->standIn)
                state->whisper = nullptr;
        });
    }
    // Quitting in the middle of a decode would leave the marker behind, so the shutdown runs on
    // the quit signal as well as in the destructor. `m_quitWatch` is the receiver, and its
    // destruction ends the connection that captures `this`.
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, m_quitWatch.get(), [this] { shutdown(); });
}

SecondEarTranscriber::~SecondEarTranscriber()
{
    shutdown();
}

QString SecondEarTranscriber::defaultFolder()
{
    return Paths::applicationSupport();
}

QString SecondEarTranscriber::defaultBuildVersion()
{
    const QString version = QStringLiteral(MIRVANE_VERSION);
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

bool SecondEarTranscriber::isEnabled(const UserDefaults& defaults, const std::optional<QString>& switchWord)
{
    // A switch text that parses as a flag wins over the stored setting; otherwise the setting
    // decides, and it is off when nothing is stored.
    if (const std::optional<bool> decided = Environment::parseFlag(switchWord))
        return *decided;
    return defaults.boolean(TranscriptionSettingsKeys::secondEarEnabled).valueOr(false);
}

int SecondEarTranscriber::strikes()
{
    return m_state->strikes();
}

QString SecondEarTranscriber::inflightPath() const
{
    return m_state->inflightPath();
}

QString SecondEarTranscriber::strikesPath() const
{
    return m_state->strikesPath();
}

void SecondEarTranscriber::shutdown()
{
    {
        // The flag comes first and the removal second: in the other order a pass could create a
        // new marker after the old one was removed. Calling this twice does no harm.
        std::lock_guard lock(m_state->mutex);
        m_state->shutDown = true;
    }
    m_state->endInflight();
}

void SecondEarTranscriber::startLoad()
{
    m_state->startLoad(m_state);
}

void SecondEarTranscriber::prewarmIfEnabled()
{
    if (m_state->isEnabled())
        startLoad();
}

void SecondEarTranscriber::warmUpFully()
{
    if (!m_state->isEnabled())
        return;
    startLoad();
    Task<void> load;
    {
        std::lock_guard lock(m_state->mutex);
        // Nothing is loading when the model is already there, when its load has ended, or when
        // strikes keep it off.
        if (!m_state->loading)
            return;
        load = m_state->loadTask;
    }
    // Waits on a copy of the task with the lock released, because load() needs the same mutex to
    // store its outcome and would otherwise never finish.
    load.wait();
}

QString SecondEarTranscriber::rescue(
    const QString& raw, const QString& current, const std::vector<ConfidenceWord>& words, const AudioSamples& samples)
{
    // The strikes are checked here too, so a build with two crashes does not decode even if a
    // model is present.
    if (!m_state->isEnabled() || m_state->strikes() > 1)
        return current;
    std::vector<int> shaky;
    for (int i = 0; i < int(words.size()); ++i) {
        // The comparison is strict: with a threshold of 0.6 a word at 0.59 is shaky and one at 0.6
        // is not. If no word is shaky, the model is not even loaded.
        if (words[i].confidence < m_state->settings.triggerThreshold)
            shaky.push_back(i);
    }
    if (shaky.empty())
        return current;
    std::shared_ptr<SpeechRecognizer> whisper;
    {
        std::lock_guard lock(m_state->mutex);
        // The copied pointer keeps the recognizer alive through the pass if the download listener
        // drops it from the state meanwhile.
        whisper = m_state->whisper;
    }
    if (!whisper) {
        // This dictation keeps its text; a later one uses the loaded model.
        startLoad();
        return current;
    }
    const std::optional<std::vector<WhisperWord>> whisperWords
        = m_state->transcribeWithTimeout(m_state, whisper, samples, m_state->settings.timeoutSeconds);
    if (!whisperWords || whisperWords->empty())
        return current;
    return merge(raw, current, words, shaky, *whisperWords, m_state->settings.applyEnabled,
        m_state->settings.minWhisperProbability);
}

// `shaky` holds valid indexes into `words`, which carry the times. Each shaky word is compared
// with the Whisper word heard at the same moment and is replaced, logged or left alone.
QString SecondEarTranscriber::merge(const QString& raw, const QString& current,
    const std::vector<ConfidenceWord>& words, const std::vector<int>& shaky,
    const std::vector<WhisperWord>& whisperWords, bool applyEnabled, float minWhisperProbability)
{
    QStringList tokens;
    // Matches runs of non-blank characters, so repeated spaces yield no empty tokens.
    static const Regex token(QStringLiteral("[^ \\n\\t]+"));
    for (const Regex::Match& piece : token.allMatches(raw))
        tokens.append(piece.captured());
    // Replacing by index is right only if token i is word i, so the counts must agree: a raw text
    // of 4 tokens against 5 words is only logged. The current text must also still equal the raw
    // one apart from its edges, or rebuilding from raw tokens would undo earlier corrections.
    const bool mayChange = Text::trimmedWhitespaceAndNewlines(current) == Text::trimmedWhitespaceAndNewlines(raw)
        && applyEnabled && tokens.size() == qsizetype(words.size());
    bool changed = false;
    for (int index : shaky) {
        const ConfidenceWord& word = words[size_t(index)];
        const WhisperWord* overlap = nullptr;
        int overlaps = 0;
        for (const WhisperWord& candidate : whisperWords) {
            // Both comparisons are strict, so words that merely touch do not overlap: for a word
            // from 1.0 to 1.4 s, a candidate starting at 1.4 is passed over and one from 1.3 to
            // 1.8 counts.
            if (double(candidate.start) < word.end && double(candidate.end) > word.start) {
                overlap = &candidate;
                ++overlaps;
            }
        }
        // With no overlap nothing was heard to compare, and with two or more there is no single
        // word to put in its place.
        if (overlaps != 1)
            continue;
        const QString heard = squeezed(overlap->text);
        // Differences of case and punctuation are agreement: \"Hello,\" and \"hello\" both squeeze
        // to \"hello\". A candidate of punctuation alone is skipped as well.
        if (heard.isEmpty() || heard == squeezed(word.text))
            continue;
        const QString change = described(word.text, word.confidence) + QStringLiteral(" → ")
            + described(overlap->text, overlap->probability);
        // A probability equal to the minimum passes; at the default 0.55, a candidate at 0.5
        // leaves the word as it was.
        if (overlap->probability < minWhisperProbability) {
            mlog(QStringLiteral("🪶 second-ear keep ") + described(word.text, word.confidence)
                + QStringLiteral(" — whisper unsure ") + described(overlap->text, overlap->probability));
            continue;
        }
        if (mayChange && index < tokens.size()) {
            tokens[index] = replaceCore(tokens[index], Text::trimmedSpacesAndTabs(overlap->text));
            mlog(QStringLiteral("🪶 second-ear ") + change);
            changed = true;
        } else {
            mlog(QStringLiteral("🪶 second-ear suggest ") + change
                + QStringLiteral(" [%1]").arg(
                    applyEnabled ? QStringLiteral("text already modified") : QStringLiteral("logging only")));
        }
    }
    // A changed text is rebuilt with single spaces, so line breaks and tabs of the raw text become
    // spaces; without a change `current` is returned exactly as it came.
    return changed ? tokens.join(QLatin1Char(' ')) : current;
}

// Replaces what lies between the first and last letter or digit and keeps the punctuation around
// it. \"(Teh,\" with \"the\" finds the core at positions 1 to 3, raises the replacement to \"The\"
// and gives \"(The,\". Working on code points keeps characters outside the basic plane whole.
QString SecondEarTranscriber::replaceCore(const QString& token, const QString& replacement)
{
    const std::u32string scalars = token.toStdU32String();
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < qsizetype(scalars.size()); ++i) {
        if (Text::isAlphanumeric(scalars[size_t(i)])) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    // A token of punctuation alone has no core to keep edges around, so the replacement takes its
    // place entirely.
    if (first < 0)
        return replacement;
    QString core = replacement;
    const QString coreStart = QString::fromStdU32String(scalars.substr(size_t(first), 1));
    // Case is only ever raised: a capital at the start of the old core carries over, while a
    // capital in the replacement stays even if the old word was lower-case.
    if (!core.isEmpty() && coreStart != Text::lowercased(coreStart) && core.front().isLower())
        core = Text::capitalizedFirst(core);
    // If the core reaches the end of the token, last + 1 equals its length and the tail is empty.
    return QString::fromStdU32String(scalars.substr(0, size_t(first))) + core
        + QString::fromStdU32String(scalars.substr(size_t(last + 1)));
}

// Letter case is ignored, so \"GPU\" and \"cpuAndGPU\" mean the same, and an unknown name gives
// the fallback just as a missing one does.
ComputeUnits SecondEarTranscriber::computePlacement(const std::optional<QString>& text, ComputeUnits fallback)
{
    if (!text)
        return fallback;
    const QString value = text->toLower();
    if (value == QLatin1String("cpuonly") || value == QLatin1String("cpu"))
        return ComputeUnits::cpuOnly;
    if (value == QLatin1String("cpuandgpu") || value == QLatin1String("gpu"))
        return ComputeUnits::cpuAndGpu;
    if (value == QLatin1String("cpuandneuralengine") || value == QLatin1String("ane")
        || value == QLatin1String("neuralengine"))
        return ComputeUnits::cpuAndNeuralEngine;
    if (value == QLatin1String("all"))
        return ComputeUnits::all;
    return fallback;
}
