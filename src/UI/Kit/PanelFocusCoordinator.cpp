#include "UI/Kit/PanelFocusCoordinator.h"

#include "Platform/Foundation/MainQueue.h"

#include <algorithm>

PanelFocusCoordinator::PanelFocusCoordinator(MainQueue& mainQueue)
    : m_mainQueue(mainQueue)
{
}

void PanelFocusCoordinator::editorDidBegin()
{
    m_pendingReturn.cancel();
    m_pendingReturn = WorkItem();
    ++m_editors;
    if (m_borrowed)
        return;
    m_borrowed = true;
    if (onBorrow)
        onBorrow();
}

void PanelFocusCoordinator::editorDidEnd()
{
    m_editors = std::max(0, m_editors - 1);
    if (m_editors > 0 || !m_borrowed)
        return;
    // An older return stays scheduled: it finds the keyboard already given back, or an editor
    // active again, and does nothing.
    m_pendingReturn = m_mainQueue.after(returnDelay, m_lifetime.bind([this] {
        if (m_editors > 0 || !m_borrowed)
            return;
        m_borrowed = false;
        m_pendingReturn = WorkItem();
        if (onReturn)
            onReturn();
    }));
}
