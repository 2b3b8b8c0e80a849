#pragma once

#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/StyleCategory.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The built-in table of applications and websites people dictate into, each with a ready-made
// style. Constant data, built once on first use and shared read-only.
namespace AppCatalog {

struct Entry
{
    QString name;
    // Application rows: desktop-entry id and name, no host. Website rows: host only.
    FormattingProfile::Match match;
    StyleCategory category = StyleCategory::other;
    FormattingStyle style;
    // The row becomes a profile of its own when its application is installed.
    bool seeds = false;

    // The desktop-entry id when there is one, otherwise "site:" and the host.
    QString id() const;

    bool operator==(const Entry&) const = default;
};

// The five shared styles the rows use.
namespace Recipe {
const FormattingStyle& chat();
const FormattingStyle& write();
const FormattingStyle& code();
const FormattingStyle& lowercase();
const FormattingStyle& prompt();
} // namespace Recipe

const std::vector<Entry>& apps();
const std::vector<Entry>& sites();
// The application rows followed by the website rows.
const std::vector<Entry>& entries();
// Applications of the older starter seeding; the catalog seeding skips them for users who had it.
const QSet<QString>& legacyTargets();

// The first entry for the same target: desktop ids equal ignoring case (both absent counts as
// equal) and hosts equal ignoring case (absent counts as empty). The app name plays no part.
std::optional<Entry> entry(const FormattingProfile::Match& match);

// New enabled profiles for the seeding application rows whose application is installed, in
// catalog order.
std::vector<FormattingProfile> seedProfiles(const std::function<bool(const QString&)>& isAppInstalled);

} // namespace AppCatalog
