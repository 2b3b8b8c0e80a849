#pragma once

#include "Engine/InsertionOutcome.h"

#include <QString>

// Delivery of the final text. insert blocks on a worker thread and throws a MirvaneError when
// the paste cannot be performed at all.
class TextInserter
{
public:
    virtual ~TextInserter() = default;

    virtual InsertionOutcome insert(const QString& text) = 0;
};
