/*
 * Supplies the host handling shared by typed websites and profile matching, plus the set of
 * browsers whose tab can be read. User input is parsed as a URL and its host goes through the same
 * normalization used for comparison.
 */
#include "Engine/Personalization/TargetContext.h"

#include "Platform/Foundation/Text.h"

#include <QUrl>

const QSet<QString>& TargetContext::scriptableBrowsers()
{
    // Browsers whose tab document is exposed over AT-SPI with its "DocURL" attribute.
    static const QSet<QString> browsers {
        QStringLiteral("google-chrome"),
        QStringLiteral("google-chrome-canary"),
        QStringLiteral("brave-browser"),
        QStringLiteral("brave-browser-beta"),
        QStringLiteral("microsoft-edge"),
        QStringLiteral("chromium"),
        QStringLiteral("vivaldi-stable"),
        QStringLiteral("opera"),
        QStringLiteral("firefox"),
        QStringLiteral("firefox-esr"),
    };
    return browsers;
}

QString TargetContext::normalize(const QString& host)
{
    QString normalized = Text::trimmedWhitespaceAndNewlines(Text::lowercased(host));
    if (normalized.startsWith(QLatin1String("www.")))
        normalized.remove(0, 4);
    return normalized;
}

std::optional<QString> TargetContext::hostFromUserInput(const QString& input)
{
    QString text = Text::trimmedWhitespaceAndNewlines(input);
    if (text.isEmpty() || text.contains(QLatin1Char(' ')))
        return std::nullopt;
    // Without a scheme, QUrl would read "a.test/page" as a path with no host; with the prefix it
    // yields "a.test". A port or path typed by the user is dropped by host().
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString host = normalize(url.host());
    if (host.isEmpty())
        return std::nullopt;
    return host;
}
