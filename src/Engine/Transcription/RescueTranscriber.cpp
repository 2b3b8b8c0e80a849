/*
 * Wraps a primary transcriber and, in fast mode, backs it with a cloud one. Outside fast mode
 * calls go straight through. In fast mode the local decode runs as a task and a watcher task
 * reports its end into a stream, which the caller reads with a deadline. A report in time is
 * returned, checked by the cloud or replaced by it; no report in time starts the cloud task, and a
 * second stream delivers whichever of the two ends first. Local text or the local error is what
 * remains when the cloud gives nothing.
 */
#include "Engine/Transcription/RescueTranscriber.h"

#include "Engine/Transcription/CloudRescueClient.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

namespace {

// What a finished task reported: its value or its error.
template <typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T> Outcome<T> outcomeOf(const Task<T>& task)
{
    // Turns a thrown error into data, so a watcher can report a failure through the stream instead
    // of ending with it; exactly one of the two fields is set.
    try {
        return {task.wait(), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// Reports of watcher tasks, read in the order they arrived. Unbounded, so a watcher never
// waits for the reader; a report nobody reads is dropped with the stream.
template <typename Report> class ReportStream
{
public:
    void push(Report report)
    {
        {
            std::lock_guard lock(m_mutex);
            m_reports.push_back(std::move(report));
        }
        // Notifies after the lock is released, so a woken reader can take the mutex at once.
        m_condition.notify_all();
    }

    // The next report; absent at the deadline or when the reading task is cancelled.
    std::optional<Report> next(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt)
    {
        std::unique_lock lock(m_mutex);
        const auto ready = [this] { return !m_reports.empty(); };
        const std::stop_token stop = CurrentTask::stopToken();
        // Both waits return the state of `ready`, not the reason they ended, so a report already
        // queued is still delivered when the deadline has passed or the task is cancelled.
        const bool arrived
            = deadline ? m_condition.wait_until(lock, stop, *deadline, ready) : m_condition.wait(lock, stop, ready);
        if (!arrived)
            return std::nullopt;
        std::optional<Report> report(std::in_place, std::move(m_reports.front()));
        m_reports.pop_front();
        return report;
    }

private:
    std::mutex m_mutex;
    // The `_any` variant is needed because only it can wait with a stop token.
    std::condition_variable_any m_condition;
    std::deque<Report> m_reports;
};

using LocalOutcome = Outcome<TranscriptionResult>;
using CloudOutcome = Outcome<QString>;
// One report of the race, in the order the two tasks ended.
using Finisher = std::variant<LocalOutcome, CloudOutcome>;

template <typename T, typename Report>
void watch(TaskScope& tasks, Task<T> task, std::shared_ptr<ReportStream<Report>> stream)
{
    // Blocks a task of its own on `task`, which leaves the caller free to wait with a deadline.
    // Watching a task that has already ended still yields a report, so the local task can be
    // watched a second time for the race.
    Task<void>::start(tasks, [task, stream] { stream->push(Report(outcomeOf(task))); });
}

TranscriptionResult cloudResult(const QString& text)
{
    return TranscriptionResult {text, {}, std::nullopt};
}

} // namespace

RescueTranscriber::RescueTranscriber(std::unique_ptr<Transcriber> primary, std::unique_ptr<CloudTranscription> cloud,
    TaskScope& tasks, DictationMode mode, const RuntimeSettings& settings)
    : m_primary(std::move(primary))
    , m_cloud(std::move(cloud))
    , m_tasks(tasks)
    , m_mode(mode)
    , m_confidenceThreshold(confidenceThreshold(settings.rescueConfidence))
    , m_hedgeDeadline(hedgeDeadline(settings.rescueDeadline))
{
}

RescueTranscriber::~RescueTranscriber() = default;

float RescueTranscriber::confidenceThreshold(const std::optional<QString>& text)
{
    const auto value = text ? Environment::parseNumber(*text) : std::nullopt;
    // There is no range check: any finite number is taken, while \"abc\", \"nan\" and \"inf\" give
    // 0.6.
    return value && std::isfinite(*value) ? float(*value) : 0.6f;
}

double RescueTranscriber::hedgeDeadline(const std::optional<QString>& text)
{
    // A negative or endless deadline cannot be waited for: it keeps the default.
    const auto value = text ? Environment::parseNumber(*text) : std::nullopt;
    // Zero is accepted and means the cloud joins as soon as no local report is waiting.
    return value && std::isfinite(*value) && *value >= 0 ? *value : 2.5;
}

QString RescueTranscriber::transcribe(const AudioSamples& samples, double sampleRate)
{
    return transcribeHinted(samples, sampleRate).text;
}

TranscriptionResult RescueTranscriber::transcribeHinted(const AudioSamples& samples, double sampleRate)
{
    if (m_mode != DictationMode::fast)
        return m_primary->transcribeHinted(samples, sampleRate);
    return transcribeFast(samples, sampleRate);
}

void RescueTranscriber::prewarm()
{
    m_primary->prewarm();
}

void RescueTranscriber::warmUpPrimary()
{
    m_primary->warmUpPrimary();
}

bool RescueTranscriber::isWarm() const
{
    return m_primary->isWarm();
}

std::weak_ptr<RecordingListener> RescueTranscriber::recordingListener()
{
    return m_primary->recordingListener();
}

TranscriptionResult RescueTranscriber::transcribeFast(const AudioSamples& samples, double sampleRate)
{
    // The tasks may outlive this call (the local one is never cancelled), so they own what
    // they use.
    const auto audio = std::make_shared<const AudioSamples>(samples);
    // Captures the shared pointers and the audio rather than `this`, so a task still running after
    // this object is gone keeps what it uses alive.
    const auto askCloud = [cloud = m_cloud, audio, sampleRate] { return cloud->transcribe(*audio, sampleRate); };
    const Task<TranscriptionResult> local = Task<TranscriptionResult>::start(
        m_tasks, [primary = m_primary, audio, sampleRate] { return primary->transcribeHinted(*audio, sampleRate); });

    const auto deadlineStream = std::make_shared<ReportStream<LocalOutcome>>();
    watch(m_tasks, local, deadlineStream);
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::nanoseconds(static_cast<long long>(m_hedgeDeadline * 1e9));
    const std::optional<LocalOutcome> finished = deadlineStream->next(deadline);
    // A cancelled dictation asks the cloud nothing.
    if (!finished)
        CurrentTask::checkCancellation();

    if (finished && finished->value) {
        const TranscriptionResult& result = *finished->value;
        // The negated comparison keeps the local result for a confidence that is not a number,
        // too. With a threshold of 0.6, a confidence of 0.6 returns here and 0.55 goes on to the
        // cloud. Empty local text counts as a finished result, not as a failure.
        if (!result.sentenceConfidence || !(*result.sentenceConfidence < m_confidenceThreshold)
            || result.text.isEmpty())
            return result;
        mlog(QStringLiteral("🛟 sentence confidence %1% below %2% — asking cloud for a second opinion")
                 .arg(std::lround(*result.sentenceConfidence * 100.0f))
                 .arg(std::lround(m_confidenceThreshold * 100.0f)));
        try {
            const QString text = askCloud();
            return text.isEmpty() ? result : cloudResult(text);
        } catch (...) {
            return result;
        }
    }

    if (finished) {
        mlog(QStringLiteral("🛟 local transcriber failed (%1) — trying cloud rescue")
                 .arg(describeError(finished->error)));
        try {
            const QString text = askCloud();
            if (!text.isEmpty())
                return cloudResult(text);
        } catch (...) {
        }
        // Reached when the cloud failed or returned nothing: the caller gets the local error,
        // since that is the failure that started the rescue.
        std::rethrow_exception(finished->error);
    }

    mlog(QStringLiteral("🛟 local transcriber past %1s — racing cloud rescue").arg(m_hedgeDeadline, 0, 'f', 1));
    Task<QString> cloud = Task<QString>::start(m_tasks, askCloud);
    struct CancelOnExit
    {
        // Cancels the cloud task on every way out, whether by return or by exception. The guard is
        // declared after `cloud`, so it is destroyed first and its reference is still valid.
        Task<QString>& task;
        ~CancelOnExit() { task.cancel(); }
    } cancelCloud {cloud};
    const auto race = std::make_shared<ReportStream<Finisher>>();
    watch(m_tasks, local, race);
    watch(m_tasks, cloud, race);
    std::exception_ptr localError;
    // Each watcher pushes one report, so two reads see both ends of the race. A cloud error or
    // empty cloud text matches neither return and leaves the loop waiting for the local engine.
    for (int reports = 0; reports < 2; ++reports) {
        const std::optional<Finisher> report = race->next();
        // There is no deadline here, so a missing report means this task was cancelled.
        if (!report) {
            CurrentTask::checkCancellation();
            break;
        }
        if (const auto* primary = std::get_if<LocalOutcome>(&*report)) {
            if (primary->value) {
                mlog(QStringLiteral("🛟 local model finished first — cloud result discarded"));
                return *primary->value;
            }
            localError = primary->error;
        } else if (const auto* fromCloud = std::get_if<CloudOutcome>(&*report);
                   fromCloud->value && !fromCloud->value->isEmpty()) {
            mlog(QStringLiteral("🛟 cloud rescue finished first"));
            return cloudResult(*fromCloud->value);
        }
    }
    // After two reports without a return this is set, because a local value would have returned
    // above.
    if (localError)
        std::rethrow_exception(localError);
    throw CloudRescueClient::RescueError(QStringLiteral("no transcriber produced text"));
}
