/*
 * Stands in for a tokenizer that it owns, passing arguments and results through unchanged. The
 * chat template call alone differs: it translates one exception type, so its callers can handle a
 * missing template without knowing the library's error class.
 */
#include "Engine/Formatting/TokenizerBridge.h"

#include "Platform/LanguageModel/TokenizerLibrary.h"

// Takes ownership of the tokenizer, which must not be null: the methods dereference it without a
// check.
TokenizerBridge::TokenizerBridge(std::unique_ptr<Tokenizer> upstream)
    : m_upstream(std::move(upstream))
{
}

QList<int> TokenizerBridge::encode(const QString& text, bool addSpecialTokens) const
{
    return m_upstream->encode(text, addSpecialTokens);
}

QString TokenizerBridge::decode(const QList<int>& tokens, bool skipSpecialTokens) const
{
    return m_upstream->decode(tokens, skipSpecialTokens);
}

std::optional<int> TokenizerBridge::tokenToId(const QString& token) const
{
    return m_upstream->tokenToId(token);
}

std::optional<QString> TokenizerBridge::idToToken(int id) const
{
    return m_upstream->idToToken(id);
}

std::optional<QString> TokenizerBridge::bosToken() const
{
    return m_upstream->bosToken();
}

std::optional<QString> TokenizerBridge::eosToken() const
{
    return m_upstream->eosToken();
}

std::optional<QString> TokenizerBridge::unknownToken() const
{
    return m_upstream->unknownToken();
}

QList<int> TokenizerBridge::applyChatTemplate(
    const QList<QVariantMap>& messages, const QList<QJsonObject>& tools, const QVariantMap& additionalContext) const
{
    // Other exceptions leave as they came; the replacement error takes no details from the one
    // caught.
    try {
        return m_upstream->applyChatTemplate(messages, tools, additionalContext);
    } catch (const TokenizerLibraryMissingTemplate&) {
        throw MissingChatTemplateError();
    }
}
