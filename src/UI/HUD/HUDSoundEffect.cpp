/*
 * Maps the sound effects to their labels and back, and reads the sound and confetti settings with
 * their fallbacks. The label table is the one source: the list of effects, label() and the parser
 * are all built on it, so the table and the enumeration must change together.
 */
#include "UI/HUD/HUDSoundEffect.h"

#include "Platform/Foundation/UserDefaults.h"
#include "UI/HUD/HUDSettingsKeys.h"

#include <array>

namespace {

// NOTE: in the order of the enumeration.
constexpr std::array labels {"Soft", "Deep", "Lift", "Settle", "Blow", "Bottle", "Funk", "Glass", "Hero", "Ping", "Pop",
    "Purr", "Submarine", "Tink"};

HUDSoundEffect stored(const UserDefaults& defaults, const QString& key, HUDSoundEffect fallback)
{
    // An absent setting and an unknown label both end at the fallback.
    return hudSoundEffectFromString(defaults.string(key).valueOr({})).value_or(fallback);
}

} // namespace

const QList<HUDSoundEffect>& allHUDSoundEffects()
{
    static const QList<HUDSoundEffect> all = [] {
        QList<HUDSoundEffect> effects;
        // The cast from index to effect holds only while the enumeration counts up from 0 without
        // gaps.
        for (std::size_t i = 0; i < labels.size(); ++i)
            effects << HUDSoundEffect(i);
        return effects;
    }();
    return all;
}

QString label(HUDSoundEffect effect)
{
    // at() checks the index, so a value beyond the table throws instead of reading past it.
    return QString::fromLatin1(labels.at(std::size_t(effect)));
}

std::optional<HUDSoundEffect> hudSoundEffectFromString(const QString& text)
{
    for (HUDSoundEffect effect : allHUDSoundEffects()) {
        // The match is exact, case included: "Deep" is found, "deep" is not.
        if (text == label(effect))
            return effect;
    }
    return std::nullopt;
}

namespace HUDSoundSettings {

bool isEnabled(const UserDefaults& defaults)
{
    return defaults.boolean(HUDSettingsKeys::soundEnabled).valueOr(true);
}

HUDSoundEffect startSound(const UserDefaults& defaults)
{
    return stored(defaults, HUDSettingsKeys::startSound, HUDSoundEffect::deep);
}

HUDSoundEffect rewardSound(const UserDefaults& defaults)
{
    return stored(defaults, HUDSettingsKeys::rewardSound, HUDSoundEffect::lift);
}

} // namespace HUDSoundSettings

namespace HUDVisualSettings {

bool isConfettiEnabled(const UserDefaults& defaults)
{
    return defaults.boolean(HUDSettingsKeys::confettiEnabled).valueOr(true);
}

} // namespace HUDVisualSettings
