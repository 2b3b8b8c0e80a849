/*
 * Loads a tokenizer from a model folder through a library held by reference, which must therefore
 * outlive this loader.
 */
#include "Engine/Formatting/TransformersLoader.h"

#include "Engine/Formatting/TokenizerBridge.h"
#include "Platform/LanguageModel/TokenizerLibrary.h"

TransformersLoader::TransformersLoader(TokenizerLibrary& library)
    : m_library(library)
{
}

std::unique_ptr<Tokenizer> TransformersLoader::load(const QString& modelFolder)
{
    return std::make_unique<TokenizerBridge>(m_library.load(modelFolder, true));
}
