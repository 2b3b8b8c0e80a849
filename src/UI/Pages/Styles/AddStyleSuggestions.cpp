#include "UI/Pages/Styles/AddStyleSuggestions.h"

#include "Engine/Personalization/TargetContext.h"
#include "Platform/Foundation/Text.h"

#include <QSet>

#include <algorithm>

namespace AddStyleSuggestions {

namespace {

bool hasHost(const AppCatalog::Entry& entry)
{
    return entry.match.host && !entry.match.host->isEmpty();
}

FormattingProfile fresh(
    const QString& name, const FormattingProfile::Match& match, const FormattingStyle& style, StyleCategory category)
{
    return FormattingProfile {QUuid::createUuid(), name, true, match, style, category};
}

} // namespace

std::optional<QString> typedHost(const QString& query, const std::vector<FormattingProfile>& profiles)
{
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(query);
    if (!trimmed.contains(QLatin1Char('.')))
        return std::nullopt;
    const std::optional<QString> host = TargetContext::hostFromUserInput(trimmed);
    if (!host)
        return std::nullopt;
    const bool taken = std::any_of(profiles.begin(), profiles.end(),
        [&](const FormattingProfile& profile) { return profile.match.host == *host; });
    return taken ? std::nullopt : host;
}

std::vector<AppCatalog::Entry> matches(const std::vector<AppCatalog::Entry>& suggestions, const QString& query)
{
    const QString needle = Text::trimmedWhitespaceAndNewlines(query);
    if (needle.isEmpty())
        return suggestions;
    std::vector<AppCatalog::Entry> kept;
    std::copy_if(suggestions.begin(), suggestions.end(), std::back_inserter(kept), [&](const AppCatalog::Entry& e) {
        return Text::containsCaseInsensitive(e.name, needle)
            || (e.match.host && Text::containsCaseInsensitive(*e.match.host, needle));
    });
    return kept;
}

std::vector<AppCatalog::Entry> applications(const std::vector<AppCatalog::Entry>& matches)
{
    std::vector<AppCatalog::Entry> kept;
    std::copy_if(matches.begin(), matches.end(), std::back_inserter(kept), [](const auto& e) { return !hasHost(e); });
    return kept;
}

std::vector<AppCatalog::Entry> websites(const std::vector<AppCatalog::Entry>& matches)
{
    std::vector<AppCatalog::Entry> kept;
    std::copy_if(matches.begin(), matches.end(), std::back_inserter(kept), [](const auto& e) { return hasHost(e); });
    return kept;
}

QList<AppModel::RunningApp> uncatalogued(
    const QList<AppModel::RunningApp>& apps, const std::vector<FormattingProfile>& profiles, const QString& query)
{
    QSet<QString> catalogued;
    for (const AppCatalog::Entry& entry : AppCatalog::apps()) {
        if (entry.match.bundleID)
            catalogued.insert(*entry.match.bundleID);
    }
    const QString needle = Text::trimmedWhitespaceAndNewlines(query);
    QList<AppModel::RunningApp> kept;
    for (const AppModel::RunningApp& app : apps) {
        if (catalogued.contains(app.id))
            continue;
        const bool profiled = std::any_of(profiles.begin(), profiles.end(),
            [&](const FormattingProfile& profile) { return profile.match.bundleID == app.id; });
        if (profiled)
            continue;
        if (!needle.isEmpty() && !Text::containsCaseInsensitive(app.name, needle))
            continue;
        kept << app;
    }
    return kept;
}

FormattingProfile forHost(const QString& host)
{
    return fresh(host, {std::nullopt, std::nullopt, host}, FormattingStyle::standard(), StyleCategory::other);
}

FormattingProfile forEntry(const AppCatalog::Entry& entry)
{
    return fresh(entry.name, entry.match, entry.style, entry.category);
}

FormattingProfile forRunning(const AppModel::RunningApp& app)
{
    return fresh(app.name, {app.id, app.name, std::nullopt}, FormattingStyle::standard(), StyleCategory::other);
}

} // namespace AddStyleSuggestions
