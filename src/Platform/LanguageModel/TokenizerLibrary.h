#pragma once

#include "Platform/LanguageModel/Tokenizer.h"

#include <memory>

// The tokenizer library's own error for a tokenizer without a chat template.
class TokenizerLibraryMissingTemplate : public LanguageModelError
{
public:
    TokenizerLibraryMissingTemplate()
        : LanguageModelError(QStringLiteral("tokenizer has no chat template"))
    {
    }
};

// Loads the tokenizer of a downloaded model folder. Thread-safe.
class TokenizerLibrary
{
public:
    virtual ~TokenizerLibrary() = default;

    // Strict mode refuses tokenizer files it does not fully understand. Throws
    // LanguageModelError; the tokenizer's chat template throws TokenizerLibraryMissingTemplate.
    virtual std::unique_ptr<Tokenizer> load(const QString& modelFolder, bool strict) = 0;
};
