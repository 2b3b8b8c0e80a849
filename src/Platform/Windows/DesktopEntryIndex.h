#pragma once

#include "Platform/Windows/ApplicationInfo.h"
#include "Platform/Windows/DesktopEntry.h"
#include "Platform/Windows/WindowFacts.h"

#include <QStringList>

#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

// The installed desktop entries of $XDG_DATA_HOME and $XDG_DATA_DIRS, re-read when one of
// their applications folders changes. Thread-safe.
class DesktopEntryIndex
{
public:
    // What a folder looks like: its path, modification time and number of entries.
    using Stamp = std::tuple<QString, qint64, qsizetype>;

    // The applications folders, in order of precedence; the first entry of an id wins.
    explicit DesktopEntryIndex(QStringList applicationDirs = standardApplicationDirs());

    static QStringList standardApplicationDirs();

    std::optional<DesktopEntry> find(const QString& id);
    // The Icon= of the entry `id`; empty when it names none or no such entry is installed.
    QString icon(const QString& id);
    // The entries the desktop's menus show (neither hidden nor NoDisplay), one per id.
    std::vector<DesktopEntry> listed();
    // The entry a window belongs to: by its GTK application id, then its WM_CLASS (the
    // entry's StartupWMClass, else an id equal to the class or instance ignoring case), then
    // the executable of its process.
    std::optional<DesktopEntry> match(const WindowFacts& window);
    // The application of the window: its matching entry's id and name, else what the window
    // calls its program.
    ApplicationInfo applicationOf(const WindowFacts& window);
    // The listed entries as desktop id and name (the id when the entry has no name).
    QList<std::pair<QString, QString>> installedApplications();

private:
    void refreshIfChanged();
    std::vector<Stamp> folderStamps() const;

    QStringList m_dirs;
    std::mutex m_mutex;
    std::vector<Stamp> m_stamps;
    bool m_loaded = false;
    std::vector<DesktopEntry> m_entries;
};
