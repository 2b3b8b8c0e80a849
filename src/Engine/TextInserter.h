#pragma once

#include "Engine/Insertion/CaretReading.h"
#include "Engine/InsertionOutcome.h"
#include "Platform/Foundation/Task.h"

#include <QString>

#include <optional>

// Delivery of the final text. insert blocks on a worker thread and throws a MirvaneError when
// the paste cannot be performed at all.
class TextInserter
{
public:
    // What a dictation tells its paste beyond the text.
    struct Hints
    {
        // The style writes sentence capitals, so the first letter may follow the text before
        // the caret.
        bool firstLetterFollowsCaret = false;
        // The look at the field that readAhead() started while the user spoke.
        std::optional<Task<CaretReading>> earlierReading;
    };

    virtual ~TextInserter() = default;

    // Starts a look at the focused field for a paste that comes later, while the user still
    // holds the key; absent where the inserter reads no field.
    virtual std::optional<Task<CaretReading>> readAhead() { return std::nullopt; }
    virtual InsertionOutcome insert(const QString& text, const Hints& hints) = 0;
    InsertionOutcome insert(const QString& text) { return insert(text, Hints {}); }
};
