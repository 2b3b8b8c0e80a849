#pragma once

#include "Platform/LanguageModel/LanguageModelTypes.h"

#include <QList>

#include <functional>

// One conversation on a loaded model. Calls block on a worker thread and throw
// LanguageModelError (or CancelledError when the current task is cancelled).
class ChatSession
{
public:
    virtual ~ChatSession() = default;

    // Prefills every message and answers after the last.
    virtual QString respond(const QList<ChatMessage>& messages) = 0;
    // Answers one user message.
    virtual QString respond(const QString& userText) = 0;
    // Answers one user message as a stream of text chunks, completion figures and tool calls.
    virtual void streamDetails(const QString& userText, const std::function<void(const GenerationEvent&)>& onEvent) = 0;
};
