/*
 * Decodes a recording block by block while it is made and keeps the result until take() asks for
 * it. The three recording callbacks create a session and queue its work on two serial queues, one
 * for the recognizer's stream, one for the booster's listening. The stream's queue passes the
 * words it hears to the listening's queue, and finish() waits for the listening before it fulfils
 * the session's promise, on which take() blocks. The transcription's mutex guards the current
 * session with its samples and end flags; the stream and the listening are guarded by running on
 * their own queues.
 */
#include "Engine/Transcription/LiveTranscription.h"

#include "Engine/Transcription/WhisperLanguage.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"

#include <atomic>
#include <utility>
#include <vector>

namespace {

// How much audio goes by between two looks at the words still tentative.
constexpr size_t kTentativeEverySamples = 8000;

} // namespace

// Queued jobs hold the session by shared pointer, so one that was replaced or taken lives until
// its last job has run.
struct LiveTranscription::Session
{
    // What the recording gave so far; with `ended` and `kept` under the transcription's mutex.
    AudioSamples samples;
    bool ended = false;
    bool kept = false;
    // Discarded, or its stream failed: what is still queued for it is skipped.
    std::atomic<bool> dropped = false;

    // Fixed when the recording begins; useRecognizer() does not change it midway.
    std::shared_ptr<SpeechRecognizer> recognizer;
    // The stream's queue only.
    std::unique_ptr<RecognitionStream> stream;
    // How many of the stream's settled words the listening has had, and how much audio went by
    // since it last had words.
    size_t wordsHandedOn = 0;
    size_t samplesSinceWords = 0;
    // The words for the listening still to take, only the latest kept: each holds all before it.
    struct Words
    {
        std::vector<TokenTiming> tokens;
        size_t settled = 0;
    };
    // Taken on both queues: the stream's puts words in, the listening's takes them out.
    std::mutex wordsMutex;
    std::optional<Words> wordsToHandOn;
    // The listening's queue only, until it is finished.
    std::unique_ptr<TranscriptBooster::Listening> listening;

    // Asked when the caller that waits for the decode is cancelled.
    std::stop_source stop;
    // take() waits on this, so every way an ended recording can go must set it exactly once: the
    // two exits of finish() and the discard job.
    std::promise<std::optional<Heard>> promise;
    std::shared_future<std::optional<Heard>> result = promise.get_future().share();
};

LiveTranscription::LiveTranscription(
    std::shared_ptr<TranscriptBooster> booster, std::function<void()> beforeDecode, size_t leadInSamples)
    : m_booster(std::move(booster))
    , m_beforeDecode(std::move(beforeDecode))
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
        // A recording still being made stays in place and can be taken after it ends.
        if (!m_session || !m_session->ended)
            return std::nullopt;
        // Whatever the caller has, the live decode is of no further use unless it is this.
        session = std::exchange(m_session, nullptr);
        // Compared value for value. The lead-in silence is fed to the stream but is not part of
        // these samples, so the caller must not add it.
        if (session->samples != samples)
            return std::nullopt;
    }
    // Carries a cancellation of the waiting task over to the decode on the stream's queue. The
    // wait below is not cut short itself: it ends when finish() has set the promise. A task
    // already cancelled triggers the callback at once.
    const std::stop_callback stopping(CurrentTask::stopToken(), [session] { session->stop.request_stop(); });
    return session->result.get();
}

void LiveTranscription::settle()
{
    // The stream's jobs queue listening jobs.
    m_streamQueue.sync([] {});
    m_listeningQueue.sync([] {});
}

void LiveTranscription::recordingBegan()
{
    auto session = std::make_shared<Session>();
    {
        std::lock_guard lock(m_mutex);
        session->recognizer = m_recognizer;
        m_session = session;
    }
    // Opening is queued, so the caller does not wait for it, and the blocks line up behind it in
    // order.
    m_streamQueue.async([this, session] { openStream(*session); });
    m_listeningQueue.async([this, session] { openListening(*session); });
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
    // One copy serves both queues, because the jobs may run after the caller's span is gone.
    const auto block = std::make_shared<const std::vector<float>>(samples.begin(), samples.end());
    m_listeningQueue.async([session, block] { feedListening(*session, *block); });
    m_streamQueue.async([this, session, block] { feedStream(session, *block); });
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
        // Queued behind every block of the recording, so it runs when all of them have been
        // through feedStream.
        m_streamQueue.async([this, session] { finish(session); });
        return;
    }
    // Set here and not in the job, so that blocks queued ahead of that job are already skipped.
    session->dropped = true;
    m_streamQueue.async([this, session] {
        session->stream.reset();
        dropListening(session);
        session->promise.set_value(std::nullopt);
    });
}

