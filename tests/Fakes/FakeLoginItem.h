#pragma once

#include "UI/Pages/Settings/LoginItem.h"

#include <atomic>

// A login item that is on or off as the test says; with `refuses` set, turning it on does not
// take, as when the desktop cannot register it.
class FakeLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool wanted) override
    {
        ++changes;
        if (!(wanted && refuses))
            enabled = wanted;
        return enabled;
    }

    std::atomic<bool> enabled = false;
    std::atomic<bool> refuses = false;
    std::atomic<int> changes = 0;
};
