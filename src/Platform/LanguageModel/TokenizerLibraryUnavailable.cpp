/*
 * Refuses each load with a LanguageModelError that names the model folder, which is never opened.
 */
#include "Platform/LanguageModel/TokenizerLibraryUnavailable.h"

std::unique_ptr<Tokenizer> TokenizerLibraryUnavailable::load(const QString& modelFolder, bool)
{
    throw LanguageModelError(
        QStringLiteral("no tokenizer library is available on this system (model folder %1)").arg(modelFolder));
}