void LiveTranscription::openStream(Session& session)
{
    // Without a stream, finish() later answers with an absent result.
    if (!session.recognizer)
        return;
    try {
        if (m_beforeDecode)
            m_beforeDecode();
        session.stream = session.recognizer->startStream(kWhisperLanguage);
        session.stream->feed(std::vector<float>(m_leadInSamples, 0.0f));
    } catch (const MirvaneError& error) {
        mlog(QStringLiteral("✗ live decode failed to start (%1) — decoding after the recording.")
                 .arg(error.description()));
        session.stream.reset();
        // Keeps the listening from working on for a decode that will give nothing.
        session.dropped = true;
    }
}

void LiveTranscription::openListening(Session& session)
{
    // The queues run side by side, so a failed start may not show here yet; feedListening looks at
    // `dropped` again.
    if (!session.recognizer || !m_booster || session.dropped)
        return;
    session.listening = m_booster->listen();
    // The same silence as the stream got, so that both count time from the same point.
    if (session.listening)
        session.listening->feed(std::vector<float>(m_leadInSamples, 0.0f));
}

void LiveTranscription::feedStream(const std::shared_ptr<Session>& session, std::span<const float> samples)
{
    if (!session->stream || session->dropped)
        return;
    try {
        session->stream->feed(samples);
    } catch (const MirvaneError& error) {
        mlog(QStringLiteral("✗ live decode failed (%1) — decoding after the recording.").arg(error.description()));
        session->stream.reset();
        session->dropped = true;
        return;
    }
    if (m_booster)
        handOnWords(session, samples.size());
}

// Looks at the words when more have settled or when enough audio has passed. With blocks of 1600
// samples and nothing newly settled, the fifth block reaches 8000 and triggers a look.
void LiveTranscription::handOnWords(const std::shared_ptr<Session>& session, size_t samplesFed)
{
    session->samplesSinceWords += samplesFed;
    const std::span<const TokenTiming> settled = session->stream->heardSoFar();
    const bool settledMore = settled.size() > session->wordsHandedOn;
    if (!settledMore && session->samplesSinceWords < kTentativeEverySamples)
        return;
    // Starts again even if the look finds nothing, so the next one for tentative words is a full
    // interval away.
    session->samplesSinceWords = 0;
    std::vector<TokenTiming> words = session->stream->heardWithTentative();
    // Equal counts mean there are no tentative words, and the settled ones were handed on before.
    if (!settledMore && words.size() == settled.size())
        return;
    session->wordsHandedOn = settled.size();
    {
        const std::lock_guard lock(session->wordsMutex);
        // Words still waiting mean a job is already queued for them. It will pick up the newer
        // ones just stored, so a slow listening never gathers a backlog of word jobs.
        const bool queued = session->wordsToHandOn.has_value();
        session->wordsToHandOn = Session::Words {std::move(words), settled.size()};
        if (queued)
            return;
    }
    m_listeningQueue.async([session] {
        std::optional<Session::Words> latest;
        {
            const std::lock_guard lock(session->wordsMutex);
            latest = std::exchange(session->wordsToHandOn, std::nullopt);
        }
        // The listening is null when the booster declined to listen or a drop has released it.
        if (latest && session->listening && !session->dropped)
            session->listening->heardWords(latest->tokens, latest->settled);
    });
}

void LiveTranscription::feedListening(Session& session, std::span<const float> samples)
{
    if (!session.listening)
        return;
    if (session.dropped) {
        session.listening.reset();
        return;
    }
    session.listening->feed(samples);
}

void LiveTranscription::finish(const std::shared_ptr<Session>& session)
{
    // The stream never opened or failed on a block.
    if (!session->stream) {
        dropListening(session);
        session->promise.set_value(std::nullopt);
        return;
    }
    // The listening's last piece is spotted while the stream decodes its own.
    std::future<void> listened = m_listeningQueue.submit([session] {
        if (session->listening)
            session->listening->finish();
    });
    std::optional<Heard> heard;
    try {
        if (m_beforeDecode)
            m_beforeDecode();
        // Makes the session's stop token the current one for the decode, which is how a cancelled
        // take() reaches it from another thread.
        const CurrentTask::Scope scope(session->stop.get_token());
        heard = Heard {session->stream->finish(), nullptr};
    } catch (const CancelledError&) {
        mlog(QStringLiteral("✕ live decode stopped: its dictation was cancelled."));
    } catch (const MirvaneError& error) {
        mlog(QStringLiteral("✗ live decode failed (%1) — decoding after the recording.").arg(error.description()));
    }
    session->stream.reset();
    // Waited for even after a failed decode: the listening must not be moved or reset here while
    // its own queue still uses it.
    listened.get();
    // Nothing more is queued for the listening: it is this queue's now.
    if (heard && session->listening)
        heard->listening = std::move(session->listening);
    session->listening.reset();
    // Absent if the decode threw, which sends the caller of take() to decode the whole recording.
    session->promise.set_value(std::move(heard));
}

void LiveTranscription::dropListening(const std::shared_ptr<Session>& session)
{
    // Released on its own queue, behind any job that may still be using it.
    m_listeningQueue.async([session] { session->listening.reset(); });
}
