#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A named model of the runtime's registry: where its files live on the model hub.
struct ModelConfiguration
{
    QString repositoryId;
    QString revision = QStringLiteral("main");

    bool operator==(const ModelConfiguration&) const = default;
};

// How one answer is generated. The defaults are greedy decoding with no penalties and an
// unquantized, unbounded key-value cache.
struct GenerationParameters
{
    int maxTokens = 256;
    double temperature = 0.0;
    double topP = 1.0;
    int topK = 0;
    double minP = 0.0;
    std::optional<double> repetitionPenalty;
    int repetitionContextSize = 20;
    std::optional<double> presencePenalty;
    int presenceContextSize = 20;
    std::optional<double> frequencyPenalty;
    int frequencyContextSize = 20;
    std::optional<int> kvBits;
    int kvGroupSize = 64;
    int quantizedKVStart = 0;
    std::optional<int> maxKVSize;
    int prefillStepSize = 512;
    std::optional<quint64> seed;

    bool operator==(const GenerationParameters&) const = default;
};

struct ChatMessage
{
    enum class Role { system, user, assistant };

    Role role = Role::user;
    QString content;

    bool operator==(const ChatMessage&) const = default;
};

// Why generation stopped.
enum class StopReason { stop, length, cancelled };

// The figures of one completed generation.
struct CompletionInfo
{
    int promptTokens = 0;
    double promptSeconds = 0.0;
    int generatedTokens = 0;
    double generationSeconds = 0.0;
    StopReason stopReason = StopReason::stop;
};

// One element of a detailed response stream.
struct GenerationEvent
{
    enum class Kind { chunk, info, toolCall };

    Kind kind = Kind::chunk;
    QString text;
    CompletionInfo info;
};

// The runtime's memory figures, in bytes.
struct RuntimeMemory
{
    qint64 active = 0;
    qint64 cache = 0;
    qint64 peak = 0;
};

// Download progress, 0…1.
using ProgressHandler = std::function<void(double)>;

// What the runtime, the hub and the tokenizer library throw.
class LanguageModelError : public MirvaneError
{
public:
    using MirvaneError::MirvaneError;
};

// The runtime's own error for a tokenizer that carries no chat template.
class MissingChatTemplateError : public LanguageModelError
{
public:
    MissingChatTemplateError()
        : LanguageModelError(QStringLiteral("the model's tokenizer has no chat template"))
    {
    }
};
