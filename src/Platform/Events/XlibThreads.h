#pragma once

// Xlib is used from several threads (the event-tap thread, key injection from workers), which
// it allows only when told so before any other Xlib call of the process.
namespace XlibThreads {

// Called first thing in main, before any Qt or Xlib object exists.
void initialize();

} // namespace XlibThreads
