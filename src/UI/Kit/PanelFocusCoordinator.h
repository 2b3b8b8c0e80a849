#pragma once

#include "Platform/Foundation/LifetimeGuard.h"
#include "Platform/Foundation/WorkItem.h"

#include <functional>

class MainQueue;

// Counts the panel's editors: the keyboard is borrowed when the first one begins and given
// back 0.15 s after the count fell to zero, so moving from one editor to the next keeps it.
class PanelFocusCoordinator
{
public:
    static constexpr double returnDelay = 0.15;

    explicit PanelFocusCoordinator(MainQueue& mainQueue);

    std::function<void()> onBorrow;
    std::function<void()> onReturn;

    void editorDidBegin();
    void editorDidEnd();
    bool isBorrowed() const { return m_borrowed; }
    int activeEditors() const { return m_editors; }

private:
    MainQueue& m_mainQueue;
    int m_editors = 0;
    bool m_borrowed = false;
    WorkItem m_pendingReturn;
    // No scheduled return runs after the coordinator is gone.
    LifetimeGuard m_lifetime;
};
