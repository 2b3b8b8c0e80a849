#pragma once

#include <QString>

// Outcome of one accessibility message over the AT-SPI bus.
enum class AccessibilityError {
    success,
    // The other side failed for a reason of its own.
    failure,
    illegalArgument,
    // The object no longer exists.
    invalidElement,
    // No answer within the time-out, or the bus could not carry the message.
    cannotComplete,
    // The object has no such property (or interface).
    attributeUnsupported,
    notImplemented,
    // The accessibility bus cannot be reached.
    apiDisabled,
    // The property exists but has no value now.
    noValue,
};

// The word log lines show for the outcome.
inline QString errorName(AccessibilityError error)
{
    switch (error) {
    case AccessibilityError::success:
        return QStringLiteral("ok");
    case AccessibilityError::failure:
        return QStringLiteral("failed");
    case AccessibilityError::illegalArgument:
        return QStringLiteral("bad-argument");
    case AccessibilityError::invalidElement:
        return QStringLiteral("object-gone");
    case AccessibilityError::cannotComplete:
        return QStringLiteral("timed-out");
    case AccessibilityError::attributeUnsupported:
        return QStringLiteral("unsupported");
    case AccessibilityError::notImplemented:
        return QStringLiteral("not-implemented");
    case AccessibilityError::apiDisabled:
        return QStringLiteral("no-bus");
    case AccessibilityError::noValue:
        return QStringLiteral("no-value");
    }
    return QStringLiteral("failed");
}
