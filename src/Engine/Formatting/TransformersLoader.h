#pragma once

#include "Platform/LanguageModel/TokenizerLoader.h"

class TokenizerLibrary;

// The runtime's tokenizer loader: the library's tokenizer of a downloaded folder, in strict
// mode, wrapped in a TokenizerBridge.
class TransformersLoader final : public TokenizerLoader
{
public:
    explicit TransformersLoader(TokenizerLibrary& library);

    std::unique_ptr<Tokenizer> load(const QString& modelFolder) override;

private:
    TokenizerLibrary& m_library;
};
