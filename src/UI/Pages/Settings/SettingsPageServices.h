#pragma once

#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/RuntimeSettings.h"

#include <functional>

class AccountManager;
class AppModel;
class HUDSoundPlayer;
class MainQueue;
class PermissionsManager;
class ReduceMotion;
class StartAtLoginActions;
class TaskScope;
class UserDefaults;

// What the settings page acts on besides the application model; the composition root owns
// every one of them for the life of the pages.
struct SettingsPageServices
{
    AppModel& model;
    PermissionsManager& permissions;
    AccountManager& account;
    // The indicator's player, for "Preview".
    HUDSoundPlayer& sounds;
    StartAtLoginActions& startAtLogin;
    UserDefaults& defaults;
    ReduceMotion& reduceMotion;
    // The feedback sheet's sends run here.
    TaskScope& tasks;
    MainQueue& mainQueue;
    // Where the program runs from, asked at every render; the running executable's when empty.
    std::function<InstallLocation()> installLocation;
    // Ends the program in order; QCoreApplication::quit when empty.
    std::function<void()> quit;
    // The MIRVANE_* variables of the run, which choose the models where they are set.
    RuntimeSettings runtime = {};
};
