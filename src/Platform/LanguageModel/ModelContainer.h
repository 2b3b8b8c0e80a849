#pragma once

#include "Platform/LanguageModel/ChatSession.h"
#include "Platform/LanguageModel/KeyValueCache.h"

#include <memory>
#include <optional>

// A loaded model with its tokenizer. Thread-safe: the runtime serializes work on the model.
class ModelContainer
{
public:
    virtual ~ModelContainer() = default;

    // A new empty cache of this model for the parameters, made in the model's serialized context.
    virtual std::shared_ptr<KeyValueCache> newCache(const GenerationParameters& parameters) = 0;
    // A conversation with optional instructions (a system prompt) over an optional existing
    // cache: no speculative decoding, no tools, no extra template context, default input
    // processing.
    virtual std::unique_ptr<ChatSession> chat(const std::optional<QString>& instructions,
        std::shared_ptr<KeyValueCache> cache, const GenerationParameters& parameters)
        = 0;
};
