/*
 * Counts open editors and turns the count into one onBorrow call and one delayed onReturn call, so
 * closing one editor and opening another within the delay causes neither.
 */
#include "UI/Bubble/PanelFocusCoordinator.h"

#include "Platform/Foundation/MainQueue.h"

PanelFocusCoordinator::PanelFocusCoordinator(MainQueue& mainQueue)
    : m_mainQueue(mainQueue)
{
}

PanelFocusCoordinator::~PanelFocusCoordinator()
{
    m_pendingReturn.cancel();
}

void PanelFocusCoordinator::editorDidBegin()
{
    ++m_editors;
    m_pendingReturn.cancel();
    if (m_borrowed)
        return;
    m_borrowed = true;
    if (onBorrow)
        onBorrow();
}

void PanelFocusCoordinator::editorDidEnd()
{
    // An end without a matching begin is ignored, so the count cannot go negative.
    if (m_editors == 0)
        return;
    if (--m_editors > 0)
        return;
    m_pendingReturn.cancel();
    // NOTE: the item is cancelled in the destructor, so `this` outlives every run of it.
    m_pendingReturn = m_mainQueue.after(returnDelay, [this] {
        if (m_editors > 0 || !m_borrowed)
            return;
        m_borrowed = false;
        if (onReturn)
            onReturn();
    });
}
