#pragma once

#include "Engine/Formatting/SharedContainerLoad.h"
#include "Engine/Formatting/TextFormatter.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Clock;
class LanguageModelRuntime;
class ModelContainer;
class ModelDownloader;
class TokenizerLoader;
class UserDefaults;

// The cleanup formatter on the on-device language model, used by the evaluation command: the
// writing style and the unsure words become a system prompt, the trimmed transcript the user
// message. Whenever the model is missing, fails or wanders, the text comes back exactly as it
// was given; format never throws and never waits for the model to load.
class MLXFormatter final : public TextFormatter
{
public:
    MLXFormatter(LanguageModelRuntime& runtime, ModelDownloader& downloader, TokenizerLoader& tokenizers,
        const UserDefaults& defaults, const Clock& clock);
    ~MLXFormatter() override;
    MLXFormatter(const MLXFormatter&) = delete;
    MLXFormatter& operator=(const MLXFormatter&) = delete;

    QString format(const QString& text, const QStringList& hints, const FormattingStyle& style) override;
    void prewarm() override;

    // From a worker: the model, loaded first when needed; every caller shares one load.
    std::shared_ptr<ModelContainer> loadedContainer();

    // "mirvane.formatting.enabled" when it holds a boolean, else on.
    bool isEnabled() const;

    static QString instructions(const FormattingStyle& style, bool rewrite);
    static QString hintClause(const QStringList& hints);
    // Whether a styled cleanup kept less than 65 % of an input of 6 or more words.
    static bool lostContent(const QString& input, const QString& output);
    // The answer budget for a text of `characters` characters in the style.
    static int tokenBudget(const FormattingStyle& style, int characters);
    static const QStringList& lexicon();

private:
    LanguageModelRuntime& m_runtime;
    ModelDownloader& m_downloader;
    TokenizerLoader& m_tokenizers;
    const UserDefaults& m_defaults;
    const Clock& m_clock;

    std::mutex m_mutex;
    std::shared_ptr<ModelContainer> m_container;
    std::optional<SharedContainerLoad::Future> m_loadTask;
    std::vector<Task<void>> m_background;
    // Owns the background work; the destructor cancels and joins it before anything it uses goes.
    TaskScope m_tasks;
};
