/*
 * Signs a user in, renews and ends a session over HTTP, and reads the callback URL that a browser
 * sign-in comes back with. The URL readers send nothing: splitUrl() cuts the text into parts,
 * isSignInCallback() tests scheme and host, and then the code is read from the query, the tokens
 * from the fragment and the states from both. redeemHandoff() and refresh() pass their requests
 * through run(), which turns failures into exceptions, and have the token answer checked by
 * decodeTokenResponse() before a session is made. Relative lifetimes are counted from the injected
 * clock.
 */
#include "Backend/SupabaseAccountBackend.h"

#include "Backend/BackendError.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Http/HttpTransportError.h"

#include <QJsonDocument>
#include <QMap>
#include <QStringDecoder>

#include <cmath>

namespace {

// The pieces of a callback URL, taken from its text as delivered.
struct UrlParts
{
    std::optional<QString> scheme;
    std::optional<QString> host;
    std::optional<QString> query;
    std::optional<QString> fragment;
};

UrlParts splitUrl(const QString& text)
{
    UrlParts parts;
    QString rest = text;
    // A "?" after the "#" belongs to the fragment, so the fragment has to be cut off before the
    // query is looked for.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        parts.fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        parts.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    // A colon at the very start, or one behind a slash as in "a/b:c", does not end a scheme. The
    // query and fragment found so far are still returned.
    if (colon <= 0 || rest.left(colon).contains(QLatin1Char('/')))
        return parts;
    parts.scheme = rest.left(colon);
    rest = rest.mid(colon + 1);
    // "mirvane:auth" has a scheme but no authority; its host stays unset and isSignInCallback()
    // turns it down.
    if (!rest.startsWith(QLatin1String("//")))
        return parts;
    QString authority = rest.mid(2);
    const qsizetype slash = authority.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        authority.truncate(slash);
    // Drops user info up to the last "@". Without one, lastIndexOf() gives -1 and mid(0) keeps the
    // whole text.
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    // A bracketed IPv6 address has colons of its own, so the port is cut only from other hosts.
    if (!authority.startsWith(QLatin1Char('['))) {
        const qsizetype port = authority.indexOf(QLatin1Char(':'));
        if (port >= 0)
            authority.truncate(port);
    }
    if (!authority.isEmpty())
        parts.host = authority;
    return parts;
}

// A callback of ours: the scheme in any case (schemes are case-insensitive), the host exactly.
bool isSignInCallback(const UrlParts& parts)
{
    return parts.scheme
        && parts.scheme->compare(QLatin1String(SupabaseAccountBackend::callbackScheme), Qt::CaseInsensitive) == 0
        && parts.host == QLatin1String(SupabaseAccountBackend::callbackHost);
}

// Gives -1 for anything but a hex digit, which percentDecoded() needs to tell a bad digit from the
// digit 0.
int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Strict percent-decoding: a "%" without two hex digits, or bytes that are not UTF-8, give nothing.
std::optional<QString> percentDecoded(const QString& text)
{
    QByteArray bytes;
    // Works on bytes, since one character may be spread over several escapes: "%C3%A9" is two
    // bytes and one "é". A "+" stays a "+" and does not become a space.
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // The second digit sits at i + 2 and must lie inside the text: "%41" has size 3 and
        // passes, "%4" has size 2 and fails.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(QLatin1Char(utf8[i + 1]));
        const int low = hexValue(QLatin1Char(utf8[i + 2]));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a sequence cut short at the end an error; otherwise the decoder would hold
    // it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must stay QString: decode() returns a proxy, and only its conversion runs the
    // decoder, after which hasError() means something.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// A token answer whose types have been checked. `userId` is set only when the answer had a user
// object, and `email` only when that user had one.
struct TokenResponse
{
    QString accessToken;
    QString refreshToken;
    double expiresIn = 0;
    std::optional<QString> userId;
    std::optional<QString> email;
};

std::optional<QJsonObject> jsonObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Throws malformedResponse unless both tokens are strings and the lifetime is a finite JSON
// number; a lifetime sent as the string "3600" is refused.
TokenResponse decodeTokenResponse(const QByteArray& body)
{
    const auto object = jsonObject(body);
    if (!object)
        throw BackendError::malformedResponse();
    const QJsonValue access = object->value(QStringLiteral("access_token"));
    const QJsonValue refresh = object->value(QStringLiteral("refresh_token"));
    const QJsonValue expiresIn = object->value(QStringLiteral("expires_in"));
    const QJsonValue user = object->value(QStringLiteral("user"));
    if (!access.isString() || !refresh.isString() || !expiresIn.isDouble() || !std::isfinite(expiresIn.toDouble()))
        throw BackendError::malformedResponse();
    TokenResponse response {access.toString(), refresh.toString(), expiresIn.toDouble(), {}, {}};
    // The user may be missing or null, and callers then fill in the id themselves. A user that is
    // there must have a string id, while its e-mail may be missing or null.
    if (user.isObject()) {
        const QJsonValue id = user.toObject().value(QStringLiteral("id"));
        const QJsonValue email = user.toObject().value(QStringLiteral("email"));
        if (!id.isString() || !(email.isUndefined() || email.isNull() || email.isString()))
            throw BackendError::malformedResponse();
        response.userId = id.toString();
        if (email.isString())
            response.email = email.toString();
    } else if (!user.isUndefined() && !user.isNull()) {
        // "user" is there but is something else, such as a string or an array.
        throw BackendError::malformedResponse();
    }
    return response;
}

// Infinite values would overflow the date arithmetic; they count as no number.
std::optional<double> finiteNumber(const QString& text)
{
    const auto value = Environment::parseNumber(text);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// Absent when the date would leave the calendar (an overflowing expiry is no expiry).
std::optional<QDateTime> secondsAfter(const QDateTime& start, double seconds)
{
    // Encoded dates count seconds, so adding 3600 moves the date one hour on, and fractions of a
    // second take part in the sum.
    return JsonCoding::decodeDate(JsonCoding::encodeDate(start) + seconds);
}

// A received lifetime that would overflow the expiry makes the response malformed.
QDateTime expiryAfter(const QDateTime& now, double expiresIn)
{
    const std::optional<QDateTime> expiresAt = secondsAfter(now, expiresIn);
    if (!expiresAt)
        throw BackendError::malformedResponse();
    return *expiresAt;
}

} // namespace

SupabaseAccountBackend::SupabaseAccountBackend(BackendConfig config, const HttpClient& http, Clock& clock)
    : m_config(std::move(config))
    , m_http(http)
    , m_clock(clock)
{
}

// Appends to the query the configured address already has: "a=1" with challenge "x" and state "y"
// becomes "a=1&challenge=x&state=y". A configured address that is not valid is returned as it is.
QUrl SupabaseAccountBackend::signInURL(const std::optional<QString>& challenge, const QString& state) const
{
    QUrl url = m_config.signInURL;
    if (!url.isValid())
        return m_config.signInURL;
    QStringList items;
    if (const QString query = url.query(QUrl::FullyEncoded); !query.isEmpty())
        items.append(query);
    // Percent-encoding keeps a "&" or "=" inside the value from being read as the end of the item.
    if (challenge)
        items.append(QStringLiteral("challenge=") + QString::fromLatin1(QUrl::toPercentEncoding(*challenge)));
    items.append(QStringLiteral("state=") + QString::fromLatin1(QUrl::toPercentEncoding(state)));
    // The items are encoded by now, so strict mode takes them literally and does not try to repair
    // them.
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url.isValid() ? url : m_config.signInURL;
}

// The first query item named "handoff" decides: if its value is missing, empty or does not decode,
// there is no code, even when a later item has one. "x=1&handoff=a%2Bb" gives "a+b".
std::optional<QString> SupabaseAccountBackend::handoffCode(const QString& callbackUrl) const
{
    const UrlParts parts = splitUrl(callbackUrl);
    if (!isSignInCallback(parts) || !parts.query)
        return std::nullopt;
    for (const QString& piece : parts.query->split(QLatin1Char('&'))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString rawName = equals >= 0 ? piece.left(equals) : piece;
        // A name that does not decode gives nothing, which differs from "handoff", so the item is
        // passed over.
        if (percentDecoded(rawName) != QLatin1String("handoff"))
            continue;
        if (equals < 0)
            return std::nullopt;
        const auto value = percentDecoded(piece.mid(equals + 1));
        if (!value || value->isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Needs both tokens in the fragment; everything else has a fallback. The account's id and e-mail
// come from the claims inside the access token, and the id is empty when there is no string "sub".
std::optional<UserSession> SupabaseAccountBackend::session(const QString& callbackUrl) const
{
    const UrlParts parts = splitUrl(callbackUrl);
    if (!isSignInCallback(parts) || !parts.fragment)
        return std::nullopt;
    QMap<QString, QString> values;
    for (const QString& piece : parts.fragment->split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        // Skips items without "=", without a name or without a value, so "access_token=" counts as
        // missing and does not replace an earlier value.
        if (equals <= 0 || equals == piece.size() - 1)
            continue;
        const QString key = piece.left(equals);
        // The last usable duplicate wins. One that does not decode also removes the earlier value,
        // so a damaged repeat leaves the key missing.
        if (const auto value = percentDecoded(piece.mid(equals + 1)))
            values.insert(key, *value);
        else
            values.remove(key);
    }
    if (!values.contains(QStringLiteral("access_token")) || !values.contains(QStringLiteral("refresh_token")))
        return std::nullopt;

    const QDateTime now = m_clock.now();
    const auto expiresAtValue = finiteNumber(values.value(QStringLiteral("expires_at")));
    const auto expiresInValue = finiteNumber(values.value(QStringLiteral("expires_in")));
    std::optional<QDateTime> expiresAt;
    // "expires_at" is an absolute time in seconds since 1970 and goes first.
    if (expiresAtValue)
        expiresAt = secondsAfter(QDateTime::fromSecsSinceEpoch(0, Qt::UTC), *expiresAtValue);
    // The relative lifetime is used only when the absolute time is missing or out of range: "1800"
    // received at 10:00 gives 10:30. Without either, the session is given one hour.
    if (!expiresAt && expiresInValue)
        expiresAt = secondsAfter(now, *expiresInValue);

    UserSession session;
    session.accessToken = values.value(QStringLiteral("access_token"));
    session.refreshToken = values.value(QStringLiteral("refresh_token"));
    session.expiresAt = expiresAt.value_or(now.addSecs(3600));
    const QJsonObject claims = jwtClaims(session.accessToken);
    const QJsonValue subject = claims.value(QStringLiteral("sub"));
    const QJsonValue email = claims.value(QStringLiteral("email"));
    session.userId = subject.isString() ? subject.toString() : QString();
    if (email.isString())
        session.email = email.toString();
    return session;
}

// Returns each state found, query first and duplicates included, so that the caller can see when
// there is more than one. "?state=a#state=b" gives "a" and "b", and a bare "state" gives one empty
// string; a foreign URL gives an empty list.
QStringList SupabaseAccountBackend::callbackStates(const QString& callbackUrl) const
{
    const UrlParts parts = splitUrl(callbackUrl);
    if (!isSignInCallback(parts))
        return {};
    QStringList states;
    // Query names are percent-decoded and fragment keys are not, as for the code and the tokens.
    // A value that does not decode is kept as it came: it still counts, and its "%" never
    // matches a state, which is base64url.
    const auto collect = [&states](const std::optional<QString>& part, bool decodeNames) {
        if (!part)
            return;
        for (const QString& piece : part->split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype equals = piece.indexOf(QLatin1Char('='));
            const QString rawName = equals >= 0 ? piece.left(equals) : piece;
            if ((decodeNames ? percentDecoded(rawName) : std::optional<QString>(rawName)) != QLatin1String("state"))
                continue;
            const QString rawValue = equals >= 0 ? piece.mid(equals + 1) : QString();
            states.append(percentDecoded(rawValue).value_or(rawValue));
        }
    };
    collect(parts.query, true);
    collect(parts.fragment, false);
    return states;
}

// Takes two round trips: the code is exchanged for a token hash, and the hash for the tokens. A
// failure in either throws, and no session is returned.
UserSession SupabaseAccountBackend::redeemHandoff(const QString& code, const std::optional<QString>& verifier) const
{
    QJsonObject redeem {{QStringLiteral("action"), QStringLiteral("redeem")}, {QStringLiteral("code"), code}};
    // Left out entirely when there is no verifier; it is not sent as null.
    if (verifier)
        redeem.insert(QStringLiteral("verifier"), *verifier);
    const auto redeemed = jsonObject(run(m_config.request(QStringLiteral("functions/v1/handoff"), &redeem)));
    // An answer that is no JSON object becomes a null value here, and the string test below turns
    // both cases into malformedResponse.
    const QJsonValue tokenHash = redeemed ? redeemed->value(QStringLiteral("token_hash")) : QJsonValue();
    if (!tokenHash.isString())
        throw BackendError::malformedResponse();

    const QJsonObject verify {
        {QStringLiteral("type"), QStringLiteral("magiclink")}, {QStringLiteral("token_hash"), tokenHash.toString()}};
    const TokenResponse reply = decodeTokenResponse(run(m_config.request(QStringLiteral("auth/v1/verify"), &verify)));
    // The clock is read after the answer has arrived, so the time the requests took is not taken
    // off the lifetime.
    return UserSession {reply.userId.value_or(QString()), reply.email, reply.accessToken, reply.refreshToken,
        expiryAfter(m_clock.now(), reply.expiresIn)};
}

// Leaves the given session unchanged and returns a new one. The caller has to keep the result,
// because the answer brings its own refresh token.
UserSession SupabaseAccountBackend::refresh(const UserSession& session) const
{
    const QJsonObject body {{QStringLiteral("refresh_token"), session.refreshToken}};
    HttpRequest request = m_config.request(QStringLiteral("auth/v1/token"), &body);
    // The grant type travels in the query and the refresh token in the body; setQuery() replaces
    // any query the built address had.
    request.url.setQuery(QStringLiteral("grant_type=refresh_token"));
    const TokenResponse reply = decodeTokenResponse(run(request));
    UserSession renewed;
    // An answer without a user keeps the known id and e-mail, and a user without an e-mail keeps
    // the known e-mail as well.
    renewed.userId = reply.userId.value_or(session.userId);
    renewed.email = reply.userId && reply.email ? reply.email : session.email;
    renewed.accessToken = reply.accessToken;
    renewed.refreshToken = reply.refreshToken;
    renewed.expiresAt = expiryAfter(m_clock.now(), reply.expiresIn);
    return renewed;
}

// Bypasses run(), so a failed result or an error status is dropped here and does not become an
// exception. The access token in the header says which session to end.
void SupabaseAccountBackend::signOut(const UserSession& session) const
{
    HttpRequest request = m_config.request(QStringLiteral("auth/v1/logout"), nullptr);
    request.headers.append({"Authorization", "Bearer " + session.accessToken.toUtf8()});
    m_http.send(request, CurrentTask::stopToken());
}

// Takes the second of the dot-separated pieces, the payload. Fewer than two pieces, bad base64 or
// a payload that is no JSON object all give an empty object, so callers need no error handling.
QJsonObject SupabaseAccountBackend::jwtClaims(const QString& token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return {};
    // JWTs use the URL alphabet without padding. The two special characters are mapped back and
    // "=" is added up to a multiple of four: 6 characters get two, 8 get none.
    QByteArray payload = pieces[1].toLatin1();
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    // Without the abort option, characters outside the alphabet would be skipped and damaged text
    // could still yield claims.
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return jsonObject(*decoded).value_or(QJsonObject());
}

// Sorts the result in a fixed order: transport failures throw first, then a status below 100
// counts as no HTTP answer, then a success returns its body, and whatever is left becomes an http
// error.
QByteArray SupabaseAccountBackend::run(const HttpRequest& request) const
{
    const HttpResult result = m_http.send(request, CurrentTask::stopToken());
    HttpTransportError::throwIfFailed(result);
    const HttpResponse& response = result.response;
    if (response.status < 100)
        throw BackendError::malformedResponse();
    if (response.isSuccess())
        return response.body;
    QString message;
    if (const auto object = jsonObject(response.body)) {
        // The first of these keys that is present decides, even if its value is no string: {"msg":
        // 5, "message": "x"} gives an empty message, and BackendError then describes the error by
        // its status.
        for (const char* key : {"msg", "message", "error_description"}) {
            const QJsonValue value = object->value(QLatin1String(key));
            if (value.isUndefined())
                continue;
            message = value.isString() ? value.toString() : QString();
            break;
        }
    }
    throw BackendError::http(response.status, message);
}
