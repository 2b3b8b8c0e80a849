/*
 * Assembles the backend's addresses from build-time macros and one runtime override, and turns a
 * path and an optional body into a POST request.
 */
#include "Backend/BackendConfig.h"

#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"

#include <QJsonDocument>

namespace {

QUrl defaultSignInURL(const std::optional<QString>& configured)
{
    if (configured) {
        // Strict parsing refuses malformed text that Qt's tolerant mode would repair. An http
        // address, or one without a host, falls back to the website's page.
        const QUrl url(*configured, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty())
            return url;
        mlog(QStringLiteral("✗ MIRVANE_SIGNIN_URL ignored — it is not an https address"));
    }
    QUrl page(QStringLiteral(MIRVANE_WEBSITE_URL));
    QString path = page.path();
    // A website path of "/en/" becomes "/en/login", and an empty one "/login", with no doubled
    // slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    page.setPath(path + QStringLiteral("/login"));
    page.setQuery(QStringLiteral("from=app"));
    return page;
}

} // namespace

BackendConfig BackendConfig::production(const RuntimeSettings& settings)
{
    return BackendConfig {
        QUrl(QStringLiteral(MIRVANE_BACKEND_URL)),
        QStringLiteral(MIRVANE_BACKEND_API_KEY),
        defaultSignInURL(settings.signInUrl),
    };
}

QUrl BackendConfig::endpoint(const QString& path) const
{
    QUrl url = baseURL;
    QString base = url.path();
    // Base paths "/v1" and "/v1/" both give "/v1/users" for "users"; a path that itself began with
    // a slash would double it.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + path);
    return url;
}

HttpRequest BackendConfig::request(const QString& path, const QJsonObject* body) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint(path);
    request.timeoutSeconds = 60.0;
    request.headers = {{"apikey", apiKey.toUtf8()}, {"Content-Type", "application/json"}};
    if (body)
        request.body = JsonCoding::compact(QJsonDocument(*body));
    return request;
}
