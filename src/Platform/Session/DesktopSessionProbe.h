#pragma once

#include "Platform/Session/DesktopSession.h"

// Probes the session this process runs in: the XDG and display variables, and, where a Wayland
// display is named, the globals its registry announces (one round trip on a connection of its
// own, closed again).
namespace DesktopSessionProbe {

DesktopSession probe();

} // namespace DesktopSessionProbe
