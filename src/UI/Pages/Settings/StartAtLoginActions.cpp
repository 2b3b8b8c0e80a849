/*
 * Sends the login item's query and its change to background tasks, and brings both outcomes to one
 * publish call through the main queue.
 */
#include "UI/Pages/Settings/StartAtLoginActions.h"

#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/AppModel.h"
#include "UI/Pages/Settings/LoginItem.h"
#include "UI/UISettingsKeys.h"

StartAtLoginActions::StartAtLoginActions(
    AppModel& model, LoginItem& loginItem, UserDefaults& defaults, TaskScope& tasks, MainQueue& mainQueue)
    : m_model(model)
    , m_loginItem(loginItem)
    , m_defaults(defaults)
    , m_tasks(tasks)
    , m_mainQueue(mainQueue)
{
}

void StartAtLoginActions::refresh()
{
    // The task holds the login item and the queue rather than this object, so it may still be
    // running after the object is gone; both have to outlive it.
    Task<void>::start(m_tasks, [&item = m_loginItem, &queue = m_mainQueue, publish = guardedPublish()] {
        const bool on = item.isEnabled();
        queue.post([publish, on]() mutable { publish(on); });
    });
}

void StartAtLoginActions::set(bool enabled)
{
    m_model.setStartAtLogin(enabled);
    Task<void>::start(m_tasks, [&item = m_loginItem, &queue = m_mainQueue, enabled, publish = guardedPublish()] {
        // The outcome is published, not the request: if switching on yields false, the switch that
        // set() already showed as on goes back to off.
        const bool on = item.setEnabled(enabled);
        queue.post([publish, on]() mutable { publish(on); });
    });
}

std::function<void(bool)> StartAtLoginActions::guardedPublish()
{
    return m_guard.bind([this](bool on) { publish(on); });
}

void StartAtLoginActions::publish(bool enabled)
{
    m_model.setStartAtLogin(enabled);
    m_defaults.setBoolean(UISettingsKeys::launchAtLoginLastKnown, enabled);
}
