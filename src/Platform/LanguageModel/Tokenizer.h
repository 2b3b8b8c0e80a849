#pragma once

#include "Platform/LanguageModel/LanguageModelTypes.h"

#include <QJsonObject>
#include <QList>
#include <QVariantMap>

#include <optional>

// The tokenizer operations the runtime calls. The chat template is data read from the model's
// files; it is rendered, never executed as code.
class Tokenizer
{
public:
    virtual ~Tokenizer() = default;

    virtual QList<int> encode(const QString& text, bool addSpecialTokens) const = 0;
    virtual QString decode(const QList<int>& tokens, bool skipSpecialTokens) const = 0;
    virtual std::optional<int> tokenToId(const QString& token) const = 0;
    virtual std::optional<QString> idToToken(int id) const = 0;
    virtual std::optional<QString> bosToken() const = 0;
    virtual std::optional<QString> eosToken() const = 0;
    virtual std::optional<QString> unknownToken() const = 0;
    // Throws MissingChatTemplateError when the tokenizer has none.
    virtual QList<int> applyChatTemplate(const QList<QVariantMap>& messages, const QList<QJsonObject>& tools,
        const QVariantMap& additionalContext) const = 0;
};
