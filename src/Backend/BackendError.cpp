/*
 * Builds the backend's errors through three named factories over a private constructor; only
 * http() passes on a status and a message.
 */
#include "Backend/BackendError.h"

BackendError::BackendError(Kind kind, int status, QString message, QString description)
    : MirvaneError(std::move(description))
    , m_kind(kind)
    , m_status(status)
    , m_message(std::move(message))
{
}

BackendError BackendError::http(int status, const QString& message)
{
    // message() keeps the service's text even when it is empty, while the description then
    // becomes, for 503, "Server error (503)".
    const QString description = message.isEmpty() ? QStringLiteral("Server error (%1)").arg(status) : message;
    return BackendError(Kind::http, status, message, description);
}

BackendError BackendError::notSignedIn()
{
    return BackendError(Kind::notSignedIn, 0, {}, QStringLiteral("Not signed in"));
}

BackendError BackendError::malformedResponse()
{
    return BackendError(Kind::malformedResponse, 0, {}, QStringLiteral("Unexpected server response"));
}
