#include "Engine/Transcription/WhisperTranscriber.h"

#include "Engine/Transcription/ModelDownloads.h"
#include "Engine/Transcription/ModelLoad.h"
#include "Engine/Transcription/ModelStandIn.h"
#include "Engine/Transcription/WhisperLanguage.h"
#include "Engine/Transcription/WhisperModelStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Speech/SpeechEngine.h"

// What the transcriber's tasks share with it: a prewarm may still be loading when its
// transcriber goes away.
struct WhisperTranscriber::Shared
{
    // The loader captures `this`, so a Shared must stay at one address for its whole life.
    // `whisper` is declared after `standIn` because its loader uses it.
    Shared(SpeechEngine& engine, TaskScope& tasks, const QString& modelName, ModelDownloads* downloads)
        : tasks(tasks)
        , downloads(downloads)
        , standIn(modelName, downloads)
        , whisper(tasks, [this, &engine] { return load(engine); })
    {
    }

    std::shared_ptr<SpeechRecognizer> load(SpeechEngine& engine)
    {
        const QString wanted = standIn.wanted();
        mlog(QStringLiteral("loading Whisper model '%1'…").arg(wanted));
        const QString base = WhisperModelStore::downloadBase();
        const QString model = WhisperModelStore::installedModelFor(engine, wanted, base, downloads);
        standIn.record(model != wanted ? model : QString());
        // An exception from these two calls leaves load(), unlike one from the warm-up decode
        // below.
        const QString folder = engine.downloadModel(model, base);
        std::shared_ptr<SpeechRecognizer> recognizer = engine.loadRecognizer(folder, model, ComputeUnits::cpuAndGpu);
        try {
            recognizer->decode(AudioSamples(kSpeechSampleRate, 0.0f), kWhisperLanguage);
        } catch (...) {
            // The warm-up only primes the model; its outcome does not matter.
        }
        mlog(QStringLiteral("Whisper model ready."));
        return recognizer;
    }

    TaskScope& tasks;
    ModelDownloads* const downloads;
    ModelStandIn standIn;
    ModelLoad<SpeechRecognizer> whisper;
};

WhisperTranscriber::WhisperTranscriber(
    SpeechEngine& engine, TaskScope& tasks, const RuntimeSettings& settings, ModelDownloads* downloads)
    : m_shared(std::make_shared<Shared>(engine, tasks, modelName(settings.whisperModel), downloads))
{
    // The downloaded model loads before the next dictation asks for it.
    ModelStandIn::reloadWhenLanded(downloads, m_shared, &Shared::whisper);
}

WhisperTranscriber::~WhisperTranscriber() = default;

QString WhisperTranscriber::modelName(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("distil-whisper_distil-large-v3_turbo"));
}

void WhisperTranscriber::setModel(const QString& name)
{
    if (m_shared->standIn.setWanted(name))
        m_shared->whisper.forget();
}

QString WhisperTranscriber::transcribe(const AudioSamples& samples, double)
{
    if (samples.empty())
        return {};
    // This comes before get(), so that the dictation at hand already runs on the newly loaded
    // model.
    if (m_shared->standIn.takeOutlived())
        m_shared->whisper.forget();
    // The local shared_ptr keeps the recognizer alive until the decode is done, even if setModel()
    // makes the holder forget it meanwhile.
    const std::shared_ptr<SpeechRecognizer> whisper = m_shared->whisper.get();
    const QString text = Text::trimmedWhitespaceAndNewlines(whisper->decode(samples, kWhisperLanguage).text);
    m_shared->standIn.logHeard();
    return text;
}

void WhisperTranscriber::prewarm()
{
    Task<void>::start(m_shared->tasks, [shared = m_shared] {
        try {
            shared->whisper.get();
        } catch (...) {
            // The next call tries the load again.
        }
    });
}

void WhisperTranscriber::warmUpPrimary()
{
    // Without the catch that prewarm() has, an exception from the load reaches the caller.
    m_shared->whisper.get();
}

bool WhisperTranscriber::isWarm() const
{
    return m_shared->whisper.isLoaded();
}
