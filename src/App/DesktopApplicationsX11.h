#pragma once

#include "UI/DesktopApplications.h"

class Workspace;

// The desktop's applications as the writing-style page needs them, over the X11 workspace.
// Icons are the entries' own (Icon=, from the icon theme or a file); the running applications are those of
// the window manager's client windows.
class DesktopApplicationsX11 final : public DesktopApplications
{
public:
    explicit DesktopApplicationsX11(Workspace& workspace);

    bool isInstalled(const QString& desktopId) override;
    QIcon icon(const QString& desktopId) override;
    QList<Running> runningApplications() override;
    QList<std::pair<QString, QString>> installedApplications() override;
    std::optional<QString> ownDesktopId() const override;

private:
    Workspace& m_workspace;
};
