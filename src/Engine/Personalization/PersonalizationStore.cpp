/*
 * Holds the profile list and the default style in memory, picks the profile for a dictation target
 * by score, and writes changes back to the user defaults as JSON. The constructor loads both,
 * repairs them, then seeds catalog profiles, in that order, because seeding checks its candidates
 * against the repaired list. Later profile edits pass through one helper that changes the list
 * under its lock and saves a copy after releasing it. Readers receive copies, so no reference into
 * the guarded data leaves the class.
 */
#include "Engine/Personalization/PersonalizationStore.h"

#include "Engine/Personalization/AppCatalog.h"
#include "Engine/Personalization/PersonalizationSettingsKeys.h"
#include "Engine/Vocabulary/StoredList.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

// Score of a profile for a target, or -1 when it does not apply.
int score(const FormattingProfile::Match& match, const TargetContext& target)
{
    // Each condition that is set must hold: id and host together give 3, host alone 2, id alone 1.
    // A match with neither gives 0, which still beats the -1 that resolve starts from, so such a
    // profile is the weakest fit for any target.
    int points = 0;
    if (match.bundleID) {
        if (!Text::equalCaseInsensitive(*match.bundleID, target.bundleID.value_or(QString())))
            return -1;
        points += 1;
    }
    if (match.host && !match.host->isEmpty()) {
        if (!target.host)
            return -1;
        const QString wanted = TargetContext::normalize(*match.host);
        if (wanted.isEmpty())
            return -1;
        const QString actual = TargetContext::normalize(*target.host);
        // The added dot keeps the suffix test on a label boundary: for "a.test", "x.a.test" fits
        // and "xa.test" does not.
        if (actual != wanted && !actual.endsWith(QLatin1Char('.') + wanted))
            return -1;
        points += 2;
    }
    return points;
}

} // namespace

PersonalizationStore::PersonalizationStore(
    UserDefaults& defaults, const std::function<bool(const QString&)>& isAppInstalled)
    : m_defaults(defaults)
{
    // A profile that does not read is set aside, the others keep applying.
    const StoredList::Loaded<FormattingProfile> stored = StoredList::load<FormattingProfile>(
        m_defaults, PersonalizationSettingsKeys::profiles, QStringLiteral("formatting profiles"));
    const std::vector<FormattingProfile> loaded(stored.items.begin(), stored.items.end());

    FormattingStyle loadedStyle = FormattingStyle::standard();
    // A value that is not an object, or one that fromJson rejects, leaves the standard style in
    // place as a whole.
    const QJsonValue storedStyle = m_defaults.json(PersonalizationSettingsKeys::defaultStyle).value;
    if (storedStyle.isObject())
        loadedStyle = FormattingStyle::fromJson(storedStyle.toObject()).value_or(loadedStyle);

    // Both members are set before migrate, which replaces them only when a repair changed
    // something. No lock is needed while the object is still being constructed.
    m_profiles = loaded;
    m_defaultStyle = loadedStyle;

    // Must be read before seedIfNeeded, which sets this flag. While seeding is held back the flag
    // stays unset, so the next start fills in categories again.
    const bool seededCatalog = m_defaults.boolean(PersonalizationSettingsKeys::seededCatalog).valueOr(false);
    migrate(loaded, loadedStyle, !seededCatalog);
    // A seeded profile could stand in for one that was just set aside; seeding waits a start.
    if (stored.status != StoredList::Status::unreadable)
        seedIfNeeded(profiles(), isAppInstalled);
}

std::vector<FormattingProfile> PersonalizationStore::profiles() const
{
    std::lock_guard lock(m_profilesMutex);
    return m_profiles;
}

FormattingStyle PersonalizationStore::defaultStyle() const
{
    std::lock_guard lock(m_defaultStyleMutex);
    return m_defaultStyle;
}

void PersonalizationStore::setDefaultStyle(const FormattingStyle& style)
{
    {
        // The lock covers only the assignment, so a reader does not wait for the write to the
        // defaults.
        std::lock_guard lock(m_defaultStyleMutex);
        m_defaultStyle = style;
    }
    m_defaults.setJson(PersonalizationSettingsKeys::defaultStyle, style.toJson());
}

void PersonalizationStore::setProfiles(std::vector<FormattingProfile> profiles)
{
    // mutate calls the change once and before it returns, so the parameter captured by reference
    // is still alive and may be moved from.
    mutate([&profiles](std::vector<FormattingProfile>& list) { list = std::move(profiles); });
}

void PersonalizationStore::add(const FormattingProfile& profile)
{
    mutate([&profile](std::vector<FormattingProfile>& list) { list.push_back(profile); });
}

