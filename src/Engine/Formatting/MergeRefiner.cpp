/*
 * Repairs self-corrections in dictated text with an on-device language model, falling back to the
 * given text when no usable answer comes. A load gets the container and fills a key-value cache
 * with the prompt and examples; refine then runs one turn on that cache and trims it back to the
 * prefix. Warm calls keep the model active between merges, and an idle timer or release drops it.
 * m_mutex guards the shared state and isn't held while the model generates; methods ending in
 * Locked expect the caller to hold it. Refining, warming and loading each put off an unload.
 */
#include "Engine/Formatting/MergeRefiner.h"

#include "Engine/Formatting/AnswerGuards.h"
#include "Engine/Formatting/MergeGate.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Text.h"
#include "Platform/LanguageModel/LanguageModelRuntime.h"

#include <algorithm>

namespace {

// In touch mode the warm loop makes no new call until this long after the last one ended.
constexpr double kTouchIdleSeconds = 3.0;
constexpr double kSprintSeconds = 6.0;
constexpr double kWarmTaskSeconds = 150.0;
constexpr double kPauseSeconds = 1.5;
// A pause is slept in steps of this length, six to a full pause, so that a cancel or a sprint is
// noticed early.
constexpr double kPauseStep = 0.25;
constexpr double kReleaseRetrySeconds = 1.0;
constexpr int kReleaseAttempts = 15;
// Longer timers would overflow the main queue's millisecond timers; a timer that fires early
// only re-checks and starts again.
constexpr double kLongestTimer = 24.0 * 86400.0;
constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;

GenerationParameters passParameters(int maxTokens)
{
    GenerationParameters parameters;
    parameters.maxTokens = maxTokens;
    return parameters;
}

int firstLayerTokens(const KeyValueCache& cache)
{
    // An empty list counts as 0 tokens, which buildPrefixCache and refine treat as no usable
    // prefix.
    const QList<int> counts = cache.layerTokenCounts();
    return counts.isEmpty() ? 0 : counts.first();
}

QString stopName(StopReason reason)
{
    switch (reason) {
    case StopReason::stop:
        return QStringLiteral("eos");
    case StopReason::length:
        return QStringLiteral("length(RUNAWAY?)");
    case StopReason::cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

void logTimingDetail(const std::optional<CompletionInfo>& info, double elapsed, std::optional<double> idleGap)
{
    const QByteArray suffix
        = idleGap ? QString::asprintf(" · idle %.0fs", *idleGap).toUtf8() : QByteArray(" · first call");
    if (!info) {
        mlog(QString::asprintf("⏱ merge detail — no completion info (%.2fs total)%s", elapsed, suffix.constData()));
        return;
    }
    // The total and the two phases are measured separately, so the difference is kept from going
    // below zero.
    const double overhead = std::max(0.0, elapsed - info->promptSeconds - info->generationSeconds);
    mlog(QString::asprintf(
        "⏱ merge detail — prefill %d tok %.2fs (%.0f tok/s) · decode %d tok %.2fs (%.1f tok/s) · overhead %.2fs · "
        "stop=%s%s",
        info->promptTokens, info->promptSeconds, info->promptTokens / info->promptSeconds, info->generatedTokens,
        info->generationSeconds, info->generatedTokens / info->generationSeconds, overhead,
        stopName(info->stopReason).toUtf8().constData(), suffix.constData()));
}

} // namespace

MergeRefiner::MergeRefiner(Dependencies dependencies)
    : m_runtime(dependencies.runtime)
    , m_downloader(dependencies.downloader)
    , m_tokenizers(dependencies.tokenizers)
    , m_defaults(dependencies.defaults)
    , m_settings(std::move(dependencies.settings))
    , m_clock(dependencies.clock)
    , m_mainQueue(dependencies.mainQueue)
    , m_sleep(dependencies.sleep ? std::move(dependencies.sleep)
                                 : [this](double seconds) { return CurrentTask::sleep(m_clock, seconds); })
{
}

MergeRefiner::~MergeRefiner()
{
    {
        std::lock_guard lock(m_mutex);
        // From here on no new warm task, background task or idle timer starts, because the methods
        // that start them check m_closing under the same lock.
        m_closing = true;
        m_idleUnloadTask.cancel();
        m_releaseRetry.cancel();
    }
    m_lifetime.revoke();
    while (true) {
        std::vector<Task<void>> tasks;
        {
            std::lock_guard lock(m_mutex);
            // The handles are taken under the lock but waited for without it, since load and
            // warmLoop need m_mutex to finish. warmLoop clears m_warmTask at its end, so a later
            // round finds nothing left and the loop stops.
            tasks = std::exchange(m_background, {});
            if (m_warmTask.isValid())
                tasks.push_back(m_warmTask);
        }
        if (tasks.empty())
            break;
        // The whole batch is cancelled before the first wait, so the tasks can wind down side by
        // side.
        for (Task<void>& task : tasks)
            task.cancel();
        for (Task<void>& task : tasks) {
            try {
                task.wait();
            } catch (...) {
            }
        }
    }
}

const ModelConfiguration& MergeRefiner::modelConfiguration()
{
    static const ModelConfiguration configuration {
        QStringLiteral("mlx-community/gemma-4-e2b-it-4bit"), QStringLiteral("main")};
    return configuration;
}

const QString& MergeRefiner::systemPrompt()
{
    static const QString prompt = QStringList {
        QStringLiteral("You repair dictated text. You do exactly two things:"),
        QString(),
        QStringLiteral("1. Fix punctuation and capitalization."),
        QStringLiteral("2. If the speaker changes their mind mid-sentence, keep only what they settled on. Delete the "
                       "abandoned version and the words that signalled the change (\"no\", \"no no\", \"wait\", "
                       "\"actually\", \"I mean\", \"scratch that\"). Carry over any detail from the abandoned part "
                       "that still applies. These words only signal a change when they cancel something the speaker "
                       "already said — a \"no\" that answers or refuses (\"no, you cannot come\") is part of the "
                       "message and must stay."),
        QString(),
        QStringLiteral("Change nothing else. Keep every other word the speaker said. If the speaker never changed "
                       "their mind, only fix punctuation."),
        QString(),
        QStringLiteral(
            "Never answer, explain, describe, or summarize the text. Output only the repaired sentence."),
    }.join(QLatin1Char('\n'));
    return prompt;
}

const QList<std::pair<QString, QString>>& MergeRefiner::examples()
{
    // Two of the seven pairs return the input unchanged, showing that a plain sentence and a "no"
    // that refuses stay as they are. The flight pair shows a detail carried over: "7" takes the
    // "am" of the dropped version.
    static const QList<std::pair<QString, QString>> pairs {
        {QStringLiteral("Call me on Tuesday, no wait, call me on Wednesday."), QStringLiteral("Call me on Wednesday.")},
        {QStringLiteral("Book the 6 am flight, actually make it 7."), QStringLiteral("Book the 7 am flight.")},
        {QStringLiteral("We will meet on Monday at 9 pm. Actually make it ten pm."),
            QStringLiteral("We will meet on Monday at ten pm.")},
        {QStringLiteral("The meeting is on Thursday, sorry I mean on Friday."),
            QStringLiteral("The meeting is on Friday.")},
        {QStringLiteral("The slides are ready. We can do the call on Thursday. Or instead let's do it on Friday."),
            QStringLiteral("The slides are ready. We can do the call on Friday.")},
        {QStringLiteral("Print three copies and leave them on my desk."),
            QStringLiteral("Print three copies and leave them on my desk.")},
        {QStringLiteral("He asked about the offsite. Also, no, we are not moving the deadline."),
            QStringLiteral("He asked about the offsite. Also, no, we are not moving the deadline.")},
    };
    return pairs;
}

const std::pair<QString, QString>& MergeRefiner::warmUp()
{
    static const std::pair<QString, QString> pair {
        QStringLiteral("Ship it on Friday, no no, ship it on Monday."), QStringLiteral("Ship it on Monday.")};
    return pair;
}

const QString& MergeRefiner::warmTouchPrompt()
{
    static const QString prompt = QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(6);
    return prompt;
}

int MergeRefiner::tokenBudget(int characters)
{
    // The result runs from 32 to 256: 60 characters give 20 + 24 = 44, fewer than 27 give 8 + 24 =
    // 32, and from 696 characters on the ceiling of 232 + 24 applies.
    return std::max(8, std::min(characters / 3, 232)) + 24;
}

bool MergeRefiner::isEnabled() const
{
    return m_settings.isEnabled(m_defaults);
}

bool MergeRefiner::gateDisabled() const
{
    return m_settings.gateDisabled();
}

double MergeRefiner::idleUnloadSeconds() const
{
    return m_settings.idleUnloadSecondsValue();
}

bool MergeRefiner::hasModel() const
{
    std::lock_guard lock(m_mutex);
    return m_container != nullptr;
}

bool MergeRefiner::hasLoadedOnce() const
{
    std::lock_guard lock(m_mutex);
    // Tells whether the last finished load run left a container. An unload doesn't clear it, which
    // lets warmGPU bring back a model that was dropped for being idle.
    return m_hasLoadedOnce;
}

int MergeRefiner::prefixOffset() const
{
    std::lock_guard lock(m_mutex);
    return m_prefixOffset;
}

QString MergeRefiner::refine(const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        // Cancelled before any check on the text, so that the warm loop is already winding down if
        // the text does go to the model.
        if (m_warmTask.isValid())
            m_warmTask.cancel();
    }
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(text);
    // The early returns give back text rather than trimmed, so its outer whitespace is kept.
    if (!isEnabled() || trimmed.isEmpty())
        return text;
    if (!gateDisabled() && !MergeGate::passes(trimmed))
        return text;

    std::shared_ptr<ModelContainer> container;
    std::shared_ptr<KeyValueCache> cache;
    int prefixOffset = 0;
    Task<void> warm;
    {
        std::lock_guard lock(m_mutex);
        // A missing model or prefix is not waited for: a background load starts and this text goes
        // back unchanged. Later calls can use the model once the load has published its cache.
        if (!m_container || !m_cache || m_prefixOffset <= 0) {
            if (isEnabled())
                startBackgroundLocked([this] { load(); });
            return text;
        }
        container = m_container;
        cache = m_cache;
        prefixOffset = m_prefixOffset;
        warm = m_warmTask;
    }
    // warmLoop takes m_mutex before it ends, so waiting under the lock would deadlock. The wait
    // keeps the warm call from overlapping the merge.
    if (warm.isValid())
        warm.wait();

    std::optional<double> idleGap;
    {
        std::lock_guard lock(m_mutex);
        // While this is set, warmGPU starts no loop and unload puts itself off.
        m_isRefining = true;
        if (m_lastCallEnded)
            idleGap = m_clock.uptime() - *m_lastCallEnded;
    }
    // Each way out after m_isRefining is set has to call this, or unloading would stay blocked.
    auto finish = [this] {
        std::lock_guard lock(m_mutex);
        m_isRefining = false;
        scheduleIdleUnloadLocked();
    };

    const GenerationParameters parameters = passParameters(tokenBudget(Text::graphemeCount(trimmed)));
    // Taken before the turn so that the tokens it adds can be counted and trimmed afterwards.
    const int startOffset = firstLayerTokens(*cache);
    const double startedAt = m_clock.uptime();
    QString answer;
    std::optional<CompletionInfo> info;
    try {
        // No instructions are passed here because the system prompt is already in the cache.
        std::unique_ptr<ChatSession> session = container->chat(std::nullopt, cache, parameters);
        session->streamDetails(trimmed, [&](const GenerationEvent& event) {
            if (event.kind == GenerationEvent::Kind::chunk)
                answer += event.text;
            else if (event.kind == GenerationEvent::Kind::info)
                info = event.info;
        });
    } catch (...) {
        mlog(QStringLiteral("✗ merge failed (") + describeError(std::current_exception())
            + QStringLiteral(") — keeping deterministic text."));
        {
            std::lock_guard lock(m_mutex);
            // A turn that broke off may have left part of itself in the cache, so the prefix is
            // thrown away and rebuilt instead of trimmed.
            invalidateCacheLocked();
        }
        finish();
        return text;
    }
    const double elapsed = m_clock.uptime() - startedAt;
    {
        std::lock_guard lock(m_mutex);
        m_lastCallEnded = m_clock.uptime();
    }
    logTimingDetail(info, elapsed, idleGap);

    // The question and its answer are removed so that the next merge starts from the same prefix:
    // with 600 tokens before and 650 after, 50 are trimmed.
    const int added = firstLayerTokens(*cache) - startOffset;
    if (added > 0)
        cache->trim(added);
    const QList<int> counts = cache->layerTokenCounts();
    // The count is compared with the prefix instead of relying on the trim. On a mismatch only the
    // cache is given up; the answer already received is still judged below.
    if (counts.isEmpty() || counts.first() != prefixOffset) {
        mlog(QString::asprintf(
            "⚠️ merge cache crossed the attention window (prefix %d + turn) — rebuilding.", prefixOffset));
        std::lock_guard lock(m_mutex);
        invalidateCacheLocked();
    }

    const QString out = AnswerGuards::sanitize(answer);
    QString result = text;
    if (out.isEmpty()) {
        // The timing line says enough.
    } else if (AnswerGuards::offTask(trimmed, out)) {
        mlog(QStringLiteral("⚠️ merge went off-transcript — keeping deterministic text."));
    } else {
        mlog(QString::asprintf("🔀 merge %d→%d chars in %.2fs%s", Text::graphemeCount(trimmed), Text::graphemeCount(out),
            elapsed, out == trimmed ? " (unchanged)" : ""));
        // An accepted answer replaces the whole text, while an empty or off-task one leaves result
        // as the text that came in.
        result = out;
    }
    finish();
    return result;
}

void MergeRefiner::load()
{
    std::promise<void> done;
    {
        std::unique_lock lock(m_mutex);
        // A second caller waits for the running load and returns whatever its outcome, without
        // trying again. It copies the future because the first caller resets the member, and
        // unlocks because that caller needs the mutex to finish.
        if (m_loadPipeline) {
            const std::shared_future<void> running = *m_loadPipeline;
            lock.unlock();
            running.wait();
            return;
        }
        // With a container but no cache the pipeline still runs, to rebuild the prefix.
        if (m_container && m_cache)
            return;
        m_idleUnloadTask.cancel();
        m_loadPipeline = done.get_future().share();
    }
    runLoadPipeline();
    {
        std::lock_guard lock(m_mutex);
        // The state is settled before the promise is fulfilled, so waiting callers wake to the
        // final result. runLoadPipeline logs a failed load or prefix build instead of throwing it,
        // so this cleanup is reached in those cases too.
        m_loadPipeline.reset();
        m_hasLoadedOnce = m_container != nullptr;
        scheduleIdleUnloadLocked();
    }
    done.set_value();
}

void MergeRefiner::runLoadPipeline()
{
    auto unavailable = [](const QString& error) {
        mlog(QStringLiteral("✗ merge model unavailable (") + error
            + QStringLiteral(") — self-corrections stay as spoken."));
    };
    std::shared_ptr<ModelContainer> container;
    try {
        container = loadedContainer();
    } catch (...) {
        unavailable(describeError(std::current_exception()));
        std::lock_guard lock(m_mutex);
        // Dropping the failed shared load lets the next call start a fresh one.
        m_loadTask.reset();
        return;
    }
    // Done before the first generation, so the warm-up already runs under the new limit.
    configureCacheLimitOnce();
    try {
        buildPrefixCache(container);
    } catch (...) {
        unavailable(describeError(std::current_exception()));
        std::lock_guard lock(m_mutex);
        m_loadTask.reset();
    }
}

std::shared_ptr<ModelContainer> MergeRefiner::loadedContainer()
{
    // Call this without holding m_mutex, which is handed to the shared load to guard the container
    // and the load task.
    return SharedContainerLoad::get(m_mutex, m_container, m_loadTask, [this] {
        mlog(QStringLiteral("loading merge model (first run pulls ~3.6 GB)…"));
        return m_runtime.loadContainer(m_downloader, m_tokenizers, modelConfiguration(), false, [](double) {});
    });
}

void MergeRefiner::configureCacheLimitOnce()
{
    // The runtime decides who may configure its cache; a refused claim leaves the limit as it
    // stands.
    if (!m_runtime.claimCacheConfiguration())
        return;
    const qint64 previous = m_runtime.cacheLimit();
    const qint64 limit = m_settings.cacheLimitBytes();
    m_runtime.setCacheLimit(limit);
    mlog(QStringLiteral("MLX buffer cache capped at %1 MB (default was %2 MB).")
             .arg(limit / (1024 * 1024))
             .arg(previous / (1024 * 1024)));
}

void MergeRefiner::buildPrefixCache(const std::shared_ptr<ModelContainer>& container)
{
    const GenerationParameters parameters = passParameters(64);
    std::shared_ptr<KeyValueCache> cache = container->newCache(parameters);
    QList<ChatMessage> messages {{ChatMessage::Role::system, systemPrompt()}};
    // One system message, seven pairs and the warm-up question make 16 messages, sent in a single
    // turn so that their tokens end up in the cache.
    for (const auto& [user, assistant] : examples()) {
        messages << ChatMessage {ChatMessage::Role::user, user};
        messages << ChatMessage {ChatMessage::Role::assistant, assistant};
    }
    messages << ChatMessage {ChatMessage::Role::user, warmUp().first};

    std::unique_ptr<ChatSession> session = container->chat(std::nullopt, cache, parameters);
    const double startedAt = m_clock.uptime();
    const QString answer = AnswerGuards::sanitize(session->respond(messages));
    const double warmUpSeconds = m_clock.uptime() - startedAt;

    // refine can see the new cache only after the warm-up has succeeded; if respond throws,
    // m_cache stays as it was. The offset covers all that respond left in the cache, the warm-up
    // exchange included.
    std::lock_guard lock(m_mutex);
    m_cache = cache;
    m_prefixOffset = firstLayerTokens(*cache);
    if (m_prefixOffset <= 0) {
        mlog(QStringLiteral("✗ merge prefix cache is empty — refinement disabled."));
        m_cache.reset();
        return;
    }
    // An unexpected warm-up answer is only logged; the prefix stays in use.
    if (!Text::equalCaseInsensitive(answer, warmUp().second)) {
        mlog(QStringLiteral("⚠️ merge warm-up expected \"") + warmUp().second + QStringLiteral("\" but got \"")
            + answer + QStringLiteral("\"."));
    } else {
        mlog(QString::asprintf("merge model ready (%d-token prefix cached, warm-up %.2fs) — %s", m_prefixOffset,
            warmUpSeconds, memoryReport().toUtf8().constData()));
    }
}

void MergeRefiner::prewarm()
{
    if (!isEnabled())
        return;
    std::lock_guard lock(m_mutex);
    // load returns early when the model and prefix are present, so repeated calls don't load
    // twice.
    startBackgroundLocked([this] { load(); });
}

void MergeRefiner::warmOnRecord()
{
    if (isEnabled())
        warmGPU(WarmMode::touch);
}

void MergeRefiner::rampForMerge()
{
    if (isEnabled())
        warmGPU(WarmMode::sprint);
}

void MergeRefiner::release()
{
    // The unload never waits on the model, so it can run on the main thread like its retries.
    m_mainQueue.post(m_lifetime.bind([this] { unload(true, 0); }));
}

Task<void> MergeRefiner::warmGPU(WarmMode mode)
{
    std::lock_guard lock(m_mutex);
    if (!m_container) {
        // Warming reloads only a model that a load has brought in before; the first load is left
        // to prewarm or refine.
        if (m_hasLoadedOnce && isEnabled())
            startBackgroundLocked([this] { load(); });
        return {};
    }
    if (!m_cache) {
        if (isEnabled())
            startBackgroundLocked([this] { load(); });
        return {};
    }
    const double now = m_clock.uptime();
    if (m_warmTask.isValid()) {
        // A running loop can be raised to a sprint, and a further sprint request moves the
        // deadline: one at uptime 100 sets 106, another at 104 sets 110. A touch request doesn't
        // lower a sprint.
        if (mode == WarmMode::sprint) {
            m_warmMode = WarmMode::sprint;
            m_sprintDeadline = now + kSprintSeconds;
        }
        return {};
    }
    if (m_isRefining || m_closing)
        return {};
    m_warmMode = mode;
    m_sprintDeadline = mode == WarmMode::sprint ? std::optional<double>(now + kSprintSeconds) : std::nullopt;
    // Started under the lock, so warmLoop can't clear m_warmTask before this assignment is
    // complete.
    m_warmTask = Task<void>::start(m_tasks, [this, container = m_container, now] { warmLoop(container, now); });
    return m_warmTask;
}

void MergeRefiner::warmLoop(std::shared_ptr<ModelContainer> container, double startedAt)
{
    std::optional<double> sprintStarted;
    int touches = 0;
    int sprints = 0;
    while (!CurrentTask::isCancelled()) {
        const double now = m_clock.uptime();
        // Counted from the start of the task, so it ends a sprint as well, however often the
        // deadline was moved.
        if (now - startedAt >= kWarmTaskSeconds)
            break;
        bool sprinting = false;
        std::optional<double> deadline;
        std::optional<double> lastEnded;
        {
            // Copied out so that the lock isn't held during the model call; warmGPU and refine can
            // change these values meanwhile.
            std::lock_guard lock(m_mutex);
            sprinting = m_warmMode == WarmMode::sprint;
            deadline = m_sprintDeadline;
            lastEnded = m_lastCallEnded;
        }
        if (sprinting) {
            if (!sprintStarted) {
                sprintStarted = now;
                mlog(QStringLiteral("🔥 merge sprint — pinning GPU clocks until the merge"));
            }
            // Checked between calls, so one begun just before the deadline still runs to its end.
            if (deadline && now > *deadline)
                break;
        }
        // Touches are spaced by idle time, and a finished merge counts as activity too. After a
        // quick touch, one pause of 1.5 s leaves the gap below 3 s, so a second pause follows
        // before the next touch.
        if (!sprinting && lastEnded && now - *lastEnded < kTouchIdleSeconds) {
            pause();
            continue;
        }
        const double callStarted = m_clock.uptime();
        try {
            warmCall(*container);
        } catch (...) {
            mlog(QStringLiteral("✗ merge warm touch failed (") + describeError(std::current_exception())
                + QStringLiteral(") — stopping keep-warm."));
            break;
        }
        const double callEnded = m_clock.uptime();
        bool nowSprinting = false;
        {
            std::lock_guard lock(m_mutex);
            // Counting warm calls as activity also makes unload put off an idle release soon after
            // them.
            m_lastCallEnded = callEnded;
            // Read again because rampForMerge may have turned the touch into a sprint during the
            // call, in which case the loop goes on without a pause.
            nowSprinting = m_warmMode == WarmMode::sprint;
        }
        if (sprinting) {
            ++sprints;
        } else {
            ++touches;
            const QString suffix = lastEnded ? QString::asprintf(" (idle %.0fs)", callStarted - *lastEnded)
                                             : QStringLiteral(" (first call)");
            mlog(QString::asprintf(
                "🔥 merge warm touch #%d in %.2fs%s", touches, callEnded - callStarted, suffix.toUtf8().constData()));
        }
        if (!nowSprinting)
            pause();
    }
    if (sprintStarted && sprints > 0)
        mlog(QString::asprintf("🔥 merge sprint %d ops in %.2fs", sprints, m_clock.uptime() - *sprintStarted));
    // The cancel, time limit, deadline and failure exits all come here. Clearing m_warmTask lets a
    // new warm loop start and stops holding back unload.
    std::lock_guard lock(m_mutex);
    m_warmTask = {};
    m_warmMode = WarmMode::touch;
    m_sprintDeadline.reset();
}

void MergeRefiner::warmCall(ModelContainer& container)
{
    const GenerationParameters parameters = passParameters(1);
    std::shared_ptr<KeyValueCache> scratch = container.newCache(parameters);
    // The scratch cache keeps these tokens out of the merge prefix, and with one token of output
    // the work is mostly reading the prompt.
    container.chat(std::nullopt, std::move(scratch), parameters)->respond(warmTouchPrompt());
}

void MergeRefiner::pause()
{
    double slept = 0.0;
    while (!CurrentTask::isCancelled()) {
        if (!m_sleep(kPauseStep))
            return;
        slept += kPauseStep;
        std::lock_guard lock(m_mutex);
        if (slept >= kPauseSeconds || m_warmMode == WarmMode::sprint)
            return;
    }
}

void MergeRefiner::unload(bool force, int attempt)
{
    std::shared_ptr<ModelContainer> released;
    {
        std::lock_guard lock(m_mutex);
        if (m_isRefining || m_warmTask.isValid() || m_loadPipeline) {
            if (force) {
                // Attempts run from 0, posted by release, to 15. With a second between them, a
                // forced release that keeps finding the model busy gives up after about 15
                // seconds.
                if (attempt >= kReleaseAttempts || m_closing)
                    return;
                m_releaseRetry = m_mainQueue.after(
                    kReleaseRetrySeconds, m_lifetime.bind([this, attempt] { unload(true, attempt + 1); }));
            } else {
                m_idleUnloadTask.cancel();
                startIdleTimerLocked();
            }
            return;
        }
        if (!m_container)
            return;
        const double idle = idleUnloadSeconds();
        // Warm calls don't move the timer, so recent activity is noticed here. With a limit of 300
        // s and a last call 120 s ago, a full 300 s timer starts again, and if nothing else runs
        // the release comes 420 s after that call.
        if (!force && m_lastCallEnded && m_clock.uptime() - *m_lastCallEnded < idle) {
            scheduleIdleUnloadLocked();
            return;
        }
        m_idleUnloadTask.cancel();
        // Moved to a local so that this reference is dropped after the lock is released, not under
        // it.
        released = std::exchange(m_container, nullptr);
        m_loadTask.reset();
        m_cache.reset();
        m_prefixOffset = 0;
        m_lastCallEnded.reset();
    }
    // The container goes first, so that clearCache can also give back the buffers it has just
    // freed.
    released.reset();
    m_runtime.clearCache();
    if (force) {
        mlog(QStringLiteral("💤 merge model released — feature switched off (") + memoryReport() + QStringLiteral(")"));
    } else {
        mlog(QStringLiteral("💤 merge model released after %1s idle — %2")
                 .arg(static_cast<qint64>(idleUnloadSeconds()))
                 .arg(memoryReport()));
    }
}

QString MergeRefiner::memoryReport() const
{
    const RuntimeMemory memory = m_runtime.memory();
    return QString::asprintf("active %.2f GB · cache %.2f GB · peak %.2f GB", memory.active / kGigabyte,
        memory.cache / kGigabyte, memory.peak / kGigabyte);
}

void MergeRefiner::invalidateCacheLocked()
{
    // The container is kept, so the load that follows has only the prefix to build again. Until it
    // finishes, refine returns texts unchanged.
    m_cache.reset();
    m_prefixOffset = 0;
    if (isEnabled())
        startBackgroundLocked([this] { load(); });
}

void MergeRefiner::scheduleIdleUnloadLocked()
{
    // Cancelling first leaves no old timer running, even when startIdleTimerLocked decides not to
    // start one.
    m_idleUnloadTask.cancel();
    startIdleTimerLocked();
}

void MergeRefiner::startIdleTimerLocked()
{
    const double idle = idleUnloadSeconds();
    // An idle limit of zero or less turns the automatic unload off.
    if (idle <= 0.0 || !m_container || m_closing)
        return;
    m_idleUnloadTask = m_mainQueue.after(std::min(idle, kLongestTimer), m_lifetime.bind([this] { unload(false, 0); }));
}

void MergeRefiner::startBackgroundLocked(std::function<void()> work)
{
    if (m_closing)
        return;
    // Finished tasks are dropped here so that the list doesn't keep growing; the rest stay for the
    // destructor to cancel and join.
    std::erase_if(m_background, [](const Task<void>& task) { return task.isFinished(); });
    // The caller still holds m_mutex, so work needs a task of its own: load takes the same mutex
    // and would deadlock if it ran here.
    m_background.push_back(Task<void>::start(m_tasks, std::move(work)));
}
