/*
 * Imitates a language model without running one: a loaded container hands out caches and chat
 * sessions that follow the runtime's script. Each session call is first recorded with its start
 * time, then spends the scripted latency on the manual clock, then fails or answers. Caches hold
 * only token counts per layer, which grow as sessions use them. The call counters are worked out
 * from the recorded calls by message count and token limit. Containers, sessions and caches refer
 * back to the runtime, so it must outlive them.
 */
#include "Fakes/FakeLanguageModelRuntime.h"

#include "Fakes/ManualClock.h"
#include "Platform/Foundation/Text.h"
#include "support/Gate.h"

#include <algorithm>

namespace {

int tokensOf(const QString& text)
{
    // "Ship it on Monday." has four words and so counts as 5 tokens.
    return int(Text::splitOnWhitespace(text).size()) + 1;
}

class FakeCache final : public KeyValueCache
{
public:
    FakeCache(int layers, const std::optional<int>& window)
        : m_counts(layers, 0)
        , m_window(window)
    {
    }

    QList<int> layerTokenCounts() const override
    {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }
    void trim(int tokens) override
    {
        // The window limits only layer 0, and append() lets its count run past it. With a window
        // of 10 and counts of 12 and 12, trim(5) leaves 12 and 7; with counts of 8 and 8 it leaves
        // 3 and 3.
        std::lock_guard lock(m_mutex);
        for (qsizetype layer = 0; layer < m_counts.size(); ++layer) {
            // A rotating layer that has overwritten tokens cannot be trimmed back.
            if (layer == 0 && m_window && m_counts[layer] > *m_window)
                continue;
            m_counts[layer] = std::max(0, m_counts[layer] - tokens);
        }
    }
    void append(int tokens)
    {
        std::lock_guard lock(m_mutex);
        for (int& count : m_counts)
            count += tokens;
    }

private:
    mutable std::mutex m_mutex;
    QList<int> m_counts;
    // The script's window, read at every append so a test can narrow it after the prefix.
    const std::optional<int>& m_window;
};

class FakeSession final : public ChatSession
{
public:
    FakeSession(FakeLanguageModelRuntime& runtime, std::optional<QString> instructions,
        std::shared_ptr<KeyValueCache> cache, GenerationParameters parameters)
        : m_runtime(runtime)
        , m_instructions(std::move(instructions))
        , m_cache(std::dynamic_pointer_cast<FakeCache>(cache))
        , m_parameters(parameters)
    {
    }

    // A scripted failure comes after the call is recorded and its latency spent, but before any
    // tokens are added, so a failed call still shows in calls() while the cache stays as it was.
    QString respond(const QList<ChatMessage>& messages) override
    {
        note(messages);
        m_runtime.spend();
        if (m_runtime.script.prefixError)
            throw LanguageModelError(*m_runtime.script.prefixError);
        for (const ChatMessage& message : messages)
            append(tokensOf(message.content));
        const QString answer = m_runtime.script.warmUpAnswer;
        append(tokensOf(answer));
        return answer;
    }

    // Unlike the other two ways of asking, this one leaves the cache counts unchanged. A limit of
    // one token marks a keep-warm call, which selects warmError instead of streamError.
    QString respond(const QString& userText) override
    {
        note({{ChatMessage::Role::user, userText}});
        // The call was recorded just above, so warmCalls() already includes it and the first hook
        // call gets 1.
        if (m_parameters.maxTokens == 1 && m_runtime.script.onWarmCall)
            m_runtime.script.onWarmCall(m_runtime.warmCalls());
        m_runtime.spend();
        const std::optional<QString>& error
            = m_parameters.maxTokens == 1 ? m_runtime.script.warmError : m_runtime.script.streamError;
        if (error)
            throw LanguageModelError(*error);
        return answerTo(userText);
    }

    void streamDetails(const QString& userText, const std::function<void(const GenerationEvent&)>& onEvent) override
    {
        note({{ChatMessage::Role::user, userText}});
        // The call is recorded before the gate, so a test can see it in calls() while the stream
        // is held.
        if (m_runtime.script.streamGate)
            m_runtime.script.streamGate->pass();
        m_runtime.spend();
        // The user's tokens are added before the scripted failure, so a failed stream leaves the
        // cache longer than it was, and a caller reusing it has to trim.
        append(tokensOf(userText));
        if (m_runtime.script.streamError)
            throw LanguageModelError(*m_runtime.script.streamError);
        const QString answer = answerTo(userText);
        // Two chunks make the listener join text: "Hello" arrives as "He" and "llo". The tool-call
        // event between them carries text that would spoil the answer if it were joined in as
        // well.
        const qsizetype half = answer.size() / 2;
        onEvent({GenerationEvent::Kind::chunk, answer.left(half), {}});
        onEvent({GenerationEvent::Kind::toolCall, QStringLiteral("ignored"), {}});
        onEvent({GenerationEvent::Kind::chunk, answer.mid(half), {}});
        if (m_runtime.script.info)
            onEvent({GenerationEvent::Kind::info, {}, *m_runtime.script.info});
        append(tokensOf(answer));
    }

private:
    QString answerTo(const QString& userText) const
    {
        return m_runtime.script.answer ? m_runtime.script.answer(userText) : userText;
    }
    void note(const QList<ChatMessage>& messages) { m_runtime.record({m_instructions, messages, m_parameters, 0.0}); }
    void append(int tokens)
    {
        // Without a cache, or with one of another type, the cast in the constructor gives null and
        // tokens go uncounted.
        if (m_cache)
            m_cache->append(tokens);
    }

