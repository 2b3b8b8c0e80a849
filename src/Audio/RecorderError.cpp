/*
 * Turns the kind of a failed start and its optional detail into the message given to MirvaneError,
 * and keeps the kind for callers to branch on.
 */
#include "Audio/RecorderError.h"

namespace {

QString describe(RecorderError::Kind kind, const QString& detail)
{
    QString text;
    switch (kind) {
    case RecorderError::Kind::engineStartFailed:
        text = QStringLiteral("the microphone stream did not start");
        break;
    case RecorderError::Kind::converterUnavailable:
        text = QStringLiteral("the microphone's audio format cannot be converted");
        break;
    case RecorderError::Kind::noInputDevice:
        text = QStringLiteral("no input device");
        break;
    }
    // A detail of "usb" gives "no input device (usb)"; an empty one adds no brackets.
    return detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QStringLiteral(")");
}

} // namespace

RecorderError::RecorderError(Kind kind, const QString& detail)
    : MirvaneError(describe(kind, detail))
    , m_kind(kind)
{
}
