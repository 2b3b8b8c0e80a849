/*
 * Fails each container load by throwing a LanguageModelError that names the configuration's
 * repository; the downloader, the tokenizer loader and the progress handler go untouched.
 */
#include "Platform/LanguageModel/LanguageModelRuntimeUnavailable.h"

QString LanguageModelRuntimeUnavailable::reason()
{
    return QStringLiteral("no on-device language-model runtime is available on this system");
}

std::shared_ptr<ModelContainer> LanguageModelRuntimeUnavailable::loadContainer(
    ModelDownloader&, TokenizerLoader&, const ModelConfiguration& configuration, bool, const ProgressHandler&)
{
    throw LanguageModelError(reason() + QStringLiteral(" (model %1)").arg(configuration.repositoryId));
}
