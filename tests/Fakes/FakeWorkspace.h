/*
 * Answers questions about applications from values the test stores, guarded by one mutex so that
 * they can be changed while a worker asks. The facts about frontmost reads are kept in atomics
 * outside that mutex. Installed ids, icons and running applications are separate stores, so
 * setting one leaves the others as they were.
 */
#pragma once

#include "Platform/Windows/Workspace.h"

#include <QHash>
#include <QSet>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

// A workspace whose frontmost application and installed entries the test sets. It records
// how often it was asked and whether every ask came from the main thread. With an error set,
// reading the frontmost application throws it as a library error would.
class FakeWorkspace final : public Workspace
{
public:
    // Build it on the thread that counts as main, since later frontmost reads are compared with
    // the id taken here.
    FakeWorkspace()
        : m_mainThread(std::this_thread::get_id())
    {
    }

    void setFrontmost(std::optional<ApplicationInfo> app)
    {
        std::lock_guard lock(m_mutex);
        m_frontmost = std::move(app);
    }
    void setFrontmostError(std::optional<QString> error)
    {
        std::lock_guard lock(m_mutex);
        m_frontmostError = std::move(error);
    }
    void setInstalled(QSet<QString> ids)
    {
        std::lock_guard lock(m_mutex);
        m_installed = std::move(ids);
    }
    // The Icon= of an installed entry.
    void setIcon(const QString& desktopId, const QString& icon)
    {
        std::lock_guard lock(m_mutex);
        m_icons.insert(desktopId, icon);
    }

    bool isAvailable() const override { return true; }
    std::optional<ApplicationInfo> frontmostApplication() override
    {
        // Counted before the error is looked at, so a read that throws counts too.
        ++m_frontmostReads;
        // Nothing clears the flag, so a single read from another thread stays visible to the end
        // of the test.
        if (std::this_thread::get_id() != m_mainThread)
            m_readOffMainThread = true;
        std::lock_guard lock(m_mutex);
        if (m_frontmostError)
            throw std::runtime_error(m_frontmostError->toStdString());
        return m_frontmost;
    }
    void setRunning(QList<ApplicationInfo> apps)
    {
        std::lock_guard lock(m_mutex);
        m_running = std::move(apps);
    }
    QList<ApplicationInfo> runningApplications() override
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }
    bool isApplicationInstalled(const QString& desktopId) override
    {
        std::lock_guard lock(m_mutex);
        return m_installed.contains(desktopId);
    }
    QString applicationIcon(const QString& desktopId) override
    {
        std::lock_guard lock(m_mutex);
        // An id without a set icon gives a null string, whether or not it is installed.
        return m_icons.value(desktopId);
    }
    QList<std::pair<QString, QString>> installedApplications() override
    {
        std::lock_guard lock(m_mutex);
        QList<std::pair<QString, QString>> listed;
        // Both halves of a pair are the id, in the set's unspecified order. The as_const keeps the
        // loop from detaching the set.
        for (const QString& id : std::as_const(m_installed))
            listed.append({id, id});
        return listed;
    }

    int frontmostReads() const { return m_frontmostReads; }
    bool readOffMainThread() const { return m_readOffMainThread; }

private:
    std::thread::id m_mainThread;
    mutable std::mutex m_mutex;
    std::optional<ApplicationInfo> m_frontmost;
    std::optional<QString> m_frontmostError;
    QSet<QString> m_installed;
    QHash<QString, QString> m_icons;
    QList<ApplicationInfo> m_running;
    std::atomic<int> m_frontmostReads = 0;
    std::atomic<bool> m_readOffMainThread = false;
};
