#pragma once

#include <QRegion>

#include <optional>

class QWindow;

// Window-system facts and settings for floating overlay windows that must not get in the way:
// clicks outside their content reach the windows below, and without a compositor only the
// content is drawn (transparent pixels would show black). X11 through the SHAPE extension; on
// other platforms (offscreen tests) every call does nothing and `isAvailable` is false.
namespace OverlayWindow {

// Whether windows can be shaped here (an X11 display with the SHAPE extension).
bool isAvailable();
// Only `region` (window coordinates) takes pointer input; an empty region takes none.
void setInputRegion(QWindow& window, const QRegion& region);
// Only `region` is drawn; none gives the window its whole rectangle back.
void setBoundingRegion(QWindow& window, const std::optional<QRegion>& region);
// Whether a compositing manager runs on the window's screen.
bool compositorRunning();
// Keeps the window on every virtual desktop. Call before the window is first shown.
void showOnAllDesktops(QWindow& window);
// Where the compositor places and focuses XWayland windows itself whatever their hints (sway
// centres such a window and gives it the keyboard): overlays that never take focus are made
// override-redirect notifications. Set once by the composition root, before any overlay shows.
void setOverlaysAsNotifications(bool enabled);
// Makes the window one that the window manager neither places nor focuses, where overlays are
// notifications; otherwise does nothing. Call before the window is first shown.
void keepFromFocus(QWindow& window);

} // namespace OverlayWindow
