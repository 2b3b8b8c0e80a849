#pragma once

#include "Platform/Windows/TrayPanel.h"
#include "Platform/Windows/XcbConnection.h"

// The XEmbed system tray of the display: its _NET_SYSTEM_TRAY_COLORS hint, and the pixel of
// the screen at a corner of the icon's slot, which the bars leave empty.
class TrayPanelX11 final : public TrayPanel
{
public:
    TrayPanelX11() = default;

    Colours colours(const QRect& iconGeometry) override;

private:
    XcbConnection m_connection;
};
