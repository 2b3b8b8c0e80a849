/*
 * Sends the trimmed transcript with hints, style and mode to the hosted formatting function and
 * returns the answer only when it passes the off-task tests. format gets a session first, then
 * posts the request, reads the reply and checks it; each failure on that path leaves as an
 * exception, so the caller decides what to use instead.
 */
#include "Engine/Formatting/CloudFormatter.h"

#include "Backend/AccountManager.h"
#include "Engine/Formatting/AnswerGuards.h"
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/HttpTransportError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct FormattingReply
{
    std::optional<QString> text;
    std::optional<QString> error;
};

// Both members optional; a member of another type, or a body that is not an object, makes the
// reply unreadable.
std::optional<FormattingReply> readReply(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    FormattingReply reply;
    for (const auto& [key, field] : {std::pair {"text", &reply.text}, std::pair {"error", &reply.error}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        // A null counts as absent, so a reply with a null text and an error string is still
        // readable and its message gets reported.
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString())
            return std::nullopt;
        *field = value.toString();
    }
    return reply;
}

} // namespace

CloudFormatter::CloudFormatter(AccountManager& account, BackendConfig config, const HttpClient& http,
    const UserDefaults& defaults, const Clock& clock)
    : m_account(account)
    , m_config(std::move(config))
    , m_http(http)
    , m_defaults(defaults)
    , m_clock(clock)
{
}

QString CloudFormatter::mode(const UserDefaults& defaults)
{
    const QString rewrite = QStringLiteral("rewrite");
    return defaults.string(FormattingSettingsKeys::cloudMode).valueOr(QString()) == rewrite ? rewrite
                                                                                            : QStringLiteral("clean");
}

QString CloudFormatter::format(const QString& text, const QStringList& hints, const FormattingStyle& style)
{
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(text);
    // Blank input comes back untouched, before a session is asked for or a request is sent.
    if (trimmed.isEmpty())
        return text;
    const UserSession session = m_account.validSession();

    const QJsonObject body {{QStringLiteral("text"), trimmed},
        {QStringLiteral("hints"), QJsonArray::fromStringList(hints)}, {QStringLiteral("style"), style.toJson()},
        {QStringLiteral("mode"), mode(m_defaults)}};
    HttpRequest request = m_config.request(QStringLiteral("functions/v1/format"), &body);
    request.timeoutSeconds = timeoutSeconds;
    request.headers.append({"Authorization", "Bearer " + session.accessToken.toUtf8()});

    // Taken after the session is obtained, so the logged time leaves out any wait for it.
    const double startedAt = m_clock.uptime();
    const HttpResult result = m_http.send(request);
    HttpTransportError::throwIfFailed(result);
    // Zero is not an HTTP status, so it gets its own message instead of "HTTP 0".
    if (result.response.status == 0)
        throw CloudError(QStringLiteral("malformed response"));

    const std::optional<FormattingReply> reply = readReply(result.response.body);
    const int status = result.response.status;
    // A 200 without text fails as well. The reply's own error message wins over the bare status;
    // an unreadable body with status 500 ends as "HTTP 500". An error next to a usable text in a
    // 200 is ignored.
    if (status != 200 || !reply || !reply->text || reply->text->isEmpty()) {
        if (reply && reply->error)
            throw CloudError(*reply->error);
        throw CloudError(QStringLiteral("HTTP %1").arg(status));
    }
    const QString answer = *reply->text;
    // Logged ahead of the off-task tests, so a rejected answer leaves its lengths in the log too.
    mlog(QString::asprintf("☁️ cloud cleanup %d→%d chars in %.2fs", Text::graphemeCount(trimmed),
        Text::graphemeCount(answer), m_clock.uptime() - startedAt));
    if (const std::optional<AnswerGuards::OffTask> reason = AnswerGuards::offTaskReason(trimmed, answer)) {
        // Every reason throws, so the return below is reached only when no test failed.
        switch (*reason) {
        case AnswerGuards::OffTask::addedContent:
            throw CloudError(QStringLiteral("cloud output added content"));
        case AnswerGuards::OffTask::offTranscript:
            throw CloudError(QStringLiteral("cloud output is off-transcript"));
        case AnswerGuards::OffTask::beforeAfterDiff:
            throw CloudError(QStringLiteral("cloud output is a before/after diff"));
        }
    }
    return answer;
}
