#pragma once

#include "Platform/Foundation/Error.h"

// What the feedback service raises itself; the description is the text the sheet shows.
class FeedbackError : public MirvaneError
{
public:
    enum class Kind {
        // Nothing left of the message after trimming.
        empty,
        // The backend answered 429.
        rateLimited,
        // Any other answer outside 200-299.
        server,
    };

    explicit FeedbackError(Kind kind);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
