#pragma once

#include "UI/Pages/Settings/StatusCard.h"

#include <functional>

class AppModel;
class MirvaneButton;
class PermissionsManager;
class RailActionButton;
class PictogramView;

// The status column's card of the two permissions: each one's check mark once granted, or the
// button that asks for it ("Allow", "Open Settings", "Waiting…" while the microphone asks), and
// "Refresh permissions".
class SystemAccessCard final : public StatusCard
{
    Q_OBJECT

public:
    SystemAccessCard(AppModel& model, PermissionsManager& permissions, QWidget* parent = nullptr);

    // The text of a permission's button: "Waiting…", "Open Settings" or "Allow".
    static QString actionTitle(bool needsSettings, bool isRequesting);

private:
    struct PermissionRow
    {
        PictogramView* check = nullptr;
        MirvaneButton* action = nullptr;
    };

    PermissionRow permissionRow(
        const QString& name, const QString& detail, const QString& icon, std::function<void()> action);
    void show(PermissionRow& row, bool granted, bool needsSettings, bool isRequesting);
    void refresh();

    AppModel& m_model;
    PermissionRow m_microphone;
    PermissionRow m_accessibility;
};
