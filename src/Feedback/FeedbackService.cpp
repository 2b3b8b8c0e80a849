/*
 * Turns one feedback message into a JSON request and sends it from the calling thread, reporting
 * failure by exception. The text is checked before anything else, so an empty message costs no
 * request. The session is looked up through the main queue and, when there is one, its token joins
 * the headers; a failed renewal only drops the token. The result is then sorted into transport
 * failure, success, rate limit and everything else.
 */
#include "Feedback/FeedbackService.h"

#include "Backend/AccountManager.h"
#include "Backend/BackendContext.h"
#include "Engine/DictationMode.h"
#include "Feedback/FeedbackError.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Http/HttpTransportError.h"
#include "Telemetry/InstallIdentity.h"

#include <QJsonObject>

// These strings go out in the request body, so renaming an enumerator must not change them.
QString toString(FeedbackService::Kind kind)
{
    switch (kind) {
    case FeedbackService::Kind::bug:
        return QStringLiteral("bug");
    case FeedbackService::Kind::idea:
        return QStringLiteral("idea");
    case FeedbackService::Kind::help:
        return QStringLiteral("help");
    case FeedbackService::Kind::other:
        break;
    }
    return QStringLiteral("other");
}

FeedbackService::FeedbackService(AccountManager& account, const InstallIdentity& identity, BackendConfig config,
    const HttpClient& http, MainQueue& mainQueue, std::function<bool()> isSecondEarEnabled)
    : m_account(account)
    , m_identity(identity)
    , m_config(std::move(config))
    , m_http(http)
    , m_mainQueue(mainQueue)
    , m_isSecondEarEnabled(std::move(isSecondEarEnabled))
{
}

void FeedbackService::send(Kind kind, const QString& message, const QString& email) const
{
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(message);
    if (trimmed.isEmpty())
        throw FeedbackError(FeedbackError::Kind::empty);

    // An unset callback counts as off; it is tested first because calling an empty std::function
    // throws.
    const bool secondEar = m_isSecondEarEnabled && m_isSecondEarEnabled();
    QJsonObject body {
        {QStringLiteral("install_id"), m_identity.current()},
        {QStringLiteral("kind"), toString(kind)},
        {QStringLiteral("message"), Text::graphemePrefix(trimmed, maxMessageCharacters)},
        {QStringLiteral("app_version"), BackendContext::appVersion()},
        {QStringLiteral("os_version"), BackendContext::osVersion()},
        {QStringLiteral("context"),
            QJsonObject {
                {QStringLiteral("mode"), backendValue(DictationMode::onDevice)},
                {QStringLiteral("install_location"), toString(currentInstallLocation())},
                {QStringLiteral("second_ear"), secondEar ? QStringLiteral("on") : QStringLiteral("off")},
            }},
    };
    const QString address = Text::lowercased(Text::trimmedWhitespaceAndNewlines(email));
    // Blank input leaves the key out of the body altogether instead of sending an empty string.
    if (!address.isEmpty())
        body.insert(QStringLiteral("email"), address);

    HttpRequest request = m_config.request(QStringLiteral("functions/v1/feedback"), &body);
    // The session is read on the main queue, while the renewal below runs on this worker.
    const bool signedIn = m_mainQueue.invoke([this] { return m_account.session().has_value(); });
    if (signedIn) {
        try {
            const UserSession session = m_account.validSession();
            request.headers.append({"Authorization", "Bearer " + session.accessToken.toUtf8()});
        } catch (const std::exception&) {
            // A session that cannot be renewed leaves the message anonymous, not unsent.
        }
    }

    const HttpResult result = m_http.send(request, CurrentTask::stopToken());
    // Must come before the status is examined: a failed exchange has no answer to classify.
    HttpTransportError::throwIfFailed(result);
    const int status = result.response.status;
    if (result.response.isSuccess())
        return;
    if (status == 429)
        throw FeedbackError(FeedbackError::Kind::rateLimited);
    // Numbers under 100 are not HTTP statuses and go unlogged; they still end in the server error
    // below.
    if (status >= 100)
        mlog(QStringLiteral("✗ feedback send failed (%1)").arg(status));
    throw FeedbackError(FeedbackError::Kind::server);
}
