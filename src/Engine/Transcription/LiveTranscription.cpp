#include "Engine/Transcription/LiveTranscription.h"

#include "Platform/Foundation/Log.h"

#include <vector>

struct LiveTranscription::Session
{
    // What the recording gave so far; with `ended` and `kept` under the transcription's mutex.
    AudioSamples samples;
    bool ended = false;
    bool kept = false;

    // Queue only.
    std::shared_ptr<SpeechRecognizer> recognizer;
    std::unique_ptr<RecognitionStream> stream;
    std::unique_ptr<TranscriptBooster::Listening> listening;
    // How many of the stream's words the listening has had.
    size_t wordsHandedOn = 0;

    std::promise<std::optional<Heard>> promise;
    std::shared_future<std::optional<Heard>> result = promise.get_future().share();
};

LiveTranscription::LiveTranscription(
    std::shared_ptr<TranscriptBooster> booster, std::function<void()> beforeFinish, size_t leadInSamples)
    : m_booster(std::move(booster))
    , m_beforeFinish(std::move(beforeFinish))
    , m_leadInSamples(leadInSamples)
{
}

LiveTranscription::~LiveTranscription() = default;

void LiveTranscription::useRecognizer(std::shared_ptr<SpeechRecognizer> recognizer)
{
    std::lock_guard lock(m_mutex);
    m_recognizer = std::move(recognizer);
}

std::optional<LiveTranscription::Heard> LiveTranscription::take(const AudioSamples& samples)
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(m_mutex);
        if (!m_session || !m_session->ended)
            return std::nullopt;
        // Whatever the caller has, the live decode is of no further use unless it is this.
        session = std::exchange(m_session, nullptr);
        if (session->samples != samples)
            return std::nullopt;
    }
    return session->result.get();
}

void LiveTranscription::settle()
{
    m_queue.sync([] {});
}

void LiveTranscription::recordingBegan()
{
    auto session = std::make_shared<Session>();
    {
        std::lock_guard lock(m_mutex);
        session->recognizer = m_recognizer;
        m_session = session;
    }
    m_queue.async([this, session] { open(*session); });
}

void LiveTranscription::recordingHeard(std::span<const float> samples)
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(m_mutex);
        if (!m_session || m_session->ended)
            return;
        session = m_session;
        session->samples.insert(session->samples.end(), samples.begin(), samples.end());
    }
    m_queue.async([session, block = std::vector<float>(samples.begin(), samples.end())] { feed(*session, block); });
}

void LiveTranscription::recordingEnded(bool kept)
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(m_mutex);
        if (!m_session || m_session->ended)
            return;
        session = m_session;
        session->ended = true;
        session->kept = kept;
        if (!kept)
            m_session.reset();
    }
    if (kept) {
        m_queue.async([this, session] { finish(*session); });
        return;
    }
    m_queue.async([session] {
        session->stream.reset();
        session->listening.reset();
        session->promise.set_value(std::nullopt);
    });
}

void LiveTranscription::open(Session& session)
{
    if (!session.recognizer)
        return;
    const std::vector<float> leadIn(m_leadInSamples, 0.0f);
    try {
        session.stream = session.recognizer->startStream(QStringLiteral("en"));
        session.stream->feed(leadIn);
    } catch (const MirvaneError& error) {
        mlog(QStringLiteral("✗ live decode failed to start (%1) — decoding after the recording.")
                 .arg(error.description()));
        session.stream.reset();
        return;
    }
    if (m_booster) {
        session.listening = m_booster->listen();
        if (session.listening)
            session.listening->feed(leadIn);
    }
}

void LiveTranscription::feed(Session& session, std::span<const float> samples)
{
    if (!session.stream)
        return;
    try {
        session.stream->feed(samples);
    } catch (const MirvaneError& error) {
        mlog(QStringLiteral("✗ live decode failed (%1) — decoding after the recording.").arg(error.description()));
        session.stream.reset();
        session.listening.reset();
        return;
    }
    if (!session.listening)
        return;
    session.listening->feed(samples);
    const std::span<const TokenTiming> heard = session.stream->heardSoFar();
    if (heard.size() > session.wordsHandedOn) {
        session.wordsHandedOn = heard.size();
        session.listening->heardWords(heard);
    }
}

void LiveTranscription::finish(Session& session)
{
    if (!session.stream) {
        session.listening.reset();
        session.promise.set_value(std::nullopt);
        return;
    }
    std::optional<Heard> heard;
    try {
        if (m_beforeFinish)
            m_beforeFinish();
        heard = Heard {session.stream->finish(), nullptr};
    } catch (const MirvaneError& error) {
        mlog(QStringLiteral("✗ live decode failed (%1) — decoding after the recording.").arg(error.description()));
    }
    session.stream.reset();
    if (heard && session.listening) {
        session.listening->finish();
        heard->listening = std::move(session.listening);
    }
    session.listening.reset();
    session.promise.set_value(std::move(heard));
}
