#pragma once

// The login item that starts Mirvane when the user logs in, as the settings page sees it.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    // Whether the system will start Mirvane at the next login. Any thread.
    virtual bool isEnabled() const = 0;
    // Registers (true) or removes (false) the login item; returns whether it is on afterwards.
    // Any thread; never throws.
    virtual bool setEnabled(bool enabled) = 0;
};
