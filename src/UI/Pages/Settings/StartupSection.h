#pragma once

#include "Platform/Foundation/InstallLocation.h"

#include <QWidget>

#include <functional>

class AppModel;
class PageLabel;
class ToggleSwitch;
class StartAtLoginActions;

// The startup section: the "Start at Login" switch, unavailable (with the reason) while the
// program runs from a place the desktop cannot start it from at login.
class StartupSection final : public QWidget
{
    Q_OBJECT

public:
    StartupSection(AppModel& model, StartAtLoginActions& actions, std::function<InstallLocation()> installLocation,
        QWidget* parent = nullptr);

    // A mounted AppImage is gone after a restart.
    static bool canStartAtLogin(InstallLocation location) { return location != InstallLocation::dmg; }
    static QString explanation(InstallLocation location);

    // Reads the install location again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& m_model;
    std::function<InstallLocation()> m_installLocation;
    ToggleSwitch* m_switch = nullptr;
    PageLabel* m_explanation = nullptr;
};
