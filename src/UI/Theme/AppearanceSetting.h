#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// The appearance the user chose. NOTE: the raw values are the stored form.
enum class AppearanceSetting { system, light, dark };

QString toString(AppearanceSetting setting);
// Exactly "system", "light" or "dark"; anything else is none.
std::optional<AppearanceSetting> appearanceSettingFromString(const QString& text);
// The stored choice; light when nothing readable is stored (a new installation starts light,
// not with the desktop's scheme).
AppearanceSetting currentAppearanceSetting(const UserDefaults& defaults);
