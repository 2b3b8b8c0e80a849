/*
 * Picks the sentence for a failure kind once, at construction, and keeps the kind beside it for
 * callers to branch on.
 */
#include "Feedback/FeedbackError.h"

namespace {

QString describe(FeedbackError::Kind kind)
{
    switch (kind) {
    case FeedbackError::Kind::empty:
        return QStringLiteral("Tell us what's going on first — even a sentence helps.");
    case FeedbackError::Kind::rateLimited:
        return QStringLiteral("That's a few in a row — give it a little while before sending more.");
    case FeedbackError::Kind::server:
        break;
    }
    // Kept after the switch so that every path returns text.
    return QStringLiteral("Couldn't send that just now. Check your connection and try again.");
}

} // namespace

FeedbackError::FeedbackError(Kind kind)
    : MirvaneError(describe(kind))
    , m_kind(kind)
{
}
