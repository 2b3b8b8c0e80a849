#pragma once

#include <QList>
#include <QString>

#include <optional>

class UserDefaults;

// The sounds the recording indicator can play. NOTE: the labels are the stored form.
enum class HUDSoundEffect {
    soft,
    deep,
    lift,
    settle,
    blow,
    bottle,
    funk,
    glass,
    hero,
    ping,
    pop,
    purr,
    submarine,
    tink,
};

const QList<HUDSoundEffect>& allHUDSoundEffects();
// The capitalised name: "Soft", "Deep", …
QString label(HUDSoundEffect effect);
std::optional<HUDSoundEffect> hudSoundEffectFromString(const QString& text);

// The stored sound settings, with their defaults: on, Deep to start, Lift as reward.
namespace HUDSoundSettings {
bool isEnabled(const UserDefaults& defaults);
HUDSoundEffect startSound(const UserDefaults& defaults);
HUDSoundEffect rewardSound(const UserDefaults& defaults);
} // namespace HUDSoundSettings

// Whether the success confetti is shown; on unless switched off.
namespace HUDVisualSettings {
bool isConfettiEnabled(const UserDefaults& defaults);
} // namespace HUDVisualSettings
