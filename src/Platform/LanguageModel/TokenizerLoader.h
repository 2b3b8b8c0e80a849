#pragma once

#include "Platform/LanguageModel/Tokenizer.h"

#include <memory>

// The runtime's source of tokenizers.
class TokenizerLoader
{
public:
    virtual ~TokenizerLoader() = default;

    // The tokenizer of a downloaded model folder; throws on failure.
    virtual std::unique_ptr<Tokenizer> load(const QString& modelFolder) = 0;
};
