#pragma once

#include <QString>

class UserDefaults;

// The look of the recording indicator. NOTE: the raw values are the stored form.
enum class HUDStyle { minimal, pet };

QString toString(HUDStyle style);
// "pet" gives pet; anything else, or nothing stored, minimal.
HUDStyle currentHUDStyle(const UserDefaults& defaults);
