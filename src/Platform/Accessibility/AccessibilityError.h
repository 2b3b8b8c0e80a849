#pragma once

// Outcome of one accessibility message. The values are the codes that log lines show.
// NOTE: the numbers are part of the log format; keep them.
enum class AccessibilityError : int {
    success = 0,
    // The other side failed for a reason of its own.
    failure = -25200,
    illegalArgument = -25201,
    // The element no longer exists.
    invalidElement = -25202,
    // No answer within the time-out, or the bus could not carry the message.
    cannotComplete = -25204,
    // The element has no such attribute (or interface).
    attributeUnsupported = -25205,
    notImplemented = -25208,
    // The accessibility bus cannot be reached.
    apiDisabled = -25211,
    // The attribute exists but has no value now.
    noValue = -25212,
};

inline int errorCode(AccessibilityError error)
{
    return static_cast<int>(error);
}
