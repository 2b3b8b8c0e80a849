#pragma once

#include "UI/Pages/Settings/LoginItem.h"

// The login item as the XDG autostart entry that starts this executable.
class LaunchAtLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override;
    bool setEnabled(bool enabled) override;
};
