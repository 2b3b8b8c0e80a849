/*
 * Routes calls to one of two transcribers by a model choice held in an atomic. The start of a
 * recording notes the model in m_recorded, and the next transcription takes that note and clears
 * it, so a switch made during a recording does not move its audio to the other engine. Warm-up
 * calls follow the current choice and ignore the note.
 */
#include "Engine/Transcription/SwitchableTranscriber.h"

#include "Engine/RecordingListener.h"

class SwitchableTranscriber::Listener final : public RecordingListener
{
public:
    explicit Listener(SwitchableTranscriber& owner)
        : m_owner(owner)
    {
    }

    void recordingBegan() override
    {
        // Read once, so that the noted model and the listener fetched below belong to one engine,
        // even if choose runs in between.
        const MainTranscriptionModel model = m_owner.m_model;
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_recorded = model;
        }
        std::weak_ptr<RecordingListener> listener = m_owner.engine(model).recordingListener();
        {
            std::lock_guard lock(m_mutex);
            m_current = listener;
        }
        if (const std::shared_ptr<RecordingListener> shared = listener.lock())
            shared->recordingBegan();
    }

    void recordingHeard(std::span<const float> samples) override
    {
        if (const std::shared_ptr<RecordingListener> shared = current())
            shared->recordingHeard(samples);
    }

    void recordingEnded(bool kept) override
    {
        // A recording that is not kept clears its note here; otherwise a later transcription would
        // take its engine instead of the chosen one.
        if (!kept) {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_recorded.reset();
        }
        if (const std::shared_ptr<RecordingListener> shared = current())
            shared->recordingEnded(kept);
    }

private:
    std::shared_ptr<RecordingListener> current()
    {
        std::lock_guard lock(m_mutex);
        return m_current.lock();
    }

    SwitchableTranscriber& m_owner;
    std::mutex m_mutex;
    std::weak_ptr<RecordingListener> m_current;
};

SwitchableTranscriber::SwitchableTranscriber(
    std::unique_ptr<Transcriber> parakeet, std::unique_ptr<Transcriber> whisper, const RuntimeSettings& settings)
    : m_parakeet(std::move(parakeet))
    , m_whisper(std::move(whisper))
    , m_model(mainTranscriptionModel(settings.mainModel))
    , m_listener(std::make_shared<Listener>(*this))
{
}

SwitchableTranscriber::~SwitchableTranscriber() = default;

void SwitchableTranscriber::choose(MainTranscriptionModel model)
{
    m_model = model;
}

Transcriber& SwitchableTranscriber::engine(MainTranscriptionModel model) const
{
    return model == MainTranscriptionModel::whisper ? *m_whisper : *m_parakeet;
}

Transcriber& SwitchableTranscriber::forTranscription()
{
    // The note serves one call: with Whisper chosen during a Parakeet recording, the first call
    // after it gets Parakeet and the second Whisper.
    std::lock_guard lock(m_mutex);
    const MainTranscriptionModel model = m_recorded.value_or(m_model);
    m_recorded.reset();
    return engine(model);
}

QString SwitchableTranscriber::transcribe(const AudioSamples& samples, double sampleRate)
{
    return forTranscription().transcribe(samples, sampleRate);
}

TranscriptionResult SwitchableTranscriber::transcribeHinted(const AudioSamples& samples, double sampleRate)
{
    return forTranscription().transcribeHinted(samples, sampleRate);
}

void SwitchableTranscriber::prewarm()
{
    chosen().prewarm();
}

void SwitchableTranscriber::warmUpPrimary()
{
    chosen().warmUpPrimary();
}

bool SwitchableTranscriber::isWarm() const
{
    return chosen().isWarm();
}

std::weak_ptr<RecordingListener> SwitchableTranscriber::recordingListener()
{
    return m_listener;
}
