#pragma once

#include "Platform/LanguageModel/TokenizerLibrary.h"

// The tokenizer library of a machine without a language-model runtime: every load fails.
class TokenizerLibraryUnavailable final : public TokenizerLibrary
{
public:
    std::unique_ptr<Tokenizer> load(const QString& modelFolder, bool strict) override;
};
