#pragma once

#include "Engine/Personalization/AppCatalog.h"
#include "Engine/Personalization/FormattingProfile.h"
#include "UI/AppModel.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// What the add-style picker offers for a search text, and the profile each pick makes. Pure.
namespace AddStyleSuggestions {

// The bare host of a typed address that has no profile yet; none without a ".".
std::optional<QString> typedHost(const QString& query, const std::vector<FormattingProfile>& profiles);
// The catalog suggestions whose name or host contains the trimmed query in any letter case.
std::vector<AppCatalog::Entry> matches(const std::vector<AppCatalog::Entry>& suggestions, const QString& query);
std::vector<AppCatalog::Entry> applications(const std::vector<AppCatalog::Entry>& matches);
std::vector<AppCatalog::Entry> websites(const std::vector<AppCatalog::Entry>& matches);
// Applications outside the catalog that have no profile and match the query.
QList<AppModel::RunningApp> uncatalogued(
    const QList<AppModel::RunningApp>& apps, const std::vector<FormattingProfile>& profiles, const QString& query);

FormattingProfile forHost(const QString& host);
FormattingProfile forEntry(const AppCatalog::Entry& entry);
FormattingProfile forRunning(const AppModel::RunningApp& app);

} // namespace AddStyleSuggestions