void PersonalizationStore::update(const FormattingProfile& profile)
{
    mutate([&profile](std::vector<FormattingProfile>& list) {
        for (FormattingProfile& existing : list) {
            if (existing.id == profile.id) {
                existing = profile;
                // Leaves only the callback; mutate still saves the list.
                return;
            }
        }
    });
}

void PersonalizationStore::remove(const QUuid& id)
{
    mutate([&id](std::vector<FormattingProfile>& list) {
        // Removes every profile with this id, whereas update replaces just the first.
        std::erase_if(list, [&id](const FormattingProfile& profile) { return profile.id == id; });
    });
}

std::optional<FormattingProfile> PersonalizationStore::resolve(const TargetContext& target) const
{
    // Held for the whole scan because best points into the guarded list; the returned copy is made
    // before the lock is released.
    std::lock_guard lock(m_profilesMutex);
    const FormattingProfile* best = nullptr;
    int bestScore = -1;
    for (const FormattingProfile& profile : m_profiles) {
        if (!profile.isEnabled)
            continue;
        const int points = score(profile.match, target);
        // Strictly greater, so scores of 1, 3 and 3 select the second profile, and a score of -1
        // is never selected.
        if (points > bestScore) {
            best = &profile;
            bestScore = points;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

FormattingStyle PersonalizationStore::withHiddenOptions(FormattingStyle style)
{
    style.keepEmoji = true;
    style.removeFillers = true;
    return style;
}

// The change runs with the profiles lock held. It must not call profiles(), resolve or mutate,
// since the mutex is not recursive. Encoding and saving work on the snapshot, outside the lock.
void PersonalizationStore::mutate(const std::function<void(std::vector<FormattingProfile>&)>& change)
{
    std::vector<FormattingProfile> snapshot;
    {
        std::lock_guard lock(m_profilesMutex);
        change(m_profiles);
        snapshot = m_profiles;
    }
    m_defaults.setJson(PersonalizationSettingsKeys::profiles, FormattingProfile::encodeList(snapshot));
}

void PersonalizationStore::migrate(
    const std::vector<FormattingProfile>& loaded, const FormattingStyle& loadedStyle, bool backfillCategories)
{
    // Applying the repair twice gives the same result, so comparing before and after shows whether
    // a write is needed; a start with nothing to repair writes nothing here.
    const FormattingStyle repairedStyle = withHiddenOptions(loadedStyle);
    if (!(repairedStyle == loadedStyle))
        setDefaultStyle(repairedStyle);

    std::vector<FormattingProfile> repaired = loaded;
    for (FormattingProfile& profile : repaired) {
        profile.style = withHiddenOptions(profile.style);
        // Only profiles filed under other are looked up, so a category already chosen stays. Once
        // seeding is recorded, a profile the user files under other also stays there.
        if (backfillCategories && profile.category == StyleCategory::other) {
            if (const auto row = AppCatalog::entry(profile.match))
                profile.category = row->category;
        }
    }
    if (repaired != loaded)
        mutate([&repaired](std::vector<FormattingProfile>& list) { list = repaired; });
}

void PersonalizationStore::seedIfNeeded(
    const std::vector<FormattingProfile>& existing, const std::function<bool(const QString&)>& isAppInstalled)
{
    const bool seededStarters = m_defaults.boolean(PersonalizationSettingsKeys::seededStarters).valueOr(false);
    // With only the starters flag set, seeding runs once more for the rest of the catalog.
    if (seededStarters && m_defaults.boolean(PersonalizationSettingsKeys::seededCatalog).valueOr(false))
        return;
    // Both flags are set even when nothing ends up being added, so later starts return above. The
    // old starters value was read first because the loop still needs it.
    m_defaults.setBoolean(PersonalizationSettingsKeys::seededStarters, true);
    m_defaults.setBoolean(PersonalizationSettingsKeys::seededCatalog, true);

    std::vector<FormattingProfile> additions;
    for (FormattingProfile& candidate : AppCatalog::seedProfiles(isAppInstalled)) {
        // Where starters were seeded before, the legacy targets are skipped, so one the user has
        // since deleted does not come back.
        if (seededStarters && candidate.match.bundleID
            && AppCatalog::legacyTargets().contains(*candidate.match.bundleID))
            continue;
        // Candidates are compared with the list as it was before seeding, not with each other.
        const bool exists = std::any_of(existing.begin(), existing.end(),
            [&candidate](const FormattingProfile& profile) { return profile.match.namesSameTarget(candidate.match); });
        if (!exists)
            additions.push_back(std::move(candidate));
    }
    if (!additions.empty())
        mutate([&additions](std::vector<FormattingProfile>& list) {
            // Appended at the end, so an existing profile wins a tie in resolve.
            list.insert(list.end(), additions.begin(), additions.end());
        });
}
