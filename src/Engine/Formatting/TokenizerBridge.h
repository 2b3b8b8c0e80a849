#pragma once

#include "Platform/LanguageModel/Tokenizer.h"

#include <memory>

// The runtime's tokenizer over the tokenizer library's: every call is forwarded, and the
// library's missing-chat-template error becomes the runtime's own.
class TokenizerBridge final : public Tokenizer
{
public:
    explicit TokenizerBridge(std::unique_ptr<Tokenizer> upstream);

    QList<int> encode(const QString& text, bool addSpecialTokens) const override;
    QString decode(const QList<int>& tokens, bool skipSpecialTokens) const override;
    std::optional<int> tokenToId(const QString& token) const override;
    std::optional<QString> idToToken(int id) const override;
    std::optional<QString> bosToken() const override;
    std::optional<QString> eosToken() const override;
    std::optional<QString> unknownToken() const override;
    QList<int> applyChatTemplate(const QList<QVariantMap>& messages, const QList<QJsonObject>& tools,
        const QVariantMap& additionalContext) const override;

private:
    std::unique_ptr<Tokenizer> m_upstream;
};
