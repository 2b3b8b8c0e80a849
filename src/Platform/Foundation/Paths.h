#pragma once

#include <QString>

// Where Mirvane keeps its files. Each function creates its folder when it is missing.
namespace Paths {

// $XDG_DATA_HOME/mirvane (default ~/.local/share/mirvane): stores, model caches.
QString applicationSupport();
// $XDG_CONFIG_HOME/mirvane (default ~/.config/mirvane): the user defaults file.
QString configuration();
// $XDG_CACHE_HOME/mirvane (default ~/.cache/mirvane): what can be fetched again.
QString cache();
// $XDG_RUNTIME_DIR/mirvane, else mirvane-<uid>/mirvane in the temporary folder: sockets and
// hand-over files, found again by every launch. Used only when it is a folder of this user's
// with mode 0700 (made so when missing); otherwise (a folder someone else made, a link, a looser
// mode) empty, with the reason in `problem`.
QString runtime(QString* problem = nullptr);
// The application's resources (shipped models, images): $MIRVANE_RESOURCES_DIR when set, else
// the build tree's staged resources/ folder when it exists, else share/mirvane of the install
// that holds the executable.
// Not created.
QString resources();

} // namespace Paths
