#pragma once

// What a process that talks to the desktop (X11 from several threads, AT-SPI) must settle
// before anything else: Xlib thread-safe, and GLib's default main context left to the AT-SPI
// worker instead of Qt's main thread.
namespace DesktopProcess {

// Called first thing in main, before any Qt or Xlib object exists.
void prepare();

} // namespace DesktopProcess
