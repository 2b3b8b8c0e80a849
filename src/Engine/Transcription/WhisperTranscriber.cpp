#include "Engine/Transcription/WhisperTranscriber.h"

#include "Engine/Transcription/ModelLoad.h"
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
    Shared(SpeechEngine& engine, TaskScope& tasks, const QString& modelName)
        : tasks(tasks)
        , whisper(tasks, [&engine, modelName] { return load(engine, modelName); })
    {
    }

    static std::shared_ptr<SpeechRecognizer> load(SpeechEngine& engine, const QString& modelName)
    {
        mlog(QStringLiteral("loading Whisper model '%1'…").arg(modelName));
        const QString base = WhisperModelStore::downloadBase();
        const QString model = WhisperModelStore::installedModelFor(engine, modelName, base);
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
    ModelLoad<SpeechRecognizer> whisper;
};

WhisperTranscriber::WhisperTranscriber(SpeechEngine& engine, TaskScope& tasks, const RuntimeSettings& settings)
    : m_shared(std::make_shared<Shared>(engine, tasks, modelName(settings.whisperModel)))
{
}

WhisperTranscriber::~WhisperTranscriber() = default;

QString WhisperTranscriber::modelName(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral("distil-whisper_distil-large-v3_turbo"));
}

QString WhisperTranscriber::transcribe(const AudioSamples& samples, double)
{
    if (samples.empty())
        return {};
    const std::shared_ptr<SpeechRecognizer> whisper = m_shared->whisper.get();
    return Text::trimmedWhitespaceAndNewlines(whisper->decode(samples, kWhisperLanguage).text);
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
    m_shared->whisper.get();
}

bool WhisperTranscriber::isWarm() const
{
    return m_shared->whisper.isLoaded();
}
