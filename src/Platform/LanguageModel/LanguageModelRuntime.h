#pragma once

#include "Platform/LanguageModel/ModelContainer.h"
#include "Platform/LanguageModel/ModelDownloader.h"
#include "Platform/LanguageModel/TokenizerLoader.h"

#include <atomic>
#include <memory>

// The on-device language-model runtime: loads model containers and keeps the process-wide
// buffer cache. Thread-safe.
class LanguageModelRuntime
{
public:
    virtual ~LanguageModelRuntime() = default;

    // Whether a runtime can run models on this machine at all.
    virtual bool isAvailable() const = 0;
    // Loads a container from the downloader's files and the loader's tokenizer; throws
    // LanguageModelError when the model cannot be loaded.
    virtual std::shared_ptr<ModelContainer> loadContainer(ModelDownloader& downloader, TokenizerLoader& tokenizers,
        const ModelConfiguration& configuration, bool useLatest, const ProgressHandler& progress)
        = 0;

    virtual RuntimeMemory memory() const = 0;
    // The buffer-cache limit in bytes.
    virtual qint64 cacheLimit() const = 0;
    virtual void setCacheLimit(qint64 bytes) = 0;
    // Frees the buffer cache; the limit stays.
    virtual void clearCache() = 0;

    // True only for the first caller: the buffer-cache cap is set once per runtime, and the
    // runtime is the process's.
    bool claimCacheConfiguration() { return !m_cacheConfigured.exchange(true); }

private:
    std::atomic<bool> m_cacheConfigured = false;
};
