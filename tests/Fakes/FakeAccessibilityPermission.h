#pragma once

#include "Platform/Accessibility/AccessibilityPermission.h"

// An accessibility setting the test switches, with the announcements it makes.
class FakeAccessibilityPermission final : public AccessibilityPermission
{
public:
    bool isTrusted() const override { return trusted; }
    void prompt() override { ++prompts; }
    void observeChanges(std::function<void()> handler) override { m_handler = std::move(handler); }

    // The accessibility bus announces a change.
    void announce()
    {
        if (m_handler)
            m_handler();
    }

    bool trusted = false;
    int prompts = 0;

private:
    std::function<void()> m_handler;
};
