#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A copy started from a Downloads folder or a mounted image offers, once per launch, to install
// itself for this user under ~/.local (the program and its desktop files: the entry with the
// callback scheme, the icons and the metainfo) and to start again from there. A program it did not install is never
// replaced.
namespace MoveToLocalInstall {

struct Destination
{
    QString executable;
    // Where the desktop files go.
    QString share;
    // Records which version Mirvane installed where; without it the program there is not ours.
    QString marker;
};

// Below `home`/.local.
Destination destinationIn(const QString& home);
// The version Mirvane recorded for `destination`; none when it did not install the program there.
std::optional<QString> installedVersion(const Destination& destination);
// Numeric ordering of dotted versions: "1.10" is newer than "1.9".
bool isSameOrNewer(const QString& installed, const QString& running);

// Called first in the launch. False: the launch goes on here. True: this process is ending
// (a copy was started, or the user chose to quit); `pendingURLs` go to the copy.
bool relocateIfNeeded(const QStringList& pendingURLs);

} // namespace MoveToLocalInstall
