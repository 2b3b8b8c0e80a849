/*
 * Keeps the installed desktop entries in memory and finds the one a window belongs to. The lookups
 * find(), listed() and match() take the mutex, let refreshIfChanged() compare the folders with
 * their last stamps, and then search m_entries, which is in order of precedence. They return
 * copies, which stay valid after the lock is released. The mutex is not recursive, so icon(),
 * applicationOf() and installedApplications() take no lock themselves and go through those
 * lookups.
 */
#include "Platform/Windows/DesktopEntryIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

#include <sys/stat.h>

// No folder is read here; the first lookup loads the entries.
DesktopEntryIndex::DesktopEntryIndex(QStringList applicationDirs)
    : m_dirs(std::move(applicationDirs))
{
}

QStringList DesktopEntryIndex::standardApplicationDirs()
{
    // Data home first, then the data dirs: the order in which entries shadow one another.
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<DesktopEntry> DesktopEntryIndex::find(const QString& id)
{
    std::lock_guard lock(m_mutex);
    refreshIfChanged();
    for (const DesktopEntry& entry : m_entries) {
        // The search stops at the first entry of the id even when it is hidden, so that a deleted
        // entry is not replaced by one from a later folder.
        if (entry.id == id)
            return entry.hidden ? std::nullopt : std::optional<DesktopEntry>(entry);
    }
    return std::nullopt;
}

std::vector<DesktopEntry> DesktopEntryIndex::listed()
{
    std::lock_guard lock(m_mutex);
    refreshIfChanged();
    std::vector<DesktopEntry> shown;
    QSet<QString> seen;
    for (const DesktopEntry& entry : m_entries) {
        // The first entry of an id wins, a hidden one too.
        if (seen.contains(entry.id))
            continue;
        seen.insert(entry.id);
        if (!entry.hidden && !entry.noDisplay)
            shown.push_back(entry);
    }
    return shown;
}

// The tests run from the most specific to the least, and each goes through all entries before the
// next begins. NoDisplay entries take part, since a program kept out of the menus can still own
// windows.
std::optional<DesktopEntry> DesktopEntryIndex::match(const WindowFacts& window)
{
    std::lock_guard lock(m_mutex);
    refreshIfChanged();
    // Gives the first entry that passes and is not hidden, in the order of m_entries: by folder,
    // then by sorted path.
    const auto first = [this](auto&& predicate) -> std::optional<DesktopEntry> {
        const auto found = std::find_if(
            m_entries.begin(), m_entries.end(), [&](const DesktopEntry& e) { return !e.hidden && predicate(e); });
        if (found == m_entries.end())
            return std::nullopt;
        return *found;
    };

    if (!window.gtkApplicationId.isEmpty()) {
        if (auto entry = first([&](const DesktopEntry& e) { return e.id == window.gtkApplicationId; }))
            return entry;
    }
    QStringList classes;
    // The class comes before the instance, so in both loops below a match by class beats a match
    // by instance.
    for (const QString& name : {window.wmClassName, window.wmClassInstance}) {
        if (!name.isEmpty())
            classes << name;
    }
    for (const QString& name : classes) {
        if (auto entry = first([&](const DesktopEntry& e) { return e.startupWmClass == name; }))
            return entry;
    }
    for (const QString& name : classes) {
        // An entry that declares a StartupWMClass has had its chance above and is not tried by its
        // id. For the others the class "Firefox" finds the id "firefox".
        if (auto entry = first([&](const DesktopEntry& e) {
                return e.startupWmClass.isEmpty() && e.id.compare(name, Qt::CaseInsensitive) == 0;
            }))
            return entry;
    }
    if (!window.executablePath.isEmpty()) {
        // One program may have several entries (a terminal's server and client beside it):
        // the one named after the program is the program itself.
        const QString program = QFileInfo(window.executablePath).fileName();
        const auto named = [&program](const DesktopEntry& e) {
            return e.id.compare(program, Qt::CaseInsensitive) == 0
                || e.id.endsWith(QLatin1Char('.') + program, Qt::CaseInsensitive);
        };
        // Without this pass the sort order would decide: "foot-server.desktop" sorts before
        // "foot.desktop", as '-' comes before '.', and the server's entry would win for
        // /usr/bin/foot. An id such as "org.example.foot" counts as named after the program too.
        if (auto entry
            = first([&](const DesktopEntry& e) { return e.executable == window.executablePath && named(e); }))
            return entry;
        if (auto entry = first([&](const DesktopEntry& e) { return e.executable == window.executablePath; }))
            return entry;
    }
    return std::nullopt;
}

namespace {

// The stamp describes the folder, not the contents of its files: adding, removing or renaming an
// entry changes it, while an edit in place does not. A folder that does not exist gets the time
// -1, so its later creation shows as a change.
DesktopEntryIndex::Stamp stampOf(const QString& folder)
{
    struct stat info
    { };
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    const qint64 modified = ::stat(QFile::encodeName(folder).constData(), &info) == 0
        ? qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec
        : -1;
    return {folder, modified, QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()};
}

} // namespace

std::vector<DesktopEntryIndex::Stamp> DesktopEntryIndex::folderStamps() const
{
    std::vector<Stamp> stamps;
    for (const QString& dir : m_dirs) {
        stamps.push_back(stampOf(dir));
        // A folder's modification time tells of its direct children alone, so subfolders need
        // stamps of their own.
        QDirIterator folders(dir, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (folders.hasNext())
            stamps.push_back(stampOf(folders.next()));
    }
    return stamps;
}

// The caller must hold m_mutex, as this may replace m_entries.
void DesktopEntryIndex::refreshIfChanged()
{
    // Taken before the files are read, so that a change made during the reading can still show as
    // a difference at the next call.
    std::vector<Stamp> stamps = folderStamps();
    if (m_loaded && stamps == m_stamps)
        return;
    m_stamps = std::move(stamps);
    m_loaded = true;
    m_entries.clear();

    // Hidden entries stay in the list so that they still shadow the same id further down.
    QSet<QString> seen;
    for (const QString& dir : m_dirs) {
        const QDir root(dir);
        QDirIterator files(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (files.hasNext())
            paths << files.next();
        // The iterator gives files in no fixed order; sorting makes the choice between equally
        // good matches repeatable.
        paths.sort();
        for (const QString& path : paths) {
            QString id = root.relativeFilePath(path);
            // Cuts the 8 characters of ".desktop": "kde/kate.desktop" below the root becomes
            // "kde/kate" and then "kde-kate".
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked before the file is read, so that an unreadable file or one that is not an
            // application also shadows the same id in later folders.
            seen.insert(id);
            if (std::optional<DesktopEntry> entry = DesktopEntry::read(path, id))
                m_entries.push_back(std::move(*entry));
        }
    }
}

ApplicationInfo DesktopEntryIndex::applicationOf(const WindowFacts& facts)
{
    ApplicationInfo app;
    app.pid = facts.pid;
    if (!facts.wmClassName.isEmpty())
        app.windowClass = facts.wmClassName;
    if (const std::optional<DesktopEntry> entry = match(facts)) {
        app.desktopId = entry->id;
        app.terminal = entry->terminalEmulator;
        if (!entry->name.isEmpty())
            app.name = entry->name;
    }
    // Reached also when the matched entry has no name. An unmatched window of class "XTerm" is
    // called "XTerm"; one without a class takes the file name of its executable, and with neither
    // the name stays absent.
    if (!app.name) {
        if (!facts.wmClassName.isEmpty())
            app.name = facts.wmClassName;
        else if (!facts.executablePath.isEmpty())
            app.name = QFileInfo(facts.executablePath).fileName();
    }
    return app;
}

QString DesktopEntryIndex::icon(const QString& id)
{
    const std::optional<DesktopEntry> entry = find(id);
    return entry ? entry->icon : QString();
}

QList<std::pair<QString, QString>> DesktopEntryIndex::installedApplications()
{
    QList<std::pair<QString, QString>> installed;
    for (const DesktopEntry& entry : listed())
        installed.append({entry.id, entry.name.isEmpty() ? entry.id : entry.name});
    return installed;
}
