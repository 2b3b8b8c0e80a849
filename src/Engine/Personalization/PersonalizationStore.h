#pragma once

#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/TargetContext.h"

#include <QUuid>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class UserDefaults;

// The user's writing-style rules: the ordered profiles and the default style, loaded from the
// user defaults, repaired and seeded once at creation, and written back after every change. A
// stored profile that does not read is set aside under a ".corrupt" companion of the key, the
// others are used, and that start seeds nothing.
// Thread-safe: the dictation task resolves while the main thread edits.
// NOTE: the profiles and the default style have a lock each; no operation holds both.
class PersonalizationStore
{
public:
    // `isAppInstalled` is asked only here, to seed catalog profiles on the first launch.
    PersonalizationStore(UserDefaults& defaults, const std::function<bool(const QString&)>& isAppInstalled);
    PersonalizationStore(const PersonalizationStore&) = delete;
    PersonalizationStore& operator=(const PersonalizationStore&) = delete;

    std::vector<FormattingProfile> profiles() const;
    FormattingStyle defaultStyle() const;
    void setDefaultStyle(const FormattingStyle& style);

    void setProfiles(std::vector<FormattingProfile> profiles);
    void add(const FormattingProfile& profile);
    // Replaces the first profile with the same id; the list is written even when none has it.
    void update(const FormattingProfile& profile);
    void remove(const QUuid& id);

    // The enabled profile that fits the target best (host 2 points, desktop id 1, a host also
    // fits its subdomains; the first wins a tie), or absent: then the default style applies.
    std::optional<FormattingProfile> resolve(const TargetContext& target) const;

    // The stored form of every style keeps emoji and filler removal on.
    static FormattingStyle withHiddenOptions(FormattingStyle style);

private:
    void mutate(const std::function<void(std::vector<FormattingProfile>&)>& change);
    void migrate(
        const std::vector<FormattingProfile>& loaded, const FormattingStyle& loadedStyle, bool backfillCategories);
    void seedIfNeeded(
        const std::vector<FormattingProfile>& existing, const std::function<bool(const QString&)>& isAppInstalled);

    UserDefaults& m_defaults;
    mutable std::mutex m_profilesMutex;
    std::vector<FormattingProfile> m_profiles;
    mutable std::mutex m_defaultStyleMutex;
    FormattingStyle m_defaultStyle;
};
