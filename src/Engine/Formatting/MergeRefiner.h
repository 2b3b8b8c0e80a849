#pragma once

#include "Engine/Formatting/MergeSettings.h"
#include "Engine/Formatting/SharedContainerLoad.h"
#include "Platform/Foundation/LifetimeGuard.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/WorkItem.h"
#include "Platform/LanguageModel/LanguageModelTypes.h"

#include <QList>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Clock;
class KeyValueCache;
class LanguageModelRuntime;
class MainQueue;
class ModelContainer;
class ModelDownloader;
class TokenizerLoader;
class UserDefaults;

// The self-correction repair, last step of live formatting: when the repair is on and the text
// carries a spoken correction, an on-device language model keeps only what the speaker settled
// on. It never holds a dictation up: until the model is loaded, and whenever the model fails or
// wanders off the transcript, the text passes unchanged.
//
// The model's life is owned here: a load in the background, a prompt prefix prefilled once into
// a cache that every pass reuses and trims back, cheap keep-warm calls around a dictation, an
// unload after a long idle time and a release when the repair is switched off.
//
// NOTE: the state is guarded by one mutex that is never held during a model call or a wait.
// Timers and the release run on the main queue; loads and the keep-warm loop on tasks owned
// here, which the destructor cancels and joins. The main queue must outlive the refiner.
class MergeRefiner
{
public:
    enum class WarmMode { touch, sprint };

    struct Dependencies
    {
        LanguageModelRuntime& runtime;
        ModelDownloader& downloader;
        TokenizerLoader& tokenizers;
        // Holds "mirvane.merge.enabled"; none reads the repair as off unless MIRVANE_MERGE says on.
        const UserDefaults* defaults;
        MergeSettings settings;
        Clock& clock;
        MainQueue& mainQueue;
        // Pauses inside the keep-warm task; false when the task was cancelled. Empty means
        // CurrentTask::sleep.
        std::function<bool(double seconds)> sleep;
    };

    explicit MergeRefiner(Dependencies dependencies);
    ~MergeRefiner();
    MergeRefiner(const MergeRefiner&) = delete;
    MergeRefiner& operator=(const MergeRefiner&) = delete;

    static const ModelConfiguration& modelConfiguration();
    static const QString& systemPrompt();
    // The seven worked examples as (user, assistant) pairs, and the warm-up pair.
    static const QList<std::pair<QString, QString>>& examples();
    static const std::pair<QString, QString>& warmUp();
    static const QString& warmTouchPrompt();
    // The answer budget of a pass for a text of `characters` characters: 32 to 256 tokens.
    static int tokenBudget(int characters);

    bool isEnabled() const;
    bool gateDisabled() const;
    double idleUnloadSeconds() const;
    // Whether a model is loaded right now.
    bool hasModel() const;
    bool hasLoadedOnce() const;
    // Tokens the first layer of the prefix cache held when it was built; 0 without one.
    int prefixOffset() const;

    // From a worker: the repaired text, or `text` exactly as received. Never throws.
    QString refine(const QString& text);
    // From a worker: loads the model and builds the prefix cache unless both are there; joins a
    // load in progress. Failures are logged.
    void load();

    // Return at once; the work runs on a task of its own (the release on the main queue).
    void prewarm();
    void warmOnRecord();
    void rampForMerge();
    void release();

    // Starts, escalates or declines the keep-warm task; returns the task it started, if any.
    Task<void> warmGPU(WarmMode mode);

private:
    std::shared_ptr<ModelContainer> loadedContainer();
    void runLoadPipeline();
    void buildPrefixCache(const std::shared_ptr<ModelContainer>& container);
    void configureCacheLimitOnce();
    void warmLoop(std::shared_ptr<ModelContainer> container, double startedAt);
    void warmCall(ModelContainer& container);
    void pause();
    void unload(bool force, int attempt);
    QString memoryReport() const;

    // The *Locked helpers expect m_mutex to be held.
    void invalidateCacheLocked();
    void scheduleIdleUnloadLocked();
    void startIdleTimerLocked();
    void startBackgroundLocked(std::function<void()> work);

    LanguageModelRuntime& m_runtime;
    ModelDownloader& m_downloader;
    TokenizerLoader& m_tokenizers;
    const UserDefaults* m_defaults;
    MergeSettings m_settings;
    Clock& m_clock;
    MainQueue& m_mainQueue;
    std::function<bool(double)> m_sleep;

    mutable std::mutex m_mutex;
    std::shared_ptr<ModelContainer> m_container;
    std::optional<SharedContainerLoad::Future> m_loadTask;
    bool m_hasLoadedOnce = false;
    WorkItem m_idleUnloadTask;
    // Monotonic seconds (Clock::uptime) of the end of the last model call.
    std::optional<double> m_lastCallEnded;
    Task<void> m_warmTask;
    bool m_isRefining = false;
    std::shared_ptr<KeyValueCache> m_cache;
    int m_prefixOffset = 0;
    WarmMode m_warmMode = WarmMode::touch;
    std::optional<double> m_sprintDeadline;
    std::optional<std::shared_future<void>> m_loadPipeline;
    WorkItem m_releaseRetry;
    std::vector<Task<void>> m_background;
    // Owns the background work; the destructor cancels and joins it before anything it uses goes.
    TaskScope m_tasks;
    bool m_closing = false;
    // Main-queue timers do nothing once the refiner is gone (the refiner lives on the main thread).
    LifetimeGuard m_lifetime;
};
