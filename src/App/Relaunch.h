#pragma once

#include <QString>
#include <QStringList>

// Starting a fresh copy of Mirvane from this process. The copy gets no arguments: it waits
// until this process has ended (so that it can take the shortcuts and the instance socket), and
// the callback URLs to hand over go through a file in the private runtime folder, never on a
// command line.
namespace Relaunch {

// The environment variable that tells the copy which process to wait for.
inline constexpr const char* waitForPidVariable = "MIRVANE_RELAUNCH_AFTER_PID";

// Writes the URLs for the copy and starts `executable` detached. False when it cannot start.
bool start(const QString& executable, const QStringList& urls);
// In the copy, before anything else: waits (at most 10 s) for the process named by
// MIRVANE_RELAUNCH_AFTER_PID to end, then forgets the variable.
void waitForPredecessor();
// The URLs a predecessor left; the file is removed.
QStringList takeForwardedURLs();

} // namespace Relaunch
