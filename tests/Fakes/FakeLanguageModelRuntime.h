#pragma once

#include "Platform/LanguageModel/LanguageModelRuntime.h"

#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Gate;
class ManualClock;

// A scripted language-model runtime: canned answers, latency on the manual clock, failures at
// each step, and token counts in its caches (one token per word of every message, plus one).
// It records what it was asked. Set the script before the calls that use it.
class FakeLanguageModelRuntime final : public LanguageModelRuntime
{
public:
    struct Script
    {
        // The answer to a user turn of a repair or cleanup call; the echo when empty.
        std::function<QString(const QString& userText)> answer;
        // The answer to the last message of a list (the merge's warm-up).
        QString warmUpAnswer = QStringLiteral("Ship it on Monday.");
        std::optional<QString> loadError;
        std::optional<QString> prefixError;
        // A repair pass or cleanup answer fails.
        std::optional<QString> streamError;
        std::optional<QString> warmError;
        // Seconds each model call takes on the clock.
        double latencySeconds = 0.0;
        int layers = 2;
        // The first layer keeps at most this many tokens, overwriting the oldest (a rotating
        // attention window); once it has, it cannot be trimmed.
        std::optional<int> windowTokens;
        // Held before a load completes, and inside every streamed answer.
        Gate* loadGate = nullptr;
        Gate* streamGate = nullptr;
        // Runs inside each one-token call (numbered from 1), before its latency passes.
        std::function<void(int call)> onWarmCall;
        std::optional<CompletionInfo> info = CompletionInfo {12, 0.1, 4, 0.2, StopReason::stop};
    };

    struct Call
    {
        std::optional<QString> instructions;
        QList<ChatMessage> messages;
        GenerationParameters parameters;
        double startedAt = 0.0;
    };

    class Downloader final : public ModelDownloader
    {
    public:
        QString download(
            const QString&, const std::optional<QString>&, const QStringList&, bool, const ProgressHandler&) override
        {
            return QStringLiteral("/nonexistent/model");
        }
    };

    class Tokenizers final : public TokenizerLoader
    {
    public:
        std::unique_ptr<Tokenizer> load(const QString&) override { return nullptr; }
    };

    explicit FakeLanguageModelRuntime(ManualClock* clock = nullptr);

    Script script;
    Downloader downloader;
    Tokenizers tokenizers;

    bool isAvailable() const override { return true; }
    std::shared_ptr<ModelContainer> loadContainer(ModelDownloader& downloader, TokenizerLoader& tokenizers,
        const ModelConfiguration& configuration, bool useLatest, const ProgressHandler& progress) override;
    RuntimeMemory memory() const override;
    qint64 cacheLimit() const override { return m_cacheLimit; }
    void setCacheLimit(qint64 bytes) override { m_cacheLimit = bytes; }
    void clearCache() override { ++m_cacheClears; }

    int loads() const { return m_loads; }
    int cacheClears() const { return m_cacheClears; }
    QList<Call> calls() const;
    // Calls of each kind: the prefix build (a message list), repair passes (streamed) and
    // one-token keep-warm calls.
    int prefixBuilds() const;
    int passes() const;
    int warmCalls() const;
    QList<double> warmCallTimes() const;
    std::optional<ModelConfiguration> lastConfiguration() const;

    // Used by the fake's containers and sessions.
    void record(const Call& call);
    void spend();
    bool isLoaded() const;

private:
    ManualClock* m_clock;
    mutable std::mutex m_mutex;
    QList<Call> m_calls;
    std::optional<ModelConfiguration> m_configuration;
    std::weak_ptr<ModelContainer> m_container;
    std::atomic<int> m_loads = 0;
    std::atomic<int> m_cacheClears = 0;
    std::atomic<qint64> m_cacheLimit = 512LL * 1024 * 1024;
};
