#pragma once

#include "Platform/Windows/WorkspaceDesktopEntries.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QTemporaryFile>

#include <memory>
#include <mutex>
#include <vector>

// The workspace of a KDE Plasma Wayland session (KWin 5 and 6): a KWin script, loaded through
// KWin's scripting interface, reports the active window and the windows (desktop file name,
// resource class, pid) back over D-Bus whenever they change, and what failed when it cannot run.
// Only KWin's own bus name is believed. Reports arrive on the object's thread; any thread may ask.
class WorkspaceKWin final : public QObject, public WorkspaceDesktopEntries, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mirvane.KWinWindows")

public:
    static constexpr const char* kwinService = "org.kde.KWin";
    static constexpr const char* reportPath = "/org/mirvane/KWinWindows";
    static constexpr const char* pluginName = "mirvane-windows";

    // KWin keeps one script by each `scriptName`, and a new one replaces a leftover of an earlier
    // run; a second watcher beside the program (a test's) needs a name of its own.
    explicit WorkspaceKWin(QDBusConnection bus = QDBusConnection::sessionBus(),
        QStringList applicationDirs = DesktopEntryIndex::standardApplicationDirs(),
        QString scriptName = QString::fromLatin1(pluginName), QObject* parent = nullptr);
    ~WorkspaceKWin() override;

    // KWin took the script, and the script has not failed.
    bool isAvailable() const override;
    // Why the script does not run (KWin's error), empty while it does.
    QString failure() const;
    std::optional<ApplicationInfo> frontmostApplication() override;
    QList<ApplicationInfo> runningApplications() override;

public Q_SLOTS:
    // Called by the script: the active window's facts as a JSON object (empty when none is
    // active) and every ordinary window's as a JSON array.
    Q_SCRIPTABLE void windowsChanged(const QString& active, const QString& windows);
    // Called by the script when it cannot run: KWin's error.
    Q_SCRIPTABLE void scriptFailed(const QString& error);

Q_SIGNALS:
    // The script that KWin took failed: failure() says why, and no window is known from now on.
    void failed();

private:
    bool loadScript();

    QDBusConnection m_bus;
    QString m_scriptName;
    QTemporaryFile m_script;
    QString m_kwinOwner;
    bool m_loaded = false;
    mutable std::mutex m_mutex;
    QString m_failure;
    std::optional<WindowFacts> m_active;
    std::vector<WindowFacts> m_windows;
};
