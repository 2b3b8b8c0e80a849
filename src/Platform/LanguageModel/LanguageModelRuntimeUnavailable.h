#pragma once

#include "Platform/LanguageModel/LanguageModelRuntime.h"

// The runtime of a machine without one: every load fails with a clear error before anything
// is downloaded, so every caller takes its fallback.
class LanguageModelRuntimeUnavailable final : public LanguageModelRuntime
{
public:
    static QString reason();

    bool isAvailable() const override { return false; }
    std::shared_ptr<ModelContainer> loadContainer(ModelDownloader& downloader, TokenizerLoader& tokenizers,
        const ModelConfiguration& configuration, bool useLatest, const ProgressHandler& progress) override;

    RuntimeMemory memory() const override { return {}; }
    qint64 cacheLimit() const override { return m_cacheLimit; }
    void setCacheLimit(qint64 bytes) override { m_cacheLimit = bytes; }
    void clearCache() override { }

private:
    qint64 m_cacheLimit = 0;
};
