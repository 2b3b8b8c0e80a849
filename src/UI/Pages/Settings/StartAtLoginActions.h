#pragma once

#include "Platform/Foundation/LifetimeGuard.h"

#include <functional>

class AppModel;
class LoginItem;
class MainQueue;
class TaskScope;
class UserDefaults;

// The start-at-login switch's two actions over the login item: the system is asked in the
// background, and what it reports is published on the main thread and kept as the last-known
// state for the next launch.
class StartAtLoginActions
{
public:
    StartAtLoginActions(
        AppModel& model, LoginItem& loginItem, UserDefaults& defaults, TaskScope& tasks, MainQueue& mainQueue);

    // Reads the login item's state; the caller does not wait.
    void refresh();
    // Shows `enabled` at once, then registers or removes the login item and shows the outcome.
    void set(bool enabled);

private:
    // Publishes on the main thread while these actions exist.
    std::function<void(bool)> guardedPublish();
    void publish(bool enabled);

    AppModel& m_model;
    LoginItem& m_loginItem;
    UserDefaults& m_defaults;
    TaskScope& m_tasks;
    MainQueue& m_mainQueue;
    LifetimeGuard m_guard;
};