    FakeLanguageModelRuntime& m_runtime;
    std::optional<QString> m_instructions;
    std::shared_ptr<FakeCache> m_cache;
    GenerationParameters m_parameters;
};

class FakeContainer final : public ModelContainer
{
public:
    explicit FakeContainer(FakeLanguageModelRuntime& runtime)
        : m_runtime(runtime)
    {
    }

    std::shared_ptr<KeyValueCache> newCache(const GenerationParameters&) override
    {
        return std::make_shared<FakeCache>(m_runtime.script.layers, m_runtime.script.windowTokens);
    }
    std::unique_ptr<ChatSession> chat(const std::optional<QString>& instructions, std::shared_ptr<KeyValueCache> cache,
        const GenerationParameters& parameters) override
    {
        return std::make_unique<FakeSession>(m_runtime, instructions, std::move(cache), parameters);
    }

private:
    FakeLanguageModelRuntime& m_runtime;
};

} // namespace

FakeLanguageModelRuntime::FakeLanguageModelRuntime(ManualClock* clock)
    : m_clock(clock)
{
}

std::shared_ptr<ModelContainer> FakeLanguageModelRuntime::loadContainer(
    ModelDownloader&, TokenizerLoader&, const ModelConfiguration& configuration, bool, const ProgressHandler&)
{
    // Counted before the gate and the scripted error, so held and failed loads are included.
    ++m_loads;
    {
        // The lock is released before the gate, so lastConfiguration() and the other getters still
        // work while a load is held.
        std::lock_guard lock(m_mutex);
        m_configuration = configuration;
    }
    if (script.loadGate)
        script.loadGate->pass();
    if (script.loadError)
        throw LanguageModelError(*script.loadError);
    auto container = std::make_shared<FakeContainer>(*this);
    std::lock_guard lock(m_mutex);
    // Only a weak reference is kept, so isLoaded() turns false once the callers drop their last
    // pointer to the container. A later load replaces it, and an earlier container is then no
    // longer watched.
    m_container = container;
    return container;
}

RuntimeMemory FakeLanguageModelRuntime::memory() const
{
    const qint64 gigabyte = 1024LL * 1024 * 1024;
    return isLoaded() ? RuntimeMemory {2 * gigabyte, gigabyte / 4, 3 * gigabyte} : RuntimeMemory {0, 0, 3 * gigabyte};
}

bool FakeLanguageModelRuntime::isLoaded() const
{
    std::lock_guard lock(m_mutex);
    return !m_container.expired();
}

QList<FakeLanguageModelRuntime::Call> FakeLanguageModelRuntime::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeLanguageModelRuntime::prefixBuilds() const
{
    // calls() takes the lock and returns a copy, so the counters built on it must not hold m_mutex
    // themselves.
    const QList<Call> all = calls();
    return int(std::count_if(all.begin(), all.end(), [](const Call& call) { return call.messages.size() > 1; }));
}

int FakeLanguageModelRuntime::passes() const
{
    const QList<Call> all = calls();
    // Streamed or not, a call counts here if it has exactly one message and a limit above one
    // token.
    return int(std::count_if(all.begin(), all.end(),
        [](const Call& call) { return call.messages.size() == 1 && call.parameters.maxTokens > 1; }));
}

int FakeLanguageModelRuntime::warmCalls() const
{
    return int(warmCallTimes().size());
}

QList<double> FakeLanguageModelRuntime::warmCallTimes() const
{
    QList<double> times;
    for (const Call& call : calls()) {
        // Only the token limit is tested, so a message list sent with a limit of one counts here
        // and in prefixBuilds() too.
        if (call.parameters.maxTokens == 1)
            times << call.startedAt;
    }
    return times;
}

std::optional<ModelConfiguration> FakeLanguageModelRuntime::lastConfiguration() const
{
    std::lock_guard lock(m_mutex);
    return m_configuration;
}

void FakeLanguageModelRuntime::record(const Call& call)
{
    Call stamped = call;
    // Sessions record before they spend latency, so this is the start of the call. Without a clock
    // the time stays as given.
    if (m_clock)
        stamped.startedAt = m_clock->uptime();
    std::lock_guard lock(m_mutex);
    m_calls << stamped;
}

void FakeLanguageModelRuntime::spend()
{
    // Moves the manual clock forward instead of sleeping; without a clock the scripted latency has
    // no effect.
    if (m_clock && script.latencySeconds > 0.0)
        m_clock->advance(script.latencySeconds);
}
